// Layer jpatcherlib/view/gestures. Mouse editing of one patcher component: where a
// press, drag or release goes (the object in a box, or the editor), the
// mouse-near state its listeners follow, and the gestures it starts:
// selecting, moving, duplicating and sizing boxes, the rubber band,
// connecting cords, dragging cord segments and cord ends, and the locked
// view's cord delete button. Every document change of a gesture runs inside
// one transaction of the patcher's edit controller, so that one undo step
// undoes the gesture. Owned by its PatcherComponent; main thread only.

#pragma once

#include "jpatcherlib/view/canvas/PatcherComponentListener.h"
#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_set>
#include <vector>

class BoxComponent;
class PatcherComponent;
class PatchlineComponent;
class PatchlineDeleterComponent;
class PatchlineHandleComponent;
class AlignmentGuideComponent;
class BoxScalingComponent;
class BoxSizingComponent;
class BoxGrid;
class RubberBandComponent;

class PatcherMouse : public PatcherGestureHandler
{
public:
    explicit PatcherMouse(PatcherComponent &owner);
    ~PatcherMouse() override;
    // The mouse editor of a patcher component (which is always one of these).
    static PatcherMouse &of(PatcherComponent &pc);

    // ---- From a box component (true: the object gets the event) ----
    bool boxDown(const juce::MouseEvent &e, BoxComponent &box, int hit, int index,
                 bool textEdit) override;
    bool boxDrag(const juce::MouseEvent &e, BoxComponent &box) override;
    bool boxUp(const juce::MouseEvent &e, BoxComponent &box) override;
    bool boxMove(const juce::MouseEvent &e, BoxComponent &box) override;
    void updateInspectorButton(const juce::MouseEvent &e, BoxComponent &box, long hit);
    bool boxEnter(const juce::MouseEvent &e, BoxComponent &box) override;
    bool boxExit(const juce::MouseEvent &e, BoxComponent &box) override;
    bool boxDoubleClick(const juce::MouseEvent &e, BoxComponent &box) override;
    bool boxWheel(const juce::MouseEvent &e, BoxComponent &box) override;

    // ---- On the empty canvas ----
    void canvasDown(const juce::MouseEvent &e) override;
    void canvasDrag(const juce::MouseEvent &e) override;
    void canvasUp(const juce::MouseEvent &e) override;
    void canvasMove(const juce::MouseEvent &e) override;

    // ---- Mouse-near state ----
    void updateMouseNearParameters(int hit, juce::Component *c, int index);
    int getMouseNearState() const { return nearState; }
    juce::Component *getMouseNearComponent() const override { return nearComponent.getComponent(); }
    int getMouseNearIndex() const override { return nearIndex; }
    PatchlineComponent *getMouseNearLine() const;
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment);

    // Listeners are told from the last added to the first; each is deleted
    // by itself when told freeingPatcherComponent.
    void addListener(PatcherComponentListener *l) { listeners.push_back(l); }
    void notifyFreeing() override;

    // ---- The current use box (takes clicks as in a locked view) ----
    void setCurrentUseBox(BoxComponent *b) override;
    BoxComponent *getCurrentUseBox() const override;

    // ---- Moving and sizing (also driven by the keyboard) ----
    void beginMoveSelectedBoxes(bool byMouse);
    void beginMoveBoxes(const std::vector<object *> &boxes, const char *verb, bool byMouse);
    void moveBoxes(double dx, double dy);
    void endMoveBoxes();
    void beginSizeSelectedBoxes(bool byMouse, int mode);
    void beginSizeBoxes(const std::vector<object *> &boxes, bool byMouse, int mode);
    void sizeBoxes(double dx, double dy);
    void endSizeBoxes();
    bool isMoving() const { return moving; }
    bool isSizing() const { return sizing; }
    int getSizingMode() const { return sizingMode; }
    const std::vector<BoxComponent *> &getCurrentBoxes() const { return currentBoxes; }
    // The modifiers the gesture reads (those of the latest mouse event).
    juce::ModifierKeys getGestureModifiers() const { return gestureMods; }
    static void constrainAspectRatio(int mode, double &l, double &t, double &r, double &b,
                                     double x0, double y0, double w, double h);

    // ---- Rubber band (world pixels) ----
    bool isRubberBandActive() const { return bandActive; }
    juce::Rectangle<int> getRubberBand() const { return band; }

    // ---- Connecting ----
    object *startConnecting(object *box, long index, bool fromOutlet);
    void updatePendingLinesEndpoint(juce::Point<int> world);
    void updateHighlightedInletOrOutlet(double x, double y);
    void finishPendingLine(const juce::MouseEvent *e);
    void abandonPendingLine(bool immediately);
    bool hasPendingLines() const override { return !pending.empty(); }
    const std::vector<object *> &getPendingLines() const { return pending; }
    // The component that shows a pending cord, or null.
    PatchlineComponent *pendingLineComponent(object *line) const override;
    bool isSegmented() const { return segmented; }
    // The retraction time of a dropped pending cord, by the Shift key.
    static int retractionTime(bool immediately, bool shift);
    // The wedge filter of the target choice: whether the candidate point q
    // lies in the wedge that opens from behind the newest drag point p in
    // the drag direction (from the oldest point o towards p).
    static bool inDragWedge(juce::Point<float> o, juce::Point<float> p, double qx, double qy,
                            double region[10]);
    std::vector<juce::Point<float>> &getDragHistory() { return history; }

    // ---- Cord handles and the locked cord delete button ----
    void setPatchlineHandleComponent(PatchlineHandleComponent *h);
    PatchlineHandleComponent *getActiveHandle() const;
    void updatePatchlineHandles();
    PatchlineDeleterComponent *getDeleter() const;
    // Deletes the delete button; with a cord, removes the cord through the
    // edit controller as one undoable step.
    void makeDeleterDisappear(PatchlineDeleterComponent *d, PatchlineComponent *cord);

    // ---- Alignment guides (snapping) ----
    // The boxes in the world area seen that the given boxes may snap to.
    std::vector<atom> snapCandidates(const juce::Rectangle<int> &seen,
                                     const std::vector<BoxComponent *> &boxes);
    void clearGuides();
    void addGuide(double x1, double y1, double x2, double y2);
    int getNumGuides() const { return (int)guides.size(); }
    AlignmentGuideComponent *getGuide(int i) const { return guides[(size_t)i].get(); }

    // ---- Sizing handles and the scaling tool ----
    // Selected boxes in sight show handles; this rebuilds them all.
    void updateSizingHandles() override;
    int getNumSizingHandles() const { return (int)sizingHandles.size(); }
    BoxSizingComponent *getSizingHandle(int i) const { return sizingHandles[(size_t)i].get(); }
    BoxScalingComponent *getScaleTool() const { return scaleTool.get(); }
    void setScaleTool(std::unique_ptr<BoxScalingComponent> tool);
    // The box selection changed by these boxes; the cord selection changed.
    void boxSelectionChanged(const std::vector<object *> &joined,
                             const std::vector<object *> &left) override;
    void lineSelectionChanged() override;
    // A box moved or the view scrolled: selected boxes that came into
    // sight get their handles.
    void boxMovedOrResized(BoxComponent &bc) override;
    void sightChanged() override;
    int getNumPatchlineHandles() const { return (int)handles.size(); }
    PatchlineHandleComponent *getPatchlineHandle(int i) const { return handles[(size_t)i].get(); }

    // Whether a canvas press grabs the right or bottom edge of the
    // patcher's window rectangle (within 2 units); in device-width mode the
    // edge is the device width's.
    bool canSizeOpenRect(const juce::MouseEvent &e, bool &right, bool &bottom, bool &device);

    bool isInPress() const { return inPress; }
    juce::Point<int> getLastMousePoint() const { return lastPoint; }

private:
    template <typename F> void tell(F f)
    {
        for (size_t i = listeners.size(); i-- > 0;)
            f(*listeners[i]);
    }
    juce::Point<int> worldPoint(const juce::MouseEvent &e) const;
    void toCanvas(juce::Point<int> w, double &x, double &y) const;
    void record(juce::Point<int> w);
    object *controller() const;
    bool openTransaction(const char *name);
    void endTransaction();
    void handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent &cord, int segment);
    void handleDragPatchline(juce::Point<int> w);
    void handleDragAutoScroll(const juce::MouseEvent &e);
    void dragRubberBand(const juce::MouseEvent &e, juce::Point<int> w);
    void optionDuplicate();
    void finishMoveOrSizeObjects();
    void insertPendingLineEndpoint(object *line, juce::Point<int> world);
    void lockedLineEditMouseMove(const juce::MouseEvent &e);
    bool dragCordEnd(const juce::MouseEvent &e);
    void resetPress();
    void pendingCordsChanged();
    static void handlesTask(PatcherMouse *self);

    PatcherComponent &pc;
    std::vector<PatcherComponentListener *> listeners;

    // Mouse-near record.
    int nearState = hitNothing, nearIndex = 0;
    juce::Component::SafePointer<juce::Component> nearComponent;

    // Press record.
    int pressHit = hitNothing, pressIndex = 0, previousHit = hitNothing;
    juce::Component::SafePointer<juce::Component> clicked;
    juce::ModifierKeys pressMods, gestureMods;
    juce::Point<int> pressPoint, lastPoint;
    bool lockedAtPress = false, inPress = false;
    bool addedByThisPress = false, editOnRelease = false, popupToggle = false;
    bool duplicated = false, transactionOpen = false;
    int draggedSegment = 0;
    bool firstSegmentMove = false;
    std::vector<juce::Point<float>> history;  // newest first, at most 10

    juce::Component::SafePointer<BoxComponent> currentUseBox;

    // Moving and sizing.
    std::vector<BoxComponent *> currentBoxes;
    std::vector<object *> movedLines;  // cords with both ends in the moved boxes
    bool moving = false, firstMoveStep = false, sizing = false;
    int sizingMode = 9;

    // The window rectangle's edges while they are dragged.
    bool rectRight = false, rectBottom = false, rectDevice = false;
    double rectStart[4] = {0, 0, 0, 0}, startDeviceWidth = 0;

    // Rubber band.
    bool bandActive = false;
    juce::Rectangle<int> band;
    std::unique_ptr<juce::Component> bandView;
    std::unique_ptr<BoxGrid> bandGrid;  // the boxes by place while a band is drawn
    bool bandToggle = false;

    // Connecting.
    std::vector<object *> pending;
    bool fromOutlet = true, segmented = false, continued = false, pendingFinished = false;
    bool cordEndMove = false, cordEndDuplicate = false;
    object *startBox = nullptr;
    long indexBase = 0;
    double indexSpacing = 0;
    std::vector<long> pendingOffsets;  // each pending cord's index in a cord-end move

    // Cord handles and the delete button.
    juce::Component::SafePointer<PatchlineHandleComponent> activeHandle;
    std::vector<std::unique_ptr<PatchlineHandleComponent>> handles;
    juce::Component::SafePointer<PatchlineDeleterComponent> deleter;

    std::vector<std::unique_ptr<AlignmentGuideComponent>> guides;
    std::vector<juce::Component::SafePointer<BoxComponent>> snapSight;  // for this gesture
    juce::Rectangle<int> snapSightFor;
    bool snapSightValid = false;
    std::vector<std::unique_ptr<PatchlineComponent>> pendingViews;  // pending cords on screen
    std::vector<std::unique_ptr<BoxSizingComponent>> sizingHandles;
    std::unordered_set<BoxComponent *> handledBoxes;  // those with handles
    juce::Rectangle<int> sightInWorld() const;
    void ensureHandleLayer();
    void addSizingHandles(BoxComponent &bc, const juce::Rectangle<int> &sight);
    void removeSizingHandles(const std::unordered_set<BoxComponent *> &boxes);
    std::unique_ptr<juce::Component> handleLayer;  // holds the sizing handles
    std::unique_ptr<BoxScalingComponent> scaleTool;
    t_qelem *handlesUpdate = nullptr;  // rebuilds the cord handles
};
