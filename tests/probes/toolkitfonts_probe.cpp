// The toolkit's font list begun by another thread while the start-up worker
// is due to build it: the worker is held before it builds until the other
// thread has been counted, so every step happens in a fixed order. The
// probe's own call of FT_Init_FreeType goes the way the toolkit's does.
// And the list as it stands built with faces opened ahead, or without.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "system/toolkit_fonts.h"
#include "tests/probes/probes.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

std::vector<std::string> g_files;

std::vector<std::string> given_files() { return g_files; }

// Holds the worker until the helpers have opened every file given, so that
// the toolkit is handed each face that opens.
void wait_for_helpers()
{
    while (toolkit_fonts_aheadopened() < (long)g_files.size())
        std::this_thread::yield();
}

}  // namespace

void toolkitfonts_listprobe(long ahead, const char *const *files, long count, char *text, long size,
                            long *handed)
{
    g_files.assign(files, files + count);
    if (ahead) {
        toolkit_fonts_prefetch(jg::em_index_all, wait_for_helpers, given_files, 2);
        toolkit_fonts_finish();
    }
    std::string out;
    for (const juce::String &family : juce::Font::findAllTypefaceNames()) {
        const juce::StringArray styles = juce::Font::findAllTypefaceStyles(family);
        out += family.toStdString() + ": " + styles.joinIntoString(", ").toStdString() + "\n";
        for (const juce::String &style : styles) {
            char line[512];
            std::snprintf(line, sizeof line, "  %s %s %.6f\n", family.toRawUTF8(),
                          style.toRawUTF8(), (double)jg::em_height_ratio(family, style));
            out += line;
        }
    }
    if (size > 0) {
        std::strncpy(text, out.c_str(), (size_t)size - 1);
        text[size - 1] = 0;
    }
    *handed = toolkit_fonts_aheaduses();
}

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
