// The system clipboard as the patcher clipboard uses it: text only. With a
// display it is the desktop's clipboard through JUCE's SystemClipboard (JUCE
// answers its own copy while this process owns the selection); headless it
// is a text this process keeps, so copy and paste still work inside one
// run. Main thread.

#include "jpatcherlib/clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace {

std::string &own_text()
{
    static std::string text;
    return text;
}
bool g_has_own = false;

bool has_display()
{
    const char *d = getenv("DISPLAY");
    return d && *d;
}

// JUCE's message manager, made the first time a desktop clipboard is used.
void ensure_juce()
{
    static bool ready = [] {
        juce::MessageManager::getInstance();
        return true;
    }();
    (void)ready;
}

}  // namespace

long systemclip_gettext(std::string *out)
{
    if (!out)
        return -1;
    if (!has_display()) {
        if (!g_has_own)
            return -1;
        *out = own_text();
        return 0;
    }
    ensure_juce();
    *out = juce::SystemClipboard::getTextFromClipboard().toStdString();
    return 0;
}

long systemclip_putpatchertext(const char *text, long length)
{
    if (!text || length < 0)
        return -1;
    std::string t(text, (size_t)length);
    if (!has_display()) {
        own_text() = t;
        g_has_own = true;
        return 0;
    }
    ensure_juce();
    juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(t.data(), (int)t.size()));
    return 0;
}

long systemclip_getimage(void **surface)
{
    if (surface)
        *surface = nullptr;
    return -1;
}

void systemclip_clear(void) {}
