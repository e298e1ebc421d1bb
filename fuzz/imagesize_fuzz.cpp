// Outside bytes through the image-size reader, as a file's first bytes: any
// input answers a size or "no size", never reads past the end or crashes,
// and a size answered is within the reader's bounds.

#include "system/imagesize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    long width = -1, height = -1;
    const t_imagesize_err err = imagesize_frombytes(data, (long)size, &width, &height);
    if (err == IMAGESIZE_ERR_NONE && (width < 1 || height < 1))
        abort();
    if (err != IMAGESIZE_ERR_NONE && (width != 0 || height != 0))
        abort();
    return 0;
}
