// The system clipboard: plain text exchanged with other applications through
// the framework's clipboard; patcher content travels as its JSON text. The
// framework's clipboard on this platform carries no images, so an image is
// never found there. Main thread.

#include "kiv/interface.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

KIV_BEGIN_C

KIV_EXPORT long systemclip_puttext(const char *text, long length)
{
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
    juce::String s = juce::SystemClipboard::getTextFromClipboard();
    const char *utf8 = s.toRawUTF8();
    long n = (long)strlen(utf8);
    if (length)
        *length = n;
    if (!handle)
        return -1;
    if (sysmem_resizehandle((t_handle)handle, (t_ptr_size)n + 1) != 0)
        return -1;
    memcpy(*(t_handle)handle, utf8, (size_t)n + 1);
    return 0;
}

KIV_EXPORT long systemclip_getimage(void **) { return -1; }

KIV_EXPORT long systemclip_clear(void) { return -1; }

KIV_END_C
