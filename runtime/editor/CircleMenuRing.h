// The run-only program's ring of six coloured segments beside the box under
// the pointer. Resting on a segment shows its menu's title in a caption
// window under the ring; a click, or reaching a segment with the button
// held, pops up that segment's menu, whose items act on the box through the
// patcher view. While a menu is up a tracking timer keeps following the
// pointer, so that moving onto another segment switches menus. The six menus
// are those of one menu bar of the interface definition, chosen by what the
// box's object offers. Main thread; the menus are modal.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

#include "kiv/jdesktopui.h"
#include "kiv/jmenu.h"
#include "kiv/jpopupmenu.h"

#include <array>

class BoxComponent;
class PatcherComponent;

class CircleMenuRing : public ZoomableComponent, public juce::ComponentListener, private juce::Timer
{
public:
    CircleMenuRing(BoxComponent &box, PatcherComponent &owner, symbol *barName);
    ~CircleMenuRing() override;

    // The colour of segment i (0 to 5).
    static juce::Colour segmentColour(int i);
    // The ring's side in canvas units at that zoom: the diameter and 2,
    // divided by the zoom so that the ring keeps its size on the screen.
    static double sideFor(bool big, double zoom);

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override;
    void resized() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        updateComponentBounds();
    }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    // The pointer at a point of the component: a new segment (more than 2
    // pixels from the centre) becomes current and its action runs, opening
    // its menu with the button held or after a menu was closed to switch.
    void pointerMoved(juce::Point<int> p, bool buttonDown);
    // Shows the current segment's caption, or with open its menu (modal).
    void segmentAction(bool open);
    // The popup of the current segment's menu, or null when it has none or
    // no item to show. The caller destroys it.
    t_jpopupmenu *makePopup();
    // The item chosen in the popup goes to its command's receiver.
    void popupAction(long result);
    // One tick while a menu is up: follows the pointer over the ring.
    void track();
    // Paints the caption window (the owner's "paint").
    void paintCaption(t_jgraphics *g, double width, double height);

    int getCurrentSegment() const { return current; }
    bool isHovered() const { return hover; }
    bool canDelete() const { return busy == 0; }
    double captionWidth() const;
    t_jdesktopui *getCaptionWindow() const { return caption; }
    t_jmenubar *getMenuBar() const { return bar; }
    BoxComponent &getBox() const { return box; }

private:
    void timerCallback() override;
    void setCurrent(int segment);
    void leave();
    t_jmenu *currentMenu() const;
    juce::Rectangle<int> ringOnScreen();
    void hideCaption();

    BoxComponent &box;
    PatcherComponent &owner;
    t_jmenubar *bar = nullptr;
    double thickness = 8;
    int current = -1;
    bool hover = false, inside = false, reopen = false, warp = false;
    int busy = 0;
    juce::Point<int> warpTo;
    std::array<juce::Path, 6> outlines;
    juce::Rectangle<int> outlinesFor;
    object *captionOwner = nullptr, *trackOwner = nullptr;
    t_jdesktopui *caption = nullptr, *tracker = nullptr;
    object *extra = nullptr;  // what an enumerating command handed back
};
