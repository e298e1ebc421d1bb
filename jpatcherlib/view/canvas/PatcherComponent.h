// Layer jpatcherlib/view/canvas. The component that shows one view of a patcher:
// a viewport over the content component (whose size is the scrollable
// extent), which holds the 65536-pixel world component with six layers
// (background boxes, foreground boxes, cords, feedback, badges, presentation
// overlay). One BoxComponent per box and one PatchlineComponent per cord,
// made and removed as the document notifies the view; the cords layer
// paints the cords itself. Owned by its
// "patcherview" object; main thread only.

#pragma once

#include "jpatcherlib/look/DynamicScrollBarManager.h"
#include "jpatcherlib/view/canvas/SelectionList.h"
#include "jpatcherlib/view/canvas/ZoomController.h"
#include "jpatcherlib/view/canvas/jdrag_recipient.h"
#include "kiv/defer.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class BoxComponent;
class LayerRunComponent;
class PatchlineComponent;
class PatcherComponent;
class PatcherContentComponent;
class PatcherComponentListener;
class PatcherGestureHandler;
struct TingeHandle;

// A plain layer of the world: its pixels are world pixels. Boxes (its
// items) are held in runs of their stacking order (LayerRunComponent);
// marks and feedback are its own children. The cords layer paints the
// patcher's cords, which are no component's children.
class PatcherLayerComponent : public juce::Component
{
public:
    explicit PatcherLayerComponent(PatcherComponent &o) : owner(o) {}
    ~PatcherLayerComponent() override { deleteAllChildren(); }
    PatcherComponent &getPatcherComponent() const { return owner; }
    void paint(juce::Graphics &g) override;

    // Puts the item in front of every item, or just behind the item behind
    // when that is one of this layer's items.
    void stackItem(juce::Component &item, juce::Component *behind);
    bool holds(const juce::Component &item) const;
    template <typename Fn> void forEachItem(Fn &&fn)
    {
        for (juce::Component *run : getChildren())
            if (isRun(*run))
                for (juce::Component *item : run->getChildren())
                    fn(*item);
    }

private:
    static bool isRun(const juce::Component &c);
    LayerRunComponent *addRun(juce::Component *after);

    PatcherComponent &owner;
};

class PatcherWorldComponent : public juce::Component
{
public:
    ~PatcherWorldComponent() override { deleteAllChildren(); }
};

class PatcherViewport : public KivViewport
{
public:
    explicit PatcherViewport(PatcherComponent &o);
    ~PatcherViewport() override;

    void visibleAreaChanged(const juce::Rectangle<int> &newVisibleArea) override;
    // Pulls a position beyond the extent back inside it, never below 0.
    void constrainVisibleArea();
    void setConstrainViewPosition(bool on) { constrain = on; }

private:
    PatcherComponent &owner;
    bool constrain = true;
};

class PatcherComponent : public juce::Component, public DragRecipient
{
public:
    enum Layer { background, foreground, cords, feedback, badges, overlay, numLayers };

    static const juce::Identifier PROP_SELECTED;

    PatcherComponent(object *patcher, object *view);
    ~PatcherComponent() override;

    object *getPatcher() const { return patcher; }
    object *getView() const { return view; }
    ZoomController &getZoomController() { return zoomController; }
    double getZoomFactor() const { return zoomController.getZoomFactor(); }
    bool getLocked() const;
    bool getPresentation() const;
    bool getUnlockedInteraction() const;
    juce::Colour getCurrentBackgroundColour() const;

    PatcherViewport &getViewport() { return *viewport; }
    PatcherContentComponent &getContentComponent() { return *content; }
    juce::Component &getWorldComponent() { return *world; }
    PatcherLayerComponent &getLayer(Layer which) { return *layers[which]; }
    PatcherComponent &getTopLevelPatcherComponent();

    // Coordinates (see ZoomController); the screen goes through the
    // foreground layer, whose pixels are world pixels.
    void worldToCanvas(int wx, int wy, double &cx, double &cy) const;
    void canvasToWorld(double cx, double cy, int &wx, int &wy) const;
    void componentPositionToCanvas(const juce::Component &c, int x, int y, double &cx,
                                   double &cy) const;
    void canvasToComponentPosition(const juce::Component &c, double cx, double cy, int &x,
                                   int &y) const;
    void worldToScreen(int wx, int wy, int &sx, int &sy);
    void screenToWorld(int sx, int sy, int &wx, int &wy);
    void canvasToScreen(double cx, double cy, int &sx, int &sy);
    void screenToCanvas(int sx, int sy, double &cx, double &cy);

    // Zooms keeping the selection's centre (or the visible centre) in place.
    void ZoomTo(double zoom);
    // Recomputes the scrollable extent now; requestBoundsUpdate does it once
    // on the next pass of the low-priority queue.
    void doUpdateBounds();
    void requestBoundsUpdate();
    // Paints what the view will show, off the screen, before its window is
    // first shown; see the definition.
    void paintShownAreaBeforeShowing();
    void setBoundsFrozen(bool frozen) { boundsFrozen = frozen; }
    // The canvas rectangle of the whole extent and of what is visible now.
    juce::Rectangle<double> getViewSpan();
    juce::Rectangle<double> getVisibleCanvasRect();

    BoxComponent *boxComponentFromBox(object *box) const;
    PatchlineComponent *lineComponentFromLine(object *line) const;
    int getNumBoxComponents() const { return (int)boxComponents.size(); }
    int getNumLineComponents() const { return (int)lineComponents.size(); }
    BoxComponent *getBoxComponent(int i) const { return boxComponents[(size_t)i].get(); }
    PatchlineComponent *getLineComponent(int i) const { return lineComponents[(size_t)i].get(); }
    // Paints, in their order, the shown cords that meet the area being
    // painted (the cords layer's context); places them again after a zoom.
    void paintCords(juce::Graphics &g);
    void placeCords();
    // The shown cord under the point of the cords layer (selected cords
    // first, then in their order), with the segment met.
    PatchlineComponent *lineComponentAt(juce::Point<int> layerPoint, int *segment);

    // Selection of boxes and cords, in selection order. Setting one
    // changes only what differs: what stays selected is told nothing, and
    // the view's clients hear once per change, not once per box.
    void setSelectedBoxes(const std::vector<object *> &boxes);
    void setSelectedLines(const std::vector<object *> &lines);
    // Drops from the selection what the view does not show selectably: in
    // presentation every cord and every box not in the presentation.
    void updateSelectionForView();
    std::vector<object *> getSelectedBoxes() const;
    std::vector<object *> getSelectedLines() const;
    // Removes, then adds (in their order); what has no component here, or
    // cannot be selected, is skipped.
    void changeSelectedBoxes(const std::vector<object *> &add, const std::vector<object *> &remove);
    void changeSelectedLines(const std::vector<object *> &add, const std::vector<object *> &remove);
    bool isBoxSelected(object *box) const { return selectedBoxes.contains(box); }
    bool isLineSelected(object *line) const { return selectedLines.contains(line); }
    size_t boxselectcount() const { return selectedBoxes.size(); }
    size_t lineselectcount() const { return selectedLines.size(); }

    // Model notifications, by the notification's symbol.
    void boxnotify(symbol *what, object *box);
    void linenotify(symbol *what, object *line);
    void patchernotify(symbol *what);
    void initBoundsAndVisibility();
    // While a new view takes in its patcher's boxes in patcher order, each
    // goes in front of those before it, which is where restacking would put
    // it: the walk along the patcher's order is skipped.
    void setPopulating(bool on) { populating = on; }
    void updateVisibilityOfContent(bool animate, bool updateBounds);
    void patchernotify_bglocked();

    // Whether any cord plugs into the box's inlet (or outlet) of that index.
    bool isConnected(object *box, long index, bool ofOutlet) const;

    // Boxes being moved or cords being made suppress the hover look of
    // inlets (the editing gestures set them).
    bool isActingOnBoxes() const { return actingOnBoxes; }
    bool hasPendingLines() const { return pendingLines; }

    // Keyboard editing, box text editing and the edit commands
    // (here, the box's text field, patcherview_commands.cpp).
    bool keyPressed(const juce::KeyPress &) override { return false; }
    bool keyStateChanged(bool) override { return false; }
    bool keyPressedFromContentComponent(const juce::KeyPress &key);
    bool keyStateChangedFromContentComponent(bool isKeyDown);
    // Whether the box's object gets a key typed into the box (and its focus).
    bool keyPressed(const juce::KeyPress &key, BoxComponent *box);
    bool focusGained(FocusChangeType cause, BoxComponent *box);
    bool sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *message);
    // Where key commands act, in canvas units: the pointer where the last
    // mouse event over the view left it, unless a caller (a test, a script)
    // put a point here.
    void setKeyCommandPoint(std::optional<juce::Point<double>> p) { keyCommandPoint = p; }
    juce::Point<double> getKeyCommandPoint();
    void setPendingLines(bool on) { pendingLines = on; }
    void abandonPendingLine(bool retract);
    void beginEditBox(object *box, const char *text);
    BoxComponent *endEditBox();
    void setCurrentEditBox(BoxComponent *bc);
    // A box component that goes away while edited is only forgotten.
    void forgetEditBox(BoxComponent *bc);
    BoxComponent *getCurrentEditBox() const { return editBox; }
    // Ends the edit of whichever patcher component of this one's tree has
    // an open edit box (the edited box component may be gone afterwards).
    void endEditInTree();
    void setEditBoxCaretPosition(int position);
    void setEditBoxHighlightedRegion(int start, int count);
    BoxComponent *getFocusedChildBoxComponent() const;
    void menu_cut();
    void menu_copy(bool compressed);
    void menu_paste(bool contextual);
    void menu_clear();
    void menu_dup();
    void deleteSelection();
    // The span of the last duplication (all zero: none); any other
    // selection change forgets it.
    const t_rect &getLastDuplicateSpan() const { return dupSpan; }
    void forgetLastDuplicateSpan() { dupSpan = {0, 0, 0, 0}; }

private:
    BoxComponent *editBox = nullptr;
    juce::Component::SafePointer<PatcherComponent> editHolder;  // in the top-level component
    t_rect dupSpan = {0, 0, 0, 0};
    std::optional<juce::Point<double>> keyCommandPoint;
    // The pointer as the view's mouse events report it, in screen units. A
    // key is handled after the motion before it, in the order the display
    // sent them, so this is where the pointer was when the key went down;
    // asking the display for the pointer instead gives where it is now,
    // which on a busy machine may be well past that.
    struct PointerTracker : juce::MouseListener {
        std::optional<juce::Point<int>> screen;
        void note(const juce::MouseEvent &e) { screen = e.getScreenPosition(); }
        void mouseMove(const juce::MouseEvent &e) override { note(e); }
        void mouseEnter(const juce::MouseEvent &e) override { note(e); }
        void mouseExit(const juce::MouseEvent &e) override { note(e); }
        void mouseDown(const juce::MouseEvent &e) override { note(e); }
        void mouseDrag(const juce::MouseEvent &e) override { note(e); }
        void mouseUp(const juce::MouseEvent &e) override { note(e); }
    } pointerTracker;

public:
    void paint(juce::Graphics &g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained(FocusChangeType) override;

    // Mouse editing (jpatcherlib/view/gestures): the canvas handlers hand
    // the events to the mouse editor, which also serves the box components.
    PatcherGestureHandler &getMouse() { return *mouse; }
    PatcherGestureHandler *findMouse() const { return mouse.get(); }  // null while made or freed
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &) override {}

    // Drag and drop: the patcher receives, the view is
    // the reference; a drop lands at its canvas point. Then the tinge.
    object *getDragReceiver() override { return patcher; }
    object *getDragReference() override { return view; }
    void dropped(const juce::String &description, juce::Component *source, int x, int y) override;
    // The tinge highlight (TingeComponent.cpp): a handle when kept, which
    // fadeTinge takes.
    TingeHandle *tinge(juce::Rectangle<double> canvasRect, bool scroll, bool animate, bool keep);
    void fadeTinge(TingeHandle *handle);
    // The palette's target marker and the scale command
    // (patcherview_commands_menus.cpp).
    void showTarget(int x, int y);
    void hideTarget();
    juce::Component *getPaletteTarget() const { return paletteTarget.getComponent(); }
    void menu_scale();
    juce::Component::SafePointer<juce::Component> paletteTarget;  // the feedback layer owns it
    // The inspector button (InspectorButtonComponent.cpp): at most one, on
    // the box under the pointer or on the object box being typed into,
    // where it opens the object list. The feedback layer owns it; it goes
    // before its box does.
    void showInspectorButton(BoxComponent &bc);
    void deleteTransientComponent();
    juce::Component *getInspectorButton() const { return inspectorButton.getComponent(); }
    BoxComponent *getInspectorButtonBox() const
    {
        return inspectorButton ? inspectorButtonBox : nullptr;
    }
    // The frame layer makes the button and knows its box's menu spot; it
    // fills these at start-up.
    static juce::Component *(*makeInspectorButton)(BoxComponent &bc);
    static bool (*isPointOverMenuButton)(BoxComponent &bc, juce::Point<int> p);
    // The run-only program shows its ring menu where the button would be:
    // made by its editor pieces, asked whether a point is on its spot, and
    // kept while one of its menus is up (mouse moves must not free it).
    struct RunOnlyMenu {
        juce::Component *(*make)(BoxComponent &bc, PatcherComponent &owner) = nullptr;
        bool (*isPointOver)(BoxComponent &bc, juce::Point<int> p) = nullptr;
        bool (*canDelete)(juce::Component *menu) = nullptr;
    };
    static RunOnlyMenu runOnlyMenu;
    void showRunOnlyMenu(BoxComponent &bc);
    // Puts the button or ring (may be null) on the feedback layer for bc.
    void placeTransientComponent(juce::Component *c, BoxComponent &bc);
    // Frees the button or ring unless a menu of the ring is up.
    void deleteTransientComponentIfIdle();
    juce::Component::SafePointer<juce::Component> inspectorButton;
    BoxComponent *inspectorButtonBox = nullptr;
    // Badges on boxes that a moved or sized box is over:
    // after each step, and with remove when the gesture ends.
    void updateDragoverFeedback(bool remove);
    juce::Component *addDragoverFeedbackBadge(BoxComponent *boxComponent, object *o);
    // The editing-aid listeners, which the mouse editor tells and frees;
    // the gestures that make the editor add them, and keep them here too.
    const std::vector<PatcherComponentListener *> &getEditingAids() const { return editingAids; }
    std::vector<PatcherComponentListener *> editingAids;

private:
    friend class PatcherMouse;
    std::unique_ptr<PatcherGestureHandler> mouse;

    void boxnotify_newobject(object *box);
    void boxnotify_free(object *box);
    void boxnotify_zorder(BoxComponent &bc);
    void linenotify_newobject(object *line);
    void linenotify_free(object *line);
    void linenotify_hidden(PatchlineComponent &lc);
    void freeCachedImages();
    static void boundsTask(PatcherComponent *self);
    void countLine(object *line, int delta);

    object *patcher;
    object *view;
    ZoomController zoomController;
    std::unique_ptr<PatcherViewport> viewport;
    PatcherContentComponent *content = nullptr;  // owned by the viewport
    PatcherWorldComponent *world = nullptr;      // owned by the content
    PatcherLayerComponent *layers[numLayers] = {};

    std::vector<std::unique_ptr<BoxComponent>> boxComponents;  // creation order
    std::vector<std::unique_ptr<PatchlineComponent>> lineComponents;
    std::unordered_map<object *, BoxComponent *> boxTable;
    std::unordered_map<object *, PatchlineComponent *> lineTable;
    SelectionList selectedBoxes, selectedLines;
    // Cords per inlet and per outlet of each box, kept as cords come and go
    // so that painting a frame never walks the patcher's cords.
    std::unordered_map<object *, std::vector<int>> inletCords, outletCords;

    t_qelem *boundsUpdate = nullptr;
    bool boundsFrozen = false;
    bool populating = false;
    bool actingOnBoxes = false;
    bool pendingLines = false;
    // While the area is painted off the screen before the window shows.
    bool paintingBeforeShowing = false;

    JUCE_DECLARE_NON_COPYABLE(PatcherComponent)
};
