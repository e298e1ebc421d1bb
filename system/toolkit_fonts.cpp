// The toolkit builds its list of installed typefaces the first time any of
// its fonts is used, opening every font file on the machine: tens of
// milliseconds of a windowed start-up. The program starts that on a worker
// thread as soon as it knows it has a display, and waits for it before its
// first use of a font, so the scan overlaps the kernel's start-up and the
// desktop's queries; the list is the toolkit's own, the same as if it were
// built on first use; font work that needs the list and that nothing waits
// for may follow on the same worker. The toolkit's list is a singleton without a lock, so
// nothing else may begin it while the worker does: every start of it makes a
// FreeType library first, and the link routes the toolkit's calls to
// FT_Init_FreeType here (cmake/kiv_kernel.cmake), where any thread other than
// the worker waits for the worker before it goes on.

#include "system/toolkit_fonts.h"

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex g_lock;
std::condition_variable g_built_changed;
bool g_pending = false;           // started and not yet built
std::thread *g_worker = nullptr;  // never destroyed: a joinable thread at exit aborts
std::thread::id g_worker_id;
std::atomic<long> g_early{0};
thread_local FT_Face g_opened = nullptr;

}  // namespace

void toolkit_fonts_wait(void)
{
    std::unique_lock<std::mutex> hold(g_lock);
    g_built_changed.wait(hold, [] { return !g_pending; });
}

void toolkit_fonts_prefetch(void (*then)(void), void (*first)(void))
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_worker)
        return;
    g_pending = true;
    g_worker = new std::thread([first, then] {
        if (first)
            first();
        juce::Font::findAllTypefaceNames();
        {
            std::lock_guard<std::mutex> done(g_lock);
            g_pending = false;
            g_built_changed.notify_all();
        }
        if (then)
            then();
    });
    g_worker_id = g_worker->get_id();
}

// Main thread only, as toolkit_fonts_prefetch.
void toolkit_fonts_finish(void)
{
    toolkit_fonts_wait();
    if (g_worker && g_worker->joinable())
        g_worker->join();
}

long toolkit_fonts_earlyuses(void) { return g_early.load(); }

extern "C" FT_Error __real_FT_Init_FreeType(FT_Library *library);

extern "C" FT_Error __wrap_FT_Init_FreeType(FT_Library *library)
{
    bool early = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        early = g_pending && std::this_thread::get_id() != g_worker_id;
    }
    if (early) {
        g_early.fetch_add(1);
        toolkit_fonts_wait();
    }
    return __real_FT_Init_FreeType(library);
}

FT_Face toolkit_fonts_takeopenedface(void)
{
    FT_Face face = g_opened;
    g_opened = nullptr;
    return face;
}

extern "C" FT_Error __real_FT_New_Face(FT_Library library, const char *path, FT_Long index,
                                       FT_Face *face);
extern "C" FT_Error __real_FT_Done_Face(FT_Face face);

extern "C" FT_Error __wrap_FT_New_Face(FT_Library library, const char *path, FT_Long index,
                                       FT_Face *face)
{
    const FT_Error error = __real_FT_New_Face(library, path, index, face);
    if (error == 0 && face)
        g_opened = *face;
    return error;
}

extern "C" FT_Error __wrap_FT_Done_Face(FT_Face face)
{
    if (face && face == g_opened)
        g_opened = nullptr;
    return __real_FT_Done_Face(face);
}
