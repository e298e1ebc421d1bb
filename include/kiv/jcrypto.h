/* Digests, keys and signed text. An MD5 digest as 32 lower-case hex digits;
   RSA keys in their text form (exponent and modulus as hex numbers joined by
   a comma) applied to byte strings read as little-endian numbers; and signed
   text: a dictionary's JSON, signed over its digest text and wrapped as
   compressed patcher text. Keys always come from the caller. Any thread;
   nothing is shared. */
#ifndef KIV_JCRYPTO_H
#define KIV_JCRYPTO_H

#include "kiv/dictionary.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The digest text of the bytes in a new block (sysmem_freeptr); 0, or -1 for
   a null out, a negative length or null bytes with a length. */
KIV_EXPORT long md5_hash(const char *bytes, long length, char **out);

/* The bytes as a number, the key applied, the result as the shortest byte
   string (least significant byte first) in a new zero-filled block one byte
   longer than *outlength. -1, with *out null and *outlength 0, for a key that
   is not two numbers, a key part of zero, a modulus of one or a zero value. */
KIV_EXPORT long rsakey_apply(const char *key, const char *bytes, long length, char **out,
                             long *outlength);

/* A new key pair of about `bits` bits (at least 32), each key as text in a
   new block. The primes come from the system's cryptographic random source.
   -1 for null outputs, a bit count outside 32..16384 or no random source. */
KIV_EXPORT long rsakey_createkeypair(char **publickey, char **privatekey, long bits);

/* The dictionary as signed text in the caller's handle; 0, -1 for null
   arguments or a key that cannot be applied. */
KIV_EXPORT long jcrypto_dictionarytosignedtext(const char *key, t_dictionary *d, t_handle out);
/* Reads signed text. When the signature matches, the JSON is parsed and a
   dictionary stored in *out (the caller's to free); the parse result is
   returned. A signature that does not match gives 0 and leaves *out alone.
   -1 for null arguments, a signature length the payload cannot hold or a key
   that cannot be applied; a decompression failure passes its code through. */
KIV_EXPORT long jcrypto_signedtexttodictionary(const char *key, const char *text, long length,
                                               t_dictionary **out);

KIV_END_C

#endif
