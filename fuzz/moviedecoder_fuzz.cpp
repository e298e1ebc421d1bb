// The movie decoder on arbitrary files: a file is either refused with a
// result or opens, tells a length and a frame size within the limit, and
// answers for frames at the start, the middle, past the end and at times no
// movie has, writing only inside the image it was given.

#include "system/moviedecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/kiv-moviedecoder-fuzz-" + std::to_string(getpid());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written)
        return 0;
    t_moviedecoder *m = nullptr;
    if (moviedecoder_open(path.c_str(), &m) != MOVIEDECODER_ERR_NONE) {
        if (m)
            abort();
        return 0;
    }
    long width = 0, height = 0;
    moviedecoder_framesize(m, &width, &height);
    if (width <= 0 || height <= 0 || width > MOVIEDECODER_MAXSIDE || height > MOVIEDECODER_MAXSIDE)
        abort();
    const double length = moviedecoder_duration(m);
    // Frames are asked for up to 4096 x 4096 pixels: a frame near the size
    // limit costs the decoder and this image over half a gigabyte, and a few
    // such inputs in a row (each freed block held a while by the address
    // checker) pass the fuzzer's memory limit without any fault. Larger
    // movies still open, tell their size and close.
    if (width * height <= 4096L * 4096L) {
        std::vector<uint8_t> pixels((size_t)(width * height * 4));
        for (double t : {0.0, length / 2, length + 1, -1.0, (double)NAN, 1e300})
            moviedecoder_frameat(m, t, pixels.data(), width * 4);
    }
    moviedecoder_close(m);
    return 0;
}
