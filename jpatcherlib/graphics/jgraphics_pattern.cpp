// Sources and patterns: gradient and surface patterns, the matrix of a
// pattern, the sources of a context with its colour transform, the shared
// checkerboard, the gradient helpers of style fills, and groups (drawing
// redirected into a temporary surface that comes back as a pattern).
// Patterns carry no lock; the shared table is built once under a static.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/commonsyms.h"

#include "kiv/dictionary.h"
#include "kiv/legacy.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A matrix without an inverse, such as a scale of 0 by 1, yields the identity here, so a pattern
// with such a matrix is drawn as if it had none.
juce::AffineTransform inverse_of(const juce::AffineTransform &m)
{
    return m.isSingularity() ? juce::AffineTransform() : m.inverted();
}

// Holds a reference on the surface for its whole life, so the pointer
// jgraphics_pattern_get_surface hands out stays valid as long as the pattern does. The juce::Image
// is a handle sharing the surface's pixels, not a copy of them.
struct PatternImage final : _jpattern {
    t_jsurface *surface;
    juce::Image image;
    double offsetx = 0, offsety = 0;
    explicit PatternImage(t_jsurface *s) : surface(jgraphics_surface_reference(s)), image(s->image)
    {}
    ~PatternImage() override { jgraphics_surface_destroy(surface); }
    int getType() const override { return 1; }
    juce::FillType getFillType(const juce::AffineTransform &t, float opacity) const override
    {
        // The matrix leads from user space to pattern space, while a fill wants the way from
        // pattern to target, hence the inverse. A matrix translating by -10 puts the image's left
        // edge at x = 10. The offsets come after t, so neither the matrix nor t scales them.
        juce::FillType f(image,
                         inverse_of(matrix).followedBy(t.followedBy(
                             juce::AffineTransform::translation((float)offsetx, (float)offsety))));
        if (opacity < 1.0f)
            f.setOpacity(opacity);
        return f;
    }
};

// Two-circle radial gradients are drawn as one circle: centred on the start
// circle, reaching the end circle's radius, with the stops moved so that
// offset 0 lies on the start radius.
struct PatternGradient final : _jpattern {
    juce::Point<float> p1, p2;
    bool radial;
    double r0 = 0, r1 = 0;
    // Offsets stay as given, in the order added; they are clamped to 0..1 only when a juce
    // gradient is built from them.
    std::vector<std::pair<double, juce::Colour>> stops;
    PatternGradient(juce::Point<float> a, juce::Point<float> b, bool isradial)
        : p1(a), p2(b), radial(isradial)
    {
        extend = 3;
    }
    int getType() const override { return radial ? 3 : 2; }
    juce::ColourGradient gradient() const
    {
        juce::ColourGradient grad;
        grad.point1 = p1;
        grad.isRadial = radial;
        // The toolkit takes a radial gradient's radius as the distance between its two points: a
        // centre at x = 100 with r1 = 40 puts the second point at x = 140.
        grad.point2 = radial ? juce::Point<float>(p1.x + (float)std::max(r1, 1e-6), p1.y) : p2;
        for (const auto &[offset, colour] : stops) {
            // With r0 = 10 and r1 = 40, offsets 0, 0.5 and 1 move to 0.25, 0.625 and 1.
            double at = offset;
            if (radial && r1 > 0)
                at = (r0 + offset * (r1 - r0)) / r1;
            // Inside the start circle the first colour holds; the toolkit
            // ramps from its centre unless a colour sits at 0.
            if (grad.getNumColours() == 0 && at > 0.0)
                grad.addColour(0.0, colour);
            // The clamp matters when r0 exceeds r1: with 40 and 20, offset 0 comes out at 2 and is
            // held to 1. The colour put at 0 above is that of the stop added first, not of the
            // lowest offset, so the order in which stops are added shows.
            grad.addColour(juce::jlimit(0.0, 1.0, at), colour);
        }
        return grad;
    }
    // Works on the raw offsets, not on those moved for the radii, so the answer is the same for
    // linear and radial gradients.
    juce::Colour colour_at(double position) const
    {
        if (stops.empty())
            return juce::Colours::transparentBlack;
        juce::ColourGradient grad;
        for (const auto &[offset, colour] : stops)
            grad.addColour(juce::jlimit(0.0, 1.0, offset), colour);
        return grad.getColourAtPosition(position);
    }
    juce::FillType getFillType(const juce::AffineTransform &t, float opacity) const override
    {
        juce::FillType f(gradient());
        f.transform = inverse_of(matrix).followedBy(t);
        if (opacity < 1.0f)
            f.setOpacity(opacity);
        return f;
    }
};

// Null both for a null pattern and for one of another type, so adding stops to a surface pattern
// does nothing.
PatternGradient *as_gradient(t_jpattern *p) { return dynamic_cast<PatternGradient *>(p); }

t_jpattern *g_checkerboard = nullptr;

// Clearing the pointer matters as much as the release: shared_checkerboard would otherwise go on
// returning the released pattern.
void *release_checkerboard(void *)
{
    jgraphics_pattern_destroy(g_checkerboard);
    g_checkerboard = nullptr;
    return nullptr;
}

// The checkerboard: white where exactly one of x and y is odd. It lives
// until the kernel shuts down.
t_jpattern *shared_checkerboard()
{
    // The pointer returned is borrowed: the reference belongs to g_checkerboard, and callers must
    // not destroy it. After a failed build it is still null, so the next call tries again.
    if (g_checkerboard)
        return g_checkerboard;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 8, 8);
    if (!s)
        return nullptr;
    // Pixel (0,0) is black, (1,0) white, (1,1) black. The side is even, so copies laid edge to
    // edge keep alternating.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            s->image.setPixelAt(x, y, ((x ^ y) & 1) ? juce::Colours::white : juce::Colours::black);
    g_checkerboard = jgraphics_pattern_create_for_surface(s);
    // The pattern took its own reference on the surface, so the one from creation is given up
    // here.
    jgraphics_surface_destroy(s);
    static const bool registered = [] {
        quittask_install(as_method(release_checkerboard), nullptr);
        return true;
    }();
    (void)registered;
    return g_checkerboard;
}

// Setting the pattern that is already the source returns early, and st.source then keeps the
// transform recorded the first time, even if st.user has changed since. A null p leaves the
// context without a source.
void replace_source(t_jgraphics *g, t_jpattern *p, bool record_transform)
{
    auto &st = *g->state;
    if (p == st.pattern)
        return;
    if (st.pattern) {
        // Setting a colour also replaces the fill held by the juce::Graphics, so it no longer uses
        // the outgoing pattern's gradient or image.
        if (juce::Graphics *out = jg::graphics_of(g))
            out->setColour(juce::Colours::black);
        jgraphics_pattern_destroy(st.pattern);
        st.pattern = nullptr;
    }
    if (p) {
        // The state takes a reference of its own; callers still have to release theirs.
        st.pattern = jgraphics_pattern_reference(p);
        // The user transform is recorded as it stands now, so later changes to it leave st.source
        // alone. A plain colour has no position and skips this.
        if (record_transform)
            st.source = st.user;
    }
}

}  // namespace

KIV_EXPORT t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2)
{
    return new (std::nothrow)
        PatternGradient({(float)x1, (float)y1}, {(float)x2, (float)y2}, false);
}

KIV_EXPORT t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double r0,
                                                       double cx1, double cy1, double r1)
{
    auto *p = new (std::nothrow)
        PatternGradient({(float)cx0, (float)cy0}, {(float)cx1, (float)cy1}, true);
    if (p) {
        p->r0 = (float)r0;
        p->r1 = (float)r1;
    }
    return p;
}

KIV_EXPORT t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *s)
{
    // The PatternImage constructor reads s->image, so null has to be stopped here.
    if (!s)
        return nullptr;
    return new (std::nothrow) PatternImage(s);
}

KIV_EXPORT void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double r,
                                                      double g, double b, double a)
{
    if (PatternGradient *grad = as_gradient(p))
        grad->stops.emplace_back(offset, jg::colour_from_doubles(r, g, b, a));
}

// Puts the colour now halfway along at another position. With black at 0 and white at 1, a
// position of 0.25 places mid grey there, and the second half of the ramp takes the other three
// quarters. The end stops must be added first, since the colour is sampled from those present.
KIV_EXPORT void jgraphics_pattern_add_midstop(t_jpattern *p, double position)
{
    if (PatternGradient *grad = as_gradient(p)) {
        juce::Colour mid = grad->colour_at(0.5);
        grad->stops.emplace_back(position, mid);
    }
}

KIV_EXPORT void jgraphics_pattern_set_extend(t_jpattern *p, t_jgraphics_extend extend)
{
    if (p)
        p->extend = extend;
}

KIV_EXPORT t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *p)
{
    return p ? (t_jgraphics_extend)p->extend : JGRAPHICS_EXTEND_NONE;
}

KIV_EXPORT void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m)
{
    if (p && m)
        p->matrix = jg::transform_from_matrix(*m);
}

KIV_EXPORT void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *m)
{
    if (p && m)
        *m = jg::matrix_from_transform(p->matrix);
}

KIV_EXPORT void jgraphics_pattern_identity_matrix(t_jpattern *p)
{
    if (p)
        p->matrix = {};
}

KIV_EXPORT void jgraphics_pattern_transform(t_jpattern *p, const t_jmatrix *m)
{
    // The new matrix applies after the existing one, as it does in rotate, scale and translate
    // below.
    if (p && m)
        p->matrix = p->matrix.followedBy(jg::transform_from_matrix(*m));
}

KIV_EXPORT void jgraphics_pattern_rotate(t_jpattern *p, double angle)
{
    // The angle is in radians, about the origin of pattern space.
    if (p)
        p->matrix = p->matrix.rotated((float)angle);
}

// Because fills use the inverse, scaling by 2 draws the pattern at half size. Order counts: a
// translation by -10 and then a scale by 2 take x = 15 to 10.
KIV_EXPORT void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy)
{
    if (p)
        p->matrix = p->matrix.scaled((float)sx, (float)sy);
}

KIV_EXPORT void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty)
{
    if (p)
        p->matrix = p->matrix.translated((float)tx, (float)ty);
}

// The surface is borrowed, with no reference added; a gradient gives null.
KIV_EXPORT t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p)
{
    auto *img = dynamic_cast<PatternImage *>(p);
    return img ? img->surface : nullptr;
}

// ---- Sources of a context ----

KIV_EXPORT void jgraphics_set_source(t_jgraphics *g, t_jpattern *p) { replace_source(g, p, true); }

KIV_EXPORT void jgraphics_set_source_rgba(t_jgraphics *g, double r, double gr, double b, double a)
{
    auto &st = *g->state;
    double c[4] = {r, gr, b, a};
    // Scale first, then offset: red 0.8 with scale 0.5 and offset 0.1 becomes 0.5.
    for (int i = 0; i < 4; ++i)
        c[i] = c[i] * st.colorscale[i] + st.coloroffset[i];
    t_jpattern *p = jgraphics_pattern_create_rgba(c[0], c[1], c[2], c[3]);
    // On failure both the old source and st.colour stay as they were.
    if (!p)
        return;
    replace_source(g, p, false);
    jgraphics_pattern_destroy(p);
    st.colour = jg::colour_from_doubles(c[0], c[1], c[2], c[3]);
}

KIV_EXPORT void jgraphics_set_source_rgb(t_jgraphics *g, double r, double gr, double b)
{
    // The alpha of 1 still passes through the colour transform, so the result may be translucent.
    jgraphics_set_source_rgba(g, r, gr, b, 1.0);
}

KIV_EXPORT void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *c)
{
    if (g && c)
        jgraphics_set_source_rgba(g, c->red, c->green, c->blue, c->alpha);
}

KIV_EXPORT void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *s, double x, double y)
{
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    if (!p)
        return;
    // Negated because the matrix runs from user to pattern space: user point (x, y) has to land on
    // the image's pixel (0, 0).
    if (x != 0 || y != 0)
        jgraphics_pattern_translate(p, -x, -y);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

KIV_EXPORT void jgraphics_set_source_shared(t_jgraphics *g, long index)
{
    if (index == 0)
        jgraphics_set_source(g, shared_checkerboard());
}

// Factors accumulate over calls and act only on colours set afterwards; the present source is not
// recomputed.
KIV_EXPORT void jgraphics_scale_source_rgba(t_jgraphics *g, double r, double gr, double b, double a)
{
    double *s = g->state->colorscale;
    s[0] *= r;
    s[1] *= gr;
    s[2] *= b;
    s[3] *= a;
}

// Offsets add up and are never scaled, whichever call came first: an offset of 0.2 followed by a
// scale of 0.5 turns 1 into 0.7, not 0.6.
KIV_EXPORT void jgraphics_translate_source_rgba(t_jgraphics *g, double r, double gr, double b,
                                                double a)
{
    double *o = g->state->coloroffset;
    o[0] += r;
    o[1] += gr;
    o[2] += b;
    o[3] += a;
}

KIV_EXPORT void jgraphics_init(void) { shared_checkerboard(); }

// ---- Gradients of style fills ----

KIV_EXPORT void jgraphics_pattern_create_linear_from_points(t_jgraphics *, const t_jrgba *color1,
                                                            const t_jrgba *color2,
                                                            const t_rect *rect, t_jpattern **out,
                                                            double x1, double y1, double x2,
                                                            double y2, double proportion)
{
    // Each early return leaves *out untouched, so callers need to initialise it. On success the
    // caller owns the pattern.
    if (!color1 || !color2 || !rect || !out)
        return;
    // The points are fractions of the rectangle's size, and its x and y are not added: the
    // gradient is relative to the rectangle's own corner.
    t_jpattern *p = jgraphics_pattern_create_linear(x1 * rect->width, y1 * rect->height,
                                                    x2 * rect->width, y2 * rect->height);
    if (!p)
        return;
    jgraphics_pattern_add_color_stop_rgba(p, 0, color1->red, color1->green, color1->blue,
                                          color1->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, color2->red, color2->green, color2->blue,
                                          color2->alpha);
    // At 0.5 the plain ramp already has its middle colour there, so no stop is needed.
    if (proportion != 0.5)
        jgraphics_pattern_add_midstop(p, juce::jlimit(0.0, 1.0, proportion));
    *out = p;
}

KIV_EXPORT void jgraphics_pattern_create_linear_from_angle(t_jgraphics *g, const t_jrgba *color1,
                                                           const t_jrgba *color2,
                                                           const t_rect *rect, t_jpattern **out,
                                                           double proportion, double angle)
{
    // Degrees become negated radians, as y grows downward. Angle 0 runs from (0, 0.5) to (1, 0.5),
    // left to right; angle 90 gives a = -pi/2 and runs from (0.5, 1) to (0.5, 0), bottom to top.
    // The ends lie on the circle inscribed in the unit square, so 45 degrees stops short of the
    // corners.
    const double a = std::fmod(angle, 360.0) / -360.0 * 2 * kPi;
    jgraphics_pattern_create_linear_from_points(
        g, color1, color2, rect, out, std::cos(a - kPi) / 2 + 0.5, std::sin(a - kPi) / 2 + 0.5,
        std::cos(a) / 2 + 0.5, std::sin(a) / 2 + 0.5, proportion);
}

bool juce_filltype_from_filldictionary(t_dictionary *fill, juce::FillType &out, double, double,
                                       double, double)
{
    // Only the solid entries that colour remapping stores are read here.
    if (!fill)
        return false;
    long count = 0;
    atom *values = nullptr;
    // Four values are read below, so a shorter list is refused; out is written only on success.
    if (dictionary_getatoms(fill, _sym_color, &count, &values) != 0 || count < 4)
        return false;
    t_jrgba c = {atom_getfloat(values), atom_getfloat(values + 1), atom_getfloat(values + 2),
                 atom_getfloat(values + 3)};
    out = juce::FillType(jg::colour_from_jrgba(c));
    return true;
}

// ---- Groups ----

KIV_EXPORT void jgraphics_push_group(t_jgraphics *g)
{
    // Saved before anything changes, so that the restore in the pop functions brings back the
    // previous surface and transforms. Every push needs one pop.
    jgraphics_save(g);
    double w, h;
    jg::surface_size(g->state->group, w, h);
    float fw = (float)w, fh = (float)h;
    g->state->base.transformPoint(fw, fh);
    // At least one pixel and at most 32768 each way; under a base scale of 2, a 100 by 50 surface
    // gets a group of 200 by 100.
    const int gw = (int)std::min(32768L, jgraphics_round(std::max(1.0f, fw)));
    const int gh = (int)std::min(32768L, jgraphics_round(std::max(1.0f, fh)));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, gw, gh);
    // The save stands even here, so the matching pop still has a state to restore.
    if (!s)
        return;
    s->graphics = new juce::Graphics(s->image);
    s->ownsgraphics = true;
    // A new juce::Graphics starts with the default font, so the current one is carried over.
    if (juce::Graphics *previous = jg::graphics_of(g))
        s->graphics->setFont(previous->getCurrentFont());
    jgraphics_surface_destroy(g->state->group);
    g->state->group = s;
}

KIV_EXPORT t_jpattern *jgraphics_pop_group(t_jgraphics *g)
{
    // Made before the restore, which puts the previous surface back in the state; the pattern's
    // own reference keeps the group's surface alive.
    t_jpattern *p = jgraphics_pattern_create_for_surface(g->state->group);
    jgraphics_restore(g);
    // This is the user transform as it was at the push, since the restore has run. The inverse
    // taken in getFillType cancels it, so the group's pixels are not transformed a second time.
    if (p)
        p->matrix = g->state->user;
    return p;
}

KIV_EXPORT t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g)
{
    // Referenced before the restore lets go of the group; the caller owns this reference.
    t_jsurface *s = jgraphics_surface_reference(g->state->group);
    jgraphics_restore(g);
    return s;
}

KIV_EXPORT void jgraphics_pop_group_to_source(t_jgraphics *g)
{
    t_jpattern *p = jgraphics_pop_group(g);
    // The context takes its own reference, so the one from the pop is released next. If no pattern
    // could be made, p is null and the context is left without a source.
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}
