// Signed dictionary text read from outside: any input either gives a
// dictionary whose signature matched, or no dictionary with a result code;
// no signature length, however wrong, reads outside the payload.

#include "support/kernel.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jcrypto.h"
#include "kiv/object.h"
#include "kiv/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The public half of a key pair made for these seeds only; the seed corpus
// holds texts signed with its private half.
static const char kPublicKey[] =
    "5,a4e4538051f33148f1b9e065afd05e059e5377398cf2c120f5f687ad6275400"
    "08fdcc056476d1b42377e5e10f8af437493423383e3377f485fd53ca7127733e9";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    // The reader is given exactly the input's bytes, unterminated.
    char *copy = (char *)malloc(size ? size : 1);
    memcpy(copy, data, size);
    t_dictionary *d = nullptr;
    long rc = jcrypto_signedtexttodictionary(kPublicKey, copy, (long)size, &d);
    if (d && rc != 0)
        abort();  // a dictionary only from a clean parse
    if (d)
        object_free(d);
    free(copy);
    return 0;
}
