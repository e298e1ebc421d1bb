// Box component painting: the background and frame layers, the object's
// own "paint", inlets and outlets, the selection frame and editing marks.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/boxcomponent_internal.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
#include "jpatcherlib/view/canvas/MouseHider.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "core/internal/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/gesture.h"
#include "kiv/jbox.h"
#include "kiv/jboxlayer.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Draws one patcher box and passes its mouse, keyboard, focus and text events on to the box's
// object. Drawing happens in two passes: paint does the background and the object's own picture,
// then paintOverChildren adds selection, frame, inlets and outlets on top of child components.
// Both register a temporary drawing context with the view, and keep background and frame in named
// layers that must be invalidated when what they show changes. Mouse events pass through the
// patcher's gesture handler, whose answer decides whether the object hears them. Calls into an
// object can delete this component, so many handlers hold a SafePointer and test it before going
// on.
const juce::Identifier BoxComponent::PROP_BOXCOMPONENT("BoxComponent");

// The factory for text editors starts out null. While it is null, initTextEditing() gives a new
// box no editor even if its object has a text field, so it has to be set before such boxes are
// built.
BoxTextField *(*BoxTextField::make)(BoxComponent &, object *, bool) = nullptr;

namespace {

// Exact comparison without tolerance: one side is a stored copy of the other's earlier value, so
// unchanged colours match, and a needless mismatch would cost no more than one redraw.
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
    // Both colours start as the single one already found, so there is a usable value for the
    // second even if the pair lookup leaves it alone.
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
    // Writes to out only when all four components were read. Callers can therefore preset a
    // default and ignore the result, as paintFrame does with white.
    double v[4];
    if (object_attr_getdouble_array(o, S(name), 4, v) != 4)
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// An inlet the object reports as cold draws in the cold colours.
bool inlet_is_cold(object *box, long index)
{
    // The object inside the box is asked first, and the box itself when there is none. The flag
    // starts at 0, so an object without the method, or one that leaves the flag alone, counts as
    // hot.
    object *o = jbox_get_object(box);
    if (!o)
        o = box;
    method m = zgetfn(o, _sym_inletinfo);
    if (!m)
        return false;
    char cold = 0;
    as_fn<void (*)(object *, void *, long, char *)>(m)(o, box, index, &cold);
    return cold != 0;
}

}  // namespace

namespace {
// Holds the component and area of the latest repaintCanvasInset() call. The component pointer is
// not owned; the destructor clears the record when it names the dying box.
BoxInsetRepaint g_lastInsetRepaint;
}  // namespace

const BoxInsetRepaint &boxcomponent_lastinsetrepaint() { return g_lastInsetRepaint; }

// The order matters at the end: notify_locked() looks at the text editor and sends the box a
// message, so the editor and the watchers are set up before it. The patcher's current lock state
// is applied here because a new box has not yet received any lock change.
BoxComponent::BoxComponent(PatcherComponent &o, object *b)
    : SelectableComponent(o), DragRecipient(this), box(b)
{
    getProperties().set(PatcherComponent::PROP_SELECTED, false);
    getProperties().set(PROP_BOXCOMPONENT, true);
    if (object_attr_getlong(box, _sym_opaque))
        setOpaque(true);
    // Decided again in resized(), since the answer depends on the component's size and zoom.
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
    // The map owns its layer objects: getLayer() creates them, and they are freed either here or
    // one at a time in removeLayer().
    for (auto &entry : layers)
        object_free(entry.second);
    layers.clear();
    object *view = getPatcherComponent().getView();
    // A box may delete the component it gave us when it hears its view goes
    // (svgcolor does): what is left of it is deleted here, never twice.
    if (view && zgetfn(box, _sym_freepatcherview))
        object_method(box, _sym_freepatcherview, view);
    // The weak pointer reads null once the component has been deleted elsewhere, and deleting null
    // does nothing. That is why the box is told about the view first and the pointer is read
    // afterwards.
    delete contained.getComponent();
    contained = nullptr;
}

symbol *BoxComponent::getType() { return _sym_box; }

// The margin in whole pixels at the current zoom. Drawing offset, clip, contained component, text
// editor and progress bar all start from this one rounded value, which keeps them aligned with
// each other.
int BoxComponent::getScaledMargin() const
{
    return roundHalfUp(margin * getZoomController().getZoomFactor());
}

// A box that is in the presentation has its rectangle looked up for this view; any other uses its
// patching rectangle. On false the contents of r must not be relied on, and the drawing methods
// then draw nothing.
bool BoxComponent::getBoxRect(t_rect &r) const
{
    object *view = getPatcherComponent().getView();
    const long err = jbox_get_presentation(box) ? jbox_get_rect_for_view(box, view, &r)
                                                : jbox_get_patching_rect(box, &r);
    return err == 0;
}

// The component is larger than the box by the margin on each side, in canvas units. With a margin
// of 7, a 100 by 20 box at (50, 30) gives (43, 23, 114, 34). The rectangle is preset to zeros
// because a failed lookup is not checked here.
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

// Buffering needs three things: the box asks for it, the zoom is at most 4, and the size is
// accepted as cacheable. The image's pixel count grows with the square of the zoom, so a box at 4
// times already needs 16 times the pixels.
bool BoxComponent::isBufferedToImageWanted() const
{
    return object_attr_getlong(box, _sym_useimagebuffer) != 0 &&
           getZoomController().getZoomFactor() <= 4.0 &&
           drawbounds_cacheable(getWidth(), getHeight());
}

// ---- Painting ----

namespace {

// The context objects draw with during one paint call: box coordinates,
// registered with the view for the call's length.
class ScopedBoxContext
{
public:
    // The shift is applied after t, so m is in pixels while w and h are in box units. It puts (0,
    // 0) at the box's corner instead of the component's. The extra 14 leaves 7 units on each side
    // for what is drawn beyond the edge.
    ScopedBoxContext(juce::Graphics &g, const juce::AffineTransform &t, int m, double w, double h,
                     object *v)
        : view(v)
    {
        jg = jgraphics_create_internal(g, t.translated((float)m, (float)m), w + 14, h + 14);
        patcherview_set_jgraphics(view, jg);
    }
    // The view lets go of the context before it is destroyed, so it does not keep a dead pointer.
    // It is set to null, not to an earlier context, so two of these must not overlap on one view.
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

// The method receives just the box and the view, and finds its context through the view, so jg
// must be the one ScopedBoxContext registered. A missing method or context makes this a no-op.
void BoxComponent::callPaintMethod(juce::Graphics &g, t_jgraphics *jg, symbol *name)
{
    method m = zgetfn(box, name);
    if (!m || !jg)
        return;
    const int mg = getScaledMargin();
    // Both the drawing context and the JUCE graphics state are saved, because the object may
    // change either and more is drawn afterwards. They are restored in reverse order.
    jgraphics_save(jg);
    g.saveState();
    // Limits the object to its own rectangle plus one pixel at the right and bottom. A component
    // 114 wide with a scaled margin of 7 gives a clip 101 wide, starting at 7.
    g.reduceClipRegion(mg, mg, getWidth() + 1 - 2 * mg, getHeight() + 1 - 2 * mg);
    jgraphics_new_path(jg);
    as_fn<void (*)(object *, object *)>(m)(box, getPatcherComponent().getView());
    // Drops any path the object left unfinished, which the next fill or stroke would otherwise
    // include.
    jgraphics_new_path(jg);
    g.restoreState();
    jgraphics_restore(jg);
    // Counts the object's main paint alone; a call for "paintoverchildren" goes through here
    // without being counted.
    if (name == _sym_paint)
        ++paintCount;
}

// The background goes down first and the object draws over it. A box with no rectangle in this
// view is left undrawn.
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
        // Has to come before the layer is started, since the invalid mark is what asks for a fresh
        // drawing.
        invalidateBGIfChanged(p);
        static symbol *const bg = S("#bglayer");
        // A context comes back when the layer needs drawing; with null the stored picture stands.
        // jbox_paint_layer() runs in both cases, because it is what puts the picture on screen.
        if (t_jgraphics *lg = jbox_start_layer(box, view, bg, r.width + 14, r.height + 14)) {
            const double b = p.borderThickness, c = p.cornerSize;
            // The layer is 14 units larger than the box. Moving in by 7 here and painting the
            // layer at -7 cancel out, leaving a 7 unit rim around the box.
            jgraphics_translate(lg, 7, 7);
            // Inset by half the border so the fill ends at the middle of the border line. A 100 by
            // 20 box with a border of 2 is filled from (1, 1) at 98 by 18.
            jgraphics_rectangle_rounded(lg, b / 2, b / 2, r.width - b, r.height - b, c, c);
            set_source(lg, p.fillColor);
            jgraphics_fill(lg);
            jbox_end_layer(box, view, bg);
        }
        jbox_paint_layer(box, view, bg, -7, -7);
    }
    callPaintMethod(g, ctx.jg, _sym_paint);
}

// JUCE calls this after the child components are painted, so the selection, frame and marks stay
// visible over a contained component. The order below is the stacking order: the object's overlay,
// selection, frame with inlets and outlets, drag highlight, annotation mark.
void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *view = getPatcherComponent().getView();
    PatcherComponent &owner = getPatcherComponent();
    t_rect r;
    if (!getBoxRect(r))
        return;
    const bool locked = owner.getLocked(), presentation = owner.getPresentation();
    const BoxDrawParams p = getDrawParams();
    // The corner size from the box's own attribute, used for the selection and drag outlines. The
    // frame uses the one in the drawing parameters instead.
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
        // A box that answers nonzero here gets no standard selection frame, except while the view
        // reports it as the format palette's target. A box without the method gets the frame
        // whenever it is selected.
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
    // Like the background check, this must run before the frame layer is started.
    invalidateFrameIfChanged(p);
    if (p.borderThickness > 0 && p.borderColor.alpha > 0) {
        // The layer holds inlets and outlets as well as the border, because paintFrame() draws
        // both. A change in hover, highlight or lock state therefore has to invalidate it, or the
        // old discs would stay on screen.
        static symbol *const fr = S("#framelayer");
        if (t_jgraphics *lg = jbox_start_layer(box, view, fr, w + 14, h + 14)) {
            jgraphics_translate(lg, 7, 7);
            paintFrame(lg, p);
            jbox_end_layer(box, view, fr);
        }
        jbox_paint_layer(box, view, fr, -7, -7);
    } else {
        // Without a visible border there is no layer, but paintFrame() is still needed for the
        // inlets, outlets and presentation mark. They are then drawn afresh on each paint.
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

// The base class handles the move in all cases. The object is told, without position or files,
// just when running as run-only.
void BoxComponent::fileDragMove(const juce::StringArray &files, int x, int y)
{
    DragRecipient::fileDragMove(files, x, y);
    static symbol *const s_filedragmove = gensym("filedragmove");
    if (!kiv_isrunonly())
        return;
    if (object *o = jbox_get_object(box); o && zgetfn(o, s_filedragmove))
        object_method(o, s_filedragmove);
}

// Draws into either the frame layer or the direct context; both have the box's top left corner at
// (0, 0), so the coordinates are the same. A box with no rectangle gets nothing.
void BoxComponent::paintFrame(t_jgraphics *g, const BoxDrawParams &p)
{
    t_rect r;
    if (!getBoxRect(r))
        return;
    PatcherComponent &owner = getPatcherComponent();
    const bool locked = owner.getLocked(), presentation = owner.getPresentation();
    // A run-only look takes over the whole frame. Returning here means the border, inlets, outlets
    // and presentation mark below are left to the hook.
    if (kiv_isrunonly() && g_patcherview_runonly_look_hooks.box_paintframe) {
        g_patcherview_runonly_look_hooks.box_paintframe(box, owner.getView(), g, r.width, r.height,
                                                        p.cornerSize, p.borderThickness,
                                                        &p.borderColor, locked, presentation);
        return;
    }
    const double w = r.width, h = r.height, b = p.borderThickness;
    if (b > 0 && p.borderColor.alpha > 0) {
        // The line is centred half its width inside the edge, so the border lies wholly within the
        // box: with a border of 2, it covers 0 to 2.
        jgraphics_rectangle_rounded(g, b / 2, b / 2, w - b, h - b, p.cornerSize, p.cornerSize);
        set_source(g, p.borderColor);
        jgraphics_set_line_width(g, b);
        jgraphics_stroke(g);
    }
    if (!presentation) {
        const t_jbox *jb = (const t_jbox *)box;
        // Decides about unconnected inlets and outlets alone. When it is false but something is
        // highlighted, paintIO() still draws the highlighted one and those with connections.
        const bool draw = jb->b_drawiolocked || !locked;
        const bool hilited = hilitedInlet >= 0 || hilitedOutlet >= 0;
        // Whole discs appear under the mouse, but not while a line is being drawn or boxes are
        // being acted on. A highlight overrides that and expands them in any case.
        const bool expanded =
            (hover && !owner.hasPendingLines() && !owner.isActingOnBoxes()) || hilited;
        if (draw || hilited) {
            const t_jrgba U = ui_colour("patcher_io_unconnected", {0.6, 0.6, 0.6, 1});
            const t_jrgba K = ui_colour("toolbar_background_active", {0.84, 0.84, 0.84, 1});
            // White stands in when the box has no four-component "bgcolor", since rgba_attr() then
            // leaves the value as it is. The muted disc colour is derived from it by contrast.
            t_jrgba bg = {1, 1, 1, 1};
            rgba_attr(box, "bgcolor", bg);
            const t_jrgba B = jgraphics_jrgba_contrasting(&bg, 0.21);
            paintIO(g, false, draw, expanded, U, K, B);
            paintIO(g, true, draw, expanded, U, K, B);
        }
    }
    // Marks boxes that also belong to the presentation while patching. The line is 5 wide and
    // centred on the edge, so half of it lies outside the box.
    if (!presentation && !locked && !isSelected() && jbox_get_presentation(box)) {
        jgraphics_rectangle_rounded(g, 0, 0, w, h, p.cornerSize, p.cornerSize);
        set_source(g, ui_colour("presentation_frame", {0.93, 0.55, 0.8, 0.5}));
        jgraphics_set_line_width(g, 5);
        jgraphics_stroke(g);
    }
}

// Draws one side's discs in one of three forms: highlighted, connected, or unconnected. The
// unconnected form is the one that depends on draw, and expanded chooses between a whole disc and
// a half.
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
        // The disc's place is 7 units wide, so its centre is 3.5 in. For the smaller inner half,
        // an inset of 1 with a radius of 2.5 keeps the shape inside the outer one, leaving a
        // coloured rim.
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
        // A nonzero result means there is no place for this one in the view, so it is skipped and
        // the rest are still drawn.
        if (jbox_ioplacement(box, view, i, &io, nullptr, outlets ? 1 : 0) != 0)
            continue;
        const double x = io.x, y = io.y, yy = y + 0.5;
        const bool cold = !outlets && inlet_is_cold(box, i);
        // Outlets have no cold form, so the object is asked about its inlets alone.
        const t_jrgba &first = outlets ? out : cold ? cool : hot;
        const t_jrgba &second = outlets ? out2 : cold ? cool2 : hot2;
        if (i == hilited) {
            // Both discs share the centre (x + 3.5, y + 4): 11 wide in the bright colour, then 7
            // wide in the inner colour, which leaves a ring 2 units thick.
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
            // An inner disc of 5 over an outer one of 7 leaves a ring 1 unit thick, the mark of a
            // connected inlet or outlet.
            if (expanded)
                jgraphics_ellipse(g, x + 1, yy + 1, 5, 5);
            else
                half(x, yy, 2.5, 1);
            set_source(g, K);
            jgraphics_fill(g);
        } else if (draw) {
            // The condition covers both tests before the choice: expanded discs, and those of a
            // box that shows them when locked, use the plain unconnected colour; the rest use the
            // one derived from the background.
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
    // Mouse events reach the box where this returns true. A point inside the component can still
    // be refused by the box object's own test, and then goes to whatever lies behind.
    if (!juce::Component::hitTest(x, y))
        return false;
    double cx = 0, cy = 0;
    // The incoming point is relative to this component, so the component's place in the layer is
    // added before converting to canvas coordinates.
    const juce::Point<int> at = LayerRunComponent::boundsInLayer(*this).getPosition();
    getPatcherComponent().worldToCanvas(x + at.x, y + at.y, cx, cy);
    long code = 0, index = 0;
    // Option is the one modifier handed to this test; mouseDown() repeats the test with the full
    // set.
    const long mods = juce::ModifierKeys::currentModifiers.isAltDown() ? 8 : 0;
    jbox_hittest(box, getPatcherComponent().getView(), mods, &code, &index, cx, cy);
    return code != 0;
}

// A new size changes both the buffering decision and the layers' dimensions, so they are dealt
// with first. moved() is then called because it also sets the contained component's size.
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
    // Uses the lookup that may return null, since a box can still be moved when the view's mouse
    // handler is already gone.
    if (PatcherGestureHandler *mouse = getPatcherComponent().findMouse())
        mouse->boxMovedOrResized(*this);  // sizing handles for a selected box come into sight
}

// A negative index clears the highlight. The discs are part of the frame layer, so the layer is
// invalidated before the repaint; a repaint alone would show the stored picture.
void BoxComponent::setIOHilite(int index, bool ofOutlet)
{
    (ofOutlet ? hilitedOutlet : hilitedInlet) = index;
    invalidateFrame();
    repaint();
}

void BoxComponent::setHover(bool on)
{
    // Leaves early when nothing changes, which spares the frame layer a redraw for repeated
    // notices.
    if (hover == on)
        return;
    hover = on;
    invalidateFrame();
    repaint();
}

// Takes ownership of c and deletes the component held before; null just removes it. The new
// component's own mouse settings are remembered before they are changed, because notify_locked()
// and passToContainedChild() restore them later.
void BoxComponent::setContainedComponent(juce::Component *c)
{
    delete contained.getComponent();
    contained = c;
    if (c) {
        c->getInterceptsMouseClicks(containedClicks, containedChildClicks);
        addAndMakeVisible(c);
        // In an unlocked view the box has to receive the clicks itself so that it can be selected
        // and moved.
        if (!getPatcherComponent().getLocked())
            c->setInterceptsMouseClicks(false, false);
        moved();
    }
    boxScreenRectChanged();
}

// Repaints the box less an inset given in canvas units. At zoom 2 with a scaled margin of 14, an
// inset of 3 gives 14 + 6 = 20 pixels on each side, so a component 228 wide repaints 188. The
// zoomed inset is cut down to whole pixels, not rounded.
void BoxComponent::repaintCanvasInset(double inset)
{
    const int i = getScaledMargin() + (int)(getZoomController().getZoomFactor() * inset);
    const juce::Rectangle<int> area(i, i, getWidth() - 2 * i, getHeight() - 2 * i);
    g_lastInsetRepaint = {this, area};
    repaint(area);
}

void BoxComponent::notify_rect() { updateComponentBounds(); }

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    object *view = getPatcherComponent().getView();
    if (zgetfn(box, _sym_patcherview_notify_presentation))
        object_method(box, _sym_patcherview_notify_presentation, view);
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
    // The frame's look depends on the lock state, so its stored picture cannot be kept.
    invalidateFrame();
}

// Also called from the constructor. The contained component gets the mouse only while locked, and
// then no more than it originally asked for. Editing ends last, after the box and its object have
// taken on the new state.
void BoxComponent::notify_locked(bool locked)
{
    notify_canhilite(locked);
    if (contained)
        contained->setInterceptsMouseClicks(locked && containedClicks,
                                            locked && containedChildClicks);
    object *view = getPatcherComponent().getView();
    if (view && zgetfn(box, _sym_patcherview_notify_locked))
        object_method(box, _sym_patcherview_notify_locked, view);
    // A player cannot type into the box's text.
    if (locked && isEditing())
        endEdit();
}

// ---- Layers ----

object *BoxComponent::getLayer(symbol *name, bool create)
{
    // Looks a layer up and, if create is set, makes it on first use. A null name, or a missing
    // layer without create, gives null.
    if (!name)
        return nullptr;
    auto it = layers.find(name);
    if (it != layers.end())
        return it->second;
    if (!create)
        return nullptr;
    boxlayer_initclass();
    object *layer = (object *)object_new(_sym_nobox, _sym_boxlayer, name);
    // A failed creation is not stored, so a later call tries again instead of finding a null
    // entry.
    if (layer)
        layers[name] = layer;
    return layer;
}

// Marks the layer for redrawing and does not repaint by itself. A layer that has not been created
// gives -1, which invalidateFrame() ignores.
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

// Frees the layer object before erasing its entry, since the map holds a plain pointer that would
// otherwise be lost. An unknown name gives -1.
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

// Compares the fill and corner with those of the last drawing and remembers the new ones. Called
// from paint, so a changed parameter shows up without anyone having to announce it.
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
    // Drops the background layer too: its rectangle is inset by half the border thickness, which
    // invalidateBGIfChanged() does not compare.
    invalidateFrame();
    frameColor = p.borderColor;
    frameThickness = p.borderThickness;
    frameCorner = p.cornerSize;
}

// Box component mouse events: each asks the patcher component first (it
// selects, moves, sizes and connects), and when it answers so, the object
// gets the event with the point relative to the box's rectangle. This is
// how a locked patcher is played. A box whose own component holds child
// components, played in an unlocked view, hands the click to the child
// under the press (the mouse target) until the release.

namespace {

// The process-wide point the drag deltas of "mousedragdelta" start from.
juce::Point<int> s_lastorigin;

using MouseFn = long (*)(object *, object *, t_pt, long);

// A token for comparing owners, not a pointer to follow. It is the same for all boxes, so a
// gesture left open by one box can be closed by the next press on another.
void *gesture_owner() { return (void *)1; }

}  // namespace

// Converts the event to canvas coordinates and subtracts the box's corner in this view. A click at
// canvas (60, 40) on a box at (50, 30) becomes (10, 10). The event is first made relative to this
// component, because it may come from a child.
void BoxComponent::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, t_pt &pt,
                                                   long &modifiers)
{
    PatcherComponent &pc = getPatcherComponent();
    double cx = 0, cy = 0;
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    pc.componentPositionToCanvas(*this, p.x, p.y, cx, cy);
    t_rect r = {};
    jbox_get_rect_for_view(box, pc.getView(), &r);
    pt = {cx - r.x, cy - r.y};
    modifiers = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
}

// Sends one mouse message and returns the object's answer, or 0 when nothing handles it. The
// receiver may be an object other than the box. A user gesture opens before the object hears
// "mousedown" and closes after it has heard "mouseup", so what it does in between belongs to that
// gesture.
long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector)
{
    t_pt pt;
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, pt, mods);
    static symbol *const down = _sym_mousedown, *const up = _sym_mouseup;
    if (selector == down) {
        // A gesture still open from an earlier press is ended first, so each press begins its own.
        if (usergesture_isowner(gesture_owner()))
            usergesture_end();
        usergesture_begin(gesture_owner());
    }
    long r = 0;
    object *target = object_method_direct_getobject(box, selector);
    if (method m = object_method_direct_getmethod(box, selector); m && target)
        r = as_fn<MouseFn>(m)(target, getPatcherComponent().getView(), pt, mods);
    if (selector == up && usergesture_isowner(gesture_owner()))
        usergesture_end();
    return r;
}

// A press goes through several stages, any of which can end it: an unlocked box that wants to be
// played, the object's context menu, the patcher's gesture handler, then a text editor or
// contained child. What is left reaches the object as "mousedown".
void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent &pc = getPatcherComponent();
    PatcherGestureHandler &mouse = pc.getMouse();
    long hit = 0, index = 0;
    // Cleared first so that a press which stops along the way does not lead to a "mouseup" the
    // object has no "mousedown" for.
    gotMouseDown = false;
    bool unlockedPlay = false;
    if (!pc.getLocked() && !mouse.hasPendingLines() &&
        sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0) {
        unlockedPlay = true;
        const juce::Point<int> w = e.getEventRelativeTo(&pc.getWorldComponent()).getPosition();
        double cx, cy;
        pc.worldToCanvas(w.x, w.y, cx, cy);
        jbox_hittest(box, pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0), &hit,
                     &index, cx, cy);
        // Codes 2 and 3 leave the press to normal editing even though the object wants to be
        // played. For other codes the selection is cleared and this box becomes the one in use.
        if (hit != 2 && hit != 3) {
            pc.setSelectedBoxes({});
            pc.setSelectedLines({});
            if (contained)
                contained->setWantsKeyboardFocus(true);
            mouse.setCurrentUseBox(this);
        } else {
            // Back to the values a box gets when it is not being played, so that boxDown() treats
            // this as an ordinary editing press.
            hit = index = 0;
            unlockedPlay = false;
        }
    }
    if (pc.getLocked() && e.mods.isPopupMenu()) {
        // With help in locked patchers, Option with the popup click asks
        // for help instead of the object's own menu.
        const bool help = preferences_getlong("helpinlockedpatchers") && e.mods.isAltDown();
        if (!help && sendMouseMessage(e, _sym_boxcontextmenu) != 0)
            return;
    }
    // boxDown() has to run before self is tested, because it can delete this component. The last
    // test in the condition catches that case before any member is used.
    if (!mouse.boxDown(e, *this, (int)hit, (int)index, true) || !self)
        return;
    // The click took the keyboard focus before the press was known to
    // play the object: the object hears of it now.
    if (unlockedPlay && hasKeyboardFocus(true))
        handleFocusGained(juce::Component::focusChangedByMouseClick);
    if (!self)
        return;
    // The two cases differ: a text editor hears the press and the object hears it too, while a
    // contained child takes the press for itself.
    if (!pc.getLocked()) {
        if (BoxTextField *tf = getTextfieldComponent(); tf && !isViewHolder())
            tf->mouseDown(e.getEventRelativeTo(tf));
        else if (passToContainedChild(e, unlockedPlay))
            return;
    }
    if (!self)
        return;
    // Set before the message, because the release may arrive while the object is still handling
    // the press. The test afterwards then finds the flag cleared and does not hide the cursor for
    // a drag that is over.
    gotMouseDown = true;
    savedCursor = getMouseCursor();
    sendMouseMessage(e, _sym_mousedown);
    if (self && jbox_get_mousedragdelta(box) && gotMouseDown) {
        s_lastorigin = e.getMouseDownScreenPosition();
        // Read again because the object may have changed its cursor while handling the press; this
        // is the one mouseUp() brings back.
        savedCursor = getMouseCursor();
        setMouseCursor(juce::MouseCursor::NoCursor);
    }
}

// Returns true when a child took the press, and the object then gets no "mousedown". Command and
// Shift together keep the press with the box, as does a component that wanted no clicks.
bool BoxComponent::passToContainedChild(const juce::MouseEvent &e, bool unlockedPlay)
{
    if (!contained || !(containedClicks || containedChildClicks) ||
        (e.mods.isCommandDown() && e.mods.isShiftDown()))
        return false;
    // Clicks must be on before the lookup, because getComponentAt() passes over components that
    // refuse them. They are turned off again if no child lies under the press.
    contained->setInterceptsMouseClicks(containedClicks, containedChildClicks);
    juce::Component *child = getComponentAt(e.getPosition());
    if (!child || child == this) {
        contained->setInterceptsMouseClicks(false, false);
        return false;
    }
    juce::Component::SafePointer<BoxComponent> self(this);
    // Set before the child hears the press, so that drags and the release already go to it. Being
    // a weak pointer, it reads null if the child deletes itself in response.
    mouseTarget = child;
    if (unlockedPlay)
        child->toFront(true);
    child->mouseDown(e.getEventRelativeTo(child));
    // Still true when the box is gone: the press has been used, and the caller must return without
    // touching its members.
    if (!self)
        return true;
    savedCursor = getMouseCursor();
    if (juce::Component *target = mouseTarget.getComponent())
        setMouseCursor(target->getMouseCursor());
    return true;
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    // While a child holds the press it gets the drags directly, without asking the gesture
    // handler. The pointer is read again afterwards because the child may have gone.
    if (juce::Component *target = mouseTarget.getComponent()) {
        target->mouseDrag(e.getEventRelativeTo(target));
        if (juce::Component *still = mouseTarget.getComponent())
            setMouseCursor(still->getMouseCursor());
        return;
    }
    if (!getPatcherComponent().getMouse().boxDrag(e, *this))
        return;
    if (!jbox_get_mousedragdelta(box)) {
        sendMouseMessage(e, _sym_mousedrag);
        return;
    }
    // The object receives the movement since the previous event, not since the press. A pointer
    // going from 500 to 503 sends 3, and staying there sends nothing.
    const juce::Point<int> now = e.getScreenPosition();
    const juce::Point<int> d = now - s_lastorigin;
    s_lastorigin = now;
    if (d.x == 0 && d.y == 0)
        return;
    long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    symbol *s = _sym_mousedragdelta;
    object *target = object_method_direct_getobject(box, s);
    if (method m = object_method_direct_getmethod(box, s); m && target)
        as_fn<MouseFn>(m)(target, getPatcherComponent().getView(), t_pt{(double)d.x, (double)d.y},
                          mods);
    // An endless relative drag: the hidden cursor is kept away from the
    // screen's edges.
    juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                                    e.getMouseDownScreenPosition())
                                    ? juce::Desktop::getInstance()
                                          .getDisplays()
                                          .getDisplayForPoint(e.getMouseDownScreenPosition())
                                          ->userArea
                                    : juce::Rectangle<int>();
    // Stays empty when no display is found, and the pointer is then left alone. Otherwise a band
    // of 10 pixels along the edges counts as outside, so the pointer is moved before the screen
    // can stop it.
    area = area.reduced(10);
    if (!area.isEmpty() && !area.contains(now)) {
        const juce::Point<int> centre(area.getX() + area.getWidth() / 2,
                                      area.getY() + area.getHeight() / 2);
        jmouse_setposition_global(centre.x, centre.y);
        // The next delta is measured from the new place. Without this, the jump to the centre
        // would reach the object as a large movement.
        s_lastorigin = centre;
    }
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (juce::Component *target = mouseTarget.getComponent()) {
        target->mouseUp(e.getEventRelativeTo(target));
        if (!self)
            return;
        static symbol *const continuous = gensym("unlockedinteraction_continuousfocus");
        // A box that answers nonzero stays in play after the release: the child remains the mouse
        // target and the box remains in use, until handleFocusLost() ends both.
        const bool keep = zgetfn(box, continuous) && object_method(box, continuous) != nullptr;
        if (!keep) {
            PatcherComponent &pc = getPatcherComponent();
            // The state of playing is taken down before boxUp(), so the gesture handler sees an
            // ordinary box again. The contained component gives up the mouse as it had before the
            // press.
            mouseTarget = nullptr;
            if (t_patcherview *v = patcherview_cast(pc.getView()))
                v->unlockedinteraction = 0;
            pc.getMouse().setCurrentUseBox(nullptr);
            if (contained && !pc.getLocked())
                contained->setInterceptsMouseClicks(false, false);
            setMouseCursor(savedCursor);
            pc.getMouse().boxUp(e, *this);
            return;
        }
    }
    // The object gets no "mouseup" on this path, and it is sendMouseMessage() that normally closes
    // the gesture, so it is closed here.
    if (!getPatcherComponent().getMouse().boxUp(e, *this)) {
        if (usergesture_isowner(gesture_owner()))
            usergesture_end();
        return;
    }
    if (!self || !gotMouseDown)
        return;
    if (jbox_get_mousedragdelta(box)) {
        // A relative drag ends with the pointer back where it was pressed, and the "mouseup"
        // reports that point too, not wherever the hidden pointer had wandered.
        jmouse_setposition_global(e.getMouseDownScreenPosition().x,
                                  e.getMouseDownScreenPosition().y);
        setMouseCursor(savedCursor);
        sendMouseMessage(e.withNewPosition(e.getMouseDownPosition()), _sym_mouseup);
    } else {
        sendMouseMessage(e, _sym_mouseup);
    }
    if (self)
        gotMouseDown = false;
}

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxMove(e, *this))
        sendMouseMessage(e, _sym_mousemove);
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    showAnnotation();
    if (getPatcherComponent().getMouse().boxEnter(e, *this))
        sendMouseMessage(e, _sym_mouseenter);
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    clearAnnotation();
    if (getPatcherComponent().getMouse().boxExit(e, *this))
        sendMouseMessage(e, _sym_mouseleave);
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxDoubleClick(e, *this))
        sendMouseMessage(e, _sym_mousedoubleclick);
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w)
{
    PatcherComponent &pc = getPatcherComponent();
    if (!pc.getMouse().boxWheel(e, *this)) {
        // An object played in an unlocked view may take the wheel itself.
        static symbol *const direct = gensym("mousewheeldirect");
        method m = zgetfn(box, direct);
        if (m && !pc.getLocked() && !pc.getMouse().hasPendingLines() &&
            sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0) {
            // This method takes the JUCE event itself, by a pointer that is good for the length of
            // the call, and the wheel amounts as they came.
            as_fn<void (*)(object *, object *, const juce::MouseEvent *, double, double)>(m)(
                box, pc.getView(), &e, (double)w.deltaX, (double)w.deltaY);
            return;
        }
        // Otherwise the patcher around the box scrolls.
        juce::Component::mouseWheelMove(e, w);
        return;
    }
    symbol *s = _sym_mousewheel;
    object *target = object_method_direct_getobject(box, s);
    method m = object_method_direct_getmethod(box, s);
    // Without a handler the wheel goes to the surrounding patcher, so that scrolling does not stop
    // over boxes that have no use for it.
    if (!m || !target || !zgetfn(target, s)) {
        juce::Component::mouseWheelMove(e, w);
        return;
    }
    t_pt pt;
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, pt, mods);
    // The call carries two amounts more than other mouse messages, so it cannot go through
    // sendMouseMessage().
    as_fn<long (*)(object *, object *, t_pt, long, double, double)>(m)(
        target, pc.getView(), pt, mods, (double)w.deltaX, (double)w.deltaY);
}

// Box component keys, focus, hint, progress bar and watchers: keys reach
// the object only when the patcher component lets them (a locked view, or
// the object played in an unlocked one), every key the object heard going
// down also goes up for it, the hint shows only where a player sees it,
// and the patcher's box listeners hear of the mouse over each box.

namespace {

// Keys handed to an object as "key" whose "keyup" is still due; shared by
// all boxes (only one has the keyboard at a time).
std::vector<juce::KeyPress> &pressed_keys()
{
    static std::vector<juce::KeyPress> keys;
    return keys;
}

bool same_key(const juce::KeyPress &a, const juce::KeyPress &b)
{
    // The typed character is left out of the comparison: key code and modifiers alone decide
    // whether two presses are the same key.
    return a.getKeyCode() == b.getKeyCode() && a.getModifiers() == b.getModifiers();
}

// Listens beside the box's own handlers, so box listeners hear of the mouse whether or not the
// gesture handler lets the object have the event. It registers on construction and unregisters on
// destruction, and the box owns it, so the reference stays good.
class BoxComponentMouseListener : public juce::MouseListener
{
public:
    explicit BoxComponentMouseListener(BoxComponent &b) : bc(b)
    {
        bc.addMouseListener(this, false);
    }
    ~BoxComponentMouseListener() override { bc.removeMouseListener(this); }

    void mouseMove(const juce::MouseEvent &) override
    {
        // A box that follows the mouse turns tracking on; another box in a locked view turns off
        // tracking still on from before.
        if (tracks()) {
            patcherview_set_tooltip_tracking(1);
            patcherview_track_tooltip_for_component(&bc);
        } else if (bc.getPatcherComponent().getLocked() && patcherview_get_tooltip_tracking())
            patcherview_stop_tooltip_tracking();
        tell(S("boxmousemove"));
    }
    void mouseEnter(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_start_tooltip_tracking();
        tell(S("boxmouseenter"));
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_stop_tooltip_tracking();
        tell(S("boxmouseleave"));
    }
    void mouseDrag(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_track_tooltip_for_component(&bc);
    }

private:
    // In a locked view, a box whose hint follows the mouse.
    bool tracks() const
    {
        return bc.getPatcherComponent().getLocked() && jbox_get_hinttrack(bc.getObject());
    }
    // Does nothing for a patcher without a record or a listener list. Listeners that lack the
    // method for this event are passed over.
    void tell(symbol *what)
    {
        jpatcher_record *p = jpatcher_cast(bc.getPatcherComponent().getPatcher());
        t_linklist *listeners = p ? jpatcher_extra_get(p)->boxlisteners : nullptr;
        if (!listeners)
            return;
        // A listener may leave the list as it hears: the list is walked
        // from a copy.
        std::vector<object *> all;
        for (long i = 0; i < linklist_getsize(listeners); i++)
            all.push_back((object *)linklist_getindex(listeners, i));
        for (object *l : all)
            if (zgetfn(l, what))
                object_method(l, what, bc.getObject(), bc.getPatcherComponent().getView());
    }

    BoxComponent &bc;
};

// Exists to tell the object about changes of screen position and visibility. The using lines keep
// the base class's overloads with other parameters from being hidden by the overrides.
class MyComponentMovementWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit MyComponentMovementWatcher(BoxComponent &b) : juce::ComponentMovementWatcher(&b), bc(b)
    {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool, bool) override { bc.boxScreenRectChanged(); }
    // Moving to another window can change the screen position while the bounds stay the same, so
    // it is reported as a move.
    void componentPeerChanged() override { componentMovedOrResized(true, false); }
    void componentVisibilityChanged() override
    {
        object *box = bc.getObject();
        if (zgetfn(box, S("boxvisibilitychanged")))
            object_method(box, S("boxvisibilitychanged"), bc.getPatcherComponent().getView(),
                          (void *)(intptr_t)(bc.isVisible() ? 1 : 0));
    }

private:
    BoxComponent &bc;
};

// Gives null for a view without a component or a null box, and the progress messages are then
// dropped.
BoxComponent *box_component(object *view, object *box)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    return pc && box ? pc->boxComponentFromBox(box) : nullptr;
}

void view_startprogress(object *view, object *box, double *progress)
{
    if (BoxComponent *bc = box_component(view, box))
        bc->startProgress(progress);
}

void view_stopprogress(object *view, object *box)
{
    if (BoxComponent *bc = box_component(view, box))
        bc->stopProgress();
}

const class_methodentry kBoxEventMethods[] = {
    {"startprogress", as_method(view_startprogress), ATOM_CANT},
    {"stopprogress", as_method(view_stopprogress), ATOM_CANT},
};

}  // namespace

// The patcher decides first; if it refuses, the object hears nothing and no "keyup" becomes due.
// The result is true only if the object used the key.
bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    PatcherComponent &pc = getPatcherComponent();
    if (!pc.keyPressed(key, this))
        return false;
    std::vector<juce::KeyPress> &keys = pressed_keys();
    // A held key repeats its press many times but is let go once, so it is listed once. It is
    // listed before the object hears it, so that a loss of focus during the call still produces
    // the "keyup".
    if (std::none_of(keys.begin(), keys.end(), [&](auto &k) { return same_key(k, key); }))
        keys.push_back(key);
    if (pc.sendKeyMessageToObject(jbox_get_object(box), key, _sym_key))
        return true;
    // Escape that the object did not take leaves the box for the patcher.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        pc.getContentComponent().grabKeyboardFocus();
    return false;
}

// Sends the "keyup" for listed keys, either for those no longer held or for all of them. With A
// and B down and A let go, the first form reports A and keeps B.
void BoxComponent::releaseKeys(bool onlyReleased)
{
    std::vector<juce::KeyPress> &keys = pressed_keys();
    // Walking from the end keeps the remaining indexes valid while entries are erased. The test
    // comes before the decrement, so an empty list is not entered.
    for (size_t i = keys.size(); i-- > 0;) {
        if (onlyReleased && juce::KeyPress::isKeyCurrentlyDown(keys[i].getKeyCode()))
            continue;
        // Copied and erased before the message goes out: the reference would not survive the
        // erase, and an object that causes another release meanwhile would otherwise get the same
        // "keyup" twice.
        const juce::KeyPress k = keys[i];
        keys.erase(keys.begin() + (long)i);
        getPatcherComponent().sendKeyMessageToObject(jbox_get_object(box), k, S("keyup"));
    }
}

bool BoxComponent::keyStateChanged(bool)
{
    releaseKeys(true);
    // False lets other components hear of the change as well.
    return false;
}

void BoxComponent::focusLost(FocusChangeType)
{
    // A key let go after the box lost the keyboard still ends for the object.
    releaseKeys(false);
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType cause)
{
    // Children count as part of the box, so focus passing from the box to its text editor or
    // contained component is not taken as lost.
    if (hasKeyboardFocus(true))
        handleFocusGained(cause);
    else
        handleFocusLost(cause);
}

// Can run more than once for one stay of the focus, since mouseDown() calls it again when the
// press turns out to play the object. If the patcher refuses, the box is just repainted.
void BoxComponent::handleFocusGained(FocusChangeType cause)
{
    PatcherComponent &pc = getPatcherComponent();
    if (!pc.focusGained(cause, this)) {
        repaint();
        return;
    }
    object_method(box, _sym_focusgained, pc.getView());
    // Records that the object was told, so that handleFocusLost() sends "focuslost" only as the
    // counterpart.
    hasFocus = true;
    if (getTextfieldComponent() && !isViewHolder()) {
        // A box with text starts editing as soon as it gets the focus, unless its text field asks
        // not to be activated.
        object *tf = jbox_get_textfield(box);
        if (!tf || !object_attr_getlong(tf, _sym_noactivate))
            beginEdit(nullptr);
    }
}

void BoxComponent::handleFocusLost(FocusChangeType)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent &pc = getPatcherComponent();
    // The focus also leaves a box while its view is being freed, after the
    // view's mouse handler has gone.
    PatcherGestureHandler *mouse = pc.findMouse();
    // Losing the focus also ends playing in an unlocked view. Either sign is enough, because a box
    // can be in use without a child holding the mouse.
    if (mouseTarget || (mouse && mouse->getCurrentUseBox() == this)) {
        if (contained && !pc.getLocked())
            contained->setInterceptsMouseClicks(false, false);
        mouseTarget = nullptr;
        if (t_patcherview *v = patcherview_cast(pc.getView()))
            v->unlockedinteraction = 0;
        if (mouse)
            mouse->setCurrentUseBox(nullptr);
    }
    if (!self)
        return;
    repaint();
    if (hasFocus) {
        // Cleared before the message, so another loss of focus caused by the object does not send
        // it twice.
        hasFocus = false;
        object_method(box, _sym_focuslost, pc.getView());
    }
}

juce::String BoxComponent::getTooltip()
{
    if (!getPatcherComponent().getLocked() || object_attr_getlong(box, _sym_hint_disabled))
        return {};
    const char *hint = jbox_get_hint(box);
    return hint ? juce::String::fromUTF8(hint) : juce::String();
}

int BoxComponent::getDelayBeforeTipAppears()
{
    // Stays 0 when the object has no say about the delay.
    long ms = 0;
    if (object *o = jbox_get_object(box); o && zgetfn(o, _sym_gethintdelay))
        object_method(o, _sym_gethintdelay, &ms);
    return (int)ms;
}

void BoxComponent::setTooltipBounds(juce::Rectangle<int> &tip)
{
    tip = boxtip_place(getScreenBounds(), tip);
}

juce::Rectangle<int> boxtip_place(juce::Rectangle<int> box, juce::Rectangle<int> tip)
{
    // Centred under the box, its centre half its height below the bottom.
    return tip.withPosition(box.getX() + box.getWidth() / 2 - tip.getWidth() / 2,
                            box.getBottom() + tip.getHeight() / 2);
}

// The bar keeps a reference to the caller's number and reads it as it changes, so that number must
// live until stopProgress(). A second start while a bar is shown is ignored and the first number
// stays in use.
void BoxComponent::startProgress(double *progress)
{
    if (progressBar || !progress)
        return;
    progressBar = std::make_unique<juce::ProgressBar>(*progress);
    progressBar->setPercentageDisplay(false);
    // White stands in if the box has no background colour; the bar's own colour is chosen to
    // contrast with it.
    t_jrgba bg = {1, 1, 1, 1};
    object_attr_getjrgba(box, _sym_bgcolor, &bg);
    const juce::Colour fill = juce::Colour::fromFloatRGBA((float)bg.red, (float)bg.green,
                                                          (float)bg.blue, (float)bg.alpha);
    progressBar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0x00ffffffu));
    progressBar->setColour(juce::ProgressBar::foregroundColourId,
                           fill.contrasting(1.0f).withAlpha(0.5f));
    // The bar shows the box; the box keeps the mouse.
    progressBar->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(progressBar.get());
    layoutProgress();
}

void BoxComponent::stopProgress()
{
    if (!progressBar)
        return;
    removeChildComponent(progressBar.get());
    // After this nothing here refers to the caller's number any more.
    progressBar.reset();
}

void BoxComponent::layoutProgress()
{
    if (progressBar) {
        const int m = getScaledMargin();
        // The sizes are held at 0 for a component smaller than its two margins, which would
        // otherwise give negative ones.
        progressBar->setBounds(m, m, std::max(0, getWidth() - 2 * m),
                               std::max(0, getHeight() - 2 * m));
    }
}

object *BoxComponent::getDragReference() { return getPatcherComponent().getView(); }

void BoxComponent::initWatchers()
{
    mouseListener = std::make_unique<BoxComponentMouseListener>(*this);
    // Only objects that ask pay for being told of every move.
    if (zgetfn(box, _sym_boxscreenrectchanged) || zgetfn(box, S("boxvisibilitychanged")))
        movementWatcher = std::make_unique<MyComponentMovementWatcher>(*this);
}

void BoxComponent::boxScreenRectChanged()
{
    // Both tests are needed: the watcher also exists for an object that asked about visibility
    // alone, and this method is called from setContainedComponent() for boxes that have no
    // watcher.
    if (movementWatcher && zgetfn(box, _sym_boxscreenrectchanged))
        object_method(box, _sym_boxscreenrectchanged, getPatcherComponent().getView());
}

void BoxComponent::showAutocompletion()
{
    if (textfield)
        textfield->showAutocompletion();
}

namespace {

// The wider a box may grow while the user types into it, when the text
// field fixes its width itself.
constexpr double kMaxGrowWidth = 600;

}  // namespace

// Makes the editor when the object has a text field and a factory is set; the box owns the result.
// Without either, textfield stays null and the editing methods do nothing.
void BoxComponent::initTextEditing()
{
    object *tf = jbox_get_textfield(box);
    if (!tf)
        return;
    if (!BoxTextField::make)
        return;
    textfield.reset(
        BoxTextField::make(*this, tf, object_attr_getlong(tf, gensym("editwhenunlocked")) != 0));
    addAndMakeVisible(textfield.get());
    layoutTextfield();
}

// Text margins are in canvas units and are scaled and rounded one by one. At zoom 2 with a scaled
// margin of 14, left and right margins of 3 put the editor at 14 + 6 = 20, and a component 228
// wide leaves 228 - 14 - 20 - 6 = 188.
void BoxComponent::layoutTextfield()
{
    if (!textfield)
        return;
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins((t_textfield *)textfield->getTextfield(), &l, &t, &r, &b);
    const double z = getPatcherComponent().getZoomFactor();
    const int m = getScaledMargin();
    const int x = m + (int)std::lround(l * z), y = m + (int)std::lround(t * z);
    const int w = getWidth() - m - x - (int)std::lround(r * z);
    const int h = getHeight() - m - y - (int)std::lround(b * z);
    textfield->setBounds(x, y, std::max(0, w), std::max(0, h));
}

juce::TextEditor *BoxComponent::getTextEditor() const
{
    return textfield ? textfield->getTextEditor() : nullptr;
}

// A null key starts editing without a first keystroke. In an unlocked view the text field must
// allow editing there. False means nothing was started and the focus settings are unchanged.
bool BoxComponent::beginEdit(const juce::KeyPress *key)
{
    if (!textfield || isViewHolder())
        return false;
    if (!getPatcherComponent().getLocked() && !textfield->getEditWhenUnlocked())
        return false;
    // The box stops asking for the keyboard before the editor starts, so a click on it does not
    // take the focus away from the typing. endEdit() turns this back.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    textfield->beginEdit(key);
    repaint();
    MouseHider::getInstance().hideUntilMouseMoves();
    return true;
}

// The box must accept the keyboard again before it can take it back, so notify_canhilite() comes
// first. Whether it had the focus is read before the editor closes, as closing can take the focus
// with it, and can also delete this component.
void BoxComponent::endEdit()
{
    if (!textfield || isViewHolder())
        return;
    juce::Component::SafePointer<BoxComponent> self(this);
    notify_canhilite(getPatcherComponent().getLocked());
    const bool hadFocus = hasKeyboardFocus(true);
    textfield->endEdit();
    if (self && hadFocus)
        grabKeyboardFocus();
}

bool BoxComponent::isEditing() const { return textfield && textfield->isEditing(); }

bool BoxComponent::canCutOrCopyTextEditing() const
{
    return textfield && textfield->canCutOrCopy();
}

void BoxComponent::menu_copy()
{
    if (juce::TextEditor *e = getTextEditor())
        e->copy();
}

void BoxComponent::menu_cut()
{
    if (juce::TextEditor *e = getTextEditor()) {
        // JUCE's cut() only removes the selection; copy() is what puts it on the clipboard, so it
        // has to come first.
        e->copy();
        e->cut();
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::menu_paste()
{
    if (juce::TextEditor *e = getTextEditor()) {
        e->paste();
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::menu_clear()
{
    if (juce::TextEditor *e = getTextEditor()) {
        // Acts as the Delete key: it removes the selection, or the character after the caret when
        // nothing is selected.
        e->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::setTextCaretPosition(int position)
{
    if (juce::TextEditor *e = getTextEditor())
        e->setCaretPosition(position);
}

void BoxComponent::setTextHighlightedRegion(int start, int count)
{
    if (juce::TextEditor *e = getTextEditor()) {
        // A negative count means up to the end: from 0 with 12 characters it selects 0 to 12. JUCE
        // trims a range that goes past the text.
        if (count < 0)
            count = e->getTotalNumChars();
        e->setHighlightedRegion({start, std::max(start, start + count)});
    }
}

// Replaces the whole text instead of adding to it. The change is flushed at the end so that the
// text field hears of it at once.
void BoxComponent::insertText(const char *text)
{
    juce::TextEditor *e = getTextEditor();
    if (!e || !text)
        return;
    e->clear();
    e->setCaretPosition(0);
    const juce::String s = juce::String::fromUTF8(text);
    e->insertTextAtCaret(s);
    // Characters, not bytes: the caret goes to the end of a text with
    // accents too.
    e->setCaretPosition(s.length());
    textfield->flushTextChange();
}

// Stores the text first, so it is kept even when the box is not resized. A box that is edited when
// unlocked then grows to fit, in up to two layout passes, and its new rectangle is set for this
// view.
void BoxComponent::textfieldComponentNotifyTextChanged(const char *text)
{
    if (!textfield)
        return;
    auto *tf = (t_textfield *)textfield->getTextfield();
    textfield_settext(tf, text ? text : "");
    if (!textfield->getEditWhenUnlocked())
        return;
    object *view = getPatcherComponent().getView();
    t_rect r;
    if (!getBoxRect(r))
        return;
    double W = r.width, H = r.height;
    if (preferences_getlong("autofixwidth") && textfield_get_autofixwidth(tf)) {
        const juce::Rectangle<double> v = getPatcherComponent().getVisibleCanvasRect();
        // The text may widen up to 600, or to 5 short of the right edge of what is visible,
        // whichever is less. With that edge at 800 and the box at 300, the limit is 495.
        W = std::min(kMaxGrowWidth, v.getRight() - r.x - 5);
    }
    long lines = 0;
    double minW = 0, minH = 0;
    textfield_getlayoutinfo(tf, 1, &W, &H, &lines, &minW, &minH);
    if (minW > r.width) {
        // When the text cannot fit the present width, the box takes the minimum width and is laid
        // out again, because the number of lines, and so the height, depends on the width.
        W = r.width = minW;
        textfield_getlayoutinfo(tf, 1, &W, &H, &lines, &minW, &minH);
    }
    if (W > r.width)
        r.width = W + 3.0;
    if (minH > H)
        H = minH;
    r.height = H;
    jbox_set_rect_for_view(box, view, &r);
    updateComponentBounds();
}

void BoxComponent::textfieldComponentNotifyTextChangedFromMenuCommand()
{
    // Flushed before the object is told, so that it finds the new text when it looks.
    if (textfield)
        textfield->flushTextChange();
    if (symbol *m = S("textchangedfrommenu"); box && zgetfn(box, m))
        object_method(box, m, box);
}

void BoxComponent::textfieldComponentMouseDownOnCharacter(int index, int character,
                                                          const juce::String &word)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (method m = zgetfn(box, _sym_mousedownonchar))
        as_fn<void (*)(object *, object *, long, long, const char *)>(m)(box, box, index, character,
                                                                         word.toRawUTF8());
    // The object may delete the box while handling the press, so both the box and its editor are
    // checked.
    if (self && textfield)
        textfield->completionMouseDown();
}

// The key goes in and comes out through the same reference. It is split into three numbers that
// the object may change, then rebuilt from them. Nonzero lets the key go on; without a filter it
// goes on untouched.
bool BoxComponent::keyPressedFilter(juce::KeyPress &key)
{
    method m = zgetfn(box, _sym_keyfilter);
    if (!m)
        return true;
    // The object reads and changes the key in the system's own terms.
    long keycode = patcherkeys_keycode(key), character = patcherkeys_character(key);
    long modifiers = patcherkeys_modifiers(key, patcherkeys_isrepeat(key));
    object *view = getPatcherComponent().getView();
    // The order here is key code, modifiers, character. All three are pointers to long, so
    // swapping two would still compile.
    const long pass = as_fn<long (*)(object *, object *, long *, long *, long *)>(m)(
        box, view, &keycode, &modifiers, &character);
    key = patcherkeys_keypress(keycode, modifiers, character);
    return pass != 0;
}

// The headline names what the annotation is about: the object's own name
// for it when it gives one (its "invisible" mark makes the clue the
// system's kind), else the class with the scripting name, else the box's
// description.
void BoxComponent::showAnnotation()
{
    annotationShown = true;
    const char *note = jbox_get_annotation(box);
    if (!note || !*note)
        return;
    static symbol *const s_annotation_name = _sym_annotation_name;
    object *o = jbox_get_object(box);
    if (!o)
        o = box;
    long kind = 1;
    std::string headline;
    // The attribute's presence is checked before it is read, since many classes may not have it.
    // An empty name falls through to the next choice.
    symbol *named =
        object_attr_get(o, s_annotation_name) ? object_attr_getsym(o, s_annotation_name) : nullptr;
    if (named && *named->name) {
        headline = named->name;
        if (object_attr_attr_getlong(o, s_annotation_name, _sym_invisible) != 0)
            kind = 0;
    } else if (symbol *varname = jbox_get_varname(box); varname && *varname->name) {
        // An object of class "dial" with the scripting name "gain" gives "dial (gain)". If none of
        // the three choices applies, the headline stays empty and the note is shown alone.
        headline = std::string(object_classname(o)->name) + " (" + varname->name + ")";
    } else if (symbol *d = object_attr_getsym(box, _sym_description); d && *d->name) {
        headline = d->name;
    }
    jclue_writetext(kind, headline.c_str(), note);
}

void BoxComponent::clearAnnotation()
{
    annotationShown = false;
    jclue_clear();
}

// Adds the progress messages to the given class. They arrive at the view with the box as argument,
// and box_component() finds the component they are meant for.
void patcherview_boxevents_addmethods(kivclass *c) { class_addmethods(c, kBoxEventMethods); }
