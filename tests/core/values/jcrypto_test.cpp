// Digests, keys and signed text: known digests (the empty input included),
// key application on the little-endian byte convention, key pairs that
// invert each other, the signed payload's layout, and verification that
// fails for any change to the text, a wrong key or a lying signature length.

#include "kiv/compressedtext.h"
#include "kiv/dictionary.h"
#include "kiv/jcrypto.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies the text before its buffer is released, so a caller can compare the result freely. A null
// pointer reads as empty text.
std::string take(char *p)
{
    std::string s = p ? p : "";
    sysmem_freeptr(p);
    return s;
}

std::string applied(const char *key, const std::string &bytes, long *rc = nullptr)
{
    // Both outputs start at values no refused call may leave behind, so the checks below notice a
    // failure that does not reset them to null and 0.
    char *out = (char *)1;
    long n = -7;
    long r = rsakey_apply(key, bytes.data(), (long)bytes.size(), &out, &n);
    if (rc)
        *rc = r;
    // The length comes from n because the result is raw bytes and may hold zeros.
    std::string s = out ? std::string(out, (size_t)n) : std::string();
    if (r != 0) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(n, 0);
    }
    sysmem_freeptr(out);
    return s;
}

std::string json_of(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // The text is copied while the writer still exists.
    std::string s(*h);
    object_free(w);
    return s;
}

// Owns both key strings for one scope; tests hand pub and priv on as borrowed pointers.
struct KeyPair {
    char *pub = nullptr, *priv = nullptr;
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failed creation is
    // recorded here and the test goes on.
    explicit KeyPair(long bits) { EXPECT_EQ(rsakey_createkeypair(&pub, &priv, bits), 0); }
    ~KeyPair()
    {
        sysmem_freeptr(pub);
        sysmem_freeptr(priv);
    }
};

struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    std::string text() const { return std::string(*h); }
    // Drops the handle's last byte, the terminator, and keeps zeros inside the data. text() would
    // stop at the first zero, which in a payload falls within the length field: a length of 64 is
    // stored as 0x40 followed by seven zero bytes.
    std::string bytes() const { return std::string(*h, sysmem_handlesize(h) - 1); }
};

// The caller frees the dictionary. The tamper test searches the payload for the digits of count,
// so changing 42 here means changing that search too.
t_dictionary *sample()
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), 42);
    dictionary_appendsym(d, gensym("name"), gensym("reverb tail"));
    dictionary_appendfloat(d, gensym("gain"), 0.25);
    return d;
}

std::string sign(const char *key, t_dictionary *d)
{
    Handle out;
    EXPECT_EQ(jcrypto_dictionarytosignedtext(key, d, out.h), 0);
    return out.text();
}

// The result code and the dictionary read from signed text, freed here.
long verify(const char *key, const std::string &text, std::string *json = nullptr)
{
    // The code and the dictionary answer separately: 0 with a dictionary means the signature
    // matched, 0 with null means the text was readable but did not match, and -1 means it was
    // refused.
    t_dictionary *d = nullptr;
    long rc = jcrypto_signedtexttodictionary(key, text.data(), (long)text.size(), &d);
    if (json)
        *json = d ? json_of(d) : std::string();
    if (d)
        object_free(d);
    return rc;
}

// Packs an altered payload again, so that verification gets past decompression and has to judge
// the payload itself.
std::string recompressed(const std::string &payload)
{
    Handle out;
    EXPECT_EQ(compression_compressjson(payload.data(), (long)payload.size(), out.h), 0);
    return out.text();
}

std::string payload_of(const std::string &signed_text)
{
    Handle out;
    EXPECT_EQ(compression_decompressjson(signed_text.data(), (long)signed_text.size(), out.h), 0);
    return out.bytes();
}

}  // namespace

TEST(Md5, DigestTextOfKnownInputs)
{
    // Inputs carry their own size, so the one with an embedded zero is hashed over three bytes,
    // not one.
    struct Case {
        std::string input;
        const char *hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const Case &c : cases) {
        char *out = nullptr;
        ASSERT_EQ(md5_hash(c.input.data(), (long)c.input.size(), &out), 0);
        EXPECT_EQ(take(out), c.hex);
    }
    char *out = nullptr;
    EXPECT_EQ(md5_hash(nullptr, 0, &out), 0);  // no bytes at all is the empty input
    EXPECT_EQ(take(out), "d41d8cd98f00b204e9800998ecf8427e");
    // Null data is accepted with length 0 but not with a length that promises bytes.
    EXPECT_EQ(md5_hash(nullptr, 3, &out), -1);
    EXPECT_EQ(md5_hash("abc", 3, nullptr), -1);
    EXPECT_EQ(md5_hash("abc", -1, &out), -1);
}

TEST(RsaKey, AppliesOnLittleEndianBytes)
{
    // e = 3, n = 0x21 (33): 2^3 = 8; 5^3 = 125 = 26 mod 33, high zero bytes
    // ignored.
    EXPECT_EQ(applied("3,21", "\x02"), "\x08");
    // The explicit size keeps the two zero bytes in the input. The expected answer is one byte, so
    // results are not padded to the input's length.
    EXPECT_EQ(applied("3,21", std::string("\x05\x00\x00", 3)), "\x1a");
    // 0x6d (109) with n = 0x65 (101): 109 = 1*101 + 8; digits reversed with
    // each raised: 8^1 * 101 + 1^1 = 809 = 0x0329.
    EXPECT_EQ(applied("1,65", "\x6d"), "\x29\x03");

    // In order: no comma, a zero exponent, moduli of 0 and 1, and text that is neither hex nor a
    // pair.
    const char *refused[] = {"321", "0,21", "3,0", "3,1", "zz"};
    for (const char *key : refused) {
        long rc = 0;
        applied(key, "\x02", &rc);
        EXPECT_EQ(rc, -1) << key;
    }
    long rc = 0;
    applied("3,21", std::string("\0\0", 2), &rc);  // the value zero
    EXPECT_EQ(rc, -1);
    char *out = nullptr;
    long n = 0;
    EXPECT_EQ(rsakey_apply(nullptr, "a", 1, &out, &n), -1);
    EXPECT_EQ(rsakey_apply("3,21", nullptr, 1, &out, &n), -1);
}

TEST(RsaKey, KeyPairsInvertEachOtherAndDiffer)
{
    KeyPair a(512), b(512);
    ASSERT_TRUE(a.pub && a.priv && b.pub && b.priv);
    std::string pub = a.pub;
    ASSERT_NE(pub.find(','), std::string::npos);
    std::string priv = a.priv;
    // A key is exponent, comma, modulus; the tails from the comma on are compared, leaving the
    // exponents out.
    EXPECT_EQ(pub.substr(pub.find(',')), priv.substr(priv.find(','))) << "one modulus";
    EXPECT_NE(std::string(a.pub), std::string(b.pub)) << "fresh primes for every pair";

    // The last byte is the most significant one and is not zero, so the round trip can return all
    // 32 bytes.
    std::string message = "0123456789abcdef0123456789abcdef";
    std::string there = applied(a.priv, message);
    EXPECT_NE(there, message);
    EXPECT_EQ(applied(a.pub, there), message);
    EXPECT_NE(applied(b.pub, there), message);

    char *p = nullptr, *q = nullptr;
    EXPECT_EQ(rsakey_createkeypair(&p, &q, 16), -1);
    EXPECT_EQ(rsakey_createkeypair(nullptr, &q, 512), -1);
}

TEST(SignedText, VerifiesWithTheOtherKeyAndKeepsItsLayout)
{
    KeyPair keys(512);
    t_dictionary *d = sample();
    // Serves as the reference twice: for the dictionary read back and for the payload's tail.
    std::string json = json_of(d);
    std::string text = sign(keys.priv, d);
    object_free(d);

    std::string read;
    EXPECT_EQ(verify(keys.pub, text, &read), 0);
    EXPECT_EQ(read, json);

    // The payload: the signature length (8 bytes, least significant first),
    // the signature, then the JSON text; the signature opens to the digest
    // text of the JSON.
    std::string payload = payload_of(text);
    ASSERT_GT(payload.size(), 8u);
    uint64_t s = 0;
    // The cast to unsigned char matters: a negative char would sign-extend and set all the higher
    // bits of the length.
    for (int i = 0; i < 8; ++i)
        s |= (uint64_t)(unsigned char)payload[(size_t)i] << (8 * i);
    // Subtracting from the size, already known to exceed 8, cannot wrap, whereas 8 + s could.
    ASSERT_LE(s, payload.size() - 8);
    EXPECT_EQ(payload.substr(8 + s), json);
    char *digest = nullptr;
    md5_hash(json.data(), (long)json.size(), &digest);
    EXPECT_EQ(applied(keys.pub, payload.substr(8, s)), take(digest));
}

TEST(SignedText, AnyChangeOrWrongKeyGivesNoDictionary)
{
    KeyPair keys(512), other(512);
    t_dictionary *d = sample();
    std::string text = sign(keys.priv, d);
    object_free(d);
    std::string payload = payload_of(text);

    // A non-empty start shows that the empty text below was put there by verify.
    std::string read = "untouched";
    EXPECT_EQ(verify(other.pub, text, &read), 0);
    EXPECT_EQ(read, "");

    // One character of the JSON changed, or one bit of the signature.
    size_t at = payload.find("42");
    ASSERT_NE(at, std::string::npos);
    std::string changed = payload;
    // 42 becomes 32, which is still well-formed JSON, so only the digest comparison can reject it.
    changed[at] = '3';
    EXPECT_EQ(verify(keys.pub, recompressed(changed), &read), 0);
    EXPECT_EQ(read, "");
    changed = payload;
    // Index 9 is the second signature byte; the length in bytes 0 to 7 stays true.
    changed[9] ^= 1;
    EXPECT_EQ(verify(keys.pub, recompressed(changed), &read), 0);
    EXPECT_EQ(read, "");
    // Trailing space means nothing to JSON, but the digest covers every byte after the signature.
    changed = payload + " ";
    EXPECT_EQ(verify(keys.pub, recompressed(changed), &read), 0);
    EXPECT_EQ(read, "");
}

TEST(SignedText, RefusesLengthsThePayloadCannotHold)
{
    KeyPair keys(512);
    t_dictionary *d = sample();
    std::string payload = payload_of(sign(keys.priv, d));
    object_free(d);

    // Keeps the first bytes of a genuine payload, overwrites its length field with s and packs it
    // again.
    auto with_length = [&](uint64_t s, size_t keep) {
        std::string p = payload.substr(0, keep);
        // The size check matters when keep is 5: only five of the eight length bytes exist to be
        // written.
        for (int i = 0; i < 8 && (size_t)i < p.size(); ++i)
            p[(size_t)i] = (char)(s >> (8 * i));
        return recompressed(p);
    };
    EXPECT_EQ(verify(keys.pub, with_length(0, payload.size())), -1);
    // One more than the size - 8 bytes that follow the length field, the smallest length that is
    // too long.
    EXPECT_EQ(verify(keys.pub, with_length(payload.size() - 7, payload.size())), -1);
    // With this value 8 + s wraps round to 7, so a bound tested by adding first would let it
    // through.
    EXPECT_EQ(verify(keys.pub, with_length(~0ull, payload.size())), -1);
    EXPECT_EQ(verify(keys.pub, with_length(64, 5)), -1);  // shorter than the length field
    // The whole rest as signature and no JSON: applies, does not match.
    EXPECT_EQ(verify(keys.pub, with_length(payload.size() - 8, payload.size())), 0);

    EXPECT_EQ(verify(keys.pub, "no compressed text here"), -1);
    t_dictionary *out = nullptr;
    EXPECT_EQ(jcrypto_signedtexttodictionary(keys.pub, nullptr, 0, &out), -1);
    EXPECT_EQ(jcrypto_signedtexttodictionary("0,0", "x", 1, &out), -1);
    Handle h;
    EXPECT_EQ(jcrypto_dictionarytosignedtext(keys.priv, nullptr, h.h), -1);
    d = sample();
    EXPECT_EQ(jcrypto_dictionarytosignedtext("nokey", d, h.h), -1);
    object_free(d);
}
