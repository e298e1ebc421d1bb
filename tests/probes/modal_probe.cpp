// Synthetic input for the modal window in front (an alert or a file panel),
// so that a test driving the program under a virtual display can answer it
// as a person would, with the toolkit's own key events, and take its
// picture. Main thread.

#include "jpatcherlib/shell/jwind.h"
#include "kiv/jwind.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

juce::Component *modal_front() { return juce::Component::getCurrentlyModalComponent(); }

bool click_shortcut(juce::Component *c, const juce::KeyPress &press)
{
    if (auto *b = dynamic_cast<juce::Button *>(c);
        b && b->isEnabled() && b->isShowing() && b->isRegisteredForShortcut(press)) {
        b->triggerClick();
        return true;
    }
    for (juce::Component *child : c->getChildren())
        if (click_shortcut(child, press))
            return true;
    return false;
}

juce::Button *button_titled(juce::Component *c, const juce::String &text)
{
    if (auto *b = dynamic_cast<juce::Button *>(c); b && b->getButtonText() == text)
        return b;
    for (juce::Component *child : c->getChildren())
        if (juce::Button *b = button_titled(child, text))
            return b;
    return nullptr;
}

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
    // The key goes where the toolkit sends a typed key: through the window's
    // peer to its focused part, up its parents and their key listeners
    // (button shortcuts), as a key from the keyboard does.
    bool used = false;
    if (juce::ComponentPeer *peer = front->getPeer())
        used = peer->handleKeyPress(press);
    else
        used = front->keyPressed(press);
    // A button's own shortcut is seen by the toolkit in the keyboard's state,
    // which a synthetic key does not change: such a button is clicked here.
    if (!used)
        click_shortcut(front, press);
    return 0;
}

KIV_EXPORT long jwind_modal_writeimage(const char *nativepath)
{
    return probes::write_component_png(modal_front(), nativepath);
}

KIV_EXPORT long jwind_modal_probe_clickbutton(const char *text)
{
    juce::Component *front = modal_front();
    juce::Button *b = front && text ? button_titled(front, juce::String::fromUTF8(text)) : nullptr;
    if (!b)
        return -1;
    // A check box is ticked at once, as a person's click does; a plain
    // button's click is delivered by the toolkit a moment later.
    if (b->getClickingTogglesState())
        b->setToggleState(!b->getToggleState(), juce::sendNotificationSync);
    else
        b->triggerClick();
    return 0;
}

KIV_END_C
