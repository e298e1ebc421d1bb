// Selection changes made by the mouse, area selection, and the sizing
// handles of selected boxes.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/ScaleTool.h"

#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

// Applies mouse gestures to the patcher component's selection and provides the handles that size a
// selected box. For a rubber band, selection_markdragstart must run first, because toggling
// compares against the marks it leaves on the components. The first step then tests every box, and
// later steps can pass a BoxGrid and the previous area to test just the boxes near the moved
// edges. Handles hold no drag state; they pass their events to PatcherMouse together with the box.
const juce::Identifier PROP_SELECTED_AT_DRAG_START("selected_at_drag_start");

void selection_select(PatcherComponent &pc, object *box, bool add)
{
    // Adding keeps the other boxes, while the plain form replaces them. No call is made for cords,
    // unlike in selection_selectonly.
    if (add)
        pc.changeSelectedBoxes({box}, {});
    else
        pc.setSelectedBoxes({box});
}

void selection_deselect(PatcherComponent &pc, object *box) { pc.changeSelectedBoxes({}, {box}); }

bool selection_isselected(const PatcherComponent &pc, object *box) { return pc.isBoxSelected(box); }

void selection_selectline(PatcherComponent &pc, object *line, bool add)
{
    if (add)
        pc.changeSelectedLines({line}, {});
    else
        pc.setSelectedLines({line});
}

void selection_deselectline(PatcherComponent &pc, object *line)
{
    pc.changeSelectedLines({}, {line});
}

bool selection_islineselected(const PatcherComponent &pc, object *line)
{
    return pc.isLineSelected(line);
}

void selection_deselectall(PatcherComponent &pc)
{
    pc.setSelectedLines({});
    pc.setSelectedBoxes({});
}

void selection_selectonly(PatcherComponent &pc, object *box)
{
    pc.setSelectedLines({});
    pc.setSelectedBoxes({box});
}

void selection_markdragstart(PatcherComponent &pc)
{
    for (int i = 0; i < pc.getNumBoxComponents(); i++) {
        BoxComponent *bc = pc.getBoxComponent(i);
        // Written for unselected components as well, so that a mark from an earlier drag does not
        // survive.
        bc->getProperties().set(PROP_SELECTED_AT_DRAG_START, pc.isBoxSelected(bc->getObject()));
    }
    for (int i = 0; i < pc.getNumLineComponents(); i++) {
        PatchlineComponent *lc = pc.getLineComponent(i);
        lc->getProperties().set(PROP_SELECTED_AT_DRAG_START, pc.isLineSelected(lc->getObject()));
    }
}

namespace {

bool band_chosen(juce::Component &c, bool hit, bool toggle)
{
    // A component without a mark counts as unselected at the start.
    const bool was = (bool)c.getProperties().getWithDefault(PROP_SELECTED_AT_DRAG_START, false);
    // Toggling flips the starting state, not the present one, so repeated steps do not flicker: a
    // box selected at the start is dropped while the band meets it and comes back when the band
    // leaves.
    return toggle ? hit != was : hit;
}

}  // namespace

// Whether the rubber band can take a box: not a background box while the
// background is locked, and in presentation only a box that is in it.
static bool band_can_take(object *box, bool bglocked, bool presentation)
{
    return !(bglocked && jbox_get_background(box)) &&
           !(presentation && !jbox_get_presentation(box));
}

// ---- Boxes by where they lie ----

BoxGrid::BoxGrid(PatcherComponent &pc)
{
    // Both settings are read once, so the grid holds for the state at the moment the band began.
    const bool bglocked = jpatcher_get_bglocked(pc.getPatcher()) != 0;
    const bool presentation = pc.getPresentation();
    for (int i = 0; i < pc.getNumBoxComponents(); i++) {
        BoxComponent *bc = pc.getBoxComponent(i);
        object *box = bc->getObject();
        if (!band_can_take(box, bglocked, presentation))
            continue;
        // The same rectangle as the full test in selection_selectwithin uses, so both ways agree
        // on what the band meets.
        const juce::Rectangle<int> r =
            LayerRunComponent::boundsInLayer(*bc).reduced(bc->getScaledMargin());
        if (r.isEmpty())
            continue;  // meets no band
        // Cells hold indexes, not pointers, because entries may move in memory as it grows.
        const int index = (int)entries.size();
        entries.push_back({bc, r});
        // Right and bottom lie just outside the rectangle, hence the -1: a box from x 60 to 130
        // goes into columns 0 to 2, and one from 0 to 64 into column 0 alone.
        for (int cy = cell(r.getY()); cy <= cell(r.getBottom() - 1); cy++)
            for (int cx = cell(r.getX()); cx <= cell(r.getRight() - 1); cx++)
                cells[key(cx, cy)].push_back(index);
    }
}

namespace {

// The parts of a that b does not cover: at most four strips.
std::vector<juce::Rectangle<int>> outside(const juce::Rectangle<int> &a,
                                          const juce::Rectangle<int> &b)
{
    const juce::Rectangle<int> in = a.getIntersection(b);
    // Without overlap the whole of a is left, or nothing if a is itself empty.
    if (in.isEmpty())
        return a.isEmpty() ? std::vector<juce::Rectangle<int>>() : std::vector{a};
    std::vector<juce::Rectangle<int>> out;
    auto keep = [&](juce::Rectangle<int> r) {
        if (!r.isEmpty())
            out.push_back(r);
    };
    // The strips above and below take the full width of a, and those at the sides just the height
    // of the overlap, so they do not cover each other. If a is 100 by 100 and b covers its left
    // 80, a single strip from 80 to 100 remains.
    keep(a.withBottom(in.getY()));
    keep(a.withTop(in.getBottom()));
    keep(in.withX(a.getX()).withRight(in.getX()));
    keep(in.withX(in.getRight()).withRight(a.getRight()));
    return out;
}

}  // namespace

void BoxGrid::changes(const juce::Rectangle<int> &before, const juce::Rectangle<int> &after,
                      const std::function<void(BoxComponent &, bool hitBefore, bool hitAfter)> &f)
{
    // A box that meets one band and not the other reaches into a part of
    // one that the other does not cover: only the cells under those strips
    // (a few, for a band that grows by a step) are looked at.
    std::vector<juce::Rectangle<int>> strips = outside(after, before);
    // The first strips are what the band gained, these what it gave up; a band that shrinks or
    // crosses its origin needs them.
    for (const auto &r : outside(before, after))
        strips.push_back(r);
    // A box can lie in several cells and strips; the set keeps f from being called twice for it.
    std::unordered_set<int> seen;
    for (const juce::Rectangle<int> &strip : strips)
        for (int cy = cell(strip.getY()); cy <= cell(strip.getBottom() - 1); cy++)
            for (int cx = cell(strip.getX()); cx <= cell(strip.getRight() - 1); cx++) {
                // find instead of the index operator, which would add an empty cell for each one
                // looked up.
                auto it = cells.find(key(cx, cy));
                if (it == cells.end())
                    continue;
                for (int index : it->second) {
                    const Entry &e = entries[(size_t)index];
                    // Sharing a cell with a strip is just a hint, so the real rectangles decide. A
                    // box that meets both areas is passed over.
                    const bool a = e.inset.intersects(before), b = e.inset.intersects(after);
                    if (a != b && seen.insert(index).second)
                        f(*e.box, a, b);
                }
            }
}

void selection_selectwithin(PatcherComponent &pc, bool boxes, bool lines,
                            const juce::Rectangle<int> &area, bool toggle, BoxGrid *grid,
                            const juce::Rectangle<int> *previous)
{
    if (pc.getLocked())
        return;
    if (boxes && grid && previous) {
        // A later step of a band: only the boxes it entered or left change.
        std::vector<object *> add, remove;
        // previous must be the area of the step just before; if a step were left out, boxes that
        // changed in it could be missed.
        grid->changes(*previous, area, [&](BoxComponent &bc, bool, bool hit) {
            object *box = bc.getObject();
            const bool chosen = band_chosen(bc, hit, toggle);
            if (chosen != pc.isBoxSelected(box))
                (chosen ? add : remove).push_back(box);
        });
        // Both lists go in one call, so a step is one change of the box selection.
        pc.changeSelectedBoxes(add, remove);
    } else if (boxes) {
        const bool bglocked = jpatcher_get_bglocked(pc.getPatcher()) != 0;
        const bool presentation = pc.getPresentation();
        std::vector<object *> v;
        for (int i = 0; i < pc.getNumBoxComponents(); i++) {
            BoxComponent *bc = pc.getBoxComponent(i);
            object *box = bc->getObject();
            if (!band_can_take(box, bglocked, presentation))
                continue;
            const int m = bc->getScaledMargin();
            if (band_chosen(*bc, LayerRunComponent::boundsInLayer(*bc).reduced(m).intersects(area),
                            toggle))
                v.push_back(box);
        }
        // The list replaces the selection, so a box that the band cannot take drops out even if it
        // was selected before.
        pc.setSelectedBoxes(v);
    }
    // Cords have no grid and are tested in full at each step. In presentation they are left as
    // they were.
    if (lines && !pc.getPresentation()) {
        std::vector<object *> v;
        for (int i = 0; i < pc.getNumLineComponents(); i++) {
            PatchlineComponent *lc = pc.getLineComponent(i);
            if (band_chosen(*lc, lc->intersects(area, nullptr), toggle))
                v.push_back(lc->getObject());
        }
        pc.setSelectedLines(v);
    }
}

std::vector<std::pair<int, int>> selection_handlemodes(PatcherComponent &pc, object *box)
{
    if (pc.getLocked())
        return {};
    const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
    std::vector<std::pair<int, int>> out;
    if (pc.getPresentation()) {
        // In presentation a handle's mode equals its position. With neither flag, just the two
        // sides show; growy alone gives the four corners, and growboth alone gives all eight.
        if (!growy)
            out.insert(out.end(), {{3, 3}, {7, 7}});
        if (growboth)
            out.insert(out.end(), {{1, 1}, {5, 5}});
        if (!growy && !growboth)
            return out;
        out.insert(out.end(), {{0, 0}, {2, 2}, {4, 4}, {6, 6}});
        return out;
    }
    // A box that grows in width only sizes sideways from its corners.
    if (growy || growboth)
        return {{0, 0}, {2, 2}, {4, 4}, {6, 6}};
    // The second number is what a drag does: the handle at position 4, bottom right, has mode 3
    // and moves the right edge alone.
    return {{0, 7}, {2, 3}, {4, 3}, {6, 7}};
}

// ---- Sizing handles ----

BoxSizingComponent::BoxSizingComponent(BoxComponent &b, int p, int m)
    : ZoomableComponent(b.getZoomController()), box(b), position(p), mode(m)
{
    // Listening to the box lets the handle follow each move or resize. The box has to outlive the
    // handle, whose destructor uses it to stop listening.
    box.addComponentListener(this);
    static const juce::MouseCursor::StandardCursorType cursors[8] = {
        juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::BottomLeftCornerResizeCursor,  juce::MouseCursor::LeftRightResizeCursor,
        juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::BottomLeftCornerResizeCursor,  juce::MouseCursor::LeftRightResizeCursor};
    // Chosen by mode, not position, so a corner that sizes sideways shows the sideways cursor. The
    // mask keeps the index within the table.
    setMouseCursor(cursors[mode & 7]);
}

BoxSizingComponent::~BoxSizingComponent() { box.removeComponentListener(this); }

// Keeps the handle at least 2 pixels wide on screen: at zoom 0.1 the side is 20 canvas units, and
// from zoom 0.25 upwards it is 8.
double BoxSizingComponent::handleSize(double zoom) { return zoom * 8 < 2 ? 2.0 / zoom : 8.0; }

void BoxSizingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    PatcherComponent &pc = box.getPatcherComponent();
    const double s = handleSize(getZoomController().getZoomFactor());
    double bx, by, bw, bh;
    box.getBoundsCanvasRelative(bx, by, bw, bh);
    // The component's bounds include a margin around the visible box; it is taken off so that
    // handles sit on the box's border.
    const double m = BoxComponent::getMargin();
    bx += m;
    by += m;
    bw -= 2 * m;
    bh -= 2 * m;
    const double t = box.getDrawParams().borderThickness;
    (void)pc;
    // Centres the handle on the middle of the border line. With a width of 100, border 2 and side
    // 8, a left handle starts at -3 and a right one at 95, putting their centres at 1 and 99.
    const double hx = sizing_left(position)    ? t / 2 - s / 2
                      : sizing_right(position) ? bw - t / 2 - s / 2
                                               : bw / 2 - s / 2;
    const double hy = sizing_top(position)      ? t / 2 - s / 2
                      : sizing_bottom(position) ? bh - t / 2 - s / 2
                                                : bh / 2 - s / 2;
    x = bx + hx;
    y = by + hy;
    w = h = s;
}

void BoxSizingComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const double z = getZoomController().getZoomFactor();
    // One canvas unit less than handleSize, converted to pixels: 7 at zoom 1, which with the
    // half-pixel offset keeps the outline inside the 8-pixel component.
    const float side = (float)(z * 8 < 2 ? 2.0 / z - 1 : 7.0) * (float)z;
    const juce::Rectangle<float> r(0.5f, 0.5f, side, side);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillRect(r);
    g.setColour(
        juce::Colours::black.withAlpha(box.getPatcherComponent().getPresentation() ? 1.0f : 0.5f));
    g.drawRect(r, 1.0f);
}

void BoxSizingComponent::mouseDown(const juce::MouseEvent &e)
{
    // The mode is passed on, not the position, since it says which edges move.
    PatcherMouse::of(box.getPatcherComponent()).boxDown(e, box, hitSizing, mode, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e)
{
    PatcherMouse::of(box.getPatcherComponent()).boxDrag(e, box);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e)
{
    PatcherMouse::of(box.getPatcherComponent()).boxUp(e, box);
}
