// Synthetic input for the modal window in front (an alert or a file panel),
// so that a test or a script driving the program under a virtual display can
// answer it as a person would, with the toolkit's own key events, and take
// its picture. Main thread.

#include "jpatcherlib/shell/jwind.h"
#include "kiv/jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

juce::Component *modal_front() { return juce::Component::getCurrentlyModalComponent(); }

}  // namespace

KIV_BEGIN_C

KIV_EXPORT long jwind_modal_keypress(const char *key, long command)
{
    juce::Component *front = modal_front();
    if (!front || !key || !*key)
        return -1;
    int code = std::strcmp(key, "escape") == 0   ? juce::KeyPress::escapeKey
               : std::strcmp(key, "return") == 0 ? juce::KeyPress::returnKey
                                                 : (int)(unsigned char)key[0];
    juce::ModifierKeys modifiers(command ? juce::ModifierKeys::commandModifier : 0);
    juce::KeyPress press(code, modifiers, code < 128 && !command ? (juce::juce_wchar)code : 0);
    // The key goes where the toolkit sends a typed key: to the focused part
    // of the modal window, and up its parents until one takes it.
    juce::Component *target = juce::Component::getCurrentlyFocusedComponent();
    if (!target || !front->isParentOf(target))
        target = front;
    for (juce::Component *c = target; c; c = c == front ? nullptr : c->getParentComponent())
        if (c->keyPressed(press))
            break;
    return 0;
}

KIV_EXPORT long jwind_modal_writeimage(const char *nativepath)
{
    return jwind_writecomponentimage(modal_front(), nativepath);
}

KIV_END_C
