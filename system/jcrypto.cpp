// Digests, keys and signed text. Digests and key application go through
// JUCE's MD5, BigInteger and RSAKey, so that signed texts stay interchangeable
// with other installations; key pairs are made here from primes drawn from
// getrandom (OpenSSL's bignum does the primality tests), never from a plain
// generator. Signed text is read from outside, so its signature length is
// checked against the payload before anything is read. No shared state.

#include "kiv/commonsyms.h"
#include "kiv/jcrypto.h"

#include "kiv/atom.h"
#include "kiv/compressedtext.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "system/cryptolib.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kDigestLength = 32;  // hex digits of an MD5 digest
constexpr long kLengthField = 8;    // signature length, little-endian

char *copy_text(const std::string &text)
{
    char *p = (char *)sysmem_newptr((t_ptr_size)text.size() + 1);
    if (p)
        memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

std::string digest_text(const char *bytes, size_t length)
{
    return juce::MD5(bytes, length).toHexString().toStdString();
}

// The key's two parts; false unless the text is two hex numbers, both
// non-zero and the modulus above one (a modulus of one never ends a division).
bool parse_key(const char *text, juce::RSAKey &key)
{
    if (!text || !strchr(text, ','))
        return false;
    juce::String s = juce::String::fromUTF8(text);
    juce::BigInteger part1, part2;
    part1.parseString(s.upToFirstOccurrenceOf(",", false, false), 16);
    part2.parseString(s.fromFirstOccurrenceOf(",", false, false), 16);
    if (part1.isZero() || part2.isZero() || part2.isOne())
        return false;
    key = juce::RSAKey(s);
    return true;
}

// The key applied to the bytes, or false for a zero value.
bool apply_key(const juce::RSAKey &key, const char *bytes, size_t length, juce::MemoryBlock &result)
{
    juce::BigInteger value;
    value.loadFromMemoryBlock(juce::MemoryBlock(bytes, length));
    if (value.isZero() || !key.applyToValue(value))
        return false;
    result = value.toMemoryBlock();
    return true;
}

// ---- Key pairs ----

// The bignum calls, once rsakey_createkeypair has loaded the library.
const kiv_cryptolib &bn() { return *cryptolib_load(); }

struct BnFree {
    void operator()(BIGNUM *b) const { bn().BN_clear_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX *c) const { bn().BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

bool random_bytes(unsigned char *buf, size_t n)
{
    while (n > 0) {
        ssize_t got = getrandom(buf, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        buf += got;
        n -= (size_t)got;
    }
    return true;
}

// A probable prime of exactly `bits` bits with its top two bits set, so that
// the product of two of them has the full bit count.
Bn random_prime(int bits, BN_CTX *ctx)
{
    std::vector<unsigned char> buf((size_t)(bits + 7) / 8);
    for (;;) {
        if (!random_bytes(buf.data(), buf.size()))
            return nullptr;
        Bn p(bn().BN_bin2bn(buf.data(), (int)buf.size(), nullptr));
        if (!p)
            return nullptr;
        for (int b = bn().BN_num_bits(p.get()) - 1; b >= bits; --b)
            bn().BN_clear_bit(p.get(), b);
        bn().BN_set_bit(p.get(), bits - 1);
        bn().BN_set_bit(p.get(), bits - 2);
        bn().BN_set_bit(p.get(), 0);
        explicit_bzero(buf.data(), buf.size());
        while (bn().BN_num_bits(p.get()) == bits) {
            int r = bn().BN_check_prime(p.get(), ctx, nullptr);
            if (r < 0)
                return nullptr;
            if (r == 1)
                return p;
            bn().BN_add_word(p.get(), 2);
        }
    }
}

bool coprime(const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx)
{
    Bn g(bn().BN_new());
    return g && bn().BN_gcd(g.get(), a, b, ctx) && bn().BN_is_one(g.get());
}

// The key text form of a bignum part: lower-case hex without leading zeros.
std::string part_text(const BIGNUM *b)
{
    std::vector<unsigned char> bytes((size_t)(bn().BN_num_bits(b) + 7) / 8);
    bn().BN_bn2bin(b, bytes.data());
    juce::BigInteger v;
    for (unsigned char c : bytes) {
        v <<= 8;
        v += (int)c;
    }
    explicit_bzero(bytes.data(), bytes.size());
    return v.toString(16).toStdString();
}

}  // namespace

KIV_EXPORT long md5_hash(const char *bytes, long length, char **out)
{
    if (!out || length < 0 || (!bytes && length > 0))
        return -1;
    *out = copy_text(digest_text(bytes ? bytes : "", (size_t)length));
    return *out ? 0 : -1;
}

KIV_EXPORT long rsakey_apply(const char *key, const char *bytes, long length, char **out,
                             long *outlength)
{
    if (!key || !bytes || !out || !outlength || length < 0)
        return -1;
    *out = nullptr;
    *outlength = 0;
    juce::RSAKey k;
    juce::MemoryBlock result;
    if (!parse_key(key, k) || !apply_key(k, bytes, (size_t)length, result))
        return -1;
    char *p = (char *)sysmem_newptrclear((t_ptr_size)result.getSize() + 1);
    if (!p)
        return -1;
    memcpy(p, result.getData(), result.getSize());
    *out = p;
    *outlength = (long)result.getSize();
    return 0;
}

KIV_EXPORT long rsakey_createkeypair(char **publickey, char **privatekey, long bits)
{
    if (!publickey || !privatekey || bits < 32 || bits > 16384)
        return -1;
    *publickey = *privatekey = nullptr;
    if (!cryptolib_load())
        return -1;
    std::unique_ptr<BN_CTX, CtxFree> ctx(bn().BN_CTX_new());
    if (!ctx)
        return -1;
    int pbits = (int)bits / 2, qbits = (int)bits - pbits;
    Bn p = random_prime(pbits, ctx.get());
    Bn q = random_prime(qbits, ctx.get());
    while (p && q && bn().BN_cmp(p.get(), q.get()) == 0)
        q = random_prime(qbits, ctx.get());
    Bn n(bn().BN_new()), p1(bn().BN_dup(p.get())), q1(bn().BN_dup(q.get())), m(bn().BN_new()),
        e(bn().BN_new());
    if (!p || !q || !n || !p1 || !q1 || !m || !e ||
        !bn().BN_mul(n.get(), p.get(), q.get(), ctx.get()) || !bn().BN_sub_word(p1.get(), 1) ||
        !bn().BN_sub_word(q1.get(), 1) || !bn().BN_mul(m.get(), p1.get(), q1.get(), ctx.get()))
        return -1;
    // The public exponent as the interchange form has always chosen it: the
    // first of 3, 5, 9, 17, ... 65537 prime to both p-1 and q-1, else the
    // first such number from 4 up.
    bool found = false;
    for (unsigned long i = 2; i <= 65536 && !found; i *= 2)
        found = bn().BN_set_word(e.get(), i + 1) && coprime(e.get(), p1.get(), ctx.get()) &&
                coprime(e.get(), q1.get(), ctx.get());
    for (unsigned long w = 4; !found; ++w)
        found = bn().BN_set_word(e.get(), w) && coprime(e.get(), p1.get(), ctx.get()) &&
                coprime(e.get(), q1.get(), ctx.get());
    Bn d(bn().BN_mod_inverse(nullptr, e.get(), m.get(), ctx.get()));
    if (!d)
        return -1;
    std::string modulus = part_text(n.get());
    *publickey = copy_text(part_text(e.get()) + "," + modulus);
    *privatekey = copy_text(part_text(d.get()) + "," + modulus);
    if (!*publickey || !*privatekey) {
        sysmem_freeptr(*publickey);
        sysmem_freeptr(*privatekey);
        *publickey = *privatekey = nullptr;
        return -1;
    }
    return 0;
}

KIV_EXPORT long jcrypto_dictionarytosignedtext(const char *key, t_dictionary *d, t_handle out)
{
    if (!out || !d || !key)
        return -1;
    juce::RSAKey k;
    if (!parse_key(key, k))
        return -1;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return -1;
    t_handle json = nullptr;
    jsonwriter_writedictionary(writer, d);
    jsonwriter_getoutput(writer, &json);
    std::string text = json && *json ? std::string(*json) : std::string();
    object_free(writer);

    std::string digest = digest_text(text.data(), text.size());
    juce::MemoryBlock signature;
    if (!apply_key(k, digest.data(), digest.size(), signature))
        return -1;
    std::string payload(kLengthField, '\0');
    uint64_t s = signature.getSize();
    for (int i = 0; i < kLengthField; ++i)
        payload[(size_t)i] = (char)(s >> (8 * i));
    payload.append((const char *)signature.getData(), signature.getSize());
    payload += text;
    return compression_compressjson(payload.data(), (long)payload.size(), out);
}

KIV_EXPORT long jcrypto_signedtexttodictionary(const char *key, const char *text, long length,
                                               t_dictionary **out)
{
    if (!text || !key || !out || length < 0)
        return -1;
    juce::RSAKey k;
    if (!parse_key(key, k))
        return -1;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return -1;
    long result = compression_decompressjson(text, length, h);
    if (result != 0) {
        sysmem_freehandle(h);
        return result;
    }
    // The decompressor adds one terminator to the payload.
    const char *payload = *h;
    uint64_t size = sysmem_handlesize(h) - 1;
    uint64_t s = 0;
    if (size >= (uint64_t)kLengthField)
        for (int i = 0; i < kLengthField; ++i)
            s |= (uint64_t)(unsigned char)payload[i] << (8 * i);
    juce::MemoryBlock recovered;
    if (size < (uint64_t)kLengthField || s == 0 || s > size - kLengthField ||
        !apply_key(k, payload + kLengthField, (size_t)s, recovered)) {
        sysmem_freehandle(h);
        return -1;
    }
    const char *json = payload + kLengthField + s;
    size_t json_length = strnlen(json, (size_t)(size - kLengthField - s));
    std::string digest = digest_text(json, json_length);
    if (recovered.getSize() == (size_t)kDigestLength &&
        memcmp(recovered.getData(), digest.data(), (size_t)kDigestLength) == 0) {
        t_jsonreader *reader = jsonreader_new();
        atom value;
        atom_setsym(&value, _sym_nothing);
        result = reader ? jsonreader_parse_len(reader, json, (long)json_length, &value) : -1;
        if (result == 0 && atomisdictionary(&value))
            *out = (t_dictionary *)value.value.obj;
        else if (result == 0 && value.type == ATOM_OBJ && value.value.obj)
            object_free(value.value.obj);
        if (reader)
            object_free(reader);
    }
    sysmem_freehandle(h);
    return result;
}
