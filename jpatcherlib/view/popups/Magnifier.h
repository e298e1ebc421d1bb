// Layer jpatcherlib/view/popups; uses: the patcher view, the shared widgets, the
// kernel. The magnifier: a round lens window above all others that shows
// the patcher under the mouse (or under the lens) at twice its size. It
// paints nothing of the patcher itself: it makes a second, windowless view
// of the patcher under the mouse, puts that view's component inside a
// component clipped to a circle and keeps the view's visible canvas centred
// on the point magnified; four view attributes are copied between the two
// views whenever one changes. One magnifier for the whole run, made on the
// first toggle. Main thread only.
#pragma once

#include "jpatcherlib/widgets/ClippedToPathComponent.h"

#include "kiv/magnifier.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherComponent;

// The small button in the lens's corner that opens the modes menu.
class SettingsButtonComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void settingsButtonClicked() = 0;
    };
    explicit SettingsButtonComponent(Listener *l) : listener(l) {}
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    Listener *listener;
};

class PatcherMagnifierComponent : public juce::Component,
                                  public SettingsButtonComponent::Listener,
                                  private juce::FocusChangeListener
{
public:
    explicit PatcherMagnifierComponent(object *magnifier);
    ~PatcherMagnifierComponent() override;

    void toggle();
    void positionMagnifier();
    void updateWithCurrentPosition();
    void updateWithScreenPosition(juce::Point<int> screen);
    // The deepest component under the screen point in the front-most
    // window that holds it, the magnifier's own window left out.
    juce::Component *findComponentAt(juce::Point<int> screen);
    void centerMagnifierOnPosition(juce::Point<int> screen);
    void createPatcherview();
    void freePatcherview();
    void forgetTarget();
    void synchronizeAttr(symbol *name, bool fromTarget);
    void synchronizeAttributes();
    bool isAttrSynchronized(symbol *name) const;

    void settingsButtonClicked() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override {}
    bool hitTest(int, int) override { return true; }
    void paint(juce::Graphics &g) override;
    void resized() override;

    int getMode() const { return mode; }
    void setMode(int m) { mode = m; }
    PatcherComponent *getTarget() const { return target; }
    object *getTargetView() const { return targetView; }
    object *getFloatingView() const { return floatingView; }
    ClippedToPathComponent &getLensHolder() { return lensHolder; }

private:
    bool followsMouse(const juce::MouseEvent &e) const;
    // The lens hides while another application is in front and comes back
    // with this one (the desktop has no window style for it here).
    void globalFocusChanged(juce::Component *) override;

    symbol *synchronized[4];
    object *magnifier;
    int mode = 1;
    SettingsButtonComponent settingsButton{this};
    ClippedToPathComponent lensHolder;
    float strokeWidth = 5.0f;
    juce::Path gripPath, lensPath;
    juce::Point<int> dragStart;
    PatcherComponent *target = nullptr;
    object *targetView = nullptr;
    object *floatingView = nullptr;
    bool ignoreDrag = false;

    JUCE_DECLARE_NON_COPYABLE(PatcherMagnifierComponent)
};

// The one magnifier's component, or null before the first toggle.
PatcherMagnifierComponent *magnifier_getcomponent();
// Binds the "kiv" receiver's "magnifier" message to the toggle.
void magnifier_sethandler();
