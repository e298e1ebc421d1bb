// libcrypto, loaded when a key pair is first made, a remote message first
// signed or a downloaded lesson first checked rather than at start-up: those
// features are all the kernel takes from it, and loading it costs more than a megabyte of memory. Thread-safe:
// the first caller loads it once.
#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

struct kiv_cryptolib {
    decltype(&::BN_CTX_new) BN_CTX_new;
    decltype(&::BN_CTX_free) BN_CTX_free;
    decltype(&::BN_new) BN_new;
    decltype(&::BN_clear_free) BN_clear_free;
    decltype(&::BN_dup) BN_dup;
    decltype(&::BN_bin2bn) BN_bin2bn;
    decltype(&::BN_bn2bin) BN_bn2bin;
    decltype(&::BN_num_bits) BN_num_bits;
    decltype(&::BN_set_bit) BN_set_bit;
    decltype(&::BN_clear_bit) BN_clear_bit;
    decltype(&::BN_set_word) BN_set_word;
    decltype(&::BN_add_word) BN_add_word;
    decltype(&::BN_sub_word) BN_sub_word;
    decltype(&::BN_cmp) BN_cmp;
    decltype(&::BN_is_one) BN_is_one;
    decltype(&::BN_mul) BN_mul;
    decltype(&::BN_gcd) BN_gcd;
    decltype(&::BN_mod_inverse) BN_mod_inverse;
    decltype(&::BN_check_prime) BN_check_prime;
    decltype(&::HMAC) HMAC;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::EVP_Digest) EVP_Digest;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp;
};

// The loaded library, or null (with a console error) when it is missing.
const kiv_cryptolib *cryptolib_load(void);
