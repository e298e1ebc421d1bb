// Box component painting: the background and frame layers, the object's
// own "paint", inlets and outlets, the selection frame and editing marks.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "core/objects/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jboxlayer.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cstring>

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

const juce::Identifier BoxComponent::PROP_BOXCOMPONENT("BoxComponent");

namespace {

symbol *S(const char *s) { return gensym(s); }

bool same(const t_jrgba &a, const t_jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// An interface colour by name, or the look's default while the interface
// definition has none of that name.
t_jrgba ui_colour(const char *name, t_jrgba fallback, bool second = false)
{
    juce::Colour first, other;
    if (!jcolor_getjucecolor(S(name), first))
        return fallback;
    other = first;
    jcolor_getjucecolors(S(name), first, other);
    const juce::Colour c = second ? other : first;
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

void set_source(t_jgraphics *g, const t_jrgba &c)
{
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
}

bool rgba_attr(object *o, const char *name, t_jrgba &out)
{
    double v[4];
    if (object_attr_getdouble_array(o, S(name), 4, v) != 4)
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// An inlet the object reports as cold draws in the cold colours.
bool inlet_is_cold(object *box, long index)
{
    object *o = jbox_get_object(box);
    if (!o)
        o = box;
    method m = zgetfn(o, S("inletinfo"));
    if (!m)
        return false;
    char cold = 0;
    as_fn<void (*)(object *, void *, long, char *)>(m)(o, box, index, &cold);
    return cold != 0;
}

}  // namespace

namespace {
// The last area a box asked to have repainted inside its frame, for
// patcherview_boxrepaintprobe: what a box's "redraw" and "redrawcontents" reach.
struct InsetRepaint {
    const BoxComponent *component = nullptr;
    juce::Rectangle<int> area;
} g_lastInsetRepaint;
}  // namespace

BoxComponent::BoxComponent(PatcherComponent &o, object *b)
    : SelectableComponent(o), DragRecipient(this), box(b)
{
    getProperties().set(PatcherComponent::PROP_SELECTED, false);
    getProperties().set(PROP_BOXCOMPONENT, true);
    if (object_attr_getlong(box, S("opaque")))
        setOpaque(true);
    if (isBufferedToImageWanted())
        setBufferedToImage(true);
    initTextEditing();
    initWatchers();
    notify_locked(o.getLocked());
}

BoxComponent::~BoxComponent()
{
    if (g_lastInsetRepaint.component == this)
        g_lastInsetRepaint = {};
    for (auto &entry : layers)
        object_free(entry.second);
    layers.clear();
    object *view = getPatcherComponent().getView();
    // A box may delete the component it gave us when it hears its view goes
    // (svgcolor does): what is left of it is deleted here, never twice.
    if (view && zgetfn(box, S("freepatcherview")))
        object_method(box, S("freepatcherview"), view);
    delete contained.getComponent();
    contained = nullptr;
}

symbol *BoxComponent::getType() { return S("box"); }

int BoxComponent::getScaledMargin() const
{
    return roundHalfUp(margin * getZoomController().getZoomFactor());
}

bool BoxComponent::getBoxRect(t_rect &r) const
{
    object *view = getPatcherComponent().getView();
    const long err = jbox_get_presentation(box) ? jbox_get_rect_for_view(box, view, &r)
                                                : jbox_get_patching_rect(box, &r);
    return err == 0;
}

void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    t_rect r = {0, 0, 0, 0};
    getBoxRect(r);
    x = r.x - margin;
    y = r.y - margin;
    width = r.width + 2 * margin;
    height = r.height + 2 * margin;
}

BoxDrawParams BoxComponent::getDrawParams() const
{
    t_jboxdrawparams d;
    jbox_getdrawparams(box, getPatcherComponent().getView(), &d);
    BoxDrawParams p;
    p.cornerSize = d.d_cornersize;
    p.borderThickness = d.d_borderthickness;
    p.borderColor = d.d_bordercolor;
    p.fillColor = d.d_boxfillcolor;
    return p;
}

bool BoxComponent::isBufferedToImageWanted() const
{
    return object_attr_getlong(box, S("useimagebuffer")) != 0 &&
           getZoomController().getZoomFactor() <= 4.0;
}

// ---- Painting ----

namespace {

// The context objects draw with during one paint call: box coordinates,
// registered with the view for the call's length.
class ScopedBoxContext
{
public:
    ScopedBoxContext(juce::Graphics &g, const juce::AffineTransform &t, int m, double w, double h,
                     object *v)
        : view(v)
    {
        jg = jgraphics_create_internal(g, t.translated((float)m, (float)m), w + 14, h + 14);
        patcherview_set_jgraphics(view, jg);
    }
    ~ScopedBoxContext()
    {
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(jg);
    }
    t_jgraphics *jg = nullptr;

private:
    object *view;
};

}  // namespace

void BoxComponent::callPaintMethod(juce::Graphics &g, t_jgraphics *jg, symbol *name)
{
    method m = zgetfn(box, name);
    if (!m || !jg)
        return;
    const int mg = getScaledMargin();
    jgraphics_save(jg);
    g.saveState();
    g.reduceClipRegion(mg, mg, getWidth() + 1 - 2 * mg, getHeight() + 1 - 2 * mg);
    jgraphics_new_path(jg);
    as_fn<void (*)(object *, object *)>(m)(box, getPatcherComponent().getView());
    jgraphics_new_path(jg);
    g.restoreState();
    jgraphics_restore(jg);
    if (name == S("paint"))
        ++paintCount;
}

void BoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *view = getPatcherComponent().getView();
    if (t_jbox *b = jbox_cast(box))
        jbox_firstlayout(b);  // once per box: shown, it takes its size limits
    t_rect r;
    if (!getBoxRect(r))
        return;
    const BoxDrawParams p = getDrawParams();
    ScopedBoxContext ctx(g, t, getScaledMargin(), r.width, r.height, view);
    if (!ctx.jg)
        return;
    // Only a box made to draw a background gets one, whatever its
    // parameters say.
    if (((const t_jbox *)box)->b_drawframe && p.fillColor.alpha > 0) {
        invalidateBGIfChanged(p);
        static symbol *const bg = S("#bglayer");
        if (t_jgraphics *lg = jbox_start_layer(box, view, bg, r.width + 14, r.height + 14)) {
            const double b = p.borderThickness, c = p.cornerSize;
            jgraphics_translate(lg, 7, 7);
            jgraphics_rectangle_rounded(lg, b / 2, b / 2, r.width - b, r.height - b, c, c);
            set_source(lg, p.fillColor);
            jgraphics_fill(lg);
            jbox_end_layer(box, view, bg);
        }
        jbox_paint_layer(box, view, bg, -7, -7);
    }
    callPaintMethod(g, ctx.jg, S("paint"));
}

void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *view = getPatcherComponent().getView();
    PatcherComponent &owner = getPatcherComponent();
    t_rect r;
    if (!getBoxRect(r))
        return;
    const bool locked = owner.getLocked(), presentation = owner.getPresentation();
    const BoxDrawParams p = getDrawParams();
    const double s = (double)object_attr_getlong(box, S("cornersize"));
    const double w = r.width, h = r.height;
    ScopedBoxContext ctx(g, t, getScaledMargin(), w, h, view);
    t_jgraphics *jg = ctx.jg;
    if (!jg)
        return;
    if (((t_jbox *)box)->b_paintoverchildren)
        callPaintMethod(g, jg, S("paintoverchildren"));
    if (!presentation && isSelected()) {
        bool frame = true;
        if (zgetfn(box, S("selection_aware")) && object_method(box, S("selection_aware")))
            frame = zgetfn(view, S("formatpalette_istarget")) &&
                    object_method(view, S("formatpalette_istarget"), box);
        if (frame) {
            t_jrgba c = ui_colour("patcher_box_selection", {0.35, 0.6, 0.95, 1});
            c.alpha = 0.8;
            if (s != 0)
                jgraphics_rectangle_rounded(jg, -1, -1, w + 2, h + 2, s + 3, s + 3);
            else
                jgraphics_rectangle(jg, -1, -1, w + 2, h + 2);
            set_source(jg, c);
            jgraphics_set_line_width(jg, 2);
            jgraphics_stroke(jg);
        }
    }
    invalidateFrameIfChanged(p);
    if (p.borderThickness > 0 && p.borderColor.alpha > 0) {
        static symbol *const fr = S("#framelayer");
        if (t_jgraphics *lg = jbox_start_layer(box, view, fr, w + 14, h + 14)) {
            jgraphics_translate(lg, 7, 7);
            paintFrame(lg, p);
            jbox_end_layer(box, view, fr);
        }
        jbox_paint_layer(box, view, fr, -7, -7);
    } else {
        paintFrame(jg, p);
    }
    if (((t_jbox *)box)->b_draghilite) {
        jgraphics_rectangle_rounded(jg, 3, 3, w - 6, h - 6, s, s);
        jgraphics_set_source_rgba(jg, 0, 0, 205 / 255.0, 0.25);
        jgraphics_set_line_width(jg, 6);
        jgraphics_stroke(jg);
    }
    if (!locked) {
        const char *note = jbox_get_annotation(box);
        if (note && *note) {
            jgraphics_rectangle(jg, w - 9, 3, 6, 6);
            jgraphics_set_source_rgba(jg, 0xee / 255.0, 0xe8 / 255.0, 0xaa / 255.0, 0.7);
            jgraphics_fill(jg);
        }
    }
}

void BoxComponent::paintFrame(t_jgraphics *g, const BoxDrawParams &p)
{
    t_rect r;
    if (!getBoxRect(r))
        return;
    const double w = r.width, h = r.height, b = p.borderThickness;
    if (b > 0 && p.borderColor.alpha > 0) {
        jgraphics_rectangle_rounded(g, b / 2, b / 2, w - b, h - b, p.cornerSize, p.cornerSize);
        set_source(g, p.borderColor);
        jgraphics_set_line_width(g, b);
        jgraphics_stroke(g);
    }
    PatcherComponent &owner = getPatcherComponent();
    const bool locked = owner.getLocked(), presentation = owner.getPresentation();
    if (!presentation) {
        const t_jbox *jb = (const t_jbox *)box;
        const bool draw = jb->b_drawiolocked || !locked;
        const bool hilited = hilitedInlet >= 0 || hilitedOutlet >= 0;
        const bool expanded =
            (hover && !owner.hasPendingLines() && !owner.isActingOnBoxes()) || hilited;
        if (draw || hilited) {
            const t_jrgba U = ui_colour("patcher_io_unconnected", {0.6, 0.6, 0.6, 1});
            const t_jrgba K = ui_colour("toolbar_background_active", {0.84, 0.84, 0.84, 1});
            t_jrgba bg = {1, 1, 1, 1};
            rgba_attr(box, "bgcolor", bg);
            const t_jrgba B = jgraphics_jrgba_contrasting(&bg, 0.21);
            paintIO(g, false, draw, expanded, U, K, B);
            paintIO(g, true, draw, expanded, U, K, B);
        }
    }
    if (!presentation && !locked && !isSelected() && jbox_get_presentation(box)) {
        jgraphics_rectangle_rounded(g, 0, 0, w, h, p.cornerSize, p.cornerSize);
        set_source(g, ui_colour("presentation_frame", {0.93, 0.55, 0.8, 0.5}));
        jgraphics_set_line_width(g, 5);
        jgraphics_stroke(g);
    }
}

void BoxComponent::paintIO(t_jgraphics *g, bool outlets, bool draw, bool expanded, const t_jrgba &U,
                           const t_jrgba &K, const t_jrgba &B)
{
    object *view = getPatcherComponent().getView();
    const t_jbox *jb = (const t_jbox *)box;
    const t_jrgba hot = ui_colour("patcher_hot_inlet", {0.8, 0.35, 0.25, 1});
    const t_jrgba hot2 = ui_colour("patcher_hot_inlet", {0.95, 0.55, 0.45, 1}, true);
    const t_jrgba cool = ui_colour("patcher_cool_inlet", {0.25, 0.5, 0.8, 1});
    const t_jrgba cool2 = ui_colour("patcher_cool_inlet", {0.45, 0.7, 0.95, 1}, true);
    const t_jrgba out = ui_colour("patcher_outlet", {0.3, 0.3, 0.3, 1});
    const t_jrgba out2 = ui_colour("patcher_outlet", {0.55, 0.55, 0.55, 1}, true);
    const long n = outlets ? jbox_getnumoutlets(box) : jbox_getnuminlets(box);
    const int hilited = outlets ? hilitedOutlet : hilitedInlet;
    // A half disc along the box's edge: the lower half for inlets (their
    // flat side on the top edge), the upper half for outlets.
    auto half = [g, outlets](double x, double y, double radius, double inset) {
        const double cx = x + 3.5, cy = y + 3.5;
        if (!outlets) {
            jgraphics_arc(g, cx, cy, radius, 0, juce::MathConstants<double>::pi);
            jgraphics_move_to(g, x + inset, y + 2.5 + inset);
            jgraphics_line_to(g, x + 7 - inset, y + 2.5 + inset);
        } else {
            jgraphics_arc(g, cx, cy, radius, juce::MathConstants<double>::pi, 0);
            jgraphics_move_to(g, x + inset, y + inset);
            jgraphics_line_to(g, x + 7 - inset, y + inset);
        }
    };
    for (long i = 0; i < n; i++) {
        t_rect io;
        if (jbox_ioplacement(box, view, i, &io, nullptr, outlets ? 1 : 0) != 0)
            continue;
        const double x = io.x, y = io.y, yy = y + 0.5;
        const bool cold = !outlets && inlet_is_cold(box, i);
        const t_jrgba &first = outlets ? out : cold ? cool : hot;
        const t_jrgba &second = outlets ? out2 : cold ? cool2 : hot2;
        if (i == hilited) {
            jgraphics_ellipse(g, x - 2, y - 1.5, 11, 11);
            set_source(g, second);
            jgraphics_fill(g);
            jgraphics_ellipse(g, x, y + 0.5, 7, 7);
            set_source(g, K);
            jgraphics_fill(g);
        } else if (getPatcherComponent().isConnected(box, i, outlets)) {
            if (expanded)
                jgraphics_ellipse(g, x, yy, 7, 7);
            else
                half(x, yy, 3.5, 0);
            set_source(g, first);
            jgraphics_fill(g);
            if (expanded)
                jgraphics_ellipse(g, x + 1, yy + 1, 5, 5);
            else
                half(x, yy, 2.5, 1);
            set_source(g, K);
            jgraphics_fill(g);
        } else if (draw) {
            set_source(g, expanded || jb->b_drawiolocked ? U : B);
            if (expanded)
                jgraphics_ellipse(g, x, yy, 7, 7);
            else
                half(x, yy, 3.5, 0);
            jgraphics_fill(g);
        }
    }
}

// ---- Geometry and events ----

bool BoxComponent::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    double cx = 0, cy = 0;
    getPatcherComponent().worldToCanvas(x + getX(), y + getY(), cx, cy);
    long code = 0, index = 0;
    const long mods = juce::ModifierKeys::currentModifiers.isAltDown() ? 8 : 0;
    jbox_hittest(box, getPatcherComponent().getView(), mods, &code, &index, cx, cy);
    return code != 0;
}

void BoxComponent::resized()
{
    setBufferedToImage(isBufferedToImageWanted());
    invalidateFrame();
    layoutTextfield();
    layoutProgress();
    moved();
}

void BoxComponent::moved()
{
    const int m = getScaledMargin();
    if (contained)
        contained->setBounds(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
    if (PatcherMouse *mouse = getPatcherComponent().findMouse())
        mouse->boxMovedOrResized(*this);  // sizing handles for a selected box come into sight
}

void BoxComponent::setIOHilite(int index, bool outlet)
{
    (outlet ? hilitedOutlet : hilitedInlet) = index;
    invalidateFrame();
    repaint();
}

void BoxComponent::setHover(bool on)
{
    if (hover == on)
        return;
    hover = on;
    invalidateFrame();
    repaint();
}

void BoxComponent::setContainedComponent(juce::Component *c)
{
    delete contained.getComponent();
    contained = c;
    if (c) {
        c->getInterceptsMouseClicks(containedClicks, containedChildClicks);
        addAndMakeVisible(c);
        if (!getPatcherComponent().getLocked())
            c->setInterceptsMouseClicks(false, false);
        moved();
    }
    boxScreenRectChanged();
}

void BoxComponent::repaintCanvasInset(double inset)
{
    const int i = getScaledMargin() + (int)(getZoomController().getZoomFactor() * inset);
    const juce::Rectangle<int> area(i, i, getWidth() - 2 * i, getHeight() - 2 * i);
    g_lastInsetRepaint = {this, area};
    repaint(area);
}

#if KIV_TEST_PROBES
KIV_EXPORT long patcherview_boxrepaintprobe(object *view, object *box, double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    BoxComponent *bc = pc && box ? pc->boxComponentFromBox(box) : nullptr;
    if (!bc || !out || n < 7 || g_lastInsetRepaint.component != bc)
        return -1;
    const juce::Rectangle<int> &a = g_lastInsetRepaint.area;
    const double values[] = {(double)a.getX(),
                             (double)a.getY(),
                             (double)a.getWidth(),
                             (double)a.getHeight(),
                             (double)bc->getWidth(),
                             (double)bc->getHeight(),
                             (double)bc->getScaledMargin()};
    for (int i = 0; i < 7; i++)
        out[i] = values[i];
    return 7;
}
#endif  // KIV_TEST_PROBES

void BoxComponent::notify_rect() { updateComponentBounds(); }

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    object *view = getPatcherComponent().getView();
    if (zgetfn(box, S("patcherview_notify_presentation")))
        object_method(box, S("patcherview_notify_presentation"), view);
    if (!jbox_hiddenforview(box, view))
        setVisible(true);
    invalidateFrame();
    repaint();
}

void BoxComponent::notify_canhilite(bool locked)
{
    // An editor takes the keyboard; a player only where the object asks.
    const bool wants = !locked || jbox_get_canhilite(box);
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
    invalidateFrame();
}

void BoxComponent::notify_locked(bool locked)
{
    notify_canhilite(locked);
    if (contained)
        contained->setInterceptsMouseClicks(locked && containedClicks,
                                            locked && containedChildClicks);
    object *view = getPatcherComponent().getView();
    if (view && zgetfn(box, S("patcherview_notify_locked")))
        object_method(box, S("patcherview_notify_locked"), view);
    // A player cannot type into the box's text.
    if (locked && isEditing())
        endEdit();
}

// ---- Layers ----

object *BoxComponent::getLayer(symbol *name, bool create)
{
    if (!name)
        return nullptr;
    auto it = layers.find(name);
    if (it != layers.end())
        return it->second;
    if (!create)
        return nullptr;
    boxlayer_initclass();
    object *layer = (object *)object_new(S("nobox"), S("boxlayer"), name);
    if (layer)
        layers[name] = layer;
    return layer;
}

long BoxComponent::invalidateLayer(symbol *name)
{
    object *layer = getLayer(name, false);
    if (!layer)
        return -1;
    ((t_boxlayer *)layer)->invalid = 1;
    return 0;
}

void BoxComponent::invalidateAllLayers()
{
    for (auto &entry : layers)
        ((t_boxlayer *)entry.second)->invalid = 1;
}

long BoxComponent::removeLayer(symbol *name)
{
    auto it = layers.find(name);
    if (it == layers.end())
        return -1;
    object_free(it->second);
    layers.erase(it);
    return 0;
}

void BoxComponent::invalidateFrame()
{
    invalidateLayer(S("#framelayer"));
    invalidateLayer(S("#bglayer"));
}

void BoxComponent::invalidateBGIfChanged(const BoxDrawParams &p)
{
    if (same(bgFill, p.fillColor) && bgCorner == p.cornerSize)
        return;
    invalidateLayer(S("#bglayer"));
    bgFill = p.fillColor;
    bgCorner = p.cornerSize;
}

void BoxComponent::invalidateFrameIfChanged(const BoxDrawParams &p)
{
    if (same(frameColor, p.borderColor) && frameThickness == p.borderThickness &&
        frameCorner == p.cornerSize)
        return;
    invalidateFrame();
    frameColor = p.borderColor;
    frameThickness = p.borderThickness;
    frameCorner = p.cornerSize;
}
