// The box scaling tool's grips, its scaling of positions, sizes and bend
// points, and its opening and closing.

#include "jpatcherlib/view/gestures/ScaleTool.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/AssistanceListeners_shared.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_views.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cmath>
#include <cstdio>

namespace {

// Frames the boxes that were selected when the tool was made and turns a drag on that frame into a
// move or a scaling. A press stores the grip and the frame, and later steps are worked out from
// that stored state, so steps do not compound. getBoundsCanvasRelative reads the frame back from
// the patcher, resized lays the grips out from it, and whichSizingRect tests points against those
// grips. The first drag step opens a transaction through PatcherMouse and mouseUp ends it. Frame,
// grips and bend points are in canvas units, mouse positions in pixels, so the zoom factor is
// divided out on the way in.
double prop(BoxComponent &bc, const char *id, double fallback)
{
    const juce::var *v = bc.getProperties().getVarPointer(juce::Identifier(id));
    return v ? (double)*v : fallback;
}

}  // namespace

BoxScalingComponent::BoxScalingComponent(PatcherComponent &p)
    : ZoomableComponent(p.getZoomController()), pc(p)
{
    // The group is taken once here; later steps use this copy and do not ask for the selection
    // again.
    group = pc.getSelectedBoxes();
    std::vector<atom> a(group.size());
    for (size_t i = 0; i < group.size(); i++)
        atom_setobj(&a[i], group[i]);
    long n = 0;
    atom *out = nullptr;
    if (!a.empty())
        jpatcher_getfullyconnectedlines(pc.getPatcher(), (long)a.size(), a.data(), &n, &out);
    for (long i = 0; i < n; i++)
        lines.push_back((object *)atom_getobj(out + i));
    // The returned array is released here; lines keeps just the object pointers, which it does not
    // own.
    if (out)
        sysmem_freeptr(out);
}

// The bubble is a desktop window of its own and not a child, so it has to be closed explicitly if
// the tool goes away during a drag.
BoxScalingComponent::~BoxScalingComponent() { freeReadout(); }

void BoxScalingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    std::vector<atom> a(group.size());
    for (size_t i = 0; i < group.size(); i++)
        atom_setobj(&a[i], group[i]);
    t_rect span = {};
    // With an empty group or a failed query the frame keeps its last value.
    if (!a.empty() &&
        jpatcher_boxspan(pc.getPatcher(), pc.getView(), (long)a.size(), a.data(), &span) == 0)
        frame = {span.x, span.y, span.width, span.height};
    // The component is larger than the frame by inset on each side, so grips that straddle the
    // edge fit inside it: a frame at 20, 30 of 100 by 50 gives bounds 14, 24, 112, 62.
    x = frame.getX() - inset;
    y = frame.getY() - inset;
    w = frame.getWidth() + 2 * inset;
    h = frame.getHeight() + 2 * inset;
    // The readout is refreshed after the frame is read back, so it reports what the patcher holds
    // and not what the mouse asked for.
    if (dragging)
        showReadout();
}

// The readout names the gesture and how far it has gone: the frame's size
// against its size at the press for a grip, its displacement for the body.
void BoxScalingComponent::showReadout()
{
    char value[256] = "";
    if (pressGrip == 8)
        std::snprintf(value, sizeof value, "\xce\x94x=%.0f \xce\x94y=%.0f",
                      frame.getX() - pressFrame.getX(), frame.getY() - pressFrame.getY());
    else if (pressFrame.getWidth() > 0 && pressFrame.getHeight() > 0)
        std::snprintf(value, sizeof value, "%s=%.1f%% %s=%.1f%%", str_tr("width"),
                      100.0 * frame.getWidth() / pressFrame.getWidth(), str_tr("height"),
                      100.0 * frame.getHeight() / pressFrame.getHeight());
    const char *label = str_tr(pressGrip == 8 ? "move" : spacingOnly ? "scale spacing" : "scale");
    readout = std::string(label) + ": " + value;
    // The bubble is made at the first readout and reused for later ones. Where windows cannot be
    // shown, getReadout still has the text.
    if (!bubble && can_show_windows()) {
        auto *b = new MyBubbleMessageComponent();
        b->setFadeTimes(0, 0);
        b->addToDesktop(kBubbleStyle);
        bubble = b;
    }
    if (MyBubbleMessageComponent *b = bubble.getComponent()) {
        const t_rect r = {frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight()};
        b->showAt(canvas_to_screen(pc, r).expanded(10), juce::String::fromUTF8(readout.c_str()));
    }
}

void BoxScalingComponent::freeReadout()
{
    if (MyBubbleMessageComponent *b = bubble.getComponent())
        b->deleteMe();
    // Clearing both pointer and text makes the next drag start with a new bubble and leaves
    // getReadout empty in between.
    bubble = nullptr;
    readout.clear();
}

void BoxScalingComponent::resized()
{
    const float w = (float)frame.getWidth(), h = (float)frame.getHeight();
    // Grips are placed relative to the frame's top left corner and centred on its border: for 100
    // by 50, grip 0 starts at -3, -3 and grip 4 at 97, 47. The frame must be up to date before
    // this runs.
    const float g = gripSize, f = g / 2;
    const float at[8][2] = {{-f, -f},       {w / 2 - f, -f},
                            {w - f, -f},    {w - f, std::round(h / 2) - f},
                            {w - f, h - f}, {std::round(w / 2) - f, h - f},
                            {-f, h - f},    {-f, h / 2 - f}};
    for (int i = 0; i < 8; i++)
        grips[i] = {at[i][0], at[i][1], g, g};
    grips[8] = {0, 0, w, h};
}

int BoxScalingComponent::whichSizingRect(int x, int y) const
{
    // Pixels become frame coordinates by dividing out the zoom and then taking off the inset: at
    // zoom 2, pixel 12, 12 is 0, 0, the frame's corner, which lies in grip 0.
    const double z = getZoomController().getZoomFactor();
    const float px = (float)(x / z - inset), py = (float)(y / z - inset);
    // The body overlaps the inner part of the other grips, so it has to be tested last; otherwise
    // it would take their presses.
    for (int i = 0; i < 9; i++)
        if (grips[i].getX() <= px && px < grips[i].getRight() && grips[i].getY() <= py &&
            py < grips[i].getBottom())
            return i;
    return -1;
}

// Points in the margin that touch no grip are refused, so the mouse reaches what lies beneath.
bool BoxScalingComponent::hitTest(int x, int y) { return whichSizingRect(x, y) >= 0; }

void BoxScalingComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    t_jrgba bg = {1, 1, 1, 1};
    jpatcher_get_editing_bgcolor(pc.getPatcher(), &bg);
    const juce::Colour c =
        juce::Colour::fromFloatRGBA((float)bg.red, (float)bg.green, (float)bg.blue, 1.0f)
            .contrasting(0.75f)
            .withAlpha(0.75f);
    const float z = (float)getZoomController().getZoomFactor();
    g.setColour(c);
    // The body is among the grips, so this loop draws the frame's outline too. Line width follows
    // the zoom.
    for (const auto &r : grips)
        g.drawRect(r.translated((float)inset - 0.5f, (float)inset - 0.5f) * z, z);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e)
{
    // A press changes no box; the transaction waits for the first drag step, so a plain click
    // leaves none behind.
    pressGrip = whichSizingRect(e.x, e.y);
    pressFrame = frame;
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (pressGrip < 0)
        return;
    PatcherMouse &mouse = PatcherMouse::of(pc);
    const double z = getZoomController().getZoomFactor();
    // Set before any bounds update, because showReadout picks its label from it. Command may be
    // pressed or released in mid-drag.
    spacingOnly = e.mods.isCommandDown();
    if (!dragging) {
        mouse.beginMoveBoxes(group, "Scale", true);
        dragging = true;
    }
    if (pressGrip == 8) {
        mouse.moveBoxes(e.getDistanceFromDragStartX() / z, e.getDistanceFromDragStartY() / z);
        updateComponentBounds();
        return;
    }
    const double dx = e.getDistanceFromDragStartX() / z, dy = e.getDistanceFromDragStartY() / z;
    const double x0 = pressFrame.getX(), y0 = pressFrame.getY(), w0 = pressFrame.getWidth(),
                 h0 = pressFrame.getHeight();
    // Each grip moves the edges it touches and leaves the others: grip 3 shifts R alone, so the
    // vertical factor stays 1.
    double L = x0, T = y0, R = x0 + w0, B = y0 + h0;
    if (pressGrip == 0 || pressGrip == 6 || pressGrip == 7)
        L += dx;
    if (pressGrip == 2 || pressGrip == 3 || pressGrip == 4)
        R += dx;
    if (pressGrip == 0 || pressGrip == 1 || pressGrip == 2)
        T += dy;
    if (pressGrip == 4 || pressGrip == 5 || pressGrip == 6)
        B += dy;
    // The constraint may shift the edges, so it must come before the factors are computed.
    if (e.mods.isShiftDown())
        PatcherMouse::constrainAspectRatio(pressGrip, L, T, R, B, x0, y0, w0, h0);
    // Guards the divisions below. The transaction is already open here, and mouseUp still ends it.
    if (w0 <= 0 || h0 <= 0)
        return;
    const double sx = (R - L) / w0, sy = (B - T) / h0;
    const bool keepSizes = e.mods.isCommandDown();
    symbol *which = S(pc.getPresentation() ? "presentation_rect" : "patching_rect");
    object *c = jpatcher_get_controller(pc.getPatcher());
    // The loop skips a box with continue and has no return, so the matching finish call is always
    // reached.
    jpatcher_beginbulkupdate(pc.getPatcher());
    for (object *box : group) {
        BoxComponent *bc = pc.boxComponentFromBox(box);
        if (!bc)
            continue;
        // Start values, not the present rectangle: applying a factor of 1.1 to its own result
        // would give 1.21 at the second step.
        const double bx = prop(*bc, "start_x", 0), by = prop(*bc, "start_y", 0),
                     bw = prop(*bc, "start_width", 0), bh = prop(*bc, "start_height", 0);
        const bool keep = keepSizes || jbox_get_nogrow(box);
        // Maps the press frame onto the new one. With x0 20, width 100 and the left edge dragged
        // by -50, sx is 1.5 and L is -30, so a box at 60 goes to 40 * 1.5 - 30 = 30.
        const double x = (bx - x0) * sx + L, y = (by - y0) * sy + T;
        double w = bw, h = bh;
        if (!keep) {
            w = (bx + bw - x0) * sx + L - x;
            // The grow flags choose the height: growy alone makes it equal to the width, growboth
            // scales it by the vertical factor, and neither keeps the starting proportion, so 40
            // by 20 widened to 60 becomes 30 high.
            if (jbox_get_growy(box) && !jbox_get_growboth(box))
                h = w;
            else if (jbox_get_growboth(box))
                h = (by + bh - y0) * sy + T - y;
            else
                h = bw > 0 ? bh * w / bw : bh;
        }
        jpatchercontroller_setboxrect(c, which, 1, box, x, y, w, h);
    }
    jpatcher_finishbulkupdate(pc.getPatcher());
    // Bend points are read at the first scaling step, before this method writes any. Each cord
    // adds an entry, even an empty one, so the indexes match those of lines.
    if (startMidpoints.empty())
        for (object *l : lines) {
            long n = 0;
            atom *v = nullptr;
            std::vector<double> m;
            if (object_attr_getvalueof(l, _sym_midpoints, &n, &v) == 0)
                for (long i = 0; i < n; i++)
                    m.push_back(atom_getfloat(v + i));
            if (v)
                sysmem_freeptr(v);
            startMidpoints.push_back(m);
        }
    for (size_t i = 0; i < lines.size() && i < startMidpoints.size(); i++) {
        const std::vector<double> &m = startMidpoints[i];
        if (m.size() < 2)
            continue;
        std::vector<atom> a(m.size());
        // Values are x, y pairs and go through the same mapping as the boxes, which keeps bends in
        // place relative to them.
        for (size_t k = 0; k + 1 < m.size(); k += 2) {
            atom_setfloat(&a[k], (m[k] - x0) * sx + L);
            atom_setfloat(&a[k + 1], (m[k + 1] - y0) * sy + T);
        }
        object *line = lines[i];
        jpatchercontroller_setattr(c, _sym_midpoints, 0, (long)a.size(), a.data(), 1, &line);
    }
    updateComponentBounds();
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &)
{
    if (dragging)
        PatcherMouse::of(pc).endMoveBoxes();
    // Must be cleared before the bounds update below, which would otherwise show the readout
    // again.
    dragging = false;
    freeReadout();
    // Forces the next drag to read the bend points afresh.
    startMidpoints.clear();
    updateComponentBounds();
}

namespace ScaleTool {

void toggle(PatcherComponent &pc)
{
    PatcherMouse &m = PatcherMouse::of(pc);
    if (m.getScaleTool()) {
        close(pc);
        return;
    }
    if (pc.getSelectedBoxes().empty() || pc.getLocked())
        return;
    auto tool = std::make_unique<BoxScalingComponent>(pc);
    // The layer gets a plain pointer and does not own the tool; ownership passes to PatcherMouse
    // below.
    pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(tool.get());
    tool->updateComponentBounds();
    m.setScaleTool(std::move(tool));
}

void close(PatcherComponent &pc) { PatcherMouse::of(pc).setScaleTool(nullptr); }

}  // namespace ScaleTool

// The patcher component's scale command reaches the tool through this,
// filled as the library loads.
namespace {
const bool registered = [] {
    PatcherGestureHandler::toggleScaleTool = ScaleTool::toggle;
    return true;
}();
}  // namespace
