// Moving the mouse pointer for the old interface: the argument packs the
// global screen position, x in its upper 16 bits and y in its lower 16 bits,
// both signed. Without a display (or before the message loop exists) there
// is no pointer to move.

#include "kiv/compat_keys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

KIV_EXPORT void movecursor(long packed)
{
    const char *display = getenv("DISPLAY");
    if (!display || !*display || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    int x = (int16_t)(((uint32_t)packed >> 16) & 0xffff);
    int y = (int16_t)((uint32_t)packed & 0xffff);
    juce::Desktop::setMousePosition({x, y});
}
