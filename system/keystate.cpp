// Key and mouse state of the old interface, answered from the modifier state
// the window system last reported to JUCE. Ctrl stands for both Command and
// Control, Alt for Option; there is no Caps Lock state. Without a display no
// event ever arrives, so nothing is held.

#include "kiv/compat_keys.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

enum : long { kCommand = 55, kShift = 56, kCapsLock = 57, kOption = 58, kControl = 59 };

const juce::ModifierKeys &modifiers() { return juce::ModifierKeys::currentModifiers; }

}  // namespace

KIV_EXPORT long IsKeyDown(long code)
{
    switch (code) {
    case kCommand:
        return modifiers().isCommandDown() ? 1 : 0;
    case kShift:
        return modifiers().isShiftDown() ? 1 : 0;
    case kOption:
        return modifiers().isAltDown() ? 1 : 0;
    case kControl:
        return modifiers().isCtrlDown() ? 1 : 0;
    case kCapsLock:
    default:
        return 0;
    }
}

KIV_EXPORT long CmdKeyDown(void) { return IsKeyDown(kCommand); }
KIV_EXPORT long ShiftKeyDown(void) { return IsKeyDown(kShift); }
KIV_EXPORT long AlphaLockDown(void) { return IsKeyDown(kCapsLock); }
KIV_EXPORT long OptionKeyDown(void) { return IsKeyDown(kOption); }
KIV_EXPORT long CtrlKeyDown(void) { return IsKeyDown(kControl); }

KIV_EXPORT long CurrentOptionKeysDown(void)
{
    return (CmdKeyDown() ? 256 : 0) | (ShiftKeyDown() ? 512 : 0) | (AlphaLockDown() ? 1024 : 0) |
           (OptionKeyDown() ? 2048 : 0) | (CtrlKeyDown() ? 4096 : 0);
}

KIV_EXPORT long CmdPeriodDown(void)
{
    // The window system is asked about the period key only while Command
    // is known to be held, which needs a display.
    if (!CmdKeyDown() || !juce::Process::isForegroundProcess())
        return 0;
    return juce::KeyPress::isKeyCurrentlyDown('.') ? 1 : 0;
}

KIV_EXPORT long AnyKeyDown(void) { return 0; }
KIV_EXPORT long IsLeftMouseButtonDown(void) { return modifiers().isLeftButtonDown() ? 1 : 0; }
