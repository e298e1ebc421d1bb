// Connecting cords: a pending cord whose loose end follows the mouse, the
// choice of the inlet or outlet it would plug into (the drag direction's
// wedge, the vertical filter, what may connect), its completion through
// the edit controller and its retraction when dropped.

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/Selection.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"

#include <cmath>

namespace {

symbol *S(const char *s) { return gensym(s); }

std::vector<double> midpoints(object *line)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(line, S("midpoints"), &n, &v) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
    if (v)
        sysmem_freeptr(v);
    out.resize(2 * (size_t)jpatchline_get_nummidpoints(line));
    return out;
}

void set_midpoints(object *line, const std::vector<double> &m)
{
    std::vector<atom> a(m.size());
    for (size_t i = 0; i < m.size(); i++)
        atom_setfloat(&a[i], m[i]);
    object_attr_setvalueof(line, S("midpoints"), (long)a.size(), a.data());
}

std::vector<object *> take(long n, atom *a)
{
    std::vector<object *> out;
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(a + i));
    return out;
}

}  // namespace

void pendingcord_takeappearance(object *pending, object *old, bool sourceMoves, double x, double y,
                                bool withWiretap)
{
    jpatchline_record *from = jpatchline_cast(old);
    if (!jpatchline_cast(pending) || !from)
        return;
    object_attr_setsym(pending, S("defpaintmethod"), from->defpaintmethod);
    // The bend points stay where they were; the loose end's point, which
    // follows the mouse, joins them at the moved end.
    if (std::vector<double> m = midpoints(old); !m.empty()) {
        if (sourceMoves)
            m.insert(m.begin(), {x, y});
        else
            m.insert(m.end(), {x, y});
        set_midpoints(pending, m);
    }
    // Only a colour of the cord's own is carried: a cord in the default
    // colour follows the patcher's default after the move too.
    if (from->owncolor)
        jpatchline_setcolor(pending, &from->color);
    jpatchline_set_hidden(pending, from->hidden);
    // The watchpoint keeps its number; the cord makes it when plugged in.
    if (object *w = withWiretap ? jpatchline_wiretap(from) : nullptr)
        jpatchline_addwiretap(pending, wiretap_get_id(w), wiretap_get_flags(w));
    if (from->disabled)
        jpatchline_set_disabled(pending, 1);
}

int PatcherMouse::retractionTime(bool immediately, bool shift)
{
    return immediately ? 0 : (shift ? 2000 : 125);
}

object *PatcherMouse::startConnecting(object *box, long index, bool outlet)
{
    atom a[5];
    atom_setobj(a, pc.getPatcher());
    atom_setobj(a + 1, outlet ? box : nullptr);
    atom_setlong(a + 2, outlet ? index : -1);
    atom_setobj(a + 3, outlet ? nullptr : box);
    atom_setlong(a + 4, outlet ? -1 : index);
    fromOutlet = outlet;
    object *line = (object *)object_new_typed(S("nobox"), S("jpatchline"), 5, a);
    if (!line)
        return nullptr;
    pending.push_back(line);
    pendingOffsets.push_back(0);
    pc.pendingLines = true;
    tell([&](auto &l) { l.mouseConnectBegin(pc); });
    jpatchline_set_straightthresh(line, segmented ? 5.0 : 0.0);
    const juce::Point<int> w = lastPoint == juce::Point<int>() ? pressPoint : lastPoint;
    insertPendingLineEndpoint(line, w);
    updatePendingLinesEndpoint(w);
    pendingCordsChanged();
    return line;
}

void PatcherMouse::insertPendingLineEndpoint(object *line, juce::Point<int> world)
{
    double x, y;
    toCanvas(world, x, y);
    std::vector<double> m = midpoints(line);
    if (fromOutlet) {
        m.push_back(x);
        m.push_back(y);
    } else {
        m.insert(m.begin(), {x, y});
    }
    set_midpoints(line, m);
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
        if (cordEndMove)
            dx = (double)(pendingOffsets[i] - indexBase) * indexSpacing;
        jpatchline_setmidpoint(line, fromOutlet ? -1 : 0, x + dx, y);
    }
    updateHighlightedInletOrOutlet(x, y);
    pendingCordsChanged();
}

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
    double r[10] = {ax + ux * 200,           ay + uy * 200,           ax, ay,
                    ax + ux * 20 + px * 200, ay + uy * 20 + py * 200, ax, ay,
                    ax + ux * 20 - px * 200, ay + uy * 20 - py * 200};
    if (region)
        std::copy(r, r + 10, region);
    auto side = [](double x, double y, double x1, double y1, double x2, double y2) {
        return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
    };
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
    object *first = pending.front();
    object *fixedBox =
        jpatchline_get_box1(first) ? jpatchline_get_box1(first) : jpatchline_get_box2(first);
    const long fixedIndex = jpatchline_get_box1(first) ? jpatchline_get_outletnum(first)
                                                       : jpatchline_get_inletnum(first);
    uint32_t kind = 0;
    object *under = nullptr;
    long hitIndex = 0;
    jpatcher_hittest(patcher, view, &kind, &under, &hitIndex, x, y);
    if (under && under == fixedBox) {
        updateMouseNearParameters(hitBox, pc.boxComponentFromBox(under), 0);
        return;
    }
    long n = 0;
    atom *boxes = nullptr;
    jpatcher_getboxes(patcher, &n, &boxes);
    const double half = segmented ? 1 : 100;
    t_rect square = {x - half, y - half, 2 * half, 2 * half};
    if (boxes)
        jpatcher_rectintersectsboxrect(patcher, &square, S("patching_rect"), &n, boxes);
    if (n > 0 && history.size() >= 2) {
        const juce::Point<float> o = history.back(), p = history.front();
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
        jpatcher_queryattr(patcher, S("background"), 0, 0, 1, &zero, &n, boxes);
    }
    // Only boxes every pending cord can plug into. The test is made here
    // with the model's own rule, whose arguments say plainly which side is
    // which (-1: any inlet or outlet of that box).
    for (size_t i = 0; n > 0 && i < pending.size(); i++) {
        object *l = pending[i];
        long kept = 0;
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
        jbox_get_rect_for_sym(fixedBox, S("patching_rect"), &fr);
        const double r = fr.y + (fromOutlet ? fr.height : 0);
        const bool above = r > y;
        std::vector<object *> before = take(n, boxes);
        jpatcher_filterboxes_vertical(patcher, above ? 1 : 0, fromOutlet ? 1 : 0, r, &n, boxes);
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
        if (cordEndMove && !cordEndDuplicate && target->getObject() == startBox &&
            nearIndex == indexBase) {
            // Dropped where it started: no change, no undo step.
            if (c)
                jpatchercontroller_canceltransaction(c, 0);
            transactionOpen = false;
            direct = true;
        }
        if (e && e->mods.isShiftDown() && !pending.empty()) {
            object *l = pending.front();
            restartBox = fromOutlet ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
            restartIndex = fromOutlet ? jpatchline_get_outletnum(l) : jpatchline_get_inletnum(l);
        }
        std::vector<object *> made;
        while (!pending.empty()) {
            object *l = pending.front();
            const long idx = nearIndex + (cordEndMove ? pendingOffsets.front() - indexBase : 0);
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
        if (!restartBox)
            for (object *l : made)
                if (pc.lineComponentFromLine(l))
                    selection_selectline(pc, l, true);
    }
    if (!completed && !direct && transactionOpen && c)
        jpatchercontroller_settransactionname(c, "Delete Patch Cord");
    abandonPendingLine(false);
    if (restartBox && restartIndex >= 0) {
        startConnecting(restartBox, restartIndex, fromOutlet);
        continued = true;
    }
}

void PatcherMouse::abandonPendingLine(bool immediately)
{
    pendingFinished = true;
    const bool had = !pending.empty();
    const int ms = retractionTime(immediately, juce::ModifierKeys::currentModifiers.isShiftDown());
    // The pending cords of a moved cord end were selected; dropped, they
    // are no cords of the patcher's (and may go at once).
    pc.changeSelectedLines({}, pending);
    while (!pending.empty()) {
        object *l = pending.front();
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
        if (had && cordEndMove && !cordEndDuplicate && immediately)
            jpatchercontroller_canceltransaction(c, 1);
        else
            jpatchercontroller_endtransaction(c);
        jpatchercontroller_setpatcherview(c, nullptr);
        transactionOpen = false;
    }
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
    for (auto &v : pendingViews) {
        v->updateComponentBounds();
        v->repaint();
    }
}
