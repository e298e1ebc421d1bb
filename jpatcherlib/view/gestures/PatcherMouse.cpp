// Mouse routing of a patcher component: presses, drags and releases on
// boxes and on the canvas, the mouse-near state, cord clicks and segment
// drags, the rubber band and the automatic scrolling of a drag.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/gestures/PatcherKeys.h"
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
#include "core/objects/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

symbol *S(const char *s) { return gensym(s); }

// The circle menu of an inlet lives with the popups, a layer above.
void show_inlet_menu(BoxComponent &box, object *view, long inlet)
{
    if (g_patcherview_popup_hooks.inlet_menu)
        g_patcherview_popup_hooks.inlet_menu(box, view, inlet);
}

// The patcher's own items of the canvas's context menu ("contextmenu" with
// a count of 0 asks for them), shown at a screen point; the chosen one
// (numbered from 1) goes back to the patcher to act. False when the
// patcher has no items.
bool show_patcher_contextmenu(object *patcher, juce::Point<int> screen)
{
    static symbol *const s_contextmenu = gensym("contextmenu");
    if (!patcher || !zgetfn(patcher, s_contextmenu))
        return false;
    long count = 0;
    char **texts = nullptr;
    object_method(patcher, s_contextmenu, &count, &texts);
    if (count <= 0 || !texts)
        return false;
    t_jpopupmenu *menu = jpopupmenu_create();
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
    return true;
}

bool any_modifier(const juce::ModifierKeys &m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}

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
    RubberBandComponent() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        g.setColour(juce::Colours::grey.withAlpha(0.15f));
        g.fillAll();
        g.setColour(juce::Colours::grey.withAlpha(0.8f));
        g.drawRect(getLocalBounds(), 1);
    }
};

PatcherMouse::PatcherMouse(PatcherComponent &owner) : pc(owner) {}

PatcherMouse::~PatcherMouse()
{
    if (handlesUpdate)
        qelem_free(handlesUpdate);
    abandonPendingLine(true);
    if (transactionOpen)
        endTransaction();
}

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
    return e.getEventRelativeTo(&pc.getWorldComponent()).getPosition();
}

void PatcherMouse::toCanvas(juce::Point<int> w, double &x, double &y) const
{
    pc.worldToCanvas(w.x, w.y, x, y);
}

void PatcherMouse::record(juce::Point<int> w)
{
    double x, y;
    toCanvas(w, x, y);
    history.insert(history.begin(), juce::Point<float>((float)x, (float)y));
    if (history.size() > 10)
        history.resize(10);
}

object *PatcherMouse::controller() const { return jpatcher_get_controller(pc.getPatcher()); }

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
    transactionOpen = false;
    if (object *c = controller())
        jpatchercontroller_endtransaction(c);
}

// ---- Mouse-near state ----

void PatcherMouse::updateMouseNearParameters(int hit, juce::Component *c, int index)
{
    if (hit == nearState && c == nearComponent.getComponent() && index == nearIndex)
        return;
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
    if (auto *lc = dynamic_cast<PatchlineComponent *>(c); lc && hit == hitLine)
        lc->setMouseIsOver(true);
}

PatchlineComponent *PatcherMouse::getMouseNearLine() const
{
    return dynamic_cast<PatchlineComponent *>(nearComponent.getComponent());
}

PatchlineComponent *PatcherMouse::getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment)
{
    if (PatchlineHandleComponent *h = getActiveHandle())
        if (PatchlineComponent *lc = h->getCord())
            return lc;
    auto hits = [&](PatchlineComponent *lc) {
        if (!lc || !lc->isVisible())
            return false;
        const juce::Point<int> p = e.getEventRelativeTo(lc).getPosition();
        int seg = 0;
        if (!lc->hitTest(p.x, p.y, &seg))
            return false;
        if (segment)
            *segment = seg;
        return true;
    };
    // A selected cord under an unselected one is found first.
    for (object *l : pc.getSelectedLines())
        if (PatchlineComponent *lc = pc.lineComponentFromLine(l); hits(lc))
            return lc;
    for (int i = 0; i < pc.getNumLineComponents(); i++)
        if (PatchlineComponent *lc = pc.getLineComponent(i); hits(lc))
            return lc;
    return nullptr;
}

// ---- The current use box ----

void PatcherMouse::setCurrentUseBox(BoxComponent *b)
{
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
    juce::Component::SafePointer<BoxComponent> safe(&boxComponent);
    object *box = boxComponent.getObject();
    const bool ignoreclick = jbox_get_ignoreclick(box) != 0;
    inPress = true;
    lockedAtPress = pc.getLocked();
    object_notify(pc.getView(), S("startdrag"), nullptr);
    const juce::Point<int> w = worldPoint(e);
    pressPoint = w;
    popupToggle = false;
    gestureMods = e.mods;
    double cx, cy;
    toCanvas(w, cx, cy);

    const bool useBox = safe.getComponent() == currentUseBox.getComponent();
    bool played = false;
    if ((lockedAtPress || e.mods.isCommandDown() ||
         (useBox && hit != hitInlet && hit != hitOutlet)) &&
        pending.empty() && hit != hitSizing) {
        if (ignoreclick)
            return false;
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
    if (!safe)
        return false;
    if (played) {
        lastPoint = w;
        return true;
    }

    if (hit == hitNothing) {
        if (!pending.empty()) {
            if (e.mods.isCommandDown() || useBox) {
                abandonPendingLine(true);
            } else {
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
        long code = 0, idx = 0;
        jbox_hittest(box, pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0), &code,
                     &idx, cx, cy);
        hit = (int)code;
        index = (int)idx;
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
    if (hit == hitOutlet || (hit == hitInlet && !e.mods.isPopupMenu())) {
        selection_deselectall(pc);
        segmented = (preferences_getlong("segpatchcords") != 0) != e.mods.isShiftDown();
        startConnecting(box, index, hit == hitOutlet);
    } else if (hit == hitInlet) {
        // A popup click on an inlet of a box in a box patcher offers what
        // the inlet can take.
        if (jpatcher_is_box_namespace(pc.getPatcher()))
            show_inlet_menu(*safe.getComponent(), pc.getView(), index);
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
        }
    }
    if (select && safe && e.mods.isPopupMenu() && hit != hitInlet) {
        resetPress();
        patcherview_popupcontextmenu(pc.getView(), "boxcontextmenu", e.getScreenX(),
                                     e.getScreenY());
        return false;
    }
    lastPoint = w;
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
    handleDragAutoScroll(e);
    const juce::Point<int> w = worldPoint(e);
    if (w == lastPoint)
        return false;
    double px, py, cx, cy;
    toCanvas(pressPoint, px, py);
    toCanvas(w, cx, cy);
    const double dx = cx - px, dy = cy - py;
    if (!pending.empty())
        updatePendingLinesEndpoint(w);
    else if (draggedSegment > 0)
        handleDragPatchline(w);
    if (pressHit == hitSizing) {
        if (!sizing) {
            beginSizeSelectedBoxes(true, pressIndex);
            (void)box;
        }
        sizeBoxes(dx, dy);
    } else if (pressHit == hitBox) {
        if (pressMods.isAltDown() && !duplicated) {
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
    duplicated = true;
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
    pc.setSelectedBoxes(copies);
}

bool PatcherMouse::boxUp(const juce::MouseEvent &e, BoxComponent &boxComponent)
{
    if (pc.getUnlockedInteraction()) {
        set_unlockedinteraction(pc, false);
        inPress = false;
        return true;
    }
    gestureMods = e.mods;
    const bool hadPending = !pending.empty();
    if (!hadPending && clicked.getComponent() == &boxComponent && pressHit == hitBox && !moving &&
        !sizing && !lockedAtPress && !duplicated) {
        object *box = boxComponent.getObject();
        if (!pressMods.isShiftDown() && !pressMods.isAltDown() && !pressMods.isPopupMenu()) {
            // A click on a box that was already selected (the second click
            // of a double-click too) opens its text for typing.
            if (editOnRelease && !patcherkeys_debuggerholds() && boxComponent.beginEdit(nullptr))
                selection_deselectall(pc);
            else
                selection_selectonly(pc, box);
        } else if (pressMods.isShiftDown() && !addedByThisPress) {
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
    const bool segment = draggedSegment > 0;
    resetPress();
    endTransaction();
    if (sizing)
        endSizeBoxes();
    if (moving)
        endMoveBoxes();
    if (!hadPending)
        tell([&](auto &l) { l.mouseUpOverBox(pc); });
    if (segment)
        pc.doUpdateBounds();
    object_notify(pc.getView(), S("enddrag"), nullptr);
    inPress = false;
    return false;
}

void PatcherMouse::resetPress()
{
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

bool PatcherMouse::boxMove(const juce::MouseEvent &e, BoxComponent &box)
{
    if (pc.getLocked()) {
        if (nearState == hitLineLocked)
            updateMouseNearParameters(hitNothing, nullptr, 0);
        return true;
    }
    const juce::Point<int> w = worldPoint(e);
    lastPoint = w;
    record(w);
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
    PatchlineComponent *lc =
        (code == hitNothing || code == hitBox) ? getPatchLineForMouseEvent(e, &segment) : nullptr;
    if (lc) {
        updateMouseNearParameters(hitLine, lc, 0);
    } else {
        updateMouseNearParameters((int)code, &box, (int)idx);
        if (code == hitBox)
            tell([&](auto &l) { l.mouseMoveOverBox(pc); });
    }
    return false;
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
    return pc.getLocked() || e.mods.isCommandDown() || &box == currentUseBox.getComponent();
}

bool PatcherMouse::boxWheel(const juce::MouseEvent &, BoxComponent &) { return pc.getLocked(); }

// ---- Cord clicks and segment drags ----

void PatcherMouse::handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent &cord,
                                          int segment)
{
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
        if (!selection_islineselected(pc, line))
            selection_deselectall(pc);
        selection_selectline(pc, line, true);
        if (e.mods.isPopupMenu()) {
            popupToggle = !popupToggle;
            resetPress();
            patcherview_popupcontextmenu(pc.getView(), "cordcontextmenu", e.getScreenX(),
                                         e.getScreenY());
            return;
        }
        if (segment >= 1 && segment < jpatchline_get_nummidpoints(line)) {
            draggedSegment = segment;
            openTransaction("Move Segment");
            firstSegmentMove = true;
        }
        return;
    }
    if (selection_islineselected(pc, line))
        selection_deselectline(pc, line);
    else
        selection_selectline(pc, line, true);
    if (!pc.getSelectedLines().empty() && e.mods.isPopupMenu())
        popupToggle = !popupToggle;
}

void PatcherMouse::handleDragPatchline(juce::Point<int> w)
{
    double lx, ly, cx, cy;
    toCanvas(lastPoint, lx, ly);
    toCanvas(w, cx, cy);
    auto *lc = dynamic_cast<PatchlineComponent *>(clicked.getComponent());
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
    setCurrentUseBox(nullptr);
    lockedAtPress = pc.getLocked();
    // A right click on the empty canvas, locked or not, shows what the
    // patcher offers there, else the interface definition's canvas menu.
    if (int seg = 0; e.mods.isPopupMenu() && pending.empty() && !getPatchLineForMouseEvent(e, &seg))
        if (!show_patcher_contextmenu(pc.getPatcher(), e.getScreenPosition()))
            patcherview_popupcontextmenu(pc.getView(), "patchercontextmenu", e.getScreenX(),
                                         e.getScreenY());
    if (lockedAtPress)
        return;
    object_notify(pc.getView(), S("startdrag"), nullptr);
    if (!pending.empty()) {
        if (segmented && e.mods.isAltDown()) {
            object *line = pending.front();
            const long n = jpatchline_get_nummidpoints(line);
            if (n >= 2)
                object_method(line, S("removesegment"), (void *)(fromOutlet ? n - 2 : 1));
        } else if (!e.mods.isCommandDown() && (nearState == hitInlet || nearState == hitOutlet) &&
                   dynamic_cast<BoxComponent *>(nearComponent.getComponent())) {
            finishPendingLine(&e);
        } else if (!segmented) {
            abandonPendingLine(false);
        } else {
            insertPendingLineEndpoint(pending.front(), w);
        }
        return;
    }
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
        object_attr_getdouble_array(pc.getPatcher(), S("openrect"), 4, rectStart);
        startDeviceWidth = object_attr_getfloat(pc.getPatcher(), S("devicewidth"));
        openTransaction(device ? "Change Device Width" : "Change Initial Window Position");
        return;
    }
    if (!e.mods.isShiftDown() && !e.mods.isPopupMenu())
        pc.setSelectedLines({});
}

bool PatcherMouse::canSizeOpenRect(const juce::MouseEvent &e, bool &right, bool &bottom,
                                   bool &device)
{
    long allowRight = 1, allowBottom = 1;
    t_patcherview *v = patcherview_cast(pc.getView());
    if (object *owner = v ? v->owner : nullptr; owner && zgetfn(owner, S("cansizeopenrect")))
        object_method(owner, S("cansizeopenrect"), &allowRight, &allowBottom);
    device = allowBottom == 0;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(pc.getPatcher(), S("openrect"), 4, r);
    // Measured from the canvas origin: the rectangle's own x and y do not
    // move the edges.
    double w = r[2], h = r[3];
    if (device) {
        w = object_attr_getfloat(pc.getPatcher(), S("devicewidth"));
        h = object_attr_getfloat(pc.getPatcher(), S("deviceheight"));
    }
    double x, y;
    toCanvas(worldPoint(e), x, y);
    const long dx = (long)x - (long)w, dy = (long)(y - h);
    right = allowRight && w > 0 && dx >= -2 && dx <= 2 && (h < 1 || y < h + 2);
    bottom = allowBottom && h != 0 && dy >= -2 && dy <= 2 && (w < 1 || x < w + 2);
    return right || bottom;
}

void PatcherMouse::canvasDrag(const juce::MouseEvent &e)
{
    if (pc.isCurrentlyBlockedByAnotherModalComponent() || pc.getLocked() || lockedAtPress)
        return;
    gestureMods = e.mods;
    handleDragAutoScroll(e);
    const juce::Point<int> w = worldPoint(e);
    if (w == lastPoint)
        return;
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
            atom_setfloat(a, std::max(5.0, startDeviceWidth + cx - px));
            jpatchercontroller_setpatcherattr(c, S("devicewidth"), 1, a);
        } else {
            const double width = rectRight ? std::max(5.0, rectStart[2] + cx - px) : rectStart[2];
            const double height = rectBottom ? std::max(5.0, rectStart[3] + cy - py) : rectStart[3];
            atom_setfloat(a, rectStart[0]);
            atom_setfloat(a + 1, rectStart[1]);
            atom_setfloat(a + 2, width);
            atom_setfloat(a + 3, height);
            jpatchercontroller_setpatcherattr(c, S("openrect"), 4, a);
        }
    } else if (pressHit == hitNothing)
        dragRubberBand(e, w);
    lastPoint = w;
    record(w);
}

void PatcherMouse::dragRubberBand(const juce::MouseEvent &e, juce::Point<int> w)
{
    const juce::Rectangle<int> r(std::min(pressPoint.x, w.x), std::min(pressPoint.y, w.y),
                                 std::abs(w.x - pressPoint.x), std::abs(w.y - pressPoint.y));
    const bool first = !bandActive;
    if (first) {
        bandActive = true;
        selection_markdragstart(pc);
        bandView = std::make_unique<RubberBandComponent>();
        pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(bandView.get());
        bandGrid = std::make_unique<BoxGrid>(pc);
    }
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
            if (e.mods.isCommandDown())
                abandonPendingLine(false);
            else
                finishPendingLine(&e);
            inPress = false;
            object_notify(pc.getView(), S("enddrag"), nullptr);
            return;
        }
    } else {
        endTransaction();
        if (!wasBand && !any_modifier(e.mods) && pressHit == hitNothing &&
            previousHit == hitNothing && e.getNumberOfClicks() == 2 &&
            e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout()) {
            double cx, cy;
            toCanvas(worldPoint(e), cx, cy);
            if (t_patcherview *v = patcherview_cast(pc.getView()); v && v->gridsnap)
                jpatcher_snappointtogrid(pc.getPatcher(), &cx, &cy);
            // A new object box there, open for typing.
            patcherview_newobjectboxat(pc.getView(), cx, cy);
        }
    }
    const bool segment = draggedSegment > 0;
    const bool scale = wasBand && e.mods.isCommandDown();
    resetPress();
    rectRight = rectBottom = rectDevice = false;
    if (scale)
        pc.menu_scale();
    object_notify(pc.getView(), S("enddrag"), nullptr);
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
    if (p.x >= 1 && p.x < w && p.y >= 1 && p.y < h)
        return;
    juce::Desktop::getInstance().beginDragAutoRepeat(50);
    auto step = [](int v, int limit) {
        const int over = v > limit ? v - limit : (v < 0 ? v : 0);
        return std::abs(over) >= 505 ? (over > 0 ? 100 : -100) : over / 5;
    };
    const int nx =
        std::clamp(vp.getViewPositionX() + step(p.x, w), 0, std::max(0, viewed->getWidth() - w));
    const int ny =
        std::clamp(vp.getViewPositionY() + step(p.y, h), 0, std::max(0, viewed->getHeight() - h));
    vp.setViewPosition(nx, ny);
}

// ---- The patcher component's canvas handlers ----

void PatcherComponent::mouseMove(const juce::MouseEvent &e) { mouse->canvasMove(e); }
void PatcherComponent::mouseEnter(const juce::MouseEvent &) {}
void PatcherComponent::mouseExit(const juce::MouseEvent &) {}
void PatcherComponent::mouseDown(const juce::MouseEvent &e) { mouse->canvasDown(e); }
void PatcherComponent::mouseDrag(const juce::MouseEvent &e) { mouse->canvasDrag(e); }
void PatcherComponent::mouseUp(const juce::MouseEvent &e) { mouse->canvasUp(e); }

void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e) { owner.mouseEnter(e); }
void PatcherContentComponent::mouseExit(const juce::MouseEvent &e) { owner.mouseExit(e); }
void PatcherContentComponent::mouseDown(const juce::MouseEvent &e) { owner.mouseDown(e); }
void PatcherContentComponent::mouseMove(const juce::MouseEvent &e) { owner.mouseMove(e); }
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e) { owner.mouseDrag(e); }
void PatcherContentComponent::mouseUp(const juce::MouseEvent &e) { owner.mouseUp(e); }
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    owner.mouseDoubleClick(e);
}
