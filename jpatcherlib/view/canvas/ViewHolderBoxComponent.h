// Layer jpatcherlib/view/canvas. A box that shows a running patcher view inside
// it (a sub-patcher box showing its contents): the inner view's component
// is the box's contained component; the holder paints none of the object
// and takes no text editing. Owned like any BoxComponent; it owns the
// inner view it made. Main thread.

#pragma once

#include "jpatcherlib/view/canvas/BoxComponent.h"

class ViewHolderBoxComponent : public BoxComponent
{
public:
    // Whether the box shows a view of its own patcher in this view.
    static bool wantsViewHolder(object *b, object *view);
    static std::unique_ptr<BoxComponent> create(PatcherComponent &owner, object *b);

    ViewHolderBoxComponent(PatcherComponent &owner, object *b);
    ~ViewHolderBoxComponent() override;

    void paint(juce::Graphics &, const juce::AffineTransform &) override {}
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &t) override;
    bool isViewHolder() const override { return true; }
    void forgetContainedComponent() override { contained = nullptr; }
    bool hitTest(int x, int y) override;
    void moved() override;
    bool hasViewFlag() const;
    // A sub-patcher box in the run-only program's module mode.
    bool isModule() const;
    object *getInnerView() const { return innerView; }

private:
    object *innerView = nullptr;  // owned
    bool moduleLaidOut = false;
};
