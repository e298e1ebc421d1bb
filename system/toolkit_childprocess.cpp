// The toolkit's desktop, when it is made, asks for the desktop theme (to tell
// whether dark mode is on) and, with no X settings to read it from, runs
// gsettings as a child process and waits for it. A program that can show no
// window has no use for the answer, and the child costs more than the rest of
// a headless start-up, so that one question is answered "no theme" without a
// child. Every other child process the toolkit starts goes ahead. The link
// routes the toolkit's ChildProcess::start(const String&, int) here
// (cmake/kiv_kernel.cmake); a member function takes its object first. The
// program says it runs headless before it makes the toolkit's desktop.

#include "system/toolkit_childprocess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_headless{false};

bool canShowWindows()
{
    const char *display = std::getenv("DISPLAY");
    return !g_headless.load(std::memory_order_relaxed) && display && *display;
}

}  // namespace

void toolkit_childprocess_setheadless(bool headless)
{
    g_headless.store(headless, std::memory_order_relaxed);
}

extern "C" bool __real__ZN4juce12ChildProcess5startERKNS_6StringEi(juce::ChildProcess *self,
                                                                   const juce::String &command,
                                                                   int streams);

extern "C" bool __wrap__ZN4juce12ChildProcess5startERKNS_6StringEi(juce::ChildProcess *self,
                                                                   const juce::String &command,
                                                                   int streams)
{
    if (!canShowWindows() && command.startsWith("/usr/bin/gsettings get org.gnome.desktop."))
        return false;
    return __real__ZN4juce12ChildProcess5startERKNS_6StringEi(self, command, streams);
}
