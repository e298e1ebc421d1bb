// Patch-cord components: placement, painting and hit testing handed to the
// cord object, the hover shadow, the badge and the debugger's dot.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"

#include <cmath>
#include <cstdio>

// Shows one cord by asking the cord object itself: bounds, points, painting and hit results come
// from messages to it, and none of them are cached here. A cord without a parent is drawn by its
// layer through paintInLayer, and shownArea remembers which part of the layer to ask again; a cord
// with a parent goes through paint and the toolkit's own repaint. When the cord changes,
// notify_linechanged places it first and then broadcasts to the badge and the dot. Both sit in
// another layer and hold a reference to the cord, so the cord deletes them in its destructor.
const juce::Identifier PatchlineComponent::PROP_PATCHLINECOMPONENT("PatchlineComponent");

namespace {

// Milliseconds: a run of 250 takes about a dozen ticks of 20, then the dot rests for 500 at the
// badge before it runs again.
constexpr int kTimerMs = 20, kTravelMs = 250, kHoldMs = 500;
constexpr float kDotSize = 14.0f;
// The hover shadow's radius, which reaches past the cord's bounds.
constexpr int kShadowRadius = 3;

// Draws with the canvas-to-world transform into a component whose top-left
// sits at (x, y) of the world.
juce::AffineTransform into_component(const juce::Component &c, const juce::AffineTransform &t)
{
    // A world point p lands at p + worldOrigin - at in the component, so the point at -
    // worldOrigin becomes 0, the component's left or top edge.
    const juce::Point<int> at = LayerRunComponent::boundsInLayer(c).getPosition();
    return t.translated((float)(ZoomController::worldOrigin - at.x),
                        (float)(ZoomController::worldOrigin - at.y));
}

// The cord's points in order, or an empty vector when the attribute can't be read. Callers must
// cope with none.
std::vector<juce::Point<double>> all_points(object *line)
{
    std::vector<juce::Point<double>> points;
    long argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(line, S("allpoints"), &argc, &argv) == 0 && argv) {
        // Values come in x, y pairs; an odd last one is dropped, so five values give two points.
        for (long i = 0; i + 1 < argc; i += 2)
            points.push_back({atom_getfloat(argv + i), atom_getfloat(argv + i + 1)});
        // The attribute call allocated the array, and the caller has to free it.
        sysmem_freeptr(argv);
    }
    return points;
}

}  // namespace

// ---- The cord ----

PatchlineComponent::PatchlineComponent(PatcherComponent &owner, object *l)
    : SelectableComponent(owner), line(l)
{
    getProperties().set(PROP_PATCHLINECOMPONENT, true);
    getProperties().set(PatcherComponent::PROP_SELECTED, false);
    setInterceptsMouseClicks(false, false);
    // Painted unclipped, the toolkit paints a cord without looking at every
    // later cord of the layer for opaque ones to clip away: with that walk,
    // one paint of a layer of n cords took n * n / 2 steps. The cord clips
    // itself to its bounds (paint).
    setPaintingIsUnclipped(true);
    // A cord that already has a wiretap or is disabled gets its badge at once. The badge takes its
    // place from the cord object's points, so it doesn't matter that this component has no bounds
    // yet.
    updateBadge();
}

PatchlineComponent::~PatchlineComponent()
{
    // The component holds a bare pointer to the effect, so it has to let go before the shadow is
    // freed.
    setComponentEffect(nullptr);
    shadow.reset();
    // The badge and the dot unregister from this cord in their destructors, so they must go while
    // its broadcaster part still exists. Deleting a null pointer does nothing.
    delete badge.getComponent();
    delete animation.getComponent();
    if (isPaintedByLayer()) {
        if (!shownArea.isEmpty())
            getPatcherComponent().getLayer(PatcherComponent::cords).repaint(shownArea);
    } else {
        juce::Component::repaint();
    }
}

symbol *PatchlineComponent::getType() { return _sym_patchline; }

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    t_rect r = {0, 0, 0, 0};
    // A cord object without this method leaves the rectangle all zero.
    if (zgetfn(line, _sym_getbounds))
        object_method(line, _sym_getbounds, &r);
    x = r.x;
    y = r.y;
    w = r.width;
    h = r.height;
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    // The clip the toolkit leaves out for unclipped components: a badge or
    // the selection's wide stroke reaches past the path's extents. The
    // layer's loop saved the context's state around this call.
    if (!g.reduceClipRegion(getLocalBounds()))
        return;
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    object *view = getPatcherComponent().getView();
    t_jgraphics *jg = jgraphics_create_internal(g, into_component(*this, t), w, h);
    if (!jg)
        return;
    // The view carries the drawing context only while the cord's paint method runs. It is set back
    // to null before the context is destroyed, so that the view never points at a dead one.
    patcherview_set_jgraphics(view, jg);
    if (method m = zgetfn(line, _sym_paint))
        as_fn<void (*)(object *, object *, long, long)>(m)(line, view, isSelected() ? 1 : 0,
                                                           mouseOver ? 1 : 0);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(jg);
    ++paintCount;
}

void PatchlineComponent::paintInLayer(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *view = getPatcherComponent().getView();
    // Looked up before the shadow is drawn, so that a cord without a paint method leaves no shadow
    // by itself.
    method m = zgetfn(line, _sym_paint);
    if (!m)
        return;
    if (mouseOver) {
        juce::Path outline;
        // The transform is applied to the points before they are stroked, so the outline is 2
        // layer pixels wide at any zoom. It is drawn first, to lie beneath the cord.
        juce::PathStrokeType(2.0f).createStrokedPath(outline, getCanvasPath(), t);
        juce::DropShadow(juce::Colours::black, kShadowRadius, {0, 0}).drawForPath(g, outline);
    }
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    t_jgraphics *jg = jgraphics_create_internal(g, t, w, h);
    if (!jg)
        return;
    patcherview_set_jgraphics(view, jg);
    as_fn<void (*)(object *, object *, long, long)>(m)(line, view, isSelected() ? 1 : 0,
                                                       mouseOver ? 1 : 0);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(jg);
    ++paintCount;
}

void PatchlineComponent::repaint()
{
    // placed() asks for nothing when the area is unchanged, so a cord that only looks different
    // needs its shown area asked for here. placed() then catches a move.
    if (isPaintedByLayer()) {
        if (!shownArea.isEmpty())
            getPatcherComponent().getLayer(PatcherComponent::cords).repaint(shownArea);
        placed();
    } else {
        juce::Component::repaint();
    }
}

// The layer paints again where the cord was and where it is now.
void PatchlineComponent::placed()
{
    if (!isPaintedByLayer())
        return;
    juce::Component &layer = getPatcherComponent().getLayer(PatcherComponent::cords);
    // One pixel more than the shadow on each side: bounds of (100, 50, 40, 20) give (96, 46, 48,
    // 28). A hidden cord gets an empty area, so its old place is painted over and nothing new is
    // asked for.
    const juce::Rectangle<int> now =
        isVisible() ? getBounds().expanded(kShadowRadius + 1) : juce::Rectangle<int>();
    if (now == shownArea)
        return;
    if (!shownArea.isEmpty())
        layer.repaint(shownArea);
    shownArea = now;
    if (!shownArea.isEmpty())
        layer.repaint(shownArea);
}

// The side in pixels of the square tested around the mouse. With the usual rounding, zoom 1 gives
// 4 (3.5 goes to the even number), zoom 2 gives 7, and zoom 0.1 would give 0 but is held at 1.
int PatchlineComponent::hitTolerance(double zoom)
{
    return std::max(1, (int)std::nearbyint(zoom * 3.5));
}

// The bounds settle the cheap cases: a rectangle clear of them misses, one that covers them hits.
// Only a partial overlap asks the cord object, and only its answer writes segment; on the other
// returns segment keeps the caller's value.
bool PatchlineComponent::intersects(const juce::Rectangle<int> &r, int *segment)
{
    const juce::Rectangle<int> bounds = LayerRunComponent::boundsInLayer(*this);
    if (!r.intersects(bounds))
        return false;
    if (r.contains(bounds))
        return true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PatcherComponent &owner = getPatcherComponent();
    // Both corners are converted and then subtracted, because the cord expects x, y, width and
    // height in canvas units.
    owner.worldToCanvas(r.getX(), r.getY(), x0, y0);
    owner.worldToCanvas(r.getRight(), r.getBottom(), x1, y1);
    atom args[4], result;
    atom_setfloat(args, x0);
    atom_setfloat(args + 1, y0);
    atom_setfloat(args + 2, x1 - x0);
    atom_setfloat(args + 3, y1 - y0);
    // Preset to a miss, for a method that succeeds without writing a result. Only -1 is a miss; 0
    // counts as a hit.
    atom_setlong(&result, -1);
    if (object_method_typed(line, _sym_hittest, 4, args, &result) != 0)
        return false;
    const long hit = (long)atom_getlong(&result);
    if (segment)
        *segment = (int)hit;
    return hit != -1;
}

bool PatchlineComponent::hitTest(int x, int y, int *segment)
{
    const int t = hitTolerance(getZoomController().getZoomFactor());
    const juce::Point<int> at = LayerRunComponent::boundsInLayer(*this).getPosition();
    // Moves the point from component to layer pixels and centres the square on it. Halves are
    // whole numbers: a side of 7 starts 3 pixels before the point, a side of 1 is the point alone.
    return intersects({x + at.x - t / 2, y + at.y - t / 2, t, t}, segment);
}

void PatchlineComponent::setMouseIsOver(bool over)
{
    // The toolkit doesn't paint a cord without a parent, so a component effect would not show. The
    // flag is enough here, as paintInLayer draws the shadow from it.
    if (isPaintedByLayer()) {
        if (over != mouseOver) {
            mouseOver = over;
            repaint();
        }
        updateBadge();
        return;
    }
    // A cord that paints itself gets the shadow as an effect, made at the first hover and kept for
    // later ones.
    if (over) {
        if (!shadow)
            shadow = std::make_unique<juce::DropShadowEffect>();
        shadow->setShadowProperties(juce::DropShadow(juce::Colours::black, 3, {0, 0}));
        setComponentEffect(shadow.get());
    } else {
        setComponentEffect(nullptr);
    }
    mouseOver = over;
    updateBadge();
}

void PatchlineComponent::notify_linechanged()
{
    // Bounds come first, so that the repaint covers the new place. The badge follows before the
    // message goes out, since the dot's callback reads the badge's distance. Listeners have
    // finished when this returns.
    updateComponentBounds();
    repaint();
    updateBadge();
    sendSynchronousChangeMessage();
}

void PatchlineComponent::updateBadge()
{
    if (!jpatchline_get_wiretap(line) && !jpatchline_get_disabled(line)) {
        // The safe pointer turns null by itself, so a later call makes a new badge.
        delete badge.getComponent();
        return;
    }
    if (!badge) {
        auto *b = new PatchlineBadgeComponent(*this);
        badge = b;
        getPatcherComponent().getLayer(PatcherComponent::badges).addAndMakeVisible(b);
    }
    badge->updateComponentBounds();
    badge->repaint();
}

void PatchlineComponent::updatePulsation()
{
    const jpatchline_record *record = jpatchline_cast(line);
    // A line that is no cord record counts as not pulsing.
    const bool pulsing = record && record->pulsate;
    if (pulsing) {
        // One dot serves repeated stops: a second trigger restarts it. When pulsing ends, the dot
        // runs on and deletes itself; without a dot there is nothing to do.
        if (!animation) {
            auto *a = new PatchlineMessageAnimation(*this);
            animation = a;
            getPatcherComponent().getLayer(PatcherComponent::badges).addAndMakeVisible(a);
        }
        animation->triggerBreakpointAnimation();
    } else if (animation) {
        animation->triggerContinueAnimation();
    }
}

void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2,
                                                         double &y2)
{
    x1 = y1 = x2 = y2 = 0;
    const std::vector<juce::Point<double>> p = all_points(line);
    // Squared lengths order the segments just as lengths do. Starting at -1 lets even a
    // zero-length segment count, and a tie keeps the earlier one. For (0, 0), (30, 0), (30, 40)
    // the squares are 900 and 1600, so the second is taken; fewer than two points leave all zeros.
    double longest = -1;
    for (size_t i = 1; i < p.size(); i++) {
        const double d = p[i - 1].getDistanceSquaredFrom(p[i]);
        if (d > longest) {
            longest = d;
            x1 = p[i - 1].x;
            y1 = p[i - 1].y;
            x2 = p[i].x;
            y2 = p[i].y;
        }
    }
}

juce::Path PatchlineComponent::getCanvasPath()
{
    juce::Path path;
    const std::vector<juce::Point<double>> p = all_points(line);
    for (size_t i = 0; i < p.size(); i++)
        if (i == 0)
            path.startNewSubPath(p[i].toFloat());
        else
            path.lineTo(p[i].toFloat());
    return path;
}

std::vector<juce::Point<float>> PatchlineComponent::getCanvasPoints()
{
    std::vector<juce::Point<float>> out;
    for (const juce::Point<double> &p : all_points(line))
        out.push_back(p.toFloat());
    return out;
}

// ---- The badge ----

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent &c)
    : ZoomableComponent(c.getZoomController()), cord(c)
{
    effect.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&effect);
    setInterceptsMouseClicks(false, false);
    cord.addChangeListener(this);
}

PatchlineBadgeComponent::~PatchlineBadgeComponent()
{
    cord.removeChangeListener(this);
    setComponentEffect(nullptr);
}

void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cord.getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    // Half the 16-unit disc on either side of the middle; the 2 units more lie to the right and
    // below. A longest segment from (30, 0) to (30, 40) gives (22, 12, 18, 18).
    x = mx - 8;
    y = my - 8;
    w = h = badgeSize + 2;
    const juce::Path path = cord.getCanvasPath();
    if (!path.isEmpty()) {
        juce::Point<float> nearest;
        // Also refreshes how far along the cord the badge sits, where the dot stops. For (0, 0),
        // (30, 0), (30, 40) the middle (30, 20) lies at 30 + 20 = 50.
        distance = path.getNearestPoint({(float)mx, (float)my}, nearest);
    }
}

void PatchlineBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *line = cord.getObject();
    const bool locked = cord.getPatcherComponent().getLocked();
    const bool disabled = jpatchline_get_disabled(line) != 0;
    const bool debugging = trace_isenabled() != 0;
    // In a locked patcher a hidden cord shows no badge, and any other shows one only while tracing
    // is on or the cord is disabled.
    if ((jpatchline_get_hidden(line) && locked) || (!debugging && locked && !disabled))
        return;
    const float alpha = debugging ? 1.0f : 0.4f;
    juce::String text;
    long tapflags = 0;
    // Disabled wins over a wiretap and leaves tapflags at 0, which is why the colour choices below
    // test disabled as well. An id of -1 leaves the badge without a number.
    if (disabled) {
        text = "x";
    } else if (object *tap = jpatchline_get_wiretap(line)) {
        tapflags = object_attr_getlong(tap, _sym_flags);
        if (const long id = wiretap_get_id(tap); id != -1)
            text = juce::String(id);
    }
    const juce::Colour orange(234, 161, 88), red(221, 70, 82), pale(204, 219, 204);
    double bx = 0, by = 0, bw = 0, bh = 0;
    getBoundsCanvasRelative(bx, by, bw, bh);
    // Shifts in canvas units first, then maps to component pixels, so that everything below draws
    // from 0 to 16.
    g.addTransform(juce::AffineTransform::translation((float)bx, (float)by)
                       .followedBy(into_component(*this, t)));
    const float s = badgeSize;
    if (tapflags == 3 && !disabled) {
        g.setColour(orange.withAlpha(alpha));
        g.fillEllipse(0, 0, s, s);
        g.setColour(red.withAlpha(alpha));
        g.fillEllipse(s * 0.2f, s * 0.2f, s * 0.6f, s * 0.6f);
    } else {
        const juce::Colour c = disabled || (tapflags & 2) ? red : (tapflags & 1) ? orange : pale;
        g.setColour(c.withAlpha(alpha));
        g.fillEllipse(0, 0, s, s);
    }
    g.setFont(juce::Font("Arial", text.length() <= 1 ? 14.0f : 12.0f, juce::Font::bold));
    g.setColour((tapflags == 0 && !disabled ? juce::Colour(85, 85, 85) : juce::Colours::white)
                    .withAlpha(alpha));
    g.drawText(text, juce::Rectangle<float>(0, 0, s, s), juce::Justification::centred, false);
}

// ---- The debugger's dot ----

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent &c)
    : ZoomableComponent(c.getZoomController()), cord(c)
{
    setInterceptsMouseClicks(false, false);
    cord.addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation()
{
    stopTimer();
    cord.removeChangeListener(this);
}

void PatchlineMessageAnimation::updatePath() { path = cord.getCanvasPath(); }

float PatchlineMessageAnimation::badgeDistance() const
{
    // Without a badge the dot stops at half the whole length: 35 on a cord of length 70, even
    // where a badge would sit at 50.
    if (PatchlineBadgeComponent *b = cord.getBadge())
        return b->getDistance();
    return path.getLength() / 2;
}

void PatchlineMessageAnimation::triggerBreakpointAnimation()
{
    updatePath();
    start = 0;
    end = badgeDistance();
    startTime = juce::Time::getMillisecondCounter();
    current = start;
    breakpointMode = true;
    holding = false;
    // Also replaces the long interval if the dot was resting.
    startTimer(kTimerMs);
}

void PatchlineMessageAnimation::triggerContinueAnimation()
{
    updatePath();
    // Starts from the badge even when the dot had not reached it yet.
    start = badgeDistance();
    end = path.getLength();
    startTime = juce::Time::getMillisecondCounter();
    current = start;
    breakpointMode = false;
    holding = false;
    startTimer(kTimerMs);
}

void PatchlineMessageAnimation::timerCallback() { step(juce::Time::getMillisecondCounter()); }

void PatchlineMessageAnimation::step(juce::uint32 now)
{
    juce::uint32 elapsed = 0;
    // The rest is over: elapsed stays 0, so the dot is back at the start, and the timer returns to
    // its short interval.
    if (holding) {
        current = start;
        startTime = now;
        holding = false;
        startTimer(kTimerMs);
    } else {
        // Unsigned subtraction stays right when the millisecond counter wraps round to 0.
        elapsed = now - startTime;
    }
    if (elapsed < (juce::uint32)kTravelMs) {
        // From 0 to 50, at 100 of 250 ms, the dot is at 20.
        current = start + (end - start) * (float)elapsed / (float)kTravelMs;
    } else if (!breakpointMode) {
        stopTimer();
        // Nothing may touch a member after this; the cord's safe pointer becomes null.
        delete this;
        return;
    } else {
        holding = true;
        // A late tick would overshoot, so the dot is put exactly on the end.
        current = end;
        startTimer(kHoldMs);
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *)
{
    updatePath();
    if (breakpointMode) {
        end = badgeDistance();
        // A resting dot has no tick for up to half a second, so it is moved at once; a running one
        // picks up the new end at its next tick.
        if (holding) {
            current = end;
            updateComponentBounds();
        }
    } else {
        end = path.getLength();
    }
}

void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    const juce::Point<float> p =
        path.isEmpty() ? juce::Point<float>() : path.getPointAlongPath(current);
    // Half the 14-unit dot. paint draws a circle from 1 to 13, whose centre at 7 falls on the
    // path's point. An empty path puts it at the canvas origin.
    x = p.x - 7;
    y = p.y - 7;
    w = h = 16;
}

void PatchlineMessageAnimation::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    g.addTransform(juce::AffineTransform::translation((float)x, (float)y)
                       .followedBy(into_component(*this, t)));
    g.setColour(juce::Colour(36, 145, 64).withAlpha(0.7f));
    g.fillEllipse(1, 1, kDotSize - 2, kDotSize - 2);
}
