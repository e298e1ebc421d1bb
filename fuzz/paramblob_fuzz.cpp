// The parameter hub's device blob on arbitrary bytes: the host hands a block
// and its size, inside or outside a restore bracket. The block is read only
// within its size (no terminator is assumed), whatever the size states about
// the text in it; applying, answering and closing never crash or leak.

#include "support/param_device.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    object *hub = kiv_fuzz::param_device_hub();
    // Exactly the input's bytes, unterminated, so that a read past them is
    // caught.
    char *block = (char *)malloc(size ? size : 1);
    memcpy(block, data, size);
    object_method(hub, gensym("setblob"), block, (void *)(intptr_t)size);
    object_method(hub, gensym("beginrestore"), gensym("fuzz"));
    object_method(hub, gensym("setblob"), block, (void *)(intptr_t)size);
    void *answer = nullptr;
    long answer_size = 0;
    object_method(hub, gensym("getblob"), &answer, &answer_size);
    object_method(hub, gensym("endrestore"));
    free(block);
    return 0;
}
