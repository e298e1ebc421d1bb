// Moving and sizing boxes: one transaction per gesture, each step placing
// every box from its rectangle at the gesture's start, all changes of a
// step inside one bulk update, snapping after each step.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "jpatcherlib/view/gestures/SnapGuides.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_views.h"
#include "kiv/object.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>

namespace {

// Runs a move or size gesture from begin through repeated steps to end, all working on
// currentBoxes. The begin calls store each box's starting rectangle as properties on its component
// through gesture_boxes. Steps take the total offset since the start, not the change since the
// last step, so rounding, snapping and limits don't add up over a drag. Both end calls go through
// finishMoveOrSizeObjects, which drops the properties, closes the transaction and unfreezes the
// bounds, so a begin without its end leaves all three behind.
const juce::Identifier PROP_START_X("start_x"), PROP_START_Y("start_y"),
    PROP_START_W("start_width"), PROP_START_H("start_height"), PROP_SIZING_BOX("sizing_box"),
    PROP_START_FONTSIZE("start_fontsize");

// The begin call and the steps each look this up anew, and an offset is meaningful only if both
// get the same rectangle: start values recorded in one mode don't fit the other.
symbol *rect_attr(PatcherComponent &pc)
{
    return gensym(pc.getPresentation() ? "presentation_rect" : "patching_rect");
}

// The fallback is returned when the property was never set or has already been removed.
double prop(BoxComponent &bc, const juce::Identifier &id, double fallback)
{
    const juce::var *v = bc.getProperties().getVarPointer(id);
    return v ? (double)*v : fallback;
}

// Keeps the order of the boxes, one atom for each, for the patcher calls that take an atom array.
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
    // A null p records that no update was opened, so the destructor closes exactly what the
    // constructor began.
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

// Walks the list backwards, so the front of the result is the last usable box given. That front
// box is the reference for snapping and for how far the cords move. A box without a component, or
// whose rectangle can't be read, is left out, so the result may be shorter than the input or
// empty.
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
    // A begin during a running move only ends that move. The boxes passed in are not picked up,
    // and moving is false afterwards.
    if (moving) {
        endMoveBoxes();
        return;
    }
    // Three boxes with the verb Move give "Move Boxes"; one box, or an empty list, gives "Move
    // Box".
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
    // Only the object pointers are copied, so the atom array can be freed right after.
    for (long i = 0; i < n; i++)
        movedLines.push_back((object *)atom_getobj(lines + i));
    if (lines)
        sysmem_freeptr(lines);
    moving = firstMoveStep = true;
    pc.actingOnBoxes = true;
    tell([&](auto &l) { l.moveBoxBegin(pc, byMouse); });
    object_notify(pc.getView(), gensym("startmoveboxes"), nullptr);
    pc.setBoundsFrozen(true);
}

// Places the boxes, tells the listeners, snaps, and only then moves the cords, because the cords
// must follow where the boxes ended up and not where the mouse asked for them.
void PatcherMouse::moveBoxes(double dx, double dy)
{
    if (!moving || currentBoxes.empty())
        return;
    object *c = controller();
    symbol *which = rect_attr(pc);
    if (gestureMods.isShiftDown()) {
        // One axis only, while the other stays within 9 units.
        const long ix = (long)dx, iy = (long)dy;
        // With shift, (4, 20) becomes (0, 20) and (20, 5) becomes (20, 0), while (12, 30) stays
        // free on both axes. On a tie such as (5, 5) the horizontal move wins. The values are
        // truncated first, so 9.7 still counts as 9.
        if (std::labs(iy) > std::labs(ix) && std::labs(ix) <= 9)
            dx = 0;
        else if (std::labs(iy) <= 9)
            dy = 0;
    }
    symbol *patching = gensym("patching_rect");
    const bool patchingChanges = which == patching;
    t_rect ref = {};
    // The front box's position before this step. Boxes are placed from the gesture's start, but
    // cords are moved by the difference between steps: for offsets 10 and then 25, without
    // snapping, the cords move by 10 and then by 15.
    if (patchingChanges)
        jbox_get_rect_for_sym(currentBoxes.front()->getObject(), patching, &ref);
    {
        // The inner block closes the bulk update before the listeners are told and before snapping
        // reads the boxes.
        StepUpdate step(pc.getPatcher(), currentBoxes.size());
        for (BoxComponent *bc : currentBoxes) {
            t_rect r;
            if (jbox_get_rect_for_sym(bc->getObject(), which, &r) != 0)
                continue;
            // Width and height come from the current rectangle, since a move changes the position
            // only.
            jpatchercontroller_setboxrect(c, which, 1, bc->getObject(),
                                          prop(*bc, PROP_START_X, r.x) + dx,
                                          prop(*bc, PROP_START_Y, r.y) + dy, r.width, r.height);
        }
    }
    tell([&](auto &l) { l.movedBox(pc); });
    snap_boxes(pc, *this, currentBoxes, currentBoxes.front(), 19, true);
    // Cords are moved only along with the patching rectangle; a move in presentation leaves their
    // points alone.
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
    // The listeners hear the end while currentBoxes is still filled; the cleanup below empties it
    // and runs even when no move was active.
    if (moving) {
        tell([&](auto &l) { l.moveBoxEnd(pc); });
        moving = false;
    }
    object_notify(pc.getView(), gensym("endmoveboxes"), nullptr);
    finishMoveOrSizeObjects();
}

void PatcherMouse::finishMoveOrSizeObjects()
{
    std::vector<atom> a = atoms_of(currentBoxes);
    t_rect span = {};
    // Must be asked before currentBoxes is cleared. The span itself is not used, only whether
    // there was one to compute.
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
    endTransaction();
    pc.setBoundsFrozen(false);
    pc.actingOnBoxes = false;
    clearGuides();
    // Comes after the bounds are unfrozen, and is skipped when no box gave a span.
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
    // Unlike a move, a size begun during another ends the old one and then starts the new.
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
    symbol *fontsize = gensym("fontsize");
    {
        StepUpdate step(pc.getPatcher(), currentBoxes.size());
        for (BoxComponent *bc : currentBoxes) {
            object *box = bc->getObject();
            // The box keeps its rectangle but stays in currentBoxes, so the cleanup at the end
            // still reaches it.
            if (jbox_get_nogrow(box))
                continue;
            const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
            const bool free = growy || growboth;
            // A box with growy alone keeps its proportions even without shift.
            const bool constrained = shift || (growy && !growboth);
            const bool hasFont = object_attr_get(box, fontsize) != nullptr;
            // Shift on a width-only box that has a fontsize attribute scales the text, which lets
            // the height change too.
            const bool fontScaling = !free && shift && hasFont;
            const double x0 = prop(*bc, PROP_START_X, 0), y0 = prop(*bc, PROP_START_Y, 0),
                         w0 = prop(*bc, PROP_START_W, 0), h0 = prop(*bc, PROP_START_H, 0);
            double dl = sizing_left(sizingMode) ? dx : 0, dr = sizing_right(sizingMode) ? dx : 0;
            double dt = sizing_top(sizingMode) ? dy : 0, db = sizing_bottom(sizingMode) ? dy : 0;
            t_rect cand = {x0, y0, w0, h0};
            // The first pass finds how far the limits differ from the drag and corrects the edge
            // offsets; the second rebuilds the rectangle from them, proportions included. Dragging
            // the left edge of a box at x 100, width 50, by 40 gives width 10. If the limit is 20,
            // dl drops from 40 to 30, the left edge lands at 130 and the right edge stays at 150.
            for (int pass = 0; pass < 2; pass++) {
                double l = x0 + dl, t = y0 + dt, r = x0 + w0 + dr, b = y0 + h0 + db;
                if (constrained)
                    constrainAspectRatio(sizingMode, l, t, r, b, x0, y0, w0, h0);
                cand = {l, t, r - l, b - t};
                if (!free && !fontScaling) {
                    cand.y = y0;  // a width-only box keeps its height
                    cand.height = h0;
                }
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
                // The size is read once, at the first scaling step, because later steps have
                // already changed the box's font.
                if (startFont == 0) {
                    startFont = jbox_get_fontsize(box);
                    bc->getProperties().set(PROP_START_FONTSIZE, startFont);
                }
                // A start height of 20 dragged to 30 gives 1.5, so a font of 12 becomes 18. A
                // start height of zero leaves the font unscaled.
                const double scale = h0 > 0 ? cand.height / h0 : 1;
                jpatchercontroller_setboxrect(c, which, 1, box, cand.x, cand.y, cand.width,
                                              cand.height);
                atom a;
                atom_setfloat(&a, std::max(1.0, startFont * scale));
                jpatchercontroller_setattr(c, fontsize, 0, 1, &a, 1, &box);
            } else {
                // Shift was released during the drag: the original font size is put back and
                // forgotten, so pressing shift again reads it afresh.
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
        int edges = 0;
        edges |= sizing_left(sizingMode) ? 1 : 0;
        edges |= sizing_top(sizingMode) ? 2 : 0;
        edges |= sizing_right(sizingMode) ? 4 : 0;
        edges |= sizing_bottom(sizingMode) ? 8 : 0;
        snap_boxes(pc, *this, currentBoxes, currentBoxes.front(), edges, true);
    }
}

void PatcherMouse::endSizeBoxes()
{
    if (sizing) {
        tell([&](auto &l) { l.sizeBoxEnd(pc); });
        sizing = false;
        // Lies outside the modes 0 to 7 that constrainAspectRatio handles.
        sizingMode = 9;
    }
    finishMoveOrSizeObjects();
}

// Changes the edges in place so that the rectangle regains the ratio w to h. The even modes are
// corners, where the side that grew more in proportion decides and the opposite corner stays put.
// The odd modes are single edges, where the other dimension grows evenly about its middle.
void PatcherMouse::constrainAspectRatio(int mode, double &L, double &T, double &R, double &B,
                                        double x0, double y0, double w, double h)
{
    // Without a positive start size there is no ratio to keep, and the divisions below would fail.
    if (w <= 0 || h <= 0)
        return;
    switch (mode) {
    case 0:
        // Cross-multiplied comparison of relative growth. For a 100 by 50 box at the origin with L
        // at -20 and T at -5, 20 * 50 - 100 * 5 is 500, so the width leads and T becomes -10,
        // giving 120 by 60.
        if ((x0 - L) * h + w * (T - y0) >= 0)
            T = B - (R - L) * h / w;
        else
            L = R - (B - T) * w / h;
        break;
    case 1:
    case 5: {
        // A 100 by 50 box made 60 high needs 20 more width, 10 on each side.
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
