// Compressed patcher text read from pasted or stored text: any input, framed
// or headless, either decodes or fails cleanly with an empty terminated
// handle; and any bytes compressed read back unchanged.

#include "kiv/compressedtext.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = (const char *)data;
    long length = (long)size;
    t_handle out = sysmem_newhandle(0);
    if (!out)
        return 0;

    for (auto fn : {compression_decompressjson, compression_decompressjson_headless}) {
        t_max_err rc = fn(text, length, out);
        size_t n = sysmem_handlesize(out);
        if (n < 1 || (*out)[n - 1] != 0)
            abort();  // every answer is terminated
        if (rc != 0 && n != 1)
            abort();  // a failure leaves nothing behind
    }
    compression_istextcompressedjson(text, length);

    // Round trip: the input as data.
    t_handle back = sysmem_newhandle(0);
    if (compression_compressjson(text, length, out) == 0 &&
        compression_decompressjson(*out, (long)strlen(*out), back) == 0) {
        if (sysmem_handlesize(back) != size + 1 || memcmp(*back, data, size) != 0)
            abort();
    } else {
        abort();
    }
    sysmem_freehandle(back);
    sysmem_freehandle(out);
    return 0;
}
