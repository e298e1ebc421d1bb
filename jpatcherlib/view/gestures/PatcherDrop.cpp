// The patcher component as a drop target: its patcher receives the drag's
// stages with the view as reference, and a drop lands at the canvas point
// under the mouse. Also the tests' way in: they reach the library through
// its C functions only, so patcherview_dragprobe runs one stage of a drag
// on a view's component as the toolkit would.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

// Completes a drop on the patcher and keeps the badges that show, during a move or resize, which
// overlapping boxes would react to each other. updateDragoverFeedback looks for boxes marked as
// moving or sizing, asks the objects involved through "testdragoverfeedback", and adds, repaints
// or deletes badges in the badges layer. A badge is found again by an ID built from its box, and
// g_badged carries the second pass's boxes over to the next update. The probe functions at the end
// drive the same methods by stage name.
void PatcherComponent::dropped(const juce::String &description, juce::Component *source, int x,
                               int y)
{
    stopHover();
    t_jdrag *drag = getDrag(description);
    if (!drag)
        return;
    // Two positions are needed: the screen point is stored in the drag before sendDrop runs, so
    // receivers can read it, while the canvas point says where the drop lands. Truncation goes
    // towards zero, so a canvas x of -3.7 becomes -3.
    const juce::Point<int> screen = localPointToGlobal(juce::Point<int>(x, y));
    double cx = 0, cy = 0;
    componentPositionToCanvas(*this, x, y, cx, cy);
    jdrag_setglobalcoords(drag, screen.x, screen.y);
    // New boxes land at the canvas point, each coordinate truncated.
    sendDrop(drag, source, (int)cx, (int)cy);
}

// ---- Drag-over badges while boxes are moved or sized ----

namespace {

constexpr float kBadgeSize = 16.0f;

// The boxes that received badges in the second pass of the last update.
std::vector<object *> g_badged;

// The marks are properties on the box component; a missing property counts as false, and so does a
// null component.
bool moving_or_sizing(BoxComponent *bc)
{
    return bc && ((bool)bc->getProperties().getWithDefault("dragging_box", false) ||
                  (bool)bc->getProperties().getWithDefault("sizing_box", false));
}

// Badges are created and looked up by this ID, so both sides must build it here; the box's address
// keeps it distinct for each box.
juce::String badge_id(object *box) { return juce::String::formatted("%lx_dofbadge", (long)box); }

symbol *rect_name(PatcherComponent &pc)
{
    return gensym(pc.getPresentation() ? "presentation_rect" : "patching_rect");
}

// The patcher's boxes whose rectangle meets the box's, only those whose
// object understands "testdragoverfeedback" when asked.
std::vector<object *> meeting(PatcherComponent &pc, object *box, bool understanding)
{
    std::vector<object *> out;
    t_rect r{};
    // The rectangle is the one the box has in this view, so it has to be compared with the
    // matching attribute, which rect_name picks for presentation or patching mode.
    jbox_get_rect_for_view(box, pc.getView(), &r);
    long n = 0;
    atom *boxes = nullptr;
    if (jpatcher_getboxes(pc.getPatcher(), &n, &boxes) != 0)
        return out;
    // Both filters get n and the array by pointer and cut the same list down in place. The box
    // itself can come back in the result, and updateDragoverFeedback relies on that.
    jpatcher_rectintersectsboxrect(pc.getPatcher(), &r, rect_name(pc), &n, boxes);
    if (understanding)
        jpatcher_understands(pc.getPatcher(), gensym("testdragoverfeedback"), &n, boxes);
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(boxes + i));
    // The array belongs to this function once it is returned; the vector has its own copies of the
    // pointers.
    sysmem_freeptr(boxes);
    return out;
}

// The direction matters: the object in the first box is asked about the second box. No object, or
// one without the method, answers 0, which means no badge.
long test_feedback(object *asked, object *about)
{
    object *o = jbox_get_object(asked);
    return o && zgetfn(o, gensym("testdragoverfeedback"))
               ? (long)(intptr_t)object_method(o, gensym("testdragoverfeedback"), about)
               : 0;
}

}  // namespace

// A round badge in a box's top right corner. Two boxes are involved: boxComponent says where it
// sits and object_ whose object supplies the picture, usually the box on the other side of the
// overlap.
class DragoverFeedbackBadgeComponent : public ZoomableComponent
{
public:
    DragoverFeedbackBadgeComponent(BoxComponent &b, object *o)
        : ZoomableComponent(b.getZoomController()), boxComponent(b), object_(o)
    {
        shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {}));
        setComponentEffect(&shadow);
        // Clicks pass through to what lies below, so a badge appearing under the pointer doesn't
        // get in the way of the move.
        setInterceptsMouseClicks(false, false);
    }
    ~DragoverFeedbackBadgeComponent() override
    {
        if (svg)
            jsvg_destroy(svg);
    }

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override
    {
        if (!object_)
            return;
        if (!svg && !asked) {
            // The picture is asked for and loaded once, on the first paint.
            asked = true;
            symbol *name = nullptr;
            if (object *o = jbox_get_object(object_))
                if (zgetfn(o, gensym("drawdragoverfeedback")))
                    object_method(o, gensym("drawdragoverfeedback"), &name);
            if (name)
                jsvg_load_cached(name, &svg);
        }
        if (!svg)
            return;
        // Drawing is laid out in badge units of 16 and scaled to the real width: at 32 pixels the
        // scale is 2 and the ring is 6 wide.
        const float scale = (float)getWidth() / kBadgeSize;
        g.setColour(juce::Colours::white);
        g.drawEllipse(juce::Rectangle<float>(0, 0, kBadgeSize, kBadgeSize) * scale, 3.0f * scale);
        double w = 0, h = 0;
        jsvg_get_size(svg, &w, &h);
        // A picture without a size would make the fit below divide by zero.
        if (w <= 0 || h <= 0)
            return;
        const float inner = juce::jmax(0.0f, kBadgeSize - 1) * scale;
        // The smaller ratio keeps the proportions, and the remainder is split to centre the
        // picture. At scale 1 the space is 15, so a 30 by 15 picture is halved to 15 by 7.5 and
        // drawn at 0.5, 4.25.
        const float fit = juce::jmin(inner / (float)w, inner / (float)h);
        const float x = 0.5f * scale + (inner - (float)w * fit) / 2,
                    y = 0.5f * scale + (inner - (float)h * fit) / 2;
        if (t_jgraphics *jg = jgraphics_create_internal(
                g, juce::AffineTransform::scale(fit).translated(x, y), w, h)) {
            jsvg_render(svg, jg);
            jgraphics_destroy(jg);
        }
    }
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override
    {
        t_rect r{};
        jbox_get_rect_for_view(boxComponent.getObject(),
                               boxComponent.getPatcherComponent().getView(), &r);
        // Right-aligned inside the box: with x 100 and width 60 the badge starts at 144.
        x = r.x + r.width - kBadgeSize;
        y = r.y;
        width = height = kBadgeSize;
    }
    bool hasPicture() const { return svg != nullptr; }

private:
    BoxComponent &boxComponent;
    object *object_;
    juce::DropShadowEffect shadow;
    t_jsvg *svg = nullptr;
    bool asked = false;
};

// The badge goes on bc with the picture of o. It is added hidden and shown once it has its bounds,
// so it never appears in the wrong place. The layer does not own its children, so
// updateDragoverFeedback has to delete the badge.
juce::Component *PatcherComponent::addDragoverFeedbackBadge(BoxComponent *bc, object *o)
{
    auto *badge = new DragoverFeedbackBadgeComponent(*bc, o);
    getLayer(badges).addChildComponent(badge);
    badge->setComponentID(badge_id(bc->getObject()));
    badge->updateComponentBounds();
    badge->setVisible(true);
    badge->repaint();
    return badge;
}

// Works in two passes. First the boxes under a moving box are asked about it, and a yes puts a
// badge on the moving box; then the moving box is asked about them, and a yes puts badges on
// those. With remove set, as at the end of a move, the badges of both passes are taken down.
void PatcherComponent::updateDragoverFeedback(bool remove)
{
    std::vector<BoxComponent *> moving;
    for (int i = 0; i < getNumBoxComponents(); i++)
        if (moving_or_sizing(getBoxComponent(i)))
            moving.push_back(getBoxComponent(i));
    // With remove set and nothing moving, the update still goes on to clear the badges left in
    // g_badged.
    if (moving.empty() && !remove)
        return;
    juce::Component &layer = getLayer(badges);
    auto find_badge = [&layer](object *box) { return layer.findChildWithID(badge_id(box)); };
    std::vector<object *> second;
    for (BoxComponent *m : moving) {
        object *M = m->getObject();
        juce::Component *badge = find_badge(M);
        bool gave = false;
        for (object *B : meeting(*this, M, true)) {
            // Finding itself in the filtered list shows that the moving box's own object
            // understands the question, so it qualifies for the second pass.
            if (B == M) {
                second.push_back(M);
                continue;
            }
            if (!test_feedback(B, M))
                continue;
            // The first box to say yes supplies the picture; later ones only cause a repaint.
            if (!badge)
                badge = addDragoverFeedbackBadge(m, B);
            else
                badge->repaint();
            gave = true;
        }
        // A badge from an earlier step goes as soon as no overlapping box says yes. Deleting a
        // component also takes it out of its parent.
        if (badge && (remove || !gave))
            delete badge;
    }
    std::vector<object *> badged;
    if (!remove)
        for (object *M : second)
            for (object *B : meeting(*this, M, false)) {
                BoxComponent *bc = boxComponentFromBox(B);
                // Here M is asked about B, the reverse of the first pass, and B needs a component
                // in this view to carry a badge.
                if (B == M || !bc || !test_feedback(M, B))
                    continue;
                if (juce::Component *badge = find_badge(B))
                    badge->repaint();
                else
                    addDragoverFeedbackBadge(bc, M);
                badged.push_back(B);
            }
    // Boxes badged last time but not now lose their badge. With remove set the new list is empty,
    // so this clears them all; a badge already gone is found as null, which delete accepts.
    for (object *B : g_badged)
        if (std::find(badged.begin(), badged.end(), B) == badged.end())
            delete find_badge(B);
    g_badged = badged;
}

#if KIV_TEST_PROBES
namespace {

// One stage of a drag on the box under the canvas point, at the point the
// box component sees; -1 when no box is there.
long box_stage(PatcherComponent &pc, const char *stage, const juce::String &text, double x,
               double y)
{
    uint32_t kind = 0;
    object *box = nullptr;
    long index = 0;
    // The hit test takes canvas coordinates, but the box's drag methods expect its own, hence the
    // way through world coordinates below.
    jpatcher_hittest(pc.getPatcher(), pc.getView(), &kind, &box, &index, x, y);
    BoxComponent *bc = box ? pc.boxComponentFromBox(box) : nullptr;
    if (!bc)
        return -1;
    int wx = 0, wy = 0;
    pc.canvasToWorld(x, y, wx, wy);
    const juce::Point<int> at =
        bc->getLocalPoint(&pc.getWorldComponent(), juce::Point<int>(wx, wy));
    auto is = [stage](const char *name) { return std::strcmp(stage, name) == 0; };
    if (is("interested"))
        return bc->isInterested(text, &pc) ? 1 : 0;
    if (is("enter"))
        bc->dragEnter(text, &pc, at.x, at.y);
    else if (is("exit"))
        bc->dragExit(text, &pc);
    else if (is("drop"))
        bc->dropped(text, &pc, at.x, at.y);
    else
        return -1;
    return 0;
}

}  // namespace

// Answers -1 for a view without a component, a null or unknown stage, or a box or badge that isn't
// found. Questions answer 1 or 0, the badge stages a truncated coordinate or width, and other
// stages 0.
KIV_EXPORT long patcherview_dragprobe(object *view, const char *stage, const char *description,
                                      double x, double y)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !stage)
        return -1;
    const juce::String text = juce::String::fromUTF8(description ? description : "");
    auto is = [stage](const char *name) { return std::strcmp(stage, name) == 0; };
    const int ix = (int)x, iy = (int)y;
    // File stages take the paths one a line.
    juce::StringArray files;
    files.addLines(text);
    files.removeEmptyStrings();
    // The prefix is cut off, so "boxdrop" runs the "drop" stage on the box under the point.
    if (std::strncmp(stage, "box", 3) == 0)
        return box_stage(*pc, stage + 3, text, x, y);
    if (is("interested"))
        return pc->isInterested(text, pc) ? 1 : 0;
    if (is("enter"))
        pc->dragEnter(text, pc, ix, iy);
    else if (is("move"))
        pc->dragMove(text, pc, ix, iy);
    else if (is("exit"))
        pc->dragExit(text, pc);
    else if (is("drop"))
        pc->dropped(text, pc, ix, iy);
    else if (is("dropoutside"))
        pc->dropped(text, nullptr, ix, iy);
    else if (is("hovering"))
        return pc->isHovering() ? 1 : 0;
    else if (is("movebox") || is("movedone")) {
        // The box named by id is being moved: badges are brought up to date
        // as after a step of the move, or as when it ends.
        object *box = jpatcher_getboxfromid(pc->getPatcher(), gensym(text.toRawUTF8()));
        BoxComponent *bc = box ? pc->boxComponentFromBox(box) : nullptr;
        if (!bc)
            return -1;
        const bool done = is("movedone");
        // Set even for the final step, because updateDragoverFeedback only takes the badge off a
        // moving box it can still find by this mark. After "movebox" the mark stays, as in a move
        // still under way.
        bc->getProperties().set("dragging_box", true);
        pc->updateDragoverFeedback(done);
        if (done)
            bc->getProperties().remove("dragging_box");
    } else if (is("badgex") || is("badgey") || is("badgesize")) {
        object *box = jpatcher_getboxfromid(pc->getPatcher(), gensym(text.toRawUTF8()));
        auto *badge =
            box ? dynamic_cast<ZoomableComponent *>(
                      pc->getLayer(PatcherComponent::badges).findChildWithID(badge_id(box)))
                : nullptr;
        if (!badge)
            return -1;
        double bx, by, bw, bh;
        badge->getBoundsCanvasRelative(bx, by, bw, bh);
        return (long)(is("badgex") ? bx : is("badgey") ? by : bw);
    } else if (is("fileinterested"))
        return pc->isInterestedInFileDrag(files) ? 1 : 0;
    else if (is("fileenter"))
        pc->fileDragEnter(files, ix, iy);
    else if (is("filemove"))
        pc->fileDragMove(files, ix, iy);
    else if (is("fileexit"))
        pc->fileDragExit(files);
    else if (is("filedrop"))
        pc->filesDropped(files, ix, iy);
    else
        return -1;
    return 0;
}
#endif  // KIV_TEST_PROBES
