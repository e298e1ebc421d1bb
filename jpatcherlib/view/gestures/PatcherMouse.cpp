// Mouse routing of a patcher component: presses, drags and releases on
// boxes and on the canvas, the mouse-near state, cord clicks and segment
// drags, the rubber band and the automatic scrolling of a drag.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/gestures/PendingCord_shared.h"
#include "jpatcherlib/view/gestures/QuickReferenceMenu.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/ScaleTool.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "jpatcherlib/view/gestures/SnapGuides.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/variant.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The circle menu of an inlet lives with the popups, a layer above.
void show_inlet_menu(BoxComponent &box, object *view, long inlet)
{
    // The inlet number is stored before the menu hook runs and is passed to it as well. Without an
    // installed hook the click on the inlet opens nothing.
    quickref_inletmenu_setinlet(inlet);
    if (g_patcherview_popup_hooks.inlet_menu)
        g_patcherview_popup_hooks.inlet_menu(box, view, inlet);
}

// Whether a menu of the interface definition shows anything: items, or
// commands whose items are made as it opens.
bool has_rows(t_jmenu *menu)
{
    return viewif::menu_getitemcount(menu) > 0 || viewif::menu_getenumcount(menu) > 0;
}

// The patcher's own items of the canvas's context menu ("contextmenu" with
// a count of 0 asks for them), shown at a screen point; the chosen one
// (numbered from 1) goes back to the patcher to act. False when the
// patcher has no items.
bool show_patcher_contextmenu(object *patcher, juce::Point<int> screen)
{
    static symbol *const s_contextmenu = _sym_contextmenu;
    if (!patcher || !zgetfn(patcher, s_contextmenu))
        return false;
    long count = 0;
    char **texts = nullptr;
    // Called with a count of 0, the patcher fills in the count and an array of texts. The texts
    // and the array then belong to this function, which frees them on each path that follows.
    object_method(patcher, s_contextmenu, &count, &texts);
    if (count <= 0 || !texts)
        return false;
    t_jpopupmenu *menu = jpopupmenu_create();
    // The loop runs even when no menu could be made, because it also frees the texts. A null text
    // is left out of the menu but keeps its number: with texts A, null, C the menu shows items 1
    // and 3, and choosing C still sends 3.
    for (long i = 0; i < count; i++) {
        if (menu && texts[i])
            jpopupmenu_additem(menu, (int)i + 1, texts[i], nullptr, 0, 0, nullptr);
        sysmem_freeptr(texts[i]);
    }
    sysmem_freeptr(texts);
    if (!menu)
        return false;
    long chosen = jpopupmenu_popup(menu, t_pt{(double)screen.x, (double)screen.y}, 0);
    jpopupmenu_destroy(menu);
    if (chosen > 0 && chosen <= count)
        object_method(patcher, s_contextmenu, &chosen, nullptr);
    // True also when the menu was dismissed without a choice, so canvasDown does not open the
    // interface definition's menu right after it.
    return true;
}

// Looks at the keys alone. The mouse button is not part of the test, so a right click with no key
// held counts as having no modifier.
bool any_modifier(const juce::ModifierKeys &m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}

// Writes the flag straight into the view. boxDown sets it when a press goes to the box's object,
// and boxUp clears it on release. With no view nothing happens.
void set_unlockedinteraction(PatcherComponent &pc, bool on)
{
    if (t_patcherview *v = patcherview_cast(pc.getView()))
        v->unlockedinteraction = on ? 1 : 0;
}

}  // namespace

// The rubber band: a translucent rectangle in the feedback layer.
class RubberBandComponent : public juce::Component
{
public:
    // The band lies under the pointer while it is drawn, so it and its children let the mouse
    // through to what is below.
    RubberBandComponent() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        g.setColour(juce::Colours::grey.withAlpha(0.15f));
        g.fillAll();
        g.setColour(juce::Colours::grey.withAlpha(0.8f));
        g.drawRect(getLocalBounds(), 1);
    }
};

// The cast is not checked at run time: it holds as long as the component's mouse object was
// created as a PatcherMouse.
PatcherMouse &PatcherMouse::of(PatcherComponent &pc)
{
    return static_cast<PatcherMouse &>(pc.getMouse());
}

PatcherMouse::PatcherMouse(PatcherComponent &owner) : pc(owner) {}

PatcherMouse::~PatcherMouse()
{
    // The queued task goes first, because its callback gets this object as its argument and must
    // not run once destruction has begun. Abandoning the cords still talks to the patcher
    // component and its listeners, so the component has to be alive at this point.
    if (handlesUpdate)
        qelem_free(handlesUpdate);
    abandonPendingLine(true);
    if (transactionOpen)
        endTransaction();
}

// The list is swapped into a local one before anyone is called, so a listener that takes itself
// off during its call cannot disturb the loop. The calls go from the last entry to the first, and
// a second call finds an empty list.
void PatcherMouse::notifyFreeing()
{
    std::vector<PatcherComponentListener *> all;
    all.swap(listeners);
    for (size_t i = all.size(); i-- > 0;)
        all[i]->freeingPatcherComponent(pc);
}

// ---- Coordinates and history ----

juce::Point<int> PatcherMouse::worldPoint(const juce::MouseEvent &e) const
{
    // An event's position is relative to the component that received it. Converting it to the
    // world component gives presses on boxes and on the canvas one common pixel space, in which
    // pressPoint, lastPoint and band are kept.
    return e.getEventRelativeTo(&pc.getWorldComponent()).getPosition();
}

void PatcherMouse::toCanvas(juce::Point<int> w, double &x, double &y) const
{
    pc.worldToCanvas(w.x, w.y, x, y);
}

// Newest point first, in canvas units, at most 10 of them. updateHighlightedInletOrOutlet takes
// the direction of a drag from the back (oldest) to the front (newest), so after 12 moves the
// direction covers the last 10.
void PatcherMouse::record(juce::Point<int> w)
{
    double x, y;
    toCanvas(w, x, y);
    history.insert(history.begin(), juce::Point<float>((float)x, (float)y));
    if (history.size() > 10)
        history.resize(10);
}

object *PatcherMouse::controller() const { return jpatcher_get_controller(pc.getPatcher()); }

// While a transaction is open a second request returns false and changes nothing, so the first
// name stands and the work joins the same undo step. An Alt-drag relies on this: optionDuplicate
// opens "Duplicate", the "Move Box" asked for by beginMoveBoxes is ignored, and copying and moving
// are undone together.
bool PatcherMouse::openTransaction(const char *name)
{
    if (transactionOpen)
        return false;
    object *c = controller();
    if (!c || jpatchercontroller_begintransaction(c, name) != 0)
        return false;
    transactionOpen = true;
    return true;
}

void PatcherMouse::endTransaction()
{
    if (!transactionOpen)
        return;
    // The flag is cleared before the controller is called, so a call that comes back here
    // meanwhile finds nothing left to end.
    transactionOpen = false;
    if (object *c = controller())
        jpatchercontroller_endtransaction(c);
}

// ---- Mouse-near state ----

void PatcherMouse::updateMouseNearParameters(int hit, juce::Component *c, int index)
{
    // Listeners hear of changes and not of every mouse move. The index counts as part of the
    // state: going from inlet 0 to inlet 1 of one box sends an exit and then an enter.
    if (hit == nearState && c == nearComponent.getComponent() && index == nearIndex)
        return;
    // The exit calls go out while the fields still describe the old place, so a listener that asks
    // getMouseNearLine during its exit call gets the cord being left.
    switch (nearState) {
    case hitBox:
        tell([&](auto &l) { l.mouseExitBox(pc); });
        break;
    case hitInlet:
        tell([&](auto &l) { l.mouseExitInletArea(pc); });
        break;
    case hitOutlet:
        tell([&](auto &l) { l.mouseExitOutletArea(pc); });
        break;
    case hitLine:
        tell([&](auto &l) { l.mouseExitLine(pc); });
        break;
    case hitLineLocked:
        tell([&](auto &l) { l.mouseExitLineLocked(pc); });
        break;
    default:
        break;
    }
    if (auto *old = dynamic_cast<BoxComponent *>(nearComponent.getComponent()))
        old->setIOHilite(-1, false);
    if (auto *old = dynamic_cast<PatchlineComponent *>(nearComponent.getComponent()))
        old->setMouseIsOver(false);
    // The new state is stored before the enter calls, so that listeners asking for it from inside
    // those calls see the place just entered.
    nearState = hit;
    nearComponent = c;
    nearIndex = index;
    switch (hit) {
    case hitBox:
        tell([&](auto &l) { l.mouseEnterBox(pc); });
        break;
    case hitInlet:
        tell([&](auto &l) { l.mouseEnterInletArea(pc); });
        break;
    case hitOutlet:
        tell([&](auto &l) { l.mouseEnterOutletArea(pc); });
        break;
    case hitLine:
        tell([&](auto &l) { l.mouseEnterLine(pc); });
        break;
    case hitLineLocked:
        tell([&](auto &l) { l.mouseEnterLineLocked(pc); });
        break;
    default:
        break;
    }
    // A pending cord's target shows as a hilited inlet or outlet.
    if (auto *bc = dynamic_cast<BoxComponent *>(c);
        bc && !pending.empty() && (hit == hitInlet || hit == hitOutlet))
        bc->setIOHilite(index, hit == hitOutlet);
    // A cord is marked as under the mouse for hitLine alone. In a locked view the state is
    // hitLineLocked, and the cord keeps its usual look.
    if (auto *lc = dynamic_cast<PatchlineComponent *>(c); lc && hit == hitLine)
        lc->setMouseIsOver(true);
}

PatchlineComponent *PatcherMouse::getMouseNearLine() const
{
    // Null when the pointer is near a box or near nothing, since the near component is then not a
    // cord.
    return dynamic_cast<PatchlineComponent *>(nearComponent.getComponent());
}

PatchlineComponent *PatcherMouse::getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment)
{
    // A handle being dragged decides the cord, wherever the pointer is. In that case segment is
    // not written, so callers set it to 0 before the call.
    if (PatchlineHandleComponent *h = getActiveHandle())
        if (PatchlineComponent *lc = h->getCord())
            return lc;
    // The cords layer's pixels are those of the world.
    return pc.lineComponentAt(worldPoint(e), segment);
}

// ---- The current use box ----

void PatcherMouse::setCurrentUseBox(BoxComponent *b)
{
    // The current use box receives presses as its object even in an unlocked view. Both the old
    // and the new one are repainted, and as painting happens later, each is drawn with the pointer
    // already changed.
    if (b == currentUseBox.getComponent())
        return;
    if (BoxComponent *old = currentUseBox.getComponent())
        old->repaint();
    currentUseBox = b;
    if (b)
        b->repaint();
}

BoxComponent *PatcherMouse::getCurrentUseBox() const { return currentUseBox.getComponent(); }

// ---- Presses on a box ----

bool PatcherMouse::boxDown(const juce::MouseEvent &e, BoxComponent &boxComponent, int hit,
                           int index, bool textEdit)
{
    // Returns true when the press belongs to the box's object and false when the patcher dealt
    // with it. Menus, listeners and the end of text editing can delete the component during this
    // method, so it is tested through this pointer again after such steps.
    juce::Component::SafePointer<BoxComponent> safe(&boxComponent);
    object *box = boxComponent.getObject();
    const bool ignoreclick = jbox_get_ignoreclick(box) != 0;
    inPress = true;
    // The lock state is remembered for the whole gesture. boxUp reads it, so a click that began in
    // a locked view does not change the selection.
    lockedAtPress = pc.getLocked();
    object_notify(pc.getView(), _sym_startdrag, nullptr);
    const juce::Point<int> w = worldPoint(e);
    pressPoint = w;
    popupToggle = false;
    gestureMods = e.mods;
    double cx, cy;
    toCanvas(w, cx, cy);

    // A right click in a locked view is a popup click and nothing else: it
    // shows the box's menu and never plays the object (a button would fire).
    if (lockedAtPress && e.mods.isPopupMenu()) {
        inPress = false;
        QuickReferenceMenu(box, pc.getView(), 0, true).showAt(e.getScreenX(), e.getScreenY());
        return false;
    }
    const bool useBox = safe.getComponent() == currentUseBox.getComponent();
    bool played = false;
    // The object gets the press in a locked view, with Command held, or when it is the current use
    // box and the press is not on an inlet or outlet. A pending cord or a sizing handle takes
    // precedence over all three.
    if ((lockedAtPress || e.mods.isCommandDown() ||
         (useBox && hit != hitInlet && hit != hitOutlet)) &&
        pending.empty() && hit != hitSizing) {
        // A box that ignores clicks is neither played nor selected here: the method ends before
        // the selection code below is reached.
        if (ignoreclick)
            return false;
        // The flag is raised before the hit test, so the box is tested as one being played, and
        // lowered again when the test finds nothing. Left raised, it would make boxDrag and boxUp
        // hand the rest of the gesture to the object.
        set_unlockedinteraction(pc, true);
        long code = 0, idx = 0;
        jbox_hittest(box, pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0), &code,
                     &idx, cx, cy);
        played = code != 0;
        if (!played)
            set_unlockedinteraction(pc, false);
    }
    // A press anywhere but on the sizing handles ends the typing in a box;
    // the edited box may be made anew, and be this one.
    if (hit != hitSizing)
        pc.endEditInTree();
    // Ending the text edit above may have replaced this box's component. There is then nothing
    // left to select or connect, and the press ends.
    if (!safe)
        return false;
    if (played) {
        lastPoint = w;
        return true;
    }

    if (hit == hitNothing) {
        if (!pending.empty()) {
            // What a press does with a pending cord: Command or the current use box drops it at
            // once, a near inlet or outlet completes it, a plain cord is let go with its
            // retraction, and a segmented cord gets a corner here.
            if (e.mods.isCommandDown() || useBox) {
                abandonPendingLine(true);
            } else {
                // The end is moved to the press first, because that also looks for the nearest
                // inlet or outlet. The test below then uses the target for this very point and not
                // the one of an earlier move.
                updatePendingLinesEndpoint(w);
                if ((nearState == hitInlet || nearState == hitOutlet) &&
                    dynamic_cast<BoxComponent *>(nearComponent.getComponent()))
                    finishPendingLine(&e);
                else if (!segmented)
                    abandonPendingLine(false);
                else
                    insertPendingLineEndpoint(pending.front(), w);
            }
            lastPoint = w;
            history.clear();
            record(w);
            return false;
        }
        // The caller named no part of the box, so the box itself is asked which one lies under the
        // point. The answer replaces both hit and index for the rest of the method.
        long code = 0, idx = 0;
        jbox_hittest(box, pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0), &code,
                     &idx, cx, cy);
        hit = (int)code;
        index = (int)idx;
        // Cords take no clicks themselves, so a press on a cord that crosses a box arrives here.
        // The cord wins over the box, except on an inlet or outlet, where the press is meant for a
        // connection.
        int segment = 0;
        if (hit != hitInlet && hit != hitOutlet)
            if (PatchlineComponent *lc = getPatchLineForMouseEvent(e, &segment)) {
                handleClickOnPatchline(e, *lc, segment);
                lastPoint = w;
                history.clear();
                record(w);
                return false;
            }
    }

    updateMouseNearParameters(hit, safe.getComponent(), index);
    pressMods = e.mods;
    pressHit = hit;
    pressIndex = index;
    duplicated = false;

    bool select = false;
    // On an outlet a popup click starts a cord like any other. On an inlet it opens a menu instead
    // and goes on to the selection code below.
    if (hit == hitOutlet || (hit == hitInlet && !e.mods.isPopupMenu())) {
        selection_deselectall(pc);
        // Shift reverses the preference for this one cord. With segmented cords preferred, a plain
        // press makes a segmented cord and a Shift press a straight one; without the preference it
        // is the other way round.
        segmented = (preferences_getlong("segpatchcords") != 0) != e.mods.isShiftDown();
        startConnecting(box, index, hit == hitOutlet);
    } else if (hit == hitInlet) {
        // A popup click on an inlet offers what the inlet can take: the
        // interface definition's inlet menu of a box patcher when it defines
        // one, else the messages and attributes of the box's object, each
        // made into a box that feeds this inlet.
        static symbol *const s_inletmenu = gensym("boxinletmenu");
        if (jpatcher_is_box_namespace(pc.getPatcher()) &&
            has_rows(viewif::menu_lookup(s_inletmenu)))
            show_inlet_menu(*safe.getComponent(), pc.getView(), index);
        else
            QuickReferenceMenu(box, pc.getView(), index, false)
                .showAt(e.getScreenX(), e.getScreenY());
        if (!safe)
            return false;
        select = true;
    } else if (hit != hitNothing) {
        clicked = safe.getComponent();
        tell([&](auto &l) { l.mouseDownOverBox(pc); });
        select = true;
    }
    if (select && safe) {
        clicked = safe.getComponent();
        // Shift adds the box at the press, and addedByThisPress keeps the release from taking it
        // out again. A box that is already selected changes nothing here, so that a drag can move
        // the whole group; what a click means for it is settled in boxUp.
        if (e.mods.isShiftDown() && !e.mods.isAltDown()) {
            if (!selection_isselected(pc, box)) {
                selection_select(pc, box, true);
                addedByThisPress = true;
            }
        } else if (selection_isselected(pc, box)) {
            if (!any_modifier(e.mods) && textEdit)
                editOnRelease = true;
        } else {
            selection_selectonly(pc, box);
            // "Edit Box Text on Click": the first click on a box's text
            // opens it as the second would.
            static symbol *const s_editonclick = gensym("selecttextonclick_patching");
            // The option is read from the object bound to this symbol. When none is bound, the
            // click just selects the box.
            object *kiv = _sym_kiv->thing;
            if (kiv && object_attr_getlong(kiv, s_editonclick) && !any_modifier(e.mods) && textEdit)
                editOnRelease = true;
        }
    }
    if (select && safe && e.mods.isPopupMenu() && hit != hitInlet) {
        // The selection is already settled, so the menu opens with the clicked box in it. The
        // press is reset before the menu runs, so a release or drag that follows does not act on
        // it.
        resetPress();
        // The box's commands, then its object's quick reference.
        QuickReferenceMenu(box, pc.getView(), 0, true).showAt(e.getScreenX(), e.getScreenY());
        return false;
    }
    lastPoint = w;
    // Points from before the press would bend the direction in which a new cord looks for its
    // target, so the history starts again here.
    history.clear();
    record(w);
    return false;
}

bool PatcherMouse::boxDrag(const juce::MouseEvent &e, BoxComponent &box)
{
    if (pc.isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (pc.getUnlockedInteraction())
        return true;
    gestureMods = e.mods;
    // With the pointer outside the view this also makes the drag events repeat. The world moves
    // under a resting pointer, so the following events carry new world points and the drag goes
    // on.
    handleDragAutoScroll(e);
    const juce::Point<int> w = worldPoint(e);
    if (w == lastPoint)
        return false;
    double px, py, cx, cy;
    toCanvas(pressPoint, px, py);
    toCanvas(w, cx, cy);
    // The distance is measured from the press and not from the last step. Boxes are placed from
    // their starting rectangles plus this distance, so rounding and snapping do not add up over a
    // long drag.
    const double dx = cx - px, dy = cy - py;
    if (!pending.empty())
        updatePendingLinesEndpoint(w);
    else if (draggedSegment > 0)
        handleDragPatchline(w);
    if (pressHit == hitSizing) {
        // Sizing begins with the first real step of the drag, as moving does below. A press and
        // release without movement therefore opens no transaction.
        if (!sizing) {
            beginSizeSelectedBoxes(true, pressIndex);
            (void)box;
        }
        sizeBoxes(dx, dy);
    } else if (pressHit == hitBox) {
        if (pressMods.isAltDown() && !duplicated) {
            // An Alt-drag copies nothing until the pointer is 4 pixels from the press. At 3 pixels
            // nothing moves; at 4 the copies are made, once, and moved by the whole distance since
            // the press.
            if (e.getDistanceFromDragStart() < 4)
                return false;
            optionDuplicate();
        }
        if (!moving)
            beginMoveSelectedBoxes(true);
        moveBoxes(dx, dy);
    }
    lastPoint = w;
    record(w);
    return false;
}

void PatcherMouse::optionDuplicate()
{
    // Set before anything can fail, so copying is tried once per press. It also tells boxUp that
    // this press was no plain click.
    duplicated = true;
    // Stays open after this method: the move that follows joins it, and it is closed when the
    // gesture ends.
    openTransaction("Duplicate");
    object *c = controller();
    std::vector<object *> sel = pc.getSelectedBoxes();
    if (!c || sel.empty())
        return;
    long count = 0;
    atom *before = nullptr;
    jpatcher_getboxes(pc.getPatcher(), &count, &before);
    std::vector<object *> old;
    for (long i = 0; i < count; i++)
        old.push_back((object *)atom_getobj(before + i));
    if (before)
        sysmem_freeptr(before);
    // The call returns the previous setting, which is put back right after the copies are made, so
    // that other duplications are not affected.
    const long previous = jpatchercontroller_disableoffset(c, 1);
    jpatchercontroller_duplicateboxes(c, (long)sel.size(), sel.data());
    jpatchercontroller_disableoffset(c, previous);
    // The copies, found as the boxes that were not there before, become the
    // selection: the drag moves them and leaves the originals in place.
    atom *after = nullptr;
    jpatcher_getboxes(pc.getPatcher(), &count, &after);
    std::vector<object *> copies;
    for (long i = 0; i < count; i++)
        if (object *b = (object *)atom_getobj(after + i);
            std::find(old.begin(), old.end(), b) == old.end())
            copies.push_back(b);
    if (after)
        sysmem_freeptr(after);
    // The old selection is replaced as a whole. If nothing was copied the selection becomes empty,
    // and beginMoveSelectedBoxes then starts no move, which leaves the originals where they are.
    pc.setSelectedBoxes(copies);
}

bool PatcherMouse::boxUp(const juce::MouseEvent &e, BoxComponent &boxComponent)
{
    // The press went to the object, so the release does too, and the flag that boxDown raised is
    // lowered for the next press.
    if (pc.getUnlockedInteraction()) {
        set_unlockedinteraction(pc, false);
        inPress = false;
        return true;
    }
    gestureMods = e.mods;
    // Read before the cord is finished, because finishing empties the list and the later steps
    // need to know how the release began.
    const bool hadPending = !pending.empty();
    if (!hadPending && clicked.getComponent() == &boxComponent && pressHit == hitBox && !moving &&
        !sizing && !lockedAtPress && !duplicated) {
        object *box = boxComponent.getObject();
        // With three boxes selected, a press on one keeps all three in case a drag follows. Once
        // the button is released without a drag, the click leaves that box alone selected, or
        // opens its text when the press asked for that.
        if (!pressMods.isShiftDown() && !pressMods.isAltDown() && !pressMods.isPopupMenu()) {
            // A click on a box that was already selected (the second click
            // of a double-click too) opens its text for typing.
            if (editOnRelease && !patcherkeys_debuggerholds() && boxComponent.beginEdit(nullptr))
                selection_deselectall(pc);
            else
                selection_selectonly(pc, box);
        } else if (pressMods.isShiftDown() && !addedByThisPress) {
            // A Shift click takes a selected box out on release and not on press, so a Shift-drag
            // can still move the whole group along one axis.
            selection_deselect(pc, box);
        }
    } else if (!hadPending && pressHit == hitInlet && e.mouseWasClicked() &&
               !pressMods.isPopupMenu() && jpatcher_is_box_namespace(pc.getPatcher())) {
        juce::Component::SafePointer<BoxComponent> safe(&boxComponent);
        show_inlet_menu(boxComponent, pc.getView(), pressIndex);
        if (!safe) {
            resetPress();
            return false;
        }
    }
    if (hadPending) {
        // A click without a drag keeps the cord following the mouse.
        if (e.mouseWasDraggedSinceMouseDown() && !segmented && !continued)
            finishPendingLine(&e);
    }
    // Taken before resetPress sets draggedSegment back to 0; the bounds are updated further down
    // for a cord whose segment was moved.
    const bool segment = draggedSegment > 0;
    resetPress();
    // Closes whatever the gesture opened. The end methods below ask for the same again and then
    // find no open transaction, so nothing is closed twice.
    endTransaction();
    if (sizing)
        endSizeBoxes();
    if (moving)
        endMoveBoxes();
    if (!hadPending)
        tell([&](auto &l) { l.mouseUpOverBox(pc); });
    if (segment)
        pc.doUpdateBounds();
    object_notify(pc.getView(), _sym_enddrag, nullptr);
    inPress = false;
    return false;
}

void PatcherMouse::resetPress()
{
    // The place of the finished press is kept for the double-click test in canvasUp: a first click
    // on a cord followed by a second on the empty canvas must not make a new box.
    previousHit = pressHit;
    pressHit = hitNothing;
    pressIndex = 0;
    clicked = nullptr;
    editOnRelease = false;
    duplicated = false;
    draggedSegment = 0;
    addedByThisPress = false;
    firstSegmentMove = false;
}

// Returns true in a locked view, where the object gets its own mouse moves. Otherwise the pointer
// is tested against a pending cord first, then the parts of the box, then a cord crossing it.
bool PatcherMouse::boxMove(const juce::MouseEvent &e, BoxComponent &box)
{
    if (pc.getLocked()) {
        // The pointer came from a cord of the locked view onto a box. The canvas gets no move for
        // that, so the cord's state is cleared here.
        if (nearState == hitLineLocked)
            updateMouseNearParameters(hitNothing, nullptr, 0);
        return true;
    }
    const juce::Point<int> w = worldPoint(e);
    lastPoint = w;
    record(w);
    // With a cord in hand, moving its end also picks the target inlet or outlet. Testing the box
    // itself afterwards would overwrite that choice.
    if (!pending.empty()) {
        updatePendingLinesEndpoint(w);
        return false;
    }
    double cx, cy;
    toCanvas(w, cx, cy);
    long code = 0, idx = 0;
    jbox_hittest(box.getObject(), pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0),
                 &code, &idx, cx, cy);
    int segment = 0;
    // A cord is looked for where the box reports its body or nothing at all. Inlets, outlets and
    // sizing handles keep precedence over a cord that runs across them.
    PatchlineComponent *lc =
        (code == hitNothing || code == hitBox) ? getPatchLineForMouseEvent(e, &segment) : nullptr;
    if (lc) {
        updateMouseNearParameters(hitLine, lc, 0);
    } else {
        updateMouseNearParameters((int)code, &box, (int)idx);
        if (code == hitBox)
            tell([&](auto &l) { l.mouseMoveOverBox(pc); });
    }
    updateInspectorButton(e, box, code);
    return false;
}

// The button shows on a box's menu spot for a plain pointer over one box
// that offers a menu: an object box, or an interface box that takes drags.
// The object box being typed into keeps the object-list button it has.
void PatcherMouse::updateInspectorButton(const juce::MouseEvent &e, BoxComponent &box, long hit)
{
    if (&box == pc.getCurrentEditBox())
        return;
    object *b = box.getObject();
    object *o = jbox_get_object(b);
    // An object box holds an object other than itself, which is enough. A box that is its own
    // object qualifies only if it has a drag target method that returns something.
    bool offers = o && o != b;
    static symbol *const dragtarget = _sym_dragtarget;
    if (!offers && o && zgetfn(o, dragtarget))
        offers = object_method(o, dragtarget) != nullptr;
    const bool plain = !e.mods.isCommandDown() && !e.mods.isShiftDown() && !e.mods.isAltDown();
    // The run-only program puts its ring menu there instead, on boxes of
    // the "box" name space, unless its user asked for the button first.
    const auto &ring = PatcherComponent::runOnlyMenu;
    // Both functions of the ring menu have to be installed. If either is missing, the inspector
    // button is used in the run-only program as well.
    const bool runOnly =
        kiv_isrunonly() && ring.make && ring.isPointOver && !preferences_getlong("buttonfirst");
    auto over = runOnly ? ring.isPointOver : PatcherComponent::isPointOverMenuButton;
    if (!pc.getPresentation() && hit == hitBox && plain && pc.boxselectcount() <= 1 && offers &&
        over && over(box, e.getEventRelativeTo(&box).getPosition()) &&
        (!runOnly || jpatcher_get_classnamespace(pc.getPatcher()) == _sym_box)) {
        if (runOnly)
            pc.showRunOnlyMenu(box);
        else
            pc.showInspectorButton(box);
    } else {
        // Also reached when a modifier is held, several boxes are selected or the pointer is off
        // the menu spot, so a button that is showing goes as soon as one of the conditions stops
        // holding.
        pc.deleteTransientComponentIfIdle();
    }
}

bool PatcherMouse::boxEnter(const juce::MouseEvent &, BoxComponent &)
{
    if (pc.getLocked())
        return true;
    tell([&](auto &l) { l.mouseEnterBox(pc); });
    return false;
}

bool PatcherMouse::boxExit(const juce::MouseEvent &, BoxComponent &box)
{
    if (nearState == hitOutlet)
        tell([&](auto &l) { l.mouseExitOutletArea(pc); });
    else if (nearState == hitInlet)
        tell([&](auto &l) { l.mouseExitInletArea(pc); });
    updateMouseNearParameters(hitNothing, nullptr, 0);
    if (pc.getUnlockedInteraction() || pc.getLocked())
        return true;
    box.setMouseCursor(juce::MouseCursor::NormalCursor);
    return false;
}

bool PatcherMouse::boxDoubleClick(const juce::MouseEvent &e, BoxComponent &box)
{
    // True hands the double click to the object, by the same three conditions that let boxDown
    // play it: a locked view, Command, or the current use box.
    return pc.getLocked() || e.mods.isCommandDown() || &box == currentUseBox.getComponent();
}

bool PatcherMouse::boxWheel(const juce::MouseEvent &, BoxComponent &) { return pc.getLocked(); }

// ---- Cord clicks and segment drags ----

void PatcherMouse::handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent &cord,
                                          int segment)
{
    // Recording the cord as the pressed thing keeps canvasDrag from starting a rubber band, and
    // clicked tells handleDragPatchline which cord to move.
    pressHit = hitLine;
    pressMods = e.mods;
    clicked = &cord;
    tell([&](auto &l) { l.mouseDownOverLine(pc); });
    object *line = cord.getObject();
    if (segment > 0 && e.mods.isCommandDown()) {
        if (object *c = controller())
            jpatchercontroller_removesegment(c, line, segment - 1);
        return;
    }
    if (!e.mods.isShiftDown()) {
        // A click on an unselected cord drops the rest of the selection first. A click on a
        // selected one keeps the others, so a menu opened from it still finds all of them
        // selected.
        if (!selection_islineselected(pc, line))
            selection_deselectall(pc);
        selection_selectline(pc, line, true);
        if (e.mods.isPopupMenu()) {
            popupToggle = !popupToggle;
            // The press is over before the menu opens, so a later drag cannot move a segment
            // because of it.
            resetPress();
            patcherview_popupcontextmenu(pc.getView(), "cordcontextmenu", e.getScreenX(),
                                         e.getScreenY());
            return;
        }
        // A cord with n midpoints has n + 1 segments, counted from 0, and the first and last are
        // tied to the boxes. With 3 midpoints, segments 1 and 2 can be dragged and 0 and 3 cannot.
        if (segment >= 1 && segment < jpatchline_get_nummidpoints(line)) {
            draggedSegment = segment;
            openTransaction("Move Segment");
            firstSegmentMove = true;
        }
        return;
    }
    // Shift toggles this one cord and leaves the rest of the selection alone. It starts no segment
    // drag.
    if (selection_islineselected(pc, line))
        selection_deselectline(pc, line);
    else
        selection_selectline(pc, line, true);
    if (!pc.getSelectedLines().empty() && e.mods.isPopupMenu())
        popupToggle = !popupToggle;
}

// Unlike the moving of boxes, each call sends the distance since the last step. The caller has to
// set lastPoint after the call, or the same distance would be applied again.
void PatcherMouse::handleDragPatchline(juce::Point<int> w)
{
    double lx, ly, cx, cy;
    toCanvas(lastPoint, lx, ly);
    toCanvas(w, cx, cy);
    auto *lc = dynamic_cast<PatchlineComponent *>(clicked.getComponent());
    // The controller is told which step is the first of the drag; firstSegmentMove is set by the
    // press and cleared after one step.
    if (object *c = controller(); c && lc)
        jpatchercontroller_movesegment(c, lc->getObject(), firstSegmentMove ? 1 : 0, draggedSegment,
                                       cx - lx, cy - ly);
    firstSegmentMove = false;
}

// ---- The canvas ----

void PatcherMouse::canvasDown(const juce::MouseEvent &e)
{
    pendingFinished = false;
    inPress = true;
    popupToggle = false;
    gestureMods = e.mods;
    const juce::Point<int> w = worldPoint(e);
    pressPoint = lastPoint = w;
    band = {w.x, w.y, 0, 0};
    history.clear();
    record(w);
    pc.endEditInTree();
    // A press on the canvas ends the special treatment of the current use box, so the next press
    // on that box selects it like any other.
    setCurrentUseBox(nullptr);
    lockedAtPress = pc.getLocked();
    // A right click on the empty canvas, locked or not, shows what the
    // patcher offers there, else the interface definition's canvas menu.
    if (int seg = 0; e.mods.isPopupMenu() && pending.empty() && !getPatchLineForMouseEvent(e, &seg))
        if (!show_patcher_contextmenu(pc.getPatcher(), e.getScreenPosition()))
            patcherview_popupcontextmenu(pc.getView(), "patchercontextmenu", e.getScreenX(),
                                         e.getScreenY());
    // Nothing more happens in a locked view. The start of a drag has not been announced yet, and
    // canvasUp likewise returns for such a press without announcing an end.
    if (lockedAtPress)
        return;
    object_notify(pc.getView(), _sym_startdrag, nullptr);
    if (!pending.empty()) {
        if (segmented && e.mods.isAltDown()) {
            object *line = pending.front();
            const long n = jpatchline_get_nummidpoints(line);
            // Alt takes back a corner beside the free end; two midpoints are needed, so the end
            // that follows the mouse remains. For 4 midpoints the argument is 2 for a cord from an
            // outlet, whose free end is the last midpoint, and 1 for a cord from an inlet, whose
            // free end is the first.
            if (n >= 2)
                object_method(line, _sym_removesegment, (void *)(fromOutlet ? n - 2 : 1));
        } else if (!e.mods.isCommandDown() && (nearState == hitInlet || nearState == hitOutlet) &&
                   dynamic_cast<BoxComponent *>(nearComponent.getComponent())) {
            finishPendingLine(&e);
        } else if (!segmented) {
            abandonPendingLine(false);
        } else {
            insertPendingLineEndpoint(pending.front(), w);
        }
        // A press with a pending cord belongs to that cord, so the selection stays as it is and no
        // cord click or edge drag can begin.
        return;
    }
    // Boxes are deselected before it is known what was hit, cords only at the end of the method.
    // handleClickOnPatchline must still be able to see whether the cord was selected, so that it
    // can keep a group of cords together.
    if (!e.mods.isShiftDown() && !e.mods.isPopupMenu())
        pc.setSelectedBoxes({});
    int segment = 0;
    if (PatchlineComponent *lc = getPatchLineForMouseEvent(e, &segment)) {
        handleClickOnPatchline(e, *lc, segment);
        return;
    }
    bool right = false, bottom = false, device = false;
    if (canSizeOpenRect(e, right, bottom, device)) {
        rectRight = right;
        rectBottom = bottom;
        rectDevice = device;
        // The rectangle and the device width are read once at the press. canvasDrag adds the
        // distance from the press to these values, so each step is independent of the one before.
        object_attr_getdouble_array(pc.getPatcher(), _sym_openrect, 4, rectStart);
        startDeviceWidth = object_attr_getfloat(pc.getPatcher(), S("devicewidth"));
        openTransaction(device ? "Change Device Width" : "Change Initial Window Position");
        return;
    }
    if (!e.mods.isShiftDown() && !e.mods.isPopupMenu())
        pc.setSelectedLines({});
}

// Tells which edges of the window rectangle lie under the pointer, within about 2 canvas units.
// For a size of 400 by 300, the point (401, 200) gives the right edge alone, and (399, 301) gives
// both, which canvasMove shows as the corner cursor.
bool PatcherMouse::canSizeOpenRect(const juce::MouseEvent &e, bool &right, bool &bottom,
                                   bool &device)
{
    long allowRight = 1, allowBottom = 1;
    t_patcherview *v = patcherview_cast(pc.getView());
    // The owner of the view may forbid either edge. Without an owner, or if it has no such method,
    // both are allowed. Forbidding the bottom edge switches to the device width.
    if (object *owner = v ? v->owner : nullptr; owner && zgetfn(owner, S("cansizeopenrect")))
        object_method(owner, S("cansizeopenrect"), &allowRight, &allowBottom);
    device = allowBottom == 0;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(pc.getPatcher(), _sym_openrect, 4, r);
    // Measured from the canvas origin: the rectangle's own x and y do not
    // move the edges.
    double w = r[2], h = r[3];
    if (device) {
        w = object_attr_getfloat(pc.getPatcher(), S("devicewidth"));
        h = object_attr_getfloat(pc.getPatcher(), S("deviceheight"));
    }
    double x, y;
    toCanvas(worldPoint(e), x, y);
    // The casts drop fractions, so a point 2.9 units below the bottom edge still counts as 2 and
    // is accepted.
    const long dx = (long)x - (long)w, dy = (long)(y - h);
    // A height below 1 sets no lower limit, so the right edge can then be taken at any y. The
    // bottom edge treats a width below 1 in the same way.
    right = allowRight && w > 0 && dx >= -2 && dx <= 2 && (h < 1 || y < h + 2);
    bottom = allowBottom && h != 0 && dy >= -2 && dy <= 2 && (w < 1 || x < w + 2);
    return right || bottom;
}

void PatcherMouse::canvasDrag(const juce::MouseEvent &e)
{
    // The lock is tested as it is now and as it was at the press: a drag begun in a locked view
    // stays without effect even if the view is unlocked before the release.
    if (pc.isCurrentlyBlockedByAnotherModalComponent() || pc.getLocked() || lockedAtPress)
        return;
    gestureMods = e.mods;
    handleDragAutoScroll(e);
    const juce::Point<int> w = worldPoint(e);
    if (w == lastPoint)
        return;
    // The order matters for cord ends. The first step with an active handle runs dragCordEnd,
    // which turns the selected cords into pending ones, so the steps after it are handled by the
    // first branch.
    if (!pending.empty())
        updatePendingLinesEndpoint(w);
    else if (draggedSegment > 0)
        handleDragPatchline(w);
    else if (getActiveHandle())
        dragCordEnd(e);
    else if (rectRight || rectBottom) {
        double px, py, cx, cy;
        toCanvas(pressPoint, px, py);
        toCanvas(w, cx, cy);
        object *c = controller();
        atom a[4];
        if (rectDevice) {
            // Sizes stop at 5: a start width of 200 dragged 300 units to the left would give -100
            // and is set to 5.
            atom_setfloat(a, std::max(5.0, startDeviceWidth + cx - px));
            jpatchercontroller_setpatcherattr(c, S("devicewidth"), 1, a);
        } else {
            const double width = rectRight ? std::max(5.0, rectStart[2] + cx - px) : rectStart[2];
            const double height = rectBottom ? std::max(5.0, rectStart[3] + cy - py) : rectStart[3];
            // The attribute takes all four numbers at once, so the position is written back as it
            // was at the press, and an edge that is not dragged keeps its starting size.
            atom_setfloat(a, rectStart[0]);
            atom_setfloat(a + 1, rectStart[1]);
            atom_setfloat(a + 2, width);
            atom_setfloat(a + 3, height);
            jpatchercontroller_setpatcherattr(c, _sym_openrect, 4, a);
        }
    } else if (pressHit == hitNothing)
        dragRubberBand(e, w);
    lastPoint = w;
    record(w);
}

void PatcherMouse::dragRubberBand(const juce::MouseEvent &e, juce::Point<int> w)
{
    // A rectangle needs its smaller corner and positive sizes whichever way the drag goes. From a
    // press at (50, 80) to (20, 100) it starts at (20, 80) and is 30 wide and 20 high.
    const juce::Rectangle<int> r(std::min(pressPoint.x, w.x), std::min(pressPoint.y, w.y),
                                 std::abs(w.x - pressPoint.x), std::abs(w.y - pressPoint.y));
    const bool first = !bandActive;
    if (first) {
        bandActive = true;
        // Marked once, before the band selects anything, so the selection from before the drag is
        // on record when Shift toggles boxes against it.
        selection_markdragstart(pc);
        bandView = std::make_unique<RubberBandComponent>();
        pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(bandView.get());
        // The grid of boxes is built once for the whole band and used by each step, and canvasUp
        // drops it together with the band.
        bandGrid = std::make_unique<BoxGrid>(pc);
    }
    // The previous band is kept in a local, because the call below compares old and new. A null
    // pointer in its place asks for all boxes to be looked at.
    const juce::Rectangle<int> previous = band;
    band = r;
    bandView->setBounds(band);
    // Shift pressed or let go during the band changes what every box would
    // be: that step looks at them all again.
    const bool toggle = e.mods.isShiftDown();
    const bool again = first || toggle != bandToggle;
    bandToggle = toggle;
    selection_selectwithin(pc, true, e.mods.isAltDown(), band, toggle, bandGrid.get(),
                           again ? nullptr : &previous);
}

void PatcherMouse::canvasUp(const juce::MouseEvent &e)
{
    gestureMods = e.mods;
    if (lockedAtPress) {
        popupToggle = e.mods.isPopupMenu() ? !popupToggle : popupToggle;
        inPress = false;
        lockedAtPress = false;
        return;
    }
    // Remembered before the band is cleared: a band rules out the double-click test below, and a
    // Command release after a band opens the scaling.
    const bool wasBand = bandActive;
    if (bandActive) {
        bandActive = false;
        bandView.reset();
        bandGrid.reset();
    }
    if (!pending.empty()) {
        if ((segmented || continued) && !e.mods.isCommandDown()) {
            // The cord stays and follows the mouse.
        } else {
            // For a cord that was dragged out, releasing the button completes it or lets it go,
            // and both calls also close its transaction. That is why this branch can return
            // without calling endTransaction.
            if (e.mods.isCommandDown())
                abandonPendingLine(false);
            else
                finishPendingLine(&e);
            inPress = false;
            object_notify(pc.getView(), _sym_enddrag, nullptr);
            return;
        }
    } else {
        endTransaction();
        // A new box needs a plain double click on the empty canvas: no band, no modifier, and
        // neither this press nor the one before it on a box or cord. A second press held longer
        // than the double-click time does not count either.
        if (!wasBand && !any_modifier(e.mods) && pressHit == hitNothing &&
            previousHit == hitNothing && e.getNumberOfClicks() == 2 &&
            e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout()) {
            double cx, cy;
            toCanvas(worldPoint(e), cx, cy);
            // Snapped before the box is made, so the palette and the new box get the same point on
            // the grid.
            if (t_patcherview *v = patcherview_cast(pc.getView()); v && v->gridsnap)
                jpatcher_snappointtogrid(pc.getPatcher(), &cx, &cy);
            // A new object box there, open for typing; the run-only program
            // opens its object palette aimed there instead.
            auto palette = g_view_tool_hooks.objectpalette_open;
            if (!kiv_isrunonly() || !palette || !palette(pc.getView(), cx, cy))
                patcherview_newobjectboxat(pc.getView(), cx, cy);
        }
    }
    const bool segment = draggedSegment > 0;
    const bool scale = wasBand && e.mods.isCommandDown();
    // The dragged segment and the band have been copied into locals above, because this call
    // clears the press.
    resetPress();
    rectRight = rectBottom = rectDevice = false;
    if (scale)
        pc.menu_scale();
    object_notify(pc.getView(), _sym_enddrag, nullptr);
    if (segment)
        pc.doUpdateBounds();
    int seg = 0;
    if (PatchlineComponent *lc = pending.empty() ? getPatchLineForMouseEvent(e, &seg) : nullptr) {
        updateMouseNearParameters(hitLine, lc, seg);
        tell([&](auto &l) { l.mouseUpOverLine(pc); });
    } else {
        updateMouseNearParameters(hitNothing, nullptr, 0);
    }
    inPress = false;
}

void PatcherMouse::canvasMove(const juce::MouseEvent &e)
{
    // Off the cord, the delete button goes (as when the pointer leaves it).
    if (PatchlineDeleterComponent *d = getDeleter(); d && !d->isPressed())
        if (int seg = 0; getPatchLineForMouseEvent(e, &seg) != d->getCord())
            makeDeleterDisappear(d, nullptr);
    const juce::Point<int> w = worldPoint(e);
    lastPoint = w;
    record(w);
    // The pointer is on the canvas now, so a button shown for a box goes. The box being typed into
    // keeps its own.
    if (BoxComponent *b = pc.getInspectorButtonBox(); b && b != pc.getCurrentEditBox())
        pc.deleteTransientComponentIfIdle();
    if (!pending.empty()) {
        updatePendingLinesEndpoint(w);
        return;
    }
    int segment = 0;
    const bool locked = pc.getLocked();
    if (PatchlineComponent *lc = getPatchLineForMouseEvent(e, &segment)) {
        updateMouseNearParameters(locked ? hitLineLocked : hitLine, lc, segment);
        if (!locked)
            tell([&](auto &l) { l.mouseMoveOverLine(pc); });
        // In a locked view a cord under the pointer may offer its delete button;
        // lockedLineEditMouseMove checks whether the patcher allows that.
        if (locked)
            lockedLineEditMouseMove(e);
        return;
    }
    updateMouseNearParameters(hitNothing, nullptr, 0);
    if (locked)
        return;
    bool right = false, bottom = false, device = false;
    canSizeOpenRect(e, right, bottom, device);
    pc.getContentComponent().setMouseCursor(right && bottom
                                                ? juce::MouseCursor::BottomRightCornerResizeCursor
                                            : right  ? juce::MouseCursor::RightEdgeResizeCursor
                                            : bottom ? juce::MouseCursor::BottomEdgeResizeCursor
                                                     : juce::MouseCursor::NormalCursor);
}

// ---- Automatic scrolling ----

void PatcherMouse::handleDragAutoScroll(const juce::MouseEvent &e)
{
    PatcherViewport &vp = pc.getViewport();
    juce::Component *viewed = vp.getViewedComponent();
    if (!viewed)
        return;
    const juce::Point<int> p = e.getEventRelativeTo(&vp).getPosition();
    const int w = vp.getMaximumVisibleWidth(), h = vp.getMaximumVisibleHeight();
    // Inside the visible area nothing scrolls, and the repeating of drag events is not requested
    // either.
    if (p.x >= 1 && p.x < w && p.y >= 1 && p.y < h)
        return;
    // Asks for a drag event every 50 milliseconds while the button is held. Without it scrolling
    // would stop whenever the mouse rests outside the view.
    juce::Desktop::getInstance().beginDragAutoRepeat(50);
    // The step is a fifth of the distance beyond the edge, at most 100 pixels. In a view 800 wide,
    // x = 850 scrolls by 10, x = -30 by -6, and less than 5 pixels outside gives 0.
    auto step = [](int v, int limit) {
        const int over = v > limit ? v - limit : (v < 0 ? v : 0);
        return std::abs(over) >= 505 ? (over > 0 ? 100 : -100) : over / 5;
    };
    // When the content is smaller than the view its width minus w is negative. The inner max keeps
    // the upper limit at 0, as clamp requires a lower limit that is not above the upper one.
    const int nx =
        std::clamp(vp.getViewPositionX() + step(p.x, w), 0, std::max(0, viewed->getWidth() - w));
    const int ny =
        std::clamp(vp.getViewPositionY() + step(p.y, h), 0, std::max(0, viewed->getHeight() - h));
    vp.setViewPosition(nx, ny);
}

PatchlineHandleComponent *PatcherMouse::getActiveHandle() const
{
    return activeHandle.getComponent();
}

PatchlineDeleterComponent *PatcherMouse::getDeleter() const { return deleter.getComponent(); }

// A handle is set when its drag starts. Passing null ends that, and the handles are rebuilt at
// once, since they could not be replaced while one was in use.
void PatcherMouse::setPatchlineHandleComponent(PatchlineHandleComponent *h)
{
    if (h) {
        activeHandle = h;
        return;
    }
    activeHandle = nullptr;
    updatePatchlineHandles();
}

void PatcherMouse::updatePatchlineHandles()
{
    // The handle in use receives the drag, and destroying it would cut the drag off. It is moved
    // into the new list, the others are destroyed with the old one, and no further handles are
    // made until it is released.
    PatchlineHandleComponent *active = activeHandle.getComponent();
    std::vector<std::unique_ptr<PatchlineHandleComponent>> keep;
    for (auto &h : handles)
        if (h.get() == active)
            keep.push_back(std::move(h));
    handles.swap(keep);
    keep.clear();
    if (active) {
        active->updateComponentBounds();
        return;
    }
    if (pc.getLocked())
        return;
    for (object *l : pc.getSelectedLines()) {
        PatchlineComponent *lc = pc.lineComponentFromLine(l);
        if (!lc)
            continue;
        // The points of a cord are its midpoints and its two ends. With 3 midpoints there are 5
        // points, and the handles go on points 0 and 4.
        const long points = jpatchline_get_nummidpoints(l) + 2;
        for (int index : {0, (int)points - 1}) {
            auto h = std::make_unique<PatchlineHandleComponent>(pc, lc, index);
            pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(h.get());
            h->updateComponentBounds();
            handles.push_back(std::move(h));
        }
    }
}

// Turns the grabbed end of the selected cords into pending cords that follow the mouse.
// cordEndMove makes this happen once per drag. With Alt the old cords stay and new ones are added;
// without it the old ones are removed in the same transaction.
bool PatcherMouse::dragCordEnd(const juce::MouseEvent &e)
{
    PatchlineHandleComponent *h = activeHandle.getComponent();
    if (cordEndMove || !h || !h->getCord())
        return false;
    cordEndMove = true;
    // Handle 0 sits at the outlet end, so any other index means that the inlet end is moved and
    // the outlet end stays.
    const bool end = h->getHandleIndex() != 0;
    cordEndDuplicate = e.mods.isAltDown();
    indexSpacing = 0;
    segmented = false;
    object *c = controller();
    openTransaction(cordEndDuplicate ? "Duplicate Connection" : "Move Patch Cords");
    startBox = h->getBox();
    indexBase = h->getIndex();
    std::vector<object *> lines = pc.getSelectedLines(), removed;
    if (cordEndDuplicate)
        pc.setSelectedLines({});
    for (object *l : lines) {
        object *moved = end ? jpatchline_get_box2(l) : jpatchline_get_box1(l);
        // A selected cord comes along only if the same end of it is on the box where the handle
        // was grabbed. Other selected cords are left untouched.
        if (moved != startBox)
            continue;
        object *kept = end ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
        const long keptIndex = end ? jpatchline_get_outletnum(l) : jpatchline_get_inletnum(l);
        const long movedIndex = end ? jpatchline_get_inletnum(l) : jpatchline_get_outletnum(l);
        if (!cordEndDuplicate)
            removed.push_back(l);
        if (object *p = startConnecting(kept, keptIndex, end)) {
            // Replaces the 0 that startConnecting has just appended. The kept index gives each
            // cord its place relative to the grabbed one: cords in inlets 1 and 3, grabbed at 1
            // and dropped on inlet 2, go to 2 and 4.
            pendingOffsets.back() = movedIndex;
            // The handle under the mouse goes with the cord it belongs to,
            // and the new cords show selected, as the old ones did.
            if (PatchlineComponent *shown = pendingLineComponent(p)) {
                if (movedIndex == indexBase)
                    h->moveHandleToPatchline(shown);
                pc.changeSelectedLines({p}, {});
            }
            double x, y;
            toCanvas(worldPoint(e), x, y);
            // A duplicate is a new cord: it takes the look, not the watchpoint.
            pendingcord_takeappearance(p, l, !end, x, y, !cordEndDuplicate);
        }
    }
    // The old cords go after the loop, because each of them is read for its ends and its
    // appearance while its replacement is made.
    if (!removed.empty() && c)
        jpatchercontroller_removelines(c, (long)removed.size(), removed.data());
    // The handle under the mouse stays (it takes the drag) until the release.
    updatePendingLinesEndpoint(worldPoint(e));
    return true;
}

void PatcherMouse::lockedLineEditMouseMove(const juce::MouseEvent &e)
{
    if (!object_attr_getlong(pc.getPatcher(), gensym("lockededit")))
        return;
    int segment = 0;
    PatchlineComponent *lc = getPatchLineForMouseEvent(e, &segment);
    if (!lc)
        return;
    // The button stays where it first appeared while the pointer is on the same cord, so it can be
    // reached. On another cord the old one is deleted before a new one is made.
    if (PatchlineDeleterComponent *d = deleter.getComponent()) {
        if (d->getCord() == lc)
            return;
        delete d;
    }
    const juce::Point<int> w = worldPoint(e);
    auto *d = new PatchlineDeleterComponent(pc, *lc, w);
    pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(d);
    // A square of 16 pixels centred on the pointer: at (100, 60) it starts at (92, 52).
    d->setBounds(w.x - 8, w.y - 8, 16, 16);
    deleter = d;
}

// With a cord the button has been used and the cord is removed from the patcher. With null the
// pointer has left the cord and just the button goes.
void PatcherMouse::makeDeleterDisappear(PatchlineDeleterComponent *d, PatchlineComponent *cord)
{
    object *line = cord ? cord->getObject() : nullptr;
    // Forgotten at once, although the component lives a little longer, so the next mouse move can
    // make a new button without meeting this one.
    if (d == deleter.getComponent())
        deleter = nullptr;
    // The button may be the component whose handler runs now: it goes once
    // that handler has returned.
    juce::Component::SafePointer<PatchlineDeleterComponent> safe(d);
    juce::MessageManager::callAsync([safe] { delete safe.getComponent(); });
    // Hidden right away, because the deletion waits for the message loop. If something else
    // deletes the button first, the safe pointer is null by then and the delayed delete does
    // nothing.
    if (d)
        d->setVisible(false);
    if (object *c = line ? controller() : nullptr) {
        jpatchercontroller_removelines(c, 1, &line);
        jpatcher_updatedirty(pc.getPatcher());
    }
}

// Moving and sizing boxes: one transaction per gesture, each step placing
// every box from its rectangle at the gesture's start, all changes of a
// step inside one bulk update, snapping after each step.

namespace {

// The start of a gesture is stored on each box component under these names. gesture_boxes writes
// the rectangle, sizeBoxes the font size when it first scales it, and finishMoveOrSizeObjects
// removes them all.
const juce::Identifier PROP_START_X("start_x"), PROP_START_Y("start_y"),
    PROP_START_W("start_width"), PROP_START_H("start_height"), PROP_SIZING_BOX("sizing_box"),
    PROP_START_FONTSIZE("start_fontsize");

// A gesture in presentation changes the presentation rectangle alone, so moveBoxes then leaves the
// cords' midpoints where they are.
symbol *rect_attr(PatcherComponent &pc)
{
    return gensym(pc.getPresentation() ? "presentation_rect" : "patching_rect");
}

double prop(BoxComponent &bc, const juce::Identifier &id, double fallback)
{
    const juce::var *v = bc.getProperties().getVarPointer(id);
    return v ? (double)*v : fallback;
}

std::vector<atom> atoms_of(const std::vector<BoxComponent *> &boxes)
{
    std::vector<atom> out(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&out[i], boxes[i]->getObject());
    return out;
}

// The views hear a step's changes once when they come inside a bulk
// update. Opening one walks every box of the patcher, so a step that
// changes one box, which the views hear once anyway, goes without.
class StepUpdate
{
public:
    StepUpdate(object *patcher, size_t boxes) : p(boxes > 1 ? patcher : nullptr)
    {
        if (p)
            jpatcher_beginbulkupdate(p);
    }
    ~StepUpdate()
    {
        if (p)
            jpatcher_finishbulkupdate(p);
    }

private:
    object *p;
};

}  // namespace

// Collects the components in reverse order of the list given and stores each box's starting
// rectangle. Boxes without a component or a rectangle are left out. The front of the result, taken
// from the end of the list, is the box the snapping and the moving of cords go by.
std::vector<BoxComponent *> gesture_boxes(PatcherComponent &pc, const std::vector<object *> &boxes)
{
    std::vector<BoxComponent *> out;
    symbol *which = rect_attr(pc);
    for (size_t i = boxes.size(); i-- > 0;) {
        BoxComponent *bc = pc.boxComponentFromBox(boxes[i]);
        t_rect r;
        if (!bc || jbox_get_rect_for_sym(boxes[i], which, &r) != 0)
            continue;
        auto &p = bc->getProperties();
        p.set(PROP_START_X, r.x);
        p.set(PROP_START_Y, r.y);
        p.set(PROP_START_W, r.width);
        p.set(PROP_START_H, r.height);
        p.set(PROP_SIZING_BOX, true);
        out.push_back(bc);
    }
    return out;
}

void PatcherMouse::beginMoveSelectedBoxes(bool byMouse)
{
    const std::vector<object *> sel = pc.getSelectedBoxes();
    if (!sel.empty())
        beginMoveBoxes(sel, "Move", byMouse);
}

void PatcherMouse::beginMoveBoxes(const std::vector<object *> &boxes, const char *verb,
                                  bool byMouse)
{
    // A call while a move is running ends that move and starts no new one, so a caller that wants
    // another move has to call again.
    if (moving) {
        endMoveBoxes();
        return;
    }
    const juce::String name = juce::String(verb) + " " + (boxes.size() < 2 ? "Box" : "Boxes");
    openTransaction(name.toRawUTF8());
    currentBoxes = gesture_boxes(pc, boxes);
    snapSightValid = false;
    // The cords between the moved boxes stay the same through the gesture:
    // found once, not on every step of a drag in a large patcher.
    movedLines.clear();
    std::vector<atom> a = atoms_of(currentBoxes);
    long n = 0;
    atom *lines = nullptr;
    if (!a.empty())
        jpatcher_getfullyconnectedlines(pc.getPatcher(), (long)a.size(), a.data(), &n, &lines);
    for (long i = 0; i < n; i++)
        movedLines.push_back((object *)atom_getobj(lines + i));
    if (lines)
        sysmem_freeptr(lines);
    // The flags are set before the listeners are told, so a listener that asks finds the move
    // already under way.
    moving = firstMoveStep = true;
    pc.actingOnBoxes = true;
    tell([&](auto &l) { l.moveBoxBegin(pc, byMouse); });
    object_notify(pc.getView(), _sym_startmoveboxes, nullptr);
    // Held until finishMoveOrSizeObjects, which releases it and then updates the bounds once for
    // the whole gesture instead of at every step.
    pc.setBoundsFrozen(true);
}

// Both distances count from the start of the gesture. Each step sets the boxes, lets them snap,
// and then moves the cords by the distance the front box really went.
void PatcherMouse::moveBoxes(double dx, double dy)
{
    if (!moving || currentBoxes.empty())
        return;
    object *c = controller();
    symbol *which = rect_attr(pc);
    if (gestureMods.isShiftDown()) {
        // One axis only, while the other stays within 9 units.
        const long ix = (long)dx, iy = (long)dy;
        // With Shift a drag of (40, 6) becomes (40, 0) and one of (5, 30) becomes (0, 30). At (40,
        // 12) neither distance is dropped, because the smaller one has passed 9.
        if (std::labs(iy) > std::labs(ix) && std::labs(ix) <= 9)
            dx = 0;
        else if (std::labs(iy) <= 9)
            dy = 0;
    }
    symbol *patching = _sym_patching_rect;
    const bool patchingChanges = which == patching;
    t_rect ref = {};
    // The position before this step. Compared with the one after snapping it gives the true shift:
    // from 100, set to 117 and snapped to 120, the cords move by 20.
    if (patchingChanges)
        jbox_get_rect_for_sym(currentBoxes.front()->getObject(), patching, &ref);
    {
        // The braces end the bulk update before the listeners are told and the snapping reads the
        // boxes, so both work on positions that are already in place.
        StepUpdate step(pc.getPatcher(), currentBoxes.size());
        for (BoxComponent *bc : currentBoxes) {
            t_rect r;
            if (jbox_get_rect_for_sym(bc->getObject(), which, &r) != 0)
                continue;
            // The position comes from the start of the gesture, the size from the box as it is
            // now, so a size changed meanwhile is kept.
            jpatchercontroller_setboxrect(c, which, 1, bc->getObject(),
                                          prop(*bc, PROP_START_X, r.x) + dx,
                                          prop(*bc, PROP_START_Y, r.y) + dy, r.width, r.height);
        }
    }
    tell([&](auto &l) { l.movedBox(pc); });
    // Snapping may move the boxes once more, so it has to come before the shift for the cords is
    // measured.
    snap_boxes(pc, *this, currentBoxes, currentBoxes.front(), snapMoves | snapLeft | snapTop, true);
    if (patchingChanges) {
        t_rect now;
        jbox_get_rect_for_sym(currentBoxes.front()->getObject(), patching, &now);
        if (!movedLines.empty() && (now.x != ref.x || now.y != ref.y))
            jpatchercontroller_movelines(c, firstMoveStep ? 1 : 0, (long)movedLines.size(),
                                         movedLines.data(), now.x - ref.x, now.y - ref.y);
    }
    firstMoveStep = false;
}

void PatcherMouse::endMoveBoxes()
{
    if (moving) {
        // Told while moving is still true, so listeners hear the end of a move that is still in
        // progress for them.
        tell([&](auto &l) { l.moveBoxEnd(pc); });
        moving = false;
    }
    object_notify(pc.getView(), _sym_endmoveboxes, nullptr);
    finishMoveOrSizeObjects();
}

void PatcherMouse::finishMoveOrSizeObjects()
{
    // The boxes are looked up before the list is cleared below. If no box with a span remains, the
    // bounds are not updated at the end.
    std::vector<atom> a = atoms_of(currentBoxes);
    t_rect span = {};
    const bool any = !a.empty() && jpatcher_boxspan(pc.getPatcher(), pc.getView(), (long)a.size(),
                                                    a.data(), &span) == 0;
    for (size_t i = currentBoxes.size(); i-- > 0;) {
        auto &p = currentBoxes[i]->getProperties();
        for (const juce::Identifier *id : {&PROP_SIZING_BOX, &PROP_START_X, &PROP_START_Y,
                                           &PROP_START_W, &PROP_START_H, &PROP_START_FONTSIZE})
            p.remove(*id);
        currentBoxes[i]->repaint();
    }
    currentBoxes.clear();
    movedLines.clear();
    snapSightValid = false;
    // The transaction is closed before the bounds are released and updated, so the final bounds
    // update is no part of the undo step.
    endTransaction();
    pc.setBoundsFrozen(false);
    pc.actingOnBoxes = false;
    clearGuides();
    if (any)
        pc.doUpdateBounds();
}

void PatcherMouse::beginSizeSelectedBoxes(bool byMouse, int mode)
{
    const std::vector<object *> sel = pc.getSelectedBoxes();
    if (!sel.empty())
        beginSizeBoxes(sel, byMouse, mode);
}

void PatcherMouse::beginSizeBoxes(const std::vector<object *> &boxes, bool byMouse, int mode)
{
    // A sizing still running is finished first, with its own transaction, and then the new one
    // begins. In that it differs from beginMoveBoxes, which ends the old gesture and returns.
    if (sizing)
        endSizeBoxes();
    openTransaction(boxes.size() < 2 ? "Size Box" : "Size Boxes");
    currentBoxes = gesture_boxes(pc, boxes);
    snapSightValid = false;
    sizing = true;
    sizingMode = mode;
    pc.actingOnBoxes = true;
    pc.setBoundsFrozen(true);
    tell([&](auto &l) { l.sizeBoxBegin(pc, byMouse); });
}

void PatcherMouse::sizeBoxes(double dx, double dy)
{
    if (!sizing)
        return;
    object *c = controller();
    const bool shift = gestureMods.isShiftDown();
    symbol *which = rect_attr(pc);
    symbol *fontsize = _sym_fontsize;
    {
        StepUpdate step(pc.getPatcher(), currentBoxes.size());
        for (BoxComponent *bc : currentBoxes) {
            object *box = bc->getObject();
            // A box that cannot grow may be part of the selection; it keeps its size while the
            // others follow the drag.
            if (jbox_get_nogrow(box))
                continue;
            // Three kinds of box: growboth sizes freely, growy alone keeps its proportions, and
            // neither lets just the width change. Shift keeps the proportions of any of them, and
            // for a width-only box with a font size it scales the text along with the box.
            const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
            const bool free = growy || growboth;
            const bool constrained = shift || (growy && !growboth);
            const bool hasFont = object_attr_get(box, fontsize) != nullptr;
            const bool fontScaling = !free && shift && hasFont;
            const double x0 = prop(*bc, PROP_START_X, 0), y0 = prop(*bc, PROP_START_Y, 0),
                         w0 = prop(*bc, PROP_START_W, 0), h0 = prop(*bc, PROP_START_H, 0);
            // A distance is given to an edge only if the sizing mode moves that edge, so the
            // opposite edge stays at its starting place.
            double dl = sizing_left(sizingMode) ? dx : 0, dr = sizing_right(sizingMode) ? dx : 0;
            double dt = sizing_top(sizingMode) ? dy : 0, db = sizing_bottom(sizingMode) ? dy : 0;
            t_rect cand = {x0, y0, w0, h0};
            // The second pass corrects the dragged edge for the object's limits. A box 100 wide,
            // its left edge dragged 80 to the right, would be 20 wide; with a minimum of 50 the
            // distance becomes 50, and the right edge has not moved.
            for (int pass = 0; pass < 2; pass++) {
                double l = x0 + dl, t = y0 + dt, r = x0 + w0 + dr, b = y0 + h0 + db;
                if (constrained)
                    constrainAspectRatio(sizingMode, l, t, r, b, x0, y0, w0, h0);
                cand = {l, t, r - l, b - t};
                if (!free && !fontScaling) {
                    cand.y = y0;  // a width-only box keeps its height
                    cand.height = h0;
                }
                // Scaling the text sets width and height together, so the limits are not asked for
                // in this case.
                if (fontScaling)
                    break;
                // Ask the object's limits without touching the box: they win over
                // the drag, and the anchored edge stays where it is.
                t_rect limited = cand;
                box_limits(box, which, limited);
                if (limited.width == cand.width && limited.height == cand.height)
                    break;
                if (sizing_left(sizingMode))
                    dl -= limited.width - cand.width;
                else
                    dr += limited.width - cand.width;
                if (sizing_top(sizingMode))
                    dt -= limited.height - cand.height;
                else
                    db += limited.height - cand.height;
            }
            double startFont = prop(*bc, PROP_START_FONTSIZE, 0);
            if (fontScaling) {
                // The starting font size is stored at the first scaling step; 0 means not yet.
                // Scaling from the current size instead would multiply the factor at every step.
                if (startFont == 0) {
                    startFont = jbox_get_fontsize(box);
                    bc->getProperties().set(PROP_START_FONTSIZE, startFont);
                }
                // The factor comes from the height: a box going from 20 to 30 high turns a font
                // size of 12 into 18. The result is kept at 1 or more, and a starting height of 0
                // leaves the size unchanged.
                const double scale = h0 > 0 ? cand.height / h0 : 1;
                jpatchercontroller_setboxrect(c, which, 1, box, cand.x, cand.y, cand.width,
                                              cand.height);
                atom a;
                atom_setfloat(&a, std::max(1.0, startFont * scale));
                jpatchercontroller_setattr(c, fontsize, 0, 1, &a, 1, &box);
            } else {
                // Shift was let go after the text had been scaled, so the starting size is put
                // back and forgotten. Pressing Shift again stores it anew.
                if (startFont > 0) {
                    atom a;
                    atom_setfloat(&a, startFont);
                    jpatchercontroller_setattr(c, fontsize, 0, 1, &a, 1, &box);
                    bc->getProperties().remove(PROP_START_FONTSIZE);
                }
                jpatchercontroller_setboxrect(c, which, 1, box, cand.x, cand.y, cand.width,
                                              cand.height);
            }
        }
    }
    tell([&](auto &l) { l.sizedBox(pc); });
    if (!currentBoxes.empty()) {
        // Snapping is allowed for the edges being dragged and no others, so the anchored edges
        // cannot be pulled away by a neighbour.
        int edges = 0;
        edges |= sizing_left(sizingMode) ? snapLeft : 0;
        edges |= sizing_top(sizingMode) ? snapTop : 0;
        edges |= sizing_right(sizingMode) ? snapRight : 0;
        edges |= sizing_bottom(sizingMode) ? snapBottom : 0;
        snap_boxes(pc, *this, currentBoxes, currentBoxes.front(), edges, true);
    }
}

void PatcherMouse::endSizeBoxes()
{
    if (sizing) {
        tell([&](auto &l) { l.sizeBoxEnd(pc); });
        sizing = false;
        sizingMode = 9;
    }
    finishMoveOrSizeObjects();
}

// Changes the rectangle so that it keeps the proportion w to h. The corner modes 0, 2, 4 and 6 let
// the side that grew more, relative to its start, decide the other; modes 1 and 5 follow the
// height, 3 and 7 the width, and spread the change evenly on both sides. A starting width or
// height of 0 leaves the rectangle as it is.
void PatcherMouse::constrainAspectRatio(int mode, double &L, double &T, double &R, double &B,
                                        double x0, double y0, double w, double h)
{
    if (w <= 0 || h <= 0)
        return;
    switch (mode) {
    case 0:
        // The sum compares the growth of both sides without dividing. For 100 by 50, with the left
        // edge 20 further out and the top 5 higher, it is 20 * 50 - 100 * 5 = 500, so the width
        // decides and the height becomes 60.
        if ((x0 - L) * h + w * (T - y0) >= 0)
            T = B - (R - L) * h / w;
        else
            L = R - (B - T) * w / h;
        break;
    case 1:
    case 5: {
        // The width that the new height asks for, less the old width. For 100 by 50 made 60 high
        // it is 20, so each side moves out by 10.
        const double d = (B - T) * w / h - w;
        L = x0 - d / 2;
        R = x0 + w + d / 2;
        break;
    }
    case 2:
        if ((T - (y0 + h)) * w + (y0 - (y0 + h)) * (x0 - R) >= 0)
            T = B - (R - L) * h / w;
        else
            R = L + (B - T) * w / h;
        break;
    case 3:
    case 7: {
        const double d = (R - L) * h / w - h;
        T = y0 - d / 2;
        B = y0 + h + d / 2;
        break;
    }
    case 4:
        if ((x0 - R) * h + w * (B - y0) > 0)
            R = L + (B - T) * w / h;
        else
            B = T + (R - L) * h / w;
        break;
    case 6:
        if ((B - (y0 + h)) * w + (y0 - (y0 + h)) * (x0 - L) > 0)
            L = R - (B - T) * w / h;
        else
            B = T + (R - L) * h / w;
        break;
    default:
        break;
    }
}

namespace {

std::vector<object *> take(long n, atom *a)
{
    std::vector<object *> out;
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(a + i));
    return out;
}

}  // namespace

// The time in milliseconds a dropped cord takes to draw back. Shift slows it from 125 to 2000, and
// an immediate drop takes none, whatever keys are held.
int PatcherMouse::retractionTime(bool immediately, bool shift)
{
    return immediately ? 0 : (shift ? 2000 : 125);
}

object *PatcherMouse::startConnecting(object *box, long index, bool outlet)
{
    atom a[5];
    // The arguments are the patcher, then box and outlet, then box and inlet. The loose end gets a
    // null box and index -1: from outlet 2 of a box they read patcher, box, 2, null, -1.
    atom_setobj(a, pc.getPatcher());
    atom_setobj(a + 1, outlet ? box : nullptr);
    atom_setlong(a + 2, outlet ? index : -1);
    atom_setobj(a + 3, outlet ? nullptr : box);
    atom_setlong(a + 4, outlet ? -1 : index);
    // One flag serves all pending cords, so those that are pending together must start from the
    // same kind of end. dragCordEnd keeps to this by moving one side of every cord.
    fromOutlet = outlet;
    object *line = (object *)object_new_typed(_sym_nobox, _sym_jpatchline, 5, a);
    if (!line)
        return nullptr;
    pending.push_back(line);
    // The two lists run side by side, entry for entry. The code that adds or removes a cord does
    // the same in both.
    pendingOffsets.push_back(0);
    pc.pendingLines = true;
    tell([&](auto &l) { l.mouseConnectBegin(pc); });
    jpatchline_set_straightthresh(line, segmented ? 5.0 : 0.0);
    // A last point of (0, 0) is taken to mean that no mouse position has been recorded yet, and
    // the point of the press is used instead.
    const juce::Point<int> w = lastPoint == juce::Point<int>() ? pressPoint : lastPoint;
    // Gives the cord the midpoint that stands for its loose end. The call after it, and each mouse
    // move later, sets that same midpoint, so it has to exist first.
    insertPendingLineEndpoint(line, w);
    updatePendingLinesEndpoint(w);
    pendingCordsChanged();
    return line;
}

void PatcherMouse::insertPendingLineEndpoint(object *line, juce::Point<int> world)
{
    double x, y;
    toCanvas(world, x, y);
    // The corner goes at the cord's free end.
    jpatchline_insertsegment(line, fromOutlet ? -1 : 0, x, y);
}

void PatcherMouse::updatePendingLinesEndpoint(juce::Point<int> world)
{
    if (pending.empty())
        return;
    double x, y;
    toCanvas(world, x, y);
    for (size_t i = 0; i < pending.size(); i++) {
        object *line = pending[i];
        double dx = 0;
        // Cords moved as a group are set apart by their inlet or outlet relative to the grabbed
        // one, times the spacing. With a spacing of 0 all of them end at the pointer.
        if (cordEndMove)
            dx = (double)(pendingOffsets[i] - indexBase) * indexSpacing;
        jpatchline_setmidpoint(line, fromOutlet ? -1 : 0, x + dx, y);
    }
    updateHighlightedInletOrOutlet(x, y);
    pendingCordsChanged();
}

// Tells whether a point lies in the wedge that opens ahead of a drag from o to p. region, if
// given, gets five points: one far ahead, then the tip and an outer point for each side. A drag
// shorter than 4 accepts any point and leaves region unwritten.
bool PatcherMouse::inDragWedge(juce::Point<float> o, juce::Point<float> p, double qx, double qy,
                               double region[10])
{
    const double dx = p.x - o.x, dy = p.y - o.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < 4)
        return true;
    const double ux = dx / len, uy = dy / len;
    // Further behind for a sideways drag: cords are drawn down more often.
    const double theta = std::atan2(dx, dy);
    const double back =
        30 * std::cos(theta) * std::cos(theta) + 50 * std::sin(theta) * std::sin(theta);
    const double ax = p.x - ux * back, ay = p.y - uy * back;
    const double px = -uy, py = ux;  // perpendicular
    // For a drag straight down to (100, 100) the tip is at (100, 70), the point ahead at (100,
    // 270), and the outer points at (-100, 90) and (300, 90), so the wedge is nearly a half plane.
    double r[10] = {ax + ux * 200,           ay + uy * 200,           ax, ay,
                    ax + ux * 20 + px * 200, ay + uy * 20 + py * 200, ax, ay,
                    ax + ux * 20 - px * 200, ay + uy * 20 - py * 200};
    if (region)
        std::copy(r, r + 10, region);
    auto side = [](double x, double y, double x1, double y1, double x2, double y2) {
        return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
    };
    // The point must lie on the same side of each border as the point straight ahead. On a border
    // the product is 0, which counts as outside.
    const bool s1 =
        side(qx, qy, r[2], r[3], r[4], r[5]) * side(r[0], r[1], r[2], r[3], r[4], r[5]) > 0;
    const bool s2 =
        side(qx, qy, r[6], r[7], r[8], r[9]) * side(r[0], r[1], r[6], r[7], r[8], r[9]) > 0;
    return s1 && s2;
}

void PatcherMouse::updateHighlightedInletOrOutlet(double x, double y)
{
    if (pending.empty())
        return;
    object *patcher = pc.getPatcher(), *view = pc.getView();
    // The first cord stands for the whole group: its fixed box and index are used for the search,
    // and the others are checked against the result further down.
    object *first = pending.front();
    object *fixedBox =
        jpatchline_get_box1(first) ? jpatchline_get_box1(first) : jpatchline_get_box2(first);
    const long fixedIndex = jpatchline_get_box1(first) ? jpatchline_get_outletnum(first)
                                                       : jpatchline_get_inletnum(first);
    uint32_t kind = 0;
    object *under = nullptr;
    long hitIndex = 0;
    jpatcher_hittest(patcher, view, &kind, &under, &hitIndex, x, y);
    // Over the box the cord comes from there is nothing to connect to, so the search ends here and
    // no inlet or outlet is hilited.
    if (under && under == fixedBox) {
        updateMouseNearParameters(hitBox, pc.boxComponentFromBox(under), 0);
        return;
    }
    long n = 0;
    atom *boxes = nullptr;
    jpatcher_getboxes(patcher, &n, &boxes);
    // A plain cord looks for boxes within 100 units of the pointer each way. A segmented one looks
    // within 1, so that a click near a box can still place a corner instead of connecting.
    const double half = segmented ? 1 : 100;
    t_rect square = {x - half, y - half, 2 * half, 2 * half};
    if (boxes)
        jpatcher_rectintersectsboxrect(patcher, &square, _sym_patching_rect, &n, boxes);
    if (n > 0 && history.size() >= 2) {
        const juce::Point<float> o = history.back(), p = history.front();
        // Below this distance inDragWedge would leave region unset, so the filter by direction is
        // skipped until the pointer has moved far enough. The call passes no real point and is
        // made for the region alone.
        if (o.getDistanceFrom(p) >= 4) {
            double region[10];
            inDragWedge(o, p, 0, 0, region);
            if (fromOutlet)
                jpatcher_connectableinlets_inregion(patcher, view, fixedBox, fixedIndex, region, &n,
                                                    boxes);
            else
                jpatcher_connectableoutlets_inregion(patcher, view, fixedBox, fixedIndex, region,
                                                     &n, boxes);
        }
    }
    if (n > 0) {
        std::vector<atom> fixed;
        // Each pending cord may come from a different box, and none of these boxes may become the
        // target.
        for (object *l : pending) {
            atom a;
            atom_setobj(&a,
                        jpatchline_get_box1(l) ? jpatchline_get_box1(l) : jpatchline_get_box2(l));
            fixed.push_back(a);
        }
        jpatcher_excludeboxes(patcher, (long)fixed.size(), fixed.data(), &n, boxes);
    }
    if (n > 0 && jpatcher_get_bglocked(patcher)) {
        atom zero;
        atom_setlong(&zero, 0);
        jpatcher_queryattr(patcher, _sym_background, 0, 0, 1, &zero, &n, boxes);
    }
    // Only boxes every pending cord can plug into. The test is made here
    // with the model's own rule, whose arguments say plainly which side is
    // which (-1: any inlet or outlet of that box).
    for (size_t i = 0; n > 0 && i < pending.size(); i++) {
        object *l = pending[i];
        long kept = 0;
        // The accepted boxes are moved to the front of the same array. kept is never ahead of k,
        // so no entry is overwritten before it has been read.
        for (long k = 0; k < n; k++) {
            object *b = (object *)atom_getobj(boxes + k);
            const long ok = fromOutlet
                                ? jbox_outletcanconnecttoinlet(b, jpatchline_get_box1(l),
                                                               jpatchline_get_outletnum(l), -1)
                                : jbox_outletcanconnecttoinlet(jpatchline_get_box2(l), b, -1,
                                                               jpatchline_get_inletnum(l));
            if (ok == 1)
                boxes[kept++] = boxes[k];
        }
        n = kept;
    }
    if (n > 0) {
        t_rect fr = {};
        jbox_get_rect_for_sym(fixedBox, _sym_patching_rect, &fr);
        // The height the boxes are compared with: the bottom of the fixed box for a cord from an
        // outlet, its top for one from an inlet.
        const double r = fr.y + (fromOutlet ? fr.height : 0);
        const bool above = r > y;
        std::vector<object *> before = take(n, boxes);
        jpatcher_filterboxes_vertical(patcher, above ? 1 : 0, fromOutlet ? 1 : 0, r, &n, boxes);
        // The vertical filter may drop the very box under the pointer. If it had passed the tests
        // before, it is put back; there is room in the array because the filter has just removed
        // it.
        if (under && std::find(before.begin(), before.end(), under) != before.end()) {
            std::vector<object *> after = take(n, boxes);
            if (std::find(after.begin(), after.end(), under) == after.end())
                atom_setobj(boxes + n++, under);
        }
    }
    object *target = nullptr;
    long index = -1;
    if (n > 0) {
        if (fromOutlet)
            jpatcher_nearestinlet(patcher, view, n, boxes, &target, &index, x, y);
        else
            jpatcher_nearestoutlet(patcher, view, n, boxes, &target, &index, x, y);
    }
    if (boxes)
        sysmem_freeptr(boxes);
    // The target has to fit every pending cord, each at its own shifted index. With cords from
    // inlets 0 and 2 grabbed at 2, the nearest inlet 1 would send the other cord to -1, so the
    // whole target is refused.
    if (target && index >= 0)
        for (size_t i = 0; i < pending.size(); i++) {
            object *l = pending[i];
            const long idx = index + (cordEndMove ? pendingOffsets[i] - indexBase : 0);
            const bool ok =
                idx >= 0 &&
                (fromOutlet ? jbox_outletcanconnecttoinlet(target, jpatchline_get_box1(l),
                                                           jpatchline_get_outletnum(l), idx)
                            : jbox_outletcanconnecttoinlet(jpatchline_get_box2(l), target, idx,
                                                           jpatchline_get_inletnum(l))) == 1;
            if (!ok) {
                target = nullptr;
                break;
            }
        }
    if (target && index >= 0)
        updateMouseNearParameters(fromOutlet ? hitInlet : hitOutlet, pc.boxComponentFromBox(target),
                                  (int)index);
    else
        updateMouseNearParameters((int)kind == hitBox ? hitBox : hitNothing,
                                  (int)kind == hitBox ? pc.boxComponentFromBox(under) : nullptr, 0);
}

void PatcherMouse::finishPendingLine(const juce::MouseEvent *e)
{
    pendingFinished = true;
    auto *target = dynamic_cast<BoxComponent *>(nearComponent.getComponent());
    object *restartBox = nullptr;
    long restartIndex = -1;
    bool direct = false, completed = false;
    object *c = controller();
    if ((nearState == hitInlet || nearState == hitOutlet) && target) {
        // Releasing the cords at their old place cancels the transaction. The flag is cleared so
        // that abandonPendingLine does not close it again, and the cords are completed without the
        // controller.
        if (cordEndMove && !cordEndDuplicate && target->getObject() == startBox &&
            nearIndex == indexBase) {
            // Dropped where it started: no change, no undo step.
            if (c)
                jpatchercontroller_canceltransaction(c, 0);
            transactionOpen = false;
            direct = true;
        }
        // Shift starts another cord from the same fixed end. Box and index are read now, because
        // the loop below empties the list and gives the cord its second end.
        if (e && e->mods.isShiftDown() && !pending.empty()) {
            object *l = pending.front();
            restartBox = fromOutlet ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
            restartIndex = fromOutlet ? jpatchline_get_outletnum(l) : jpatchline_get_inletnum(l);
        }
        std::vector<object *> made;
        while (!pending.empty()) {
            object *l = pending.front();
            // For moved cord ends the distance from the grabbed index is added to the target, so
            // cords from inlets 1 and 3 keep their gap of 2 wherever they are dropped.
            const long idx = nearIndex + (cordEndMove ? pendingOffsets.front() - indexBase : 0);
            // Taken off both lists before it is completed, so abandonPendingLine below does not
            // draw back a cord that has just been connected.
            pending.erase(pending.begin());
            pendingOffsets.erase(pendingOffsets.begin());
            const long r =
                direct || !c
                    ? jpatchline_completeconnection(l, target->getObject(), idx)
                    : jpatchercontroller_completeconnection(c, l, target->getObject(), idx);
            if (r == 0) {
                completed = true;
                made.push_back(l);
            }
        }
        // The new cords become selected unless another cord is started from the same place. One
        // without a component in this view is passed over.
        if (!restartBox)
            for (object *l : made)
                if (pc.lineComponentFromLine(l))
                    selection_selectline(pc, l, true);
    }
    // The ends were pulled off and not connected again, so what the open transaction holds is a
    // removal, and its name in the undo history is changed to say so.
    if (!completed && !direct && transactionOpen && c)
        jpatchercontroller_settransactionname(c, "Delete Patch Cord");
    // Called after a success too: it draws back whatever was not connected, closes the transaction
    // and resets the connecting state.
    abandonPendingLine(false);
    if (restartBox && restartIndex >= 0) {
        // Comes after the cleanup, which would otherwise drop the new cord and clear continued.
        // That flag makes the cord follow the mouse when the button is released.
        startConnecting(restartBox, restartIndex, fromOutlet);
        continued = true;
    }
}

void PatcherMouse::abandonPendingLine(bool immediately)
{
    pendingFinished = true;
    // Noted before the loop empties the list; the choice between cancelling and ending the
    // transaction depends on it.
    const bool had = !pending.empty();
    const int ms = retractionTime(immediately, juce::ModifierKeys::currentModifiers.isShiftDown());
    // The pending cords of a moved cord end were selected; dropped, they
    // are no cords of the patcher's (and may go at once).
    pc.changeSelectedLines({}, pending);
    while (!pending.empty()) {
        object *l = pending.front();
        // Off the list before the animation starts: with a time of 0 the cord may be freed at
        // once, and the list must not hold it then.
        pending.erase(pending.begin());
        // The model frees the cord when its loose end arrives.
        jpatchline_startretractanimation(l, ms);
    }
    pendingOffsets.clear();
    pc.pendingLines = false;
    if (juce::Component *near = nearComponent.getComponent())
        if (auto *bc = dynamic_cast<BoxComponent *>(near))
            bc->setIOHilite(-1, false);
    tell([&](auto &l) { l.mouseConnectEnd(pc); });
    if (transactionOpen) {
        object *c = controller();
        jpatchercontroller_setpatcherview(c, pc.getView());
        // Dropping moved cord ends at once cancels the move. Letting them go over empty canvas
        // ends the transaction normally, and the removal of the old cords stands.
        if (had && cordEndMove && !cordEndDuplicate && immediately)
            jpatchercontroller_canceltransaction(c, 1);
        else
            jpatchercontroller_endtransaction(c);
        jpatchercontroller_setpatcherview(c, nullptr);
        transactionOpen = false;
    }
    // segmented and fromOutlet are left as they are, because finishPendingLine may start the next
    // cord with them right after this call.
    cordEndMove = cordEndDuplicate = continued = false;
    startBox = nullptr;
    indexSpacing = 0;
    pendingCordsChanged();
}

PatchlineComponent *PatcherMouse::pendingLineComponent(object *line) const
{
    for (const auto &v : pendingViews)
        if (v->getObject() == line)
            return v.get();
    return nullptr;
}

// Brings the views in line with the pending list: views of cords that left it are destroyed, and
// cords without a view get one. It has to follow each change of the list or of an endpoint.
void PatcherMouse::pendingCordsChanged()
{
    // The pending cords are not the patcher's yet, so the view shows them
    // itself, with the cords (whose layer takes no clicks).
    std::erase_if(pendingViews, [&](const std::unique_ptr<PatchlineComponent> &v) {
        return std::find(pending.begin(), pending.end(), v->getObject()) == pending.end();
    });
    for (object *l : pending)
        if (std::none_of(pendingViews.begin(), pendingViews.end(),
                         [l](const auto &v) { return v->getObject() == l; })) {
            auto v = std::make_unique<PatchlineComponent>(pc, l);
            pc.getLayer(PatcherComponent::cords).addAndMakeVisible(v.get());
            pendingViews.push_back(std::move(v));
        }
    // An endpoint may have moved without the list changing, so the bounds of each remaining view
    // are worked out again too.
    for (auto &v : pendingViews) {
        v->updateComponentBounds();
        v->repaint();
    }
}

// Handles are made only for selected boxes in sight: a band over ten
// thousand boxes makes the few hundred handles the screen shows, and each
// box gets its handles once, when it comes into sight while selected.
juce::Rectangle<int> PatcherMouse::sightInWorld() const
{
    // The view area is in the coordinates of the scrolled content, the boxes in those of the world
    // inside it. A view area starting at (500, 300) with the world at (20, 10) starts at (480,
    // 290) in the world.
    PatcherViewport &vp = pc.getViewport();
    return vp.getViewArea() - pc.getWorldComponent().getPosition();
}

void PatcherMouse::ensureHandleLayer()
{
    if (handleLayer)
        return;
    handleLayer = std::make_unique<juce::Component>();
    // The layer covers the whole feedback area but takes no clicks itself. The handles in it do.
    handleLayer->setInterceptsMouseClicks(false, true);
    juce::Component &feedback = pc.getLayer(PatcherComponent::feedback);
    // Index 0 puts the layer behind the other children of the feedback layer, so cord handles and
    // guides are drawn over the sizing handles.
    feedback.addAndMakeVisible(handleLayer.get(), 0);
    handleLayer->setBounds(feedback.getLocalBounds());
}

void PatcherMouse::addSizingHandles(BoxComponent &bc, const juce::Rectangle<int> &sight)
{
    // No handles are made while the scaling tool shows, for a box that has them already, or for
    // one out of sight. Calls may therefore be repeated freely for the same box.
    if (scaleTool || handledBoxes.count(&bc) ||
        !LayerRunComponent::boundsInLayer(bc).intersects(sight))
        return;
    const auto modes = selection_handlemodes(pc, bc.getObject());
    if (modes.empty())
        return;
    ensureHandleLayer();
    // Recorded once it is certain that handles are made. A box without any handle modes stays out
    // of the set and is asked again next time.
    handledBoxes.insert(&bc);
    for (auto [position, mode] : modes) {
        auto h = std::make_unique<BoxSizingComponent>(bc, position, mode);
        handleLayer->addAndMakeVisible(h.get());
        h->updateComponentBounds();
        sizingHandles.push_back(std::move(h));
    }
}

void PatcherMouse::removeSizingHandles(const std::unordered_set<BoxComponent *> &boxes)
{
    if (boxes.empty() || sizingHandles.empty())
        return;
    const size_t before = sizingHandles.size();
    // Taken out of the layer at once when most go: one by one, each would
    // search the layer's children.
    std::vector<std::unique_ptr<BoxSizingComponent>> kept;
    for (auto &h : sizingHandles)
        if (!boxes.count(&h->getBoxComponent()))
            kept.push_back(std::move(h));
        else
            handledBoxes.erase(&h->getBoxComponent());
    // With 1000 handles of which 400 stay, the layer is emptied and the 400 are added back; with
    // 600 staying, the others leave one at a time as they are destroyed.
    if (kept.size() < before / 2) {
        handleLayer->removeAllChildren();
        for (auto &h : kept)
            handleLayer->addAndMakeVisible(h.get());
    }
    sizingHandles.clear();  // those of the boxes given leave the layer as they go
    sizingHandles = std::move(kept);
}

void PatcherMouse::updateSizingHandles()
{
    // Rebuilt from the selection: a box never shows two sets of handles
    // however often its selection is told, and a lock, presentation or
    // grow-flag change gives each box the handles of its new state.
    if (handleLayer)
        handleLayer->removeAllChildren();
    sizingHandles.clear();
    handledBoxes.clear();
    const juce::Rectangle<int> sight = sightInWorld();
    for (object *box : pc.getSelectedBoxes())
        if (BoxComponent *bc = pc.boxComponentFromBox(box))
            addSizingHandles(*bc, sight);
}

void PatcherMouse::boxSelectionChanged(const std::vector<object *> &joined,
                                       const std::vector<object *> &left)
{
    // The scaling tool belongs to the selection it was opened for, so any change of the selection
    // closes it, and the handles it had replaced are built again for all selected boxes.
    if (scaleTool) {
        scaleTool.reset();
        updateSizingHandles();
        return;
    }
    std::unordered_set<BoxComponent *> gone;
    for (object *box : left)
        if (BoxComponent *bc = pc.boxComponentFromBox(box))
            gone.insert(bc);
    // Removal comes before adding, so a box named in both lists ends up with a fresh set of
    // handles.
    removeSizingHandles(gone);
    const juce::Rectangle<int> sight = sightInWorld();
    for (object *box : joined)
        if (BoxComponent *bc = pc.boxComponentFromBox(box))
            addSizingHandles(*bc, sight);
}

void PatcherMouse::boxMovedOrResized(BoxComponent &bc)
{
    // A selected box that had no handles, being out of sight, may have been moved into view. Boxes
    // that have them are passed over at once, which keeps this cheap during a drag.
    if (!handledBoxes.count(&bc) && pc.isBoxSelected(bc.getObject()))
        addSizingHandles(bc, sightInWorld());
}

void PatcherMouse::sightChanged()
{
    // Scrolling adds handles for selected boxes that come into sight. Those that leave it keep
    // theirs until the selection changes or the handles are rebuilt.
    const juce::Rectangle<int> sight = sightInWorld();
    for (object *box : pc.getSelectedBoxes())
        if (BoxComponent *bc = pc.boxComponentFromBox(box))
            addSizingHandles(*bc, sight);
}

void PatcherMouse::lineSelectionChanged()
{
    // Many changes in one pass rebuild the cord handles once.
    if (!handlesUpdate)
        handlesUpdate = qelem_new(this, as_method(&PatcherMouse::handlesTask));
    // Setting it again before it has run does not queue a second run. The handles are thus rebuilt
    // later, from the selection as it is then.
    qelem_set(handlesUpdate);
}

void PatcherMouse::handlesTask(PatcherMouse *self) { self->updatePatchlineHandles(); }

void PatcherMouse::setScaleTool(std::unique_ptr<BoxScalingComponent> tool)
{
    // Setting a tool removes the sizing handles, because addSizingHandles makes none while one is
    // there. Passing null closes the tool and brings the handles back.
    scaleTool = std::move(tool);
    updateSizingHandles();
}

std::vector<atom> PatcherMouse::snapCandidates(const juce::Rectangle<int> &seen,
                                               const std::vector<BoxComponent *> &boxes)
{
    // While a gesture lasts only its own boxes move: the others in sight
    // are found once for each view position, not at every step. Those
    // deleted meanwhile drop out.
    const bool gesture = moving || sizing;
    // The stored list is used again only within one gesture and for the same view area. Scrolling
    // during a drag therefore builds it anew, and outside a gesture it is built on each call.
    if (!gesture || !snapSightValid || seen != snapSightFor) {
        snapSight.clear();
        for (int i = 0; i < pc.getNumBoxComponents(); i++)
            if (BoxComponent *bc = pc.getBoxComponent(i);
                bc->isVisible() && LayerRunComponent::boundsInLayer(*bc).intersects(seen) &&
                std::find(boxes.begin(), boxes.end(), bc) == boxes.end())
                snapSight.emplace_back(bc);
        snapSightFor = seen;
        // Outside a gesture the list is marked as not valid, since any box may move before the
        // next call. The start and the end of a gesture clear the mark as well.
        snapSightValid = gesture;
    }
    std::vector<atom> out;
    for (const auto &bc : snapSight)
        if (bc) {
            atom a;
            atom_setobj(&a, bc->getObject());
            out.push_back(a);
        }
    return out;
}

void PatcherMouse::clearGuides() { guides.clear(); }

void PatcherMouse::addGuide(double x1, double y1, double x2, double y2)
{
    // The list owns the guide components, so clearGuides removes them from the screen by
    // destroying them.
    guides.push_back(std::make_unique<AlignmentGuideComponent>(pc, x1, y1, x2, y2));
}
