// The movie decoder on arbitrary files: a file is either refused with a
// result or opens, tells a length and a frame size within the limit, and
// answers for frames at the start, the middle, past the end and at times no
// movie has, writing only inside the image it was given. The image ends where
// a page that may not be touched begins: ffmpeg's own code writes where the
// address checker cannot see, and a write past the image would otherwise
// show up only later, as a damaged heap in some unrelated free.

#include "system/moviedecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/kiv-moviedecoder-fuzz-" + std::to_string(getpid());
    // The decoder reads files only: one scratch file a run, gone when it ends.
    static const bool removed_at_exit = atexit([] { unlink(path.c_str()); }) == 0;
    (void)removed_at_exit;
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
        const size_t page = (size_t)sysconf(_SC_PAGESIZE), bytes = (size_t)(width * height * 4);
        const size_t span = (bytes + page - 1) / page * page;
        void *map =
            mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED || mprotect((uint8_t *)map + span, page, PROT_NONE) != 0)
            abort();
        uint8_t *pixels = (uint8_t *)map + span - bytes;
        for (double t : {0.0, length / 2, length + 1, -1.0, (double)NAN, 1e300})
            moviedecoder_frameat(m, t, pixels, width * 4);
        munmap(map, span + page);
    }
    moviedecoder_close(m);
    return 0;
}
