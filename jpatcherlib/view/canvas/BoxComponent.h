// Layer jpatcherlib/view/canvas. One box of a patcher in one view: placed by the
// box's canvas rectangle grown by a margin of 7 units, painted by handing a
// drawing context to the object's "paint" method, with the background, the
// frame (border, inlets, outlets), the selection frame and the editing
// marks drawn around that call. Expensive, rarely changing drawings sit in
// named box layers ("#bglayer", "#framelayer"). Owned by its
// PatcherComponent, a child of one of its box layers; main thread.

#pragma once

#include "jpatcherlib/look/TrackingTooltipWindow.h"
#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "jpatcherlib/view/canvas/jdrag_recipient.h"
#include "kiv/jgraphics.h"

#include <map>
#include <memory>

class BoxTextField;

// What the frame of a box is drawn with, per box and view.
struct BoxDrawParams {
    float cornerSize = 0;
    float borderThickness = 0;
    t_jrgba borderColor = {0.33, 0.33, 0.33, 1};
    t_jrgba fillColor = {1, 1, 1, 1};
};

class BoxComponent : public SelectableComponent, public PlacedTooltipClient, public DragRecipient
{
public:
    static const juce::Identifier PROP_BOXCOMPONENT;
    static constexpr double margin = 7.0;

    BoxComponent(PatcherComponent &owner, object *box);
    ~BoxComponent() override;

    // The margin in pixels at the current zoom, halves rounded up.
    static double getMargin() { return margin; }
    int getScaledMargin() const;

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    // The box's own rectangle for this view (presentation or patching).
    bool getBoxRect(t_rect &r) const;
    BoxDrawParams getDrawParams() const;

    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    virtual void paintFrame(t_jgraphics *g, const BoxDrawParams &p);

    object *getObject() override { return box; }
    symbol *getType() override;
    virtual bool isViewHolder() const { return false; }
    virtual void forgetContainedComponent() {}

    bool hitTest(int x, int y) override;
    void resized() override;
    void moved() override;

    // Inlet or outlet shown hilited (-1 clears); the cached frame is redrawn
    // so that the change shows on boxes whose frame sits in a layer.
    void setIOHilite(int index, bool ofOutlet);
    int getHilitedInlet() const { return hilitedInlet; }
    int getHilitedOutlet() const { return hilitedOutlet; }
    void setHover(bool hover);
    bool getHover() const { return hover; }

    // Box layers (see boxlayer.h), kept per box and view by name.
    object *getLayer(symbol *name, bool create);
    long invalidateLayer(symbol *name);
    void invalidateAllLayers();
    long removeLayer(symbol *name);
    int getNumLayers() const { return (int)layers.size(); }
    void invalidateFrame();

    void setContainedComponent(juce::Component *c);
    juce::Component *getContainedComponent() const { return contained; }

    void repaintCanvasInset(double inset);
    void notify_rect();
    void notify_presentation_rect();
    void notify_presentation();
    void notify_canhilite(bool locked);
    void notify_locked(bool locked);
    bool isBufferedToImageWanted() const;

    // Box text editing (BoxTextField, made by the gestures): a box with a text field is
    // edited in place by a text editor laid over its text.
    bool beginEdit(const juce::KeyPress *key);
    void endEdit();
    bool isEditing() const;
    bool canCutOrCopyTextEditing() const;
    void menu_cut();
    void menu_copy();
    void menu_paste();
    void menu_clear();
    void setTextCaretPosition(int position);
    void setTextHighlightedRegion(int start, int count);
    void insertText(const char *text);
    void textfieldComponentNotifyTextChanged(const char *text);
    void textfieldComponentNotifyTextChangedFromMenuCommand();
    void textfieldComponentMouseDownOnCharacter(int index, int character, const juce::String &word);
    // The object's "keyfilter" may change or swallow a key typed into the box.
    bool keyPressedFilter(juce::KeyPress &key);
    BoxTextField *getTextfieldComponent() const { return textfield.get(); }
    juce::TextEditor *getTextEditor() const;
    // Opens the completion popup of the box being typed into
    // (AutoCompletionField.cpp).
    void showAutocompletion();

private:
    void initTextEditing();
    void layoutTextfield();
    std::unique_ptr<BoxTextField> textfield;

public:
    // How often the object's paint method ran (the painting tests count it).
    int getPaintCount() const { return paintCount; }

    // Mouse events (BoxComponentEvents.cpp): the patcher component edits,
    // and when it says so the object gets the event in box coordinates.
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override;
    long sendMouseMessage(const juce::MouseEvent &e, symbol *selector);
    void getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, t_pt &pt, long &modifiers);
    bool objectGotMouseDown() const { return gotMouseDown; }
    // The child of the contained component that took the press and gets
    // the rest of that click, or null.
    juce::Component *getMouseTarget() const { return mouseTarget.getComponent(); }

private:
    // In an unlocked view, the press goes to the child of the contained
    // component under it; true when a child took it.
    bool passToContainedChild(const juce::MouseEvent &e, bool unlockedPlay);

public:
    // Keys, focus, hint, progress bar and drops (BoxComponentKeys.cpp).
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void handleFocusGained(FocusChangeType cause);
    void handleFocusLost(FocusChangeType cause);
    bool hasObjectFocus() const { return hasFocus; }
    juce::String getTooltip() override;
    int getDelayBeforeTipAppears() override;
    void setTooltipBounds(juce::Rectangle<int> &tip) override;
    void startProgress(double *progress);
    void stopProgress();
    juce::ProgressBar *getProgressBar() const { return progressBar.get(); }

    // A drop target for its box, with the view as the drag's reference.
    object *getDragReceiver() override { return box; }
    object *getDragReference() override;
    // The run-only program also tells the box's object of files moving
    // over it ("filedragmove").
    void fileDragMove(const juce::StringArray &files, int x, int y) override;

    // The box's patcher listeners and hint tracking hear of the mouse over
    // the box; the object of its place on the screen, when it asks.
    juce::MouseListener *getBoxMouseListener() const { return mouseListener.get(); }
    void boxScreenRectChanged();

    // The box's annotation goes to the clue window while the mouse is over
    // the box, and is cleared when it leaves.
    void showAnnotation();
    void clearAnnotation();
    bool isAnnotationShown() const { return annotationShown; }

private:
    void releaseKeys(bool onlyReleased);
    void layoutProgress();
    void initWatchers();
    std::unique_ptr<juce::ProgressBar> progressBar;
    bool hasFocus = false;
    bool annotationShown = false;
    std::unique_ptr<juce::MouseListener> mouseListener;
    std::unique_ptr<juce::ComponentMovementWatcher> movementWatcher;

protected:
    // Owned, though some boxes delete the component they gave a view when
    // another view or their own state asks for a new one: never left dangling.
    juce::Component::SafePointer<juce::Component> contained;
    // How the contained component took clicks (itself, its children) when
    // it was given: an unlocked view turns that off between plays.
    bool containedClicks = false, containedChildClicks = false;
    juce::Component::SafePointer<juce::Component> mouseTarget;

private:
    void invalidateBGIfChanged(const BoxDrawParams &p);
    void invalidateFrameIfChanged(const BoxDrawParams &p);
    void callPaintMethod(juce::Graphics &g, t_jgraphics *jg, symbol *name);
    void paintIO(t_jgraphics *g, bool outlets, bool draw, bool expanded, const t_jrgba &U,
                 const t_jrgba &K, const t_jrgba &B);

    object *box;
    std::map<symbol *, object *> layers;  // name -> boxlayer, owned
    int hilitedInlet = -1, hilitedOutlet = -1;
    bool hover = false;
    float bgCorner = -1;
    t_jrgba bgFill = {-1, -1, -1, -1};
    float frameCorner = -1, frameThickness = -1;
    t_jrgba frameColor = {-1, -1, -1, -1};
    int paintCount = 0;
    // Mouse events: the object took the press; the cursor to put back.
    bool gotMouseDown = false;
    juce::MouseCursor savedCursor;

    JUCE_DECLARE_NON_COPYABLE(BoxComponent)
};

// Where a box's tip goes: centred under the box (screen rectangles), its
// centre half its height below the box's bottom.
juce::Rectangle<int> boxtip_place(juce::Rectangle<int> box, juce::Rectangle<int> tip);
