// Whether a window manager runs (WindowManagerFrames.h). The toolkit opens
// the X library at run time; its symbols are used, so that a start-up
// without a display never loads it.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/view/frame/WindowManagerFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

bool windowmanager_running()
{
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    if (!display)
        return false;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const std::string name = "WM_S" + std::to_string(x->xDefaultScreen(display));
    const Atom selection = x->xInternAtom(display, name.c_str(), False);
    return selection != None && x->xGetSelectionOwner(display, selection) != None;
}
