// Loads libcrypto with dlopen on first use and finds the calls the key pairs
// and the remote control's signatures make; the library stays loaded until
// the process ends.

#include "system/cryptolib.h"

#include "kiv/console.h"
#include "core/base/dynlib.h"

namespace {

// Fills a table of libcrypto function pointers once and hands the same table to every caller.
// cryptolib_load owns the table and runs load on its first call; load opens the library and looks
// up each function by name. It is all or nothing: one missing function makes the result null, so a
// caller holding a table can use every pointer in it without checking.
bool load(kiv_cryptolib *c)
{
    // RTLD_LOCAL keeps the library's names out of the symbol lookup of libraries loaded later, so
    // its functions are reached through the table.
    void *lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first name not found, leaving later pointers unset; such a table is
    // not handed out.
    bool ok = lib && dynlib_resolve(lib, "BN_CTX_new", &c->BN_CTX_new) &&
              dynlib_resolve(lib, "BN_CTX_free", &c->BN_CTX_free) &&
              dynlib_resolve(lib, "BN_new", &c->BN_new) &&
              dynlib_resolve(lib, "BN_clear_free", &c->BN_clear_free) &&
              dynlib_resolve(lib, "BN_dup", &c->BN_dup) &&
              dynlib_resolve(lib, "BN_bin2bn", &c->BN_bin2bn) &&
              dynlib_resolve(lib, "BN_bn2bin", &c->BN_bn2bin) &&
              dynlib_resolve(lib, "BN_num_bits", &c->BN_num_bits) &&
              dynlib_resolve(lib, "BN_set_bit", &c->BN_set_bit) &&
              dynlib_resolve(lib, "BN_clear_bit", &c->BN_clear_bit) &&
              dynlib_resolve(lib, "BN_set_word", &c->BN_set_word) &&
              dynlib_resolve(lib, "BN_add_word", &c->BN_add_word) &&
              dynlib_resolve(lib, "BN_sub_word", &c->BN_sub_word) &&
              dynlib_resolve(lib, "BN_cmp", &c->BN_cmp) &&
              dynlib_resolve(lib, "BN_is_one", &c->BN_is_one) &&
              dynlib_resolve(lib, "BN_mul", &c->BN_mul) &&
              dynlib_resolve(lib, "BN_gcd", &c->BN_gcd) &&
              dynlib_resolve(lib, "BN_mod_inverse", &c->BN_mod_inverse) &&
              dynlib_resolve(lib, "BN_check_prime", &c->BN_check_prime) &&
              dynlib_resolve(lib, "HMAC", &c->HMAC) &&
              dynlib_resolve(lib, "EVP_sha256", &c->EVP_sha256) &&
              dynlib_resolve(lib, "EVP_Digest", &c->EVP_Digest) &&
              dynlib_resolve(lib, "CRYPTO_memcmp", &c->CRYPTO_memcmp);
    if (!ok)
        error("keys and signatures need libcrypto: %s", dlerror());
    return ok;
}

}  // namespace

const kiv_cryptolib *cryptolib_load(void)
{
    static kiv_cryptolib c;
    // Initialising a local static runs once even when several threads arrive together, the others
    // waiting for it. A failure is remembered too: later calls return null without trying again or
    // repeating the console error.
    static const bool loaded = load(&c);
    return loaded ? &c : nullptr;
}
