// Layer jpatcherlib/view/canvas. What editing aids (assistance bubbles, sizing
// readouts, cord feedback, the signal probe) hear of the mouse in a patcher
// component. The callbacks carry no event: a listener reads the mouse-near
// state and the gesture from the component. Main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherComponentListener
{
public:
    virtual void freeingPatcherComponent(PatcherComponent &) {}
    virtual void mouseEnterOutletArea(PatcherComponent &) {}
    virtual void mouseExitOutletArea(PatcherComponent &) {}
    virtual void mouseEnterInletArea(PatcherComponent &) {}
    virtual void mouseExitInletArea(PatcherComponent &) {}
    virtual void mouseConnectBegin(PatcherComponent &) {}
    virtual void mouseConnectEnd(PatcherComponent &) {}
    virtual void mouseEnterBox(PatcherComponent &) {}
    virtual void mouseExitBox(PatcherComponent &) {}
    virtual void mouseMoveOverBox(PatcherComponent &) {}
    virtual void mouseDownOverBox(PatcherComponent &) {}
    virtual void mouseDragOnBox(PatcherComponent &) {}
    virtual void mouseUpOverBox(PatcherComponent &) {}
    virtual void mouseEnterLine(PatcherComponent &) {}
    virtual void mouseMoveOverLine(PatcherComponent &) {}
    virtual void mouseDownOverLine(PatcherComponent &) {}
    virtual void mouseUpOverLine(PatcherComponent &) {}
    virtual void mouseExitLine(PatcherComponent &) {}
    virtual void mouseEnterLineLocked(PatcherComponent &) {}
    virtual void mouseExitLineLocked(PatcherComponent &) {}
    virtual void moveBoxBegin(PatcherComponent &, bool /*byMouse*/) {}
    virtual void movedBox(PatcherComponent &) {}
    virtual void moveBoxEnd(PatcherComponent &) {}
    virtual void sizeBoxBegin(PatcherComponent &, bool /*byMouse*/) {}
    virtual void sizedBox(PatcherComponent &) {}
    virtual void sizeBoxEnd(PatcherComponent &) {}
    virtual void freeingLine(PatcherComponent &, juce::Component * /*cord*/) {}
    virtual ~PatcherComponentListener() = default;
};
