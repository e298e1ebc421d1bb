// Layer jpatcherlib/view. The observer of a patcher component's mouse: the
// editing aids (assistance bubbles, readouts, cord hover, signal probe)
// learn through it where the pointer is and which gesture runs. Every
// callback has the component first and does nothing by default; a
// listener reads what else it needs from the component's mouse-near state.
// Main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherComponentListener
{
public:
    virtual ~PatcherComponentListener() = default;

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
    virtual void freeingLine(PatcherComponent &, juce::Component * /*line*/) {}
};
