// The system clipboard: plain text exchanged with other applications through
// the framework's clipboard; patcher content travels as its JSON text. The
// framework's clipboard on this platform carries no images, so an image is
// never found there. Without a display (headless runs) the clipboard is a
// text this process keeps, so copy and paste still work inside one run.
// Main thread.

#include "kiv/systemclip.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct OwnText {
    std::string text;
    bool set = false;
};
OwnText &own()
{
    static OwnText t;
    return t;
}

bool has_display()
{
    const char *d = getenv("DISPLAY");
    return d && *d;
}

// JUCE's message manager, made the first time the desktop clipboard is used.
void ensure_juce()
{
    static const bool ready = [] {
        juce::MessageManager::getInstance();
        return true;
    }();
    (void)ready;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT long systemclip_puttext(const char *text, long length)
{
    if (length < 0 || (!text && length > 0))
        return -1;
    if (!has_display()) {
        own().text.assign(text ? text : "", (size_t)length);
        own().set = true;
        return 0;
    }
    ensure_juce();
    juce::String s =
        text && length > 0 ? juce::String::fromUTF8(text, (int)length) : juce::String();
    juce::SystemClipboard::copyTextToClipboard(s);
    return 0;
}

KIV_EXPORT long systemclip_putpatchertext(const char *text, long length)
{
    return systemclip_puttext(text, length);
}

KIV_EXPORT long systemclip_gettext(long *length, char **handle)
{
    std::string text;
    if (!has_display()) {
        if (!own().set)
            return -1;
        text = own().text;
    } else {
        ensure_juce();
        text = juce::SystemClipboard::getTextFromClipboard().toStdString();
    }
    if (length)
        *length = (long)text.size();
    if (!handle)
        return -1;
    if (sysmem_resizehandle((t_handle)handle, (t_ptr_size)text.size() + 1) != 0)
        return -1;
    memcpy(*(t_handle)handle, text.c_str(), text.size() + 1);
    return 0;
}

KIV_EXPORT long systemclip_getimage(void **surface)
{
    if (surface)
        *surface = nullptr;
    return -1;
}

KIV_EXPORT long systemclip_clear(void) { return -1; }

KIV_END_C
