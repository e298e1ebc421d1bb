// Layer jpatcherlib/view. What the view's find messages set and read on a
// find bar, and what shows one. The bar (view/frame/FindComponent) and its
// host (the view's frame) sit a layer above the view, which reaches them only
// through these calls. Main thread.

#pragma once

#include "kiv/types.h"

#include <juce_core/juce_core.h>

// The bar's side of a search: the master it reports to, the flags of what
// is compared, the labels and enablement the master sets back.
class FindBarControls
{
public:
    virtual ~FindBarControls() = default;
    virtual void setFindMaster(object *master) = 0;
    virtual unsigned long getFindFlags() const = 0;
    virtual void setFindFlags(unsigned long newFlags) = 0;
    virtual void setFindEnablement(bool enabled) = 0;
    virtual void setFindResult1Text(const juce::String &text) = 0;
    virtual void setFindResult2Text(const juce::String &text) = 0;
    virtual void setFindText(const juce::String &text) = 0;
    virtual juce::String getFindText() const = 0;
};

// What shows a view's find bar: the view's frame (or the frame of the
// window whose "assoc" view it is). The frame registers itself with
// patcherview_setfindhost.
class FindBarHost
{
public:
    virtual ~FindBarHost() = default;
    virtual FindBarControls &getFindControls() = 0;
    // Shows or hides the bar; selectAll says whether Select All is offered.
    virtual void setFindVisible(bool visible, bool selectAll) = 0;
    // The view registered with this host is being freed.
    virtual void findViewFreed(object *) {}
};
