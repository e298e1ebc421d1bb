// The toolkit's font list begun by another thread while the start-up worker
// is due to build it: the worker is held before it builds until the other
// thread has been counted, so every step happens in a fixed order. The
// probe's own call of FT_Init_FreeType goes the way the toolkit's does.

#include "system/toolkit_fonts.h"
#include "tests/probes/probes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> g_release{false};

void hold_worker()
{
    while (!g_release.load())
        std::this_thread::yield();
}

bool begin_library()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Done_FreeType(library);
    return true;
}

}  // namespace

void toolkitfonts_earlyprobe(long *early, long *returned_while_held, long *after_wait)
{
    toolkit_fonts_prefetch(nullptr, hold_worker);
    std::atomic<bool> returned{false};
    std::thread other([&] {
        begin_library();
        returned = true;
    });
    while (toolkit_fonts_earlyuses() < 1)
        std::this_thread::yield();
    *returned_while_held = returned.load() ? 1 : 0;
    g_release = true;
    other.join();
    toolkit_fonts_wait();
    *early = toolkit_fonts_earlyuses();
    begin_library();
    *after_wait = toolkit_fonts_earlyuses();
}
