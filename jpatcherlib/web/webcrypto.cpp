// Base64 text without line breaks through libcrypto's base64 filter, for the
// images documents embed and the web views. libcrypto is loaded on the first
// call, not at start-up (it costs more than a megabyte). Any thread: the
// loader runs once and nothing else is shared.

#include "kiv/jweb.h"

#include "core/internal/callcast.h"
#include "kiv/console.h"
#include "kiv/sysmem.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Base64Calls {
    decltype(&::BIO_new) BIO_new;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_f_base64) BIO_f_base64;
    decltype(&::BIO_s_mem) BIO_s_mem;
    decltype(&::BIO_push) BIO_push;
    decltype(&::BIO_set_flags) BIO_set_flags;
    decltype(&::BIO_write) BIO_write;
    decltype(&::BIO_read) BIO_read;
    decltype(&::BIO_ctrl) BIO_ctrl;
    decltype(&::BIO_free_all) BIO_free_all;
};

bool load(Base64Calls *c)
{
    void *lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    bool ok = lib && dynlib_resolve(lib, "BIO_new", &c->BIO_new) &&
              dynlib_resolve(lib, "BIO_new_mem_buf", &c->BIO_new_mem_buf) &&
              dynlib_resolve(lib, "BIO_f_base64", &c->BIO_f_base64) &&
              dynlib_resolve(lib, "BIO_s_mem", &c->BIO_s_mem) &&
              dynlib_resolve(lib, "BIO_push", &c->BIO_push) &&
              dynlib_resolve(lib, "BIO_set_flags", &c->BIO_set_flags) &&
              dynlib_resolve(lib, "BIO_write", &c->BIO_write) &&
              dynlib_resolve(lib, "BIO_read", &c->BIO_read) &&
              dynlib_resolve(lib, "BIO_ctrl", &c->BIO_ctrl) &&
              dynlib_resolve(lib, "BIO_free_all", &c->BIO_free_all);
    if (!ok)
        error("base64 text needs libcrypto: %s", dlerror());
    return ok;
}

const Base64Calls *calls()
{
    static Base64Calls c;
    static const bool loaded = load(&c);
    return loaded ? &c : nullptr;
}

// The base64 filter over a memory stage, without line breaks; null (the
// stage freed) when libcrypto gives none.
BIO *base64_over(const Base64Calls *c, BIO *memory)
{
    BIO *b64 = memory ? c->BIO_new(c->BIO_f_base64()) : nullptr;
    if (!b64) {
        if (memory)
            c->BIO_free_all(memory);
        return nullptr;
    }
    c->BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    return c->BIO_push(b64, memory);
}

// Padding only ever ends a group of four with two or three characters of
// data before it; the filter would take "====" for a byte.
bool padding_in_place(const char *text, long length)
{
    for (long i = 0; i < length; i++) {
        if (text[i] != '=')
            continue;
        long at = i % 4;
        if (at < 2 || (at == 2 && (i + 1 >= length || text[i + 1] != '=')))
            return false;
    }
    return true;
}

}  // namespace

KIV_EXPORT long crypto_init(void)
{
    srand((unsigned)time(nullptr));
    return 0;
}

KIV_EXPORT long crypto_base64encode(const void *data, long count, char **text, long *size)
{
    if (!text || !size)
        return -4;
    *text = nullptr;
    const Base64Calls *c = calls();
    if (!c || count < 0 || (count > 0 && !data))
        return -4;
    BIO *memory = c->BIO_new(c->BIO_s_mem());
    BIO *chain = base64_over(c, memory);
    if (!chain)
        return -4;
    // BIO_write takes an int: larger inputs go through in pieces that are
    // multiples of three bytes, so the text has no '=' in its middle.
    const char *bytes = (const char *)data;
    const long piece = (INT_MAX / 3) * 3;
    bool written = true;
    for (long done = 0; done < count && written;) {
        const int n = (int)(count - done < piece ? count - done : piece);
        written = c->BIO_write(chain, bytes + done, n) == n;
        done += n;
    }
    written = written && c->BIO_ctrl(chain, BIO_CTRL_FLUSH, 0, nullptr) == 1;
    char *encoded = nullptr;
    const long length = written ? c->BIO_ctrl(memory, BIO_CTRL_INFO, 0, &encoded) : -1;
    if (length >= 0)
        *text = (char *)sysmem_newptrclear(length + 1);
    if (*text) {
        if (length > 0)
            std::memcpy(*text, encoded, (size_t)length);
        *size = length + 1;
    }
    c->BIO_free_all(chain);
    return *text ? 0 : -4;
}

KIV_EXPORT long crypto_base64decode(const char *text, long length, char **bytes, long *count)
{
    if (!bytes || !count)
        return -4;
    *bytes = nullptr;
    const Base64Calls *c = calls();
    if (!c || length < 0 || (length > 0 && !text) || length > INT_MAX)
        return -4;
    // Decoding never gives more bytes than the text has characters.
    char *out = (char *)sysmem_newptrclear(length > 0 ? length : 1);
    if (!out)
        return -4;
    long decoded = 0;
    if (length > 0 && padding_in_place(text, length)) {
        BIO *chain = base64_over(c, c->BIO_new_mem_buf(text, (int)length));
        if (!chain) {
            sysmem_freeptr(out);
            return -4;
        }
        for (int n; decoded < length &&
                    (n = c->BIO_read(chain, out + decoded, (int)(length - decoded))) > 0;)
            decoded += n;
        c->BIO_free_all(chain);
    }
    // Text that is no base64 decodes to nothing: a failure, so no caller
    // takes an empty block for a decoded one.
    if (length > 0 && decoded <= 0) {
        sysmem_freeptr(out);
        *count = 0;
        return -1;
    }
    *bytes = out;
    *count = decoded;
    return 0;
}
