// Selection changes made by the mouse, area selection, and the sizing
// handles of selected boxes.

#include "jpatcherlib/view/Selection.h"
#include "jpatcherlib/view/BoxComponent.h"
#include "jpatcherlib/view/PatcherComponent.h"
#include "jpatcherlib/view/PatcherMouse.h"
#include "jpatcherlib/view/PatchlineComponent.h"
#include "jpatcherlib/view/ScaleTool.h"

#include "core/objects/callcast.h"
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

// Mouse selection is worked out here as whole new lists of boxes or cords, which reach the patcher
// component only when they differ as sets from what it holds. A band or toggle gesture first
// stores each component's state under this property, and area selection then compares against that
// stored state instead of the changing selection. When the box selection is reported as changed,
// the mouse object drops its scale tool and brings the sizing handles in line with the selected
// boxes. Each handle passes its mouse events back to that same mouse object, with its box.
const juce::Identifier PROP_SELECTED_AT_DRAG_START("selected_at_drag_start");

namespace {

bool contains(const std::vector<object *> &v, object *o)
{
    return std::find(v.begin(), v.end(), o) != v.end();
}

// Works on its own copy, so the caller's list is untouched. An object that isn't in the list gives
// back an equal list, which the set helpers then drop without telling anyone.
std::vector<object *> without(std::vector<object *> v, object *o)
{
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
    return v;
}

// Replaces a set only when it differs as a set, so that the same boxes in
// another order tell nobody.
bool same_set(const std::vector<object *> &now, const std::vector<object *> &wanted)
{
    // With equal sizes, one direction of lookup is enough: {a, b} and {b, a} match, while {a, b}
    // and {a, c} fail on c.
    if (now.size() != wanted.size())
        return false;
    const std::unordered_set<object *> have(now.begin(), now.end());
    return std::all_of(wanted.begin(), wanted.end(), [&](object *o) { return have.count(o) > 0; });
}

void set_boxes(PatcherComponent &pc, const std::vector<object *> &wanted)
{
    if (!same_set(pc.getSelectedBoxes(), wanted))
        pc.setSelectedBoxes(wanted);
}

void set_lines(PatcherComponent &pc, const std::vector<object *> &wanted)
{
    if (!same_set(pc.getSelectedLines(), wanted))
        pc.setSelectedLines(wanted);
}

}  // namespace

void selection_select(PatcherComponent &pc, object *box, bool add)
{
    // Without add the list starts empty, so the box replaces the whole box selection; selected
    // cords stay as they are either way.
    std::vector<object *> v = add ? pc.getSelectedBoxes() : std::vector<object *>();
    if (!contains(v, box))
        v.push_back(box);
    set_boxes(pc, v);
}

void selection_deselect(PatcherComponent &pc, object *box)
{
    set_boxes(pc, without(pc.getSelectedBoxes(), box));
}

bool selection_isselected(const PatcherComponent &pc, object *box)
{
    return contains(pc.getSelectedBoxes(), box);
}

void selection_selectline(PatcherComponent &pc, object *line, bool add)
{
    std::vector<object *> v = add ? pc.getSelectedLines() : std::vector<object *>();
    if (!contains(v, line))
        v.push_back(line);
    set_lines(pc, v);
}

void selection_deselectline(PatcherComponent &pc, object *line)
{
    set_lines(pc, without(pc.getSelectedLines(), line));
}

bool selection_islineselected(const PatcherComponent &pc, object *line)
{
    return contains(pc.getSelectedLines(), line);
}

void selection_deselectall(PatcherComponent &pc)
{
    set_lines(pc, {});
    set_boxes(pc, {});
}

// Must run before a toggling area selection, which reads these marks. Unselected components are
// written as false too, so marks left by an earlier drag can't leak into this one.
void selection_markdragstart(PatcherComponent &pc)
{
    const std::vector<object *> boxes = pc.getSelectedBoxes(), lines = pc.getSelectedLines();
    const std::unordered_set<object *> sb(boxes.begin(), boxes.end()),
        sl(lines.begin(), lines.end());
    for (int i = 0; i < pc.getNumBoxComponents(); i++) {
        BoxComponent *bc = pc.getBoxComponent(i);
        bc->getProperties().set(PROP_SELECTED_AT_DRAG_START, sb.count(bc->getObject()) > 0);
    }
    for (int i = 0; i < pc.getNumLineComponents(); i++) {
        PatchlineComponent *lc = pc.getLineComponent(i);
        lc->getProperties().set(PROP_SELECTED_AT_DRAG_START, sl.count(lc->getObject()) > 0);
    }
}

void selection_selectwithin(PatcherComponent &pc, bool boxes, bool lines,
                            const juce::Rectangle<int> &area, bool toggle)
{
    if (pc.getLocked())
        return;
    // Toggling compares with the state at drag start, so repeated calls during one drag don't flip
    // back and forth. A box selected at the start and covered by the band gives true != true and
    // is deselected; once the band leaves it, false != true selects it again. A component without
    // a mark counts as unselected.
    auto chosen = [&](juce::Component &c, bool hit) {
        const bool was = (bool)c.getProperties().getWithDefault(PROP_SELECTED_AT_DRAG_START, false);
        return toggle ? hit != was : hit;
    };
    if (boxes) {
        const bool bglocked = jpatcher_get_bglocked(pc.getPatcher()) != 0;
        const bool presentation = pc.getPresentation();
        std::vector<object *> v;
        for (int i = 0; i < pc.getNumBoxComponents(); i++) {
            BoxComponent *bc = pc.getBoxComponent(i);
            object *box = bc->getObject();
            // A box skipped here or by the presentation test never enters the new list, so it ends
            // up deselected even if it was selected before.
            if (bglocked && jbox_get_background(box))
                continue;
            if (presentation && !jbox_get_presentation(box))
                continue;
            // The component is larger than the visible box by a margin on each side; touching only
            // that margin is no hit.
            const int m = bc->getScaledMargin();
            const bool hit = bc->getBounds().reduced(m).intersects(area);
            if (chosen(*bc, hit))
                v.push_back(box);
        }
        set_boxes(pc, v);
    }
    // In presentation the cord selection is left alone, not cleared.
    if (lines && !pc.getPresentation()) {
        std::vector<object *> v;
        for (int i = 0; i < pc.getNumLineComponents(); i++) {
            PatchlineComponent *lc = pc.getLineComponent(i);
            if (chosen(*lc, lc->intersects(area, nullptr)))
                v.push_back(lc->getObject());
        }
        set_lines(pc, v);
    }
}

// Each pair is a position on the box outline and the sizing mode a drag there starts. Even numbers
// are corners, odd ones the middles of sides. A locked patcher gives no handles.
std::vector<std::pair<int, int>> selection_handlemodes(PatcherComponent &pc, object *box)
{
    if (pc.getLocked())
        return {};
    const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
    std::vector<std::pair<int, int>> out;
    if (pc.getPresentation()) {
        if (!growy)
            out.insert(out.end(), {{3, 3}, {7, 7}});
        if (growboth)
            out.insert(out.end(), {{1, 1}, {5, 5}});
        // In presentation, a box with neither flag keeps just 3 and 7, one with only growy gets
        // the four corners, and one with only growboth gets all eight.
        if (!growy && !growboth)
            return out;
        out.insert(out.end(), {{0, 0}, {2, 2}, {4, 4}, {6, 6}});
        return out;
    }
    // A box that grows in width only sizes sideways from its corners.
    if (growy || growboth)
        return {{0, 0}, {2, 2}, {4, 4}, {6, 6}};
    return {{0, 7}, {2, 3}, {4, 3}, {6, 7}};
}

// ---- Sizing handles ----

BoxSizingComponent::BoxSizingComponent(BoxComponent &b, int p, int m)
    : ZoomableComponent(b.getZoomController()), box(b), position(p), mode(m)
{
    // The destructor unregisters from the box again, so the box component has to outlive its
    // handles.
    box.addComponentListener(this);
    static const juce::MouseCursor::StandardCursorType cursors[8] = {
        juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::BottomLeftCornerResizeCursor,  juce::MouseCursor::LeftRightResizeCursor,
        juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::BottomLeftCornerResizeCursor,  juce::MouseCursor::LeftRightResizeCursor};
    // The cursor follows the mode, not the position: a handle at corner 2 with mode 3 shows the
    // left-right cursor.
    setMouseCursor(cursors[mode & 7]);
}

BoxSizingComponent::~BoxSizingComponent() { box.removeComponentListener(this); }

// The size is in canvas units and keeps a handle at least 2 pixels wide on screen. At zoom 1 it is
// 8; at zoom 0.2, 8 units would be 1.6 pixels, so it becomes 2 / 0.2 = 10.
double BoxSizingComponent::handleSize(double zoom) { return zoom * 8 < 2 ? 2.0 / zoom : 8.0; }

void BoxSizingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    PatcherComponent &pc = box.getPatcherComponent();
    const double s = handleSize(getZoomController().getZoomFactor());
    double bx, by, bw, bh;
    box.getBoundsCanvasRelative(bx, by, bw, bh);
    const double m = BoxComponent::getMargin();
    bx += m;
    by += m;
    bw -= 2 * m;
    bh -= 2 * m;
    const double t = box.getDrawParams().borderThickness;
    (void)pc;
    // Centres the handle on the middle of the border line. With a width of 100 inside the margins,
    // border 2 and handle 8, the left offset is 1 - 4 = -3, the right one 100 - 1 - 4 = 95 and the
    // middle one 46.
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
    // One canvas unit less than the handle's size, converted to pixels: 7 at zoom 1, 14 at zoom 2.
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
    // Only the mode is handed on, so it alone tells the gesture how to size; the position just
    // places the handle.
    box.getPatcherComponent().getMouse().boxDown(e, box, hitSizing, mode, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e)
{
    box.getPatcherComponent().getMouse().boxDrag(e, box);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e)
{
    box.getPatcherComponent().getMouse().boxUp(e, box);
}

void PatcherMouse::updateSizingHandles()
{
    // Kept per box: a box never shows two sets of handles however often its
    // selection is told, and a band that grows the selection by a few boxes
    // makes handles for those few only.
    std::map<BoxComponent *, std::vector<std::pair<int, int>>> wanted;
    // While a scale tool is present nothing is wanted, so the steps below remove every sizing
    // handle.
    if (!scaleTool)
        for (object *box : pc.getSelectedBoxes())
            if (BoxComponent *bc = pc.boxComponentFromBox(box))
                if (auto modes = selection_handlemodes(pc, box); !modes.empty())
                    wanted[bc] = std::move(modes);
    // The handles sit in a layer of their own, so that taking them all away
    // does not search the feedback layer once for each of thousands.
    if (!handleLayer) {
        handleLayer = std::make_unique<juce::Component>();
        // The layer itself lets clicks through to what lies beneath, while the handles on it still
        // receive them.
        handleLayer->setInterceptsMouseClicks(false, true);
        juce::Component &feedback = pc.getLayer(PatcherComponent::feedback);
        feedback.addAndMakeVisible(handleLayer.get(), 0);
        handleLayer->setBounds(feedback.getLocalBounds());
    }
    if (wanted.empty()) {
        // Detaching all children first means that no handle has to look itself up in the layer
        // when it is destroyed.
        handleLayer->removeAllChildren();
        sizingHandles.clear();
    }
    // Handles whose box left the selection, or whose position and mode no longer apply to it, go;
    // the rest are kept as they are.
    std::erase_if(sizingHandles, [&](const std::unique_ptr<BoxSizingComponent> &h) {
        auto it = wanted.find(&h->getBoxComponent());
        return it == wanted.end() ||
               std::find(it->second.begin(), it->second.end(),
                         std::make_pair(h->getPosition(), h->getMode())) == it->second.end();
    });
    std::set<std::tuple<BoxComponent *, int, int>> shown;
    for (const auto &h : sizingHandles)
        shown.insert({&h->getBoxComponent(), h->getPosition(), h->getMode()});
    for (object *box : pc.getSelectedBoxes()) {
        BoxComponent *bc = pc.boxComponentFromBox(box);
        auto it = wanted.find(bc);
        // Also covers a selected box without a component: a null pointer is never put in the map,
        // so the lookup finds nothing.
        if (it == wanted.end())
            continue;
        // The insert succeeds only for a combination not yet shown, so surviving handles aren't
        // made twice.
        for (auto [position, mode] : it->second)
            if (shown.insert({bc, position, mode}).second) {
                auto h = std::make_unique<BoxSizingComponent>(*bc, position, mode);
                handleLayer->addAndMakeVisible(h.get());
                h->updateComponentBounds();
                sizingHandles.push_back(std::move(h));
            }
    }
}

void PatcherMouse::selectionChanged(bool lines)
{
    if (lines) {
        // Many changes in one pass rebuild the cord handles once.
        if (!handlesUpdate)
            handlesUpdate = qelem_new(this, as_method(&PatcherMouse::handlesTask));
        qelem_set(handlesUpdate);
        return;
    }
    // The tool has to go before the update, which would otherwise find it and show no handles for
    // the new selection.
    scaleTool.reset();
    updateSizingHandles();
}

// Runs later from the queue element, which passes back the mouse object it was created with.
void PatcherMouse::handlesTask(PatcherMouse *self) { self->updatePatchlineHandles(); }

// Takes ownership of the tool. Setting one hides the sizing handles, and passing null brings them
// back for the selected boxes.
void PatcherMouse::setScaleTool(std::unique_ptr<BoxScalingComponent> tool)
{
    scaleTool = std::move(tool);
    updateSizingHandles();
}
