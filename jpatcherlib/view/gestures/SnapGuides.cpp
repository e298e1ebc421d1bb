// Snapping after each step of a move or size: a cord to the box made
// straight first, then object edges and centres, then neighbours at the
// margin, then the grid; guides for what was snapped to; the result
// applied to every box of the gesture.

#include "jpatcherlib/view/gestures/SnapGuides.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMouseTolerance = 3.0;
// Boxes this close around the reference box are its neighbours.
constexpr double kNeighbourReach = 10.0;

symbol *rect_attr(PatcherComponent &pc)
{
    return gensym(pc.getPresentation() ? "presentation_rect" : "patching_rect");
}

}  // namespace

AlignmentGuideComponent::AlignmentGuideComponent(PatcherComponent &pc, double ax, double ay,
                                                 double bx, double by)
    : ZoomableComponent(pc.getZoomController()), x1(ax), y1(ay), x2(bx), y2(by)
{
    setInterceptsMouseClicks(false, false);
    pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(this);
    updateComponentBounds();
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = std::min(x1, x2);
    y = std::min(y1, y2);
    w = std::fabs(x2 - x1);
    h = std::fabs(y2 - y1);
    if (w <= 0)
        w = 1.0;
    if (h <= 0)
        h = 1.0;
}

void AlignmentGuideComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    juce::Colour c = juce::Colours::orange;
    jcolor_getjucecolor(gensym("alignmentguide"), c);
    g.fillAll(c);
}

long snap_margin()
{
    long n = 0;
    atom *a = nullptr;
    long m = 2;
    if (preferences_getatoms("patcher_boxsnapmargin", &n, &a) == 0 && n > 0 && a)
        m = std::max(0L, (long)atom_getlong(a));
    if (a)
        sysmem_freeptr(a);
    return m;
}

void snap_switches(PatcherComponent &pc, bool command, bool &grid, bool &objects)
{
    t_patcherview *v = patcherview_cast(pc.getView());
    grid = v && v->gridsnap;
    objects = v && v->snaptoobjects;
    if (command) {
        const bool none = !grid && !objects;
        grid = false;
        objects = none;
    }
}

void box_limits(object *box, symbol *which, t_rect &r)
{
    if (t_jbox *b = jbox_cast(box))
        jbox_checksize(b, which, &r);
}

namespace {

// One snap of the boxes of a gesture by its reference box: the reference's
// edges are moved step by step (a straight cord first, then the edges and
// centres of boxes in sight, then neighbours at the margin, then the grid),
// and the change is then applied to every box.
class BoxSnap
{
public:
    BoxSnap(PatcherComponent &pcIn, PatcherMouse &mouseIn, const std::vector<BoxComponent *> &b,
            BoxComponent *ref, int e, bool a)
        : pc(pcIn), mouse(mouseIn), boxes(b), reference(ref), edges(e), apply(a)
    {}

    void run(bool grid, bool objects)
    {
        patcher = pc.getPatcher();
        view = pc.getView();
        which = rect_attr(pc);
        if (jbox_get_rect_for_sym(reference->getObject(), which, &R) != 0)
            return;
        moving = (edges & snapMoves) != 0;
        tol = apply ? kMouseTolerance : 0.0;
        left = R.x;
        top = R.y;
        right = R.x + R.width;
        bottom = R.y + R.height;
        cx = R.x + R.width / 2;
        cy = R.y + R.height / 2;
        collectCandidates();
        if (objects && !pc.getPresentation())
            straightenCord();
        if (objects) {
            snapToEdgesAndCentres();
            if (!xTo || !yTo)
                snapToNeighbours();
        }
        if (grid)
            snapToGrid();
        keepFixedEdges();
        showGuides();
        if (apply && (dleft != 0 || dtop != 0 || dright != 0 || dbottom != 0))
            applyToBoxes();
    }

private:
    bool may(int edge) const { return (edges & edge) != 0; }

    // Only boxes in sight can be snapped to. Their components give them
    // without asking every box of the patcher, which keeps a step's cost to
    // what is on screen in a large patcher.
    void collectCandidates()
    {
        dragged.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&dragged[i], boxes[i]->getObject());
        const juce::Rectangle<double> visible = pc.getVisibleCanvasRect();
        int vx0, vy0, vx1, vy1;
        pc.canvasToWorld(visible.getX(), visible.getY(), vx0, vy0);
        pc.canvasToWorld(visible.getRight(), visible.getBottom(), vx1, vy1);
        sight = mouse.snapCandidates(juce::Rectangle<int>(vx0, vy0, vx1 - vx0, vy1 - vy0), boxes);
    }

    object *snap(double &x, double &y, long mode, long count, atom *cands)
    {
        if (count <= 0)
            return nullptr;  // none in sight (0 would mean every box)
        return jpatcher_snappointtoobject(patcher, view, &x, &y, count, cands, (long)dragged.size(),
                                          dragged.data(), mode, tol);
    }
    object *snapInSight(double &x, double &y, long mode)
    {
        return snap(x, y, mode, (long)sight.size(), sight.data());
    }

    // A cord to or from the box that runs nearly straight down is made
    // straight: the box's port moves under (or over) the port at the cord's
    // other end, and no other horizontal snap applies.
    void straightenCord()
    {
        std::vector<object *> others;
        for (BoxComponent *bc : boxes)
            if (bc != reference)
                others.push_back(bc->getObject());
        jpatcher_snapobjecttoconnection(patcher, reference->getObject(), (long)others.size(),
                                        others.data(), moving ? 0 : 1, &cordIndex, &portX, &portY,
                                        &cordInto, &otherX, &otherY, tol);
        const double dx = otherX - portX;
        if (cordIndex >= 0 && moving) {
            left += dx;
            cord = true;
        } else if (cordIndex > 0) {
            object *b = reference->getObject();
            const long n = cordInto ? jbox_getnuminlets(b) : jbox_getnumoutlets(b);
            right += dx * (double)(n - 1) / (double)cordIndex;
            cord = true;
        }
    }

    void snapToEdgesAndCentres()
    {
        // Horizontally.
        double y = cy;
        if (!cord && may(snapLeft)) {
            double x = left;
            if ((xTo = snapInSight(x, y, 1))) {
                guideX = x;
                left = x;
            } else if (double c = cx; (xTo = snapInSight(c, y, 6))) {
                guideX = c;
                left += c - cx;
            }
        }
        if (!xTo && !cord && (may(snapRight) || moving)) {
            double x = right;
            if ((xTo = snapInSight(x, y, 3))) {
                guideX = x;
                if (moving)
                    left += x - right;
                else
                    right = x;
            }
        }
        // Vertically.
        double x = cx;
        if (may(snapTop)) {
            double yy = top;
            if ((yTo = snapInSight(x, yy, 2))) {
                guideY = yy;
                top = yy;
            } else if (double c = cy; (yTo = snapInSight(x, c, 5))) {
                guideY = c;
                top += c - cy;
            }
        }
        if (!yTo && (may(snapBottom) || moving)) {
            double yy = bottom;
            if ((yTo = snapInSight(x, yy, 4))) {
                guideY = yy;
                if (moving)
                    top += yy - bottom;
                else
                    bottom = yy;
            }
        }
    }

    // Neighbours at the margin: the gap between the boxes, not their edges,
    // lines up.
    void snapToNeighbours()
    {
        const long margin = snap_margin();
        std::vector<atom> near = sight;
        long n = (long)near.size();
        atom *all = near.data();
        t_rect grown = {R.x - kNeighbourReach, R.y - kNeighbourReach, R.width + 2 * kNeighbourReach,
                        R.height + 2 * kNeighbourReach};
        if (n > 0)
            jpatcher_rectintersectsboxrect(patcher, &grown, which, &n, all);
        if (n > 0 && !xTo && !cord) {
            double a = left - margin, yy = cy;
            double b = right + margin;
            if ((nearX = snap(a, yy, 3, n, all) != nullptr)) {
                left = a + margin;
            } else if ((nearX = snap(b, yy, 1, n, all) != nullptr)) {
                if (moving)
                    left += (b - margin) - right;
                else
                    right = b - margin;
            }
        }
        if (n > 0 && !yTo) {
            double a = top - margin, xx = cx;
            double b = bottom + margin;
            if ((nearY = snap(xx, a, 4, n, all) != nullptr)) {
                top = a + margin;
            } else if ((nearY = snap(xx, b, 2, n, all) != nullptr)) {
                if (moving)
                    top += (b - margin) - bottom;
                else
                    bottom = b - margin;
            }
        }
    }

    void snapToGrid()
    {
        if (!xTo && !nearX && !cord) {
            double x = left, y = top;
            jpatcher_snappointtogrid(patcher, &x, &y);
            left = x;
            x = right;
            y = bottom;
            jpatcher_snappointtogrid(patcher, &x, &y);
            right = x;
        }
        if (!yTo && !nearY) {
            double x = left, y = top;
            jpatcher_snappointtogrid(patcher, &x, &y);
            top = y;
            x = right;
            y = bottom;
            jpatcher_snappointtogrid(patcher, &x, &y);
            bottom = y;
        }
    }

    // Edges a size gesture does not hold stay where they were; then the
    // change of each edge, all four alike for a move.
    void keepFixedEdges()
    {
        if (!may(snapLeft) && !moving)
            left = R.x;
        if (!may(snapTop) && !moving)
            top = R.y;
        if (!may(snapRight) && !moving)
            right = R.x + R.width;
        if (!may(snapBottom) && !moving)
            bottom = R.y + R.height;
        dleft = left - R.x;
        dtop = top - R.y;
        dright = moving ? dleft : right - (R.x + R.width);
        dbottom = moving ? dtop : bottom - (R.y + R.height);
    }

    void showGuides()
    {
        if (cord) {
            // Along the cord between the two ports, kept clear of each port.
            const double mine = portY + (cordInto ? dtop : dbottom);
            double y1 = std::min(mine, otherY), y2 = std::max(mine, otherY);
            const double gap = y2 - y1;
            const double trim = gap < 14 ? std::max(0.0, (gap - 6) * 0.5) : 4.0;
            y1 += trim;
            y2 -= trim;
            if (y2 > y1)
                mouse.addGuide(otherX, y1, otherX, y2);
        }
        if (xTo) {
            t_rect S;
            jbox_get_rect_for_sym(xTo, which, &S);
            mouse.addGuide(guideX, std::min(S.y, R.y + dtop), guideX,
                           std::max(S.y + S.height, R.y + dtop + R.height + dbottom));
        }
        if (yTo) {
            t_rect S;
            jbox_get_rect_for_sym(yTo, which, &S);
            mouse.addGuide(std::min(S.x, R.x + dleft), guideY,
                           std::max(S.x + S.width, R.x + dleft + R.width + dright), guideY);
        }
    }

    // Every box moves by the reference's change and grows by its change of
    // size as far as the box may grow.
    void applyToBoxes()
    {
        object *c = jpatcher_get_controller(patcher);
        const double dw = dright - dleft, dh = dbottom - dtop;
        for (BoxComponent *bc : boxes) {
            object *box = bc->getObject();
            t_rect r;
            if (jbox_get_rect_for_sym(box, which, &r) != 0)
                continue;
            r.x += dleft;
            r.y += dtop;
            if (!jbox_get_nogrow(box)) {
                if (jbox_get_growboth(box)) {
                    r.width += dw;
                    r.height += dh;
                } else if (jbox_get_growy(box) && r.height > 0) {
                    const double ratio = r.width / r.height;
                    if (std::labs((long)dw) <= std::labs((long)dh)) {
                        r.height += dh;
                        r.width = r.height * ratio;
                    } else {
                        r.width += dw;
                        r.height = r.width / ratio;
                    }
                } else {
                    r.width += dw;
                }
            }
            jpatchercontroller_setboxrect(c, which, 1, box, r.x, r.y, r.width, r.height);
        }
    }

    PatcherComponent &pc;
    PatcherMouse &mouse;
    const std::vector<BoxComponent *> &boxes;
    BoxComponent *reference;
    const int edges;
    const bool apply;

    object *patcher = nullptr, *view = nullptr;
    symbol *which = nullptr;
    t_rect R{};
    bool moving = false;
    double tol = 0;
    std::vector<atom> dragged, sight;
    // The reference box's edges as they are being snapped.
    double left = 0, top = 0, right = 0, bottom = 0, cx = 0, cy = 0;
    double dleft = 0, dtop = 0, dright = 0, dbottom = 0;
    // What each axis snapped to: a box's edge or centre (with its guide), a
    // neighbour at the margin, or the straightened cord.
    object *xTo = nullptr, *yTo = nullptr;
    double guideX = 0, guideY = 0;
    bool nearX = false, nearY = false;
    bool cord = false;
    long cordIndex = -1, cordInto = 0;
    double portX = 0, portY = 0, otherX = 0, otherY = 0;
};

}  // namespace

void snap_boxes(PatcherComponent &pc, PatcherMouse &mouse, const std::vector<BoxComponent *> &boxes,
                BoxComponent *reference, int edges, bool apply)
{
    mouse.clearGuides();
    if (boxes.empty() || !reference)
        return;
    bool grid = false, objects = false;
    snap_switches(pc, mouse.getGestureModifiers().isCommandDown(), grid, objects);
    if (!grid && !objects)
        return;
    BoxSnap(pc, mouse, boxes, reference, edges, apply).run(grid, objects);
}
