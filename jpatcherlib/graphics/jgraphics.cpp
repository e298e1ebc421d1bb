// Drawing contexts: the handles every drawing module shares (surfaces, solid
// patterns, rounding, colour conversion), the state stack and the user and
// base transforms, and the matrix family. A context holds a current state,
// a device-space path and saved states; save and restore pair the drawing
// state with the toolkit graphics' own saveState and restoreState.
// Contexts carry no lock: one thread at a time per context.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "jpatcherlib/graphics/drawbounds.h"
#include "kiv/legacy.h"

#include "core/internal/callcast.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The toolkit keeps typefaces and rendered glyphs in caches that its
// application object empties after the kernel shut down. A host without
// one (a test program, a plain process loading the kernel) has them
// emptied at the kernel's shutdown instead.
void *release_toolkit_caches(void *)
{
    // When an application object exists it does this emptying itself, so the objects are left to
    // it.
    if (!juce::JUCEApplicationBase::getInstance())
        juce::DeletedAtShutdown::deleteAll();
    return nullptr;
}

// A solid colour kept as doubles; it becomes 8 bits per channel when a fill asks for it. The
// transform is ignored because the colour is the same at every point.
struct PatternSolid final : _jpattern {
    double r, g, b, a;
    PatternSolid(double red, double green, double blue, double alpha)
        : r(red), g(green), b(blue), a(alpha)
    {}
    int getType() const override { return 0; }
    juce::FillType getFillType(const juce::AffineTransform &, float opacity) const override
    {
        juce::Colour c = jg::colour_from_doubles(r, g, b, a);
        // Opacity multiplies the colour's own alpha: 0.5 at opacity 0.5 gives about 0.25. An
        // opacity of 1 or more leaves it unchanged.
        if (opacity < 1.0f)
            c = c.withAlpha(c.getFloatAlpha() * opacity);
        return juce::FillType(c);
    }
};

}  // namespace

void jg_watch_toolkit_caches()
{
    // A function-local static runs its initialiser once, even with several threads calling, so the
    // quit task is installed a single time however many surfaces are made.
    static const bool installed = [] {
        quittask_install(as_method(release_toolkit_caches), nullptr);
        return true;
    }();
    (void)installed;
}

// ---- Rounding and colours ----

KIV_EXPORT long jgraphics_round(double d)
{
    // Adding 2^52 + 2^51 leaves the integer in the low bits of the mantissa,
    // rounded to even by the current rounding mode.
    volatile double biased = d + 1.5e-8 + 6755399441055744.0;
    // The volatile store makes the addition happen in a real double. The small bias tips exact
    // halves upward, so 2.5 gives 3 and -2.5 gives -2.
    double shifted = biased;
    int32_t low;
    // Just the low 32 bits are taken, so the input must lie in the range of an int: 4294967297
    // would come out as 1.
    std::memcpy(&low, &shifted, sizeof low);
    return (long)low;
}

namespace jg {

juce::Colour colour_from_doubles(double r, double g, double b, double a)
{
    auto byte = [](double v) {
        // NaN fails both comparisons and passes through unchanged, which is why it is tested
        // separately below.
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        if (std::isnan(v))
            v = 0;
        // Rounds to nearest, so 0.5 becomes 127.5 and then 128.
        return (juce::uint8)jgraphics_round(v * 255.0);
    };
    return juce::Colour(byte(r), byte(g), byte(b), byte(a));
}

t_jrgba jrgba_from_colour(juce::Colour c)
{
    return {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0};
}

juce::AffineTransform transform_from_matrix(const t_jmatrix &m)
{
    // The toolkit takes the matrix row by row, while t_jmatrix stores xx, yx, xy, yy, x0, y0. Thus
    // x' = xx*x + xy*y + x0. Values narrow to float here.
    return juce::AffineTransform((float)m.xx, (float)m.xy, (float)m.x0, (float)m.yx, (float)m.yy,
                                 (float)m.y0);
}

t_jmatrix matrix_from_transform(const juce::AffineTransform &t)
{
    return {t.mat00, t.mat10, t.mat01, t.mat11, t.mat02, t.mat12};
}

// Makes a toolkit string from text that may be malformed. A negative length means the text ends at
// its first zero byte; null text gives an empty string.
juce::String utf8(const char *text, long len)
{
    if (!text)
        return {};
    const size_t n = len < 0 ? std::strlen(text) : (size_t)len;
    // The quick way for valid text. An embedded zero byte goes the slow way, because it would end
    // the string early.
    if (juce::CharPointer_UTF8::isValidString(text, (int)std::min<size_t>(n, INT32_MAX)) &&
        std::memchr(text, 0, n) == nullptr)
        return juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + n));
    std::string clean;
    clean.reserve(n);
    const auto *p = (const unsigned char *)text;
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        // Counts the bytes that follow this lead byte; 9 marks a byte that cannot start a
        // character.
        const size_t extra = c < 0x80             ? 0
                             : (c & 0xe0) == 0xc0 ? 1
                             : (c & 0xf0) == 0xe0 ? 2
                             : (c & 0xf8) == 0xf0 ? 3
                                                  : 9;
        // The whole sequence must lie inside the text, so the loop below never reads past the end.
        bool ok = c != 0 && extra != 9 && i + extra < n;
        uint32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1f)
                      : extra == 2 ? (c & 0x0f)
                                   : (c & 0x07);
        // Each following byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        for (size_t k = 1; ok && k <= extra; ++k) {
            ok = (p[i + k] & 0xc0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // No overlong forms, surrogates or code points beyond U+10FFFF.
        static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // Testing ok first keeps the marker 9 from indexing the table. C0 80 decodes to 0, below
        // the least value 0x80 for two bytes, and is refused.
        ok = ok && cp >= kLeast[extra] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
        if (ok) {
            clean.append(text + i, extra + 1);
            i += extra + 1;
        } else {
            // One replacement character stands for one bad byte, and reading resumes at the next
            // byte. C3 41 therefore gives a replacement followed by "A".
            clean += "\xEF\xBF\xBD";
            ++i;
        }
    }
    if (!juce::CharPointer_UTF8::isValidString(clean.c_str(), (int)clean.size()))
        return {};
    return juce::String::fromUTF8(clean.c_str(), (int)clean.size());
}

juce::Image::PixelFormat pixel_format(int format)
{
    return format == 0   ? juce::Image::ARGB
           : format == 1 ? juce::Image::RGB
                         : juce::Image::SingleChannel;
}

// A surface that wraps a toolkit graphics has no image, so its size comes from the numbers
// recorded when it was made.
void surface_size(const t_jsurface *s, double &w, double &h)
{
    if (s->image.isValid()) {
        w = s->image.getWidth();
        h = s->image.getHeight();
    } else {
        w = s->recordedwidth;
        h = s->recordedheight;
    }
}

// Returns null when memory runs out. The caller holds one share and gives it up with
// jgraphics_surface_destroy.
t_jsurface *surface_from_image(const juce::Image &image)
{
    jg_watch_toolkit_caches();
    auto *s = new (std::nothrow) _jsurface;
    if (s)
        s->image = image;
    return s;
}

// Looks at the current state's group, not at the context's target, so drawing goes wherever that
// state points. Null means there is nothing to draw on.
juce::Graphics *graphics_of(t_jgraphics *g)
{
    return g->state->group ? g->state->group->graphics : nullptr;
}

// The pattern is placed by its source transform and then the base transform; the user matrix takes
// no part here. Without a graphics or a pattern nothing changes.
void apply_source(t_jgraphics *g, float opacity)
{
    juce::Graphics *out = graphics_of(g);
    if (out && g->state->pattern)
        out->setFillType(
            g->state->pattern->getFillType(g->state->source.followedBy(g->state->base), opacity));
}

}  // namespace jg

// ---- Surfaces ----

KIV_EXPORT t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format, int width,
                                                      int height)
{
    // Refuses negative sides and too many pixels: 32768 by 8192 is exactly at the limit and
    // passes, 20000 by 20000 does not.
    if (!drawbounds_image_fits(width, height))
        return nullptr;
    // A zero side becomes 1, so a request for 0 by 20 yields a valid 1 by 20 image, cleared.
    return jg::surface_from_image(
        juce::Image(jg::pixel_format(format), width ? width : 1, height ? height : 1, true));
}

KIV_EXPORT t_jsurface *jgraphics_surface_reference(t_jsurface *s)
{
    if (s)
        ++s->refcount;
    return s;
}

void jg_surface_cache_forget(t_jsurface *s);

KIV_EXPORT void jgraphics_surface_destroy(t_jsurface *s)
{
    if (!s || --s->refcount > 0)
        return;
    // A cached surface is taken out of the cache while it still exists, or the cache would keep a
    // pointer to freed memory.
    if (s->cachekey)
        jg_surface_cache_forget(s);
    s->lock.reset();
    // The graphics is deleted if first_state made it; one lent by the toolkit is left alone. It
    // goes before the image it draws on.
    if (s->ownsgraphics)
        delete s->graphics;
    delete s;
}

const juce::Image &jgraphics_image_from_surface(t_jsurface *s) { return s->image; }

KIV_EXPORT long jgraphics_image_surface_get_width(t_jsurface *s)
{
    // A surface without an image reports 0 here even when it has a recorded size.
    return s && s->image.isValid() ? s->image.getWidth() : 0;
}

KIV_EXPORT long jgraphics_image_surface_get_height(t_jsurface *s)
{
    return s && s->image.isValid() ? s->image.getHeight() : 0;
}

KIV_EXPORT long jgraphics_image_surface_get_format(t_jsurface *s)
{
    if (!s || !s->image.isValid())
        return -1;
    // The reverse of pixel_format: 0 for ARGB, 1 for RGB, 2 for a single channel.
    return s->image.isARGB() ? 0 : s->image.isRGB() ? 1 : 2;
}

// ---- Solid patterns ----

KIV_EXPORT t_jpattern *jgraphics_pattern_create_rgba(double r, double g, double b, double a)
{
    return new (std::nothrow) PatternSolid(r, g, b, a);
}

KIV_EXPORT t_jpattern *jgraphics_pattern_reference(t_jpattern *p)
{
    if (p)
        ++p->refcount;
    return p;
}

KIV_EXPORT void jgraphics_pattern_destroy(t_jpattern *p)
{
    // Drops one share and deletes the pattern with the last, so each create or reference needs one
    // matching destroy.
    if (p && --p->refcount <= 0)
        delete p;
}

KIV_EXPORT t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p)
{
    return p ? (t_jgraphics_pattern_type)p->getType() : (t_jgraphics_pattern_type)-1;
}

// ---- States ----

jgraphics_state::jgraphics_state(const jgraphics_state &o)
    : group(jgraphics_surface_reference(o.group)), base(o.base), user(o.user), inverse(o.inverse),
      source(o.source), fillrule(o.fillrule), cap(o.cap), join(o.join), linewidth(o.linewidth),
      dashes(o.dashes), dashoffset(o.dashoffset), font(o.font),
      pattern(jgraphics_pattern_reference(o.pattern)), colour(o.colour)
{
    // Finishes the copy with the two arrays. The group and pattern were shared by raising their
    // counts above, which the destructor balances.
    std::memcpy(colorscale, o.colorscale, sizeof colorscale);
    std::memcpy(coloroffset, o.coloroffset, sizeof coloroffset);
}

jgraphics_state::~jgraphics_state()
{
    jgraphics_pattern_destroy(pattern);
    jgraphics_surface_destroy(group);
}

namespace {

// Builds a context's starting state: the target as its group and opaque black as its source.
std::unique_ptr<jgraphics_state> first_state(t_jsurface *target, const juce::AffineTransform &base)
{
    auto st = std::make_unique<jgraphics_state>();
    st->group = jgraphics_surface_reference(target);
    st->base = base;
    st->pattern = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    // The toolkit graphics is made once per surface and stored there, so later contexts on the
    // same surface draw through the same one.
    if (target->image.isValid() && !target->graphics) {
        target->graphics = new juce::Graphics(target->image);
        target->ownsgraphics = true;
    }
    return st;
}

t_jgraphics *make_context(t_jsurface *target, const juce::AffineTransform &base)
{
    auto *g = new (std::nothrow) _jgraphics;
    if (!g)
        return nullptr;
    // The context takes one share of the target and its first state takes another;
    // jgraphics_destroy releases both.
    g->target = jgraphics_surface_reference(target);
    g->state = first_state(target, base);
    return g;
}

}  // namespace

// ---- Contexts ----

KIV_EXPORT t_jgraphics *jgraphics_create(t_jsurface *target)
{
    const bool made = target == nullptr;
    // A null target gets a 1 by 1 image of its own, so the context still has something to draw on.
    if (made && !(target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1)))
        return nullptr;
    t_jgraphics *g = make_context(target, {});
    // The context holds its own shares by now, so the creation share is dropped. If making the
    // context failed, this frees the image.
    if (made)
        jgraphics_surface_destroy(target);
    return g;
}

KIV_EXPORT t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom)
{
    t_jgraphics *g = jgraphics_create(target);
    // The zoom goes into the base transform, not the user matrix, so jgraphics_get_matrix still
    // reports the identity.
    if (g)
        g->state->base = juce::AffineTransform::scale((float)zoom);
    return g;
}

// Makes a context over a graphics that the toolkit lends for one paint. The surface gets no image,
// and since ownsgraphics is not set here, destroying it leaves the graphics alone. The context
// must not be used after that graphics is gone.
t_jgraphics *jgraphics_create_internal(juce::Graphics &graphics, const juce::AffineTransform &base,
                                       double width, double height)
{
    t_jsurface *s = jg::surface_from_image({});
    if (!s)
        return nullptr;
    s->graphics = &graphics;
    s->recordedwidth = width;
    s->recordedheight = height;
    t_jgraphics *g = make_context(s, base);
    jgraphics_surface_destroy(s);
    return g;
}

KIV_EXPORT t_jgraphics *jgraphics_reference(t_jgraphics *g)
{
    if (g)
        ++g->refcount;
    return g;
}

KIV_EXPORT void jgraphics_destroy(t_jgraphics *g)
{
    if (!g || --g->refcount > 0)
        return;
    // The states hold shares of surfaces and patterns, so they go before the target's share; saved
    // states are dropped newest first.
    g->state.reset();
    while (!g->saved.empty())
        g->saved.pop_back();
    jgraphics_surface_destroy(g->target);
    delete g;
}

KIV_EXPORT t_jsurface *jgraphics_get_target(t_jgraphics *g) { return g ? g->target : nullptr; }

KIV_EXPORT t_jsurface *jgraphics_get_group_target(t_jgraphics *g)
{
    return g ? g->state->group : nullptr;
}

KIV_EXPORT void jgraphics_save(t_jgraphics *g)
{
    // A copy goes on the stack and the current state carries on unchanged. Both share the same
    // group and pattern.
    g->saved.push_back(std::make_unique<jgraphics_state>(*g->state));
    if (juce::Graphics *out = jg::graphics_of(g))
        out->saveState();
}

KIV_EXPORT void jgraphics_restore(t_jgraphics *g)
{
    // A restore without a matching save does nothing, and the toolkit's own stack is left alone
    // too.
    if (g->saved.empty())
        return;
    g->state = std::move(g->saved.back());
    g->saved.pop_back();
    // Asked after the state is swapped back, so the group is the one current at the save, and
    // restoreState reaches the same graphics that saveState did.
    if (juce::Graphics *out = jg::graphics_of(g))
        out->restoreState();
}

// ---- Transforms of a context ----

namespace {

void set_user(t_jgraphics *g, const juce::AffineTransform &user)
{
    g->state->user = user;
    // The inverse is kept beside the matrix so that mapping back needs no inversion each time. A
    // matrix that cannot be inverted gets the identity, so device points then come back unchanged.
    g->state->inverse = user.isSingularity() ? juce::AffineTransform() : user.inverted();
}

}  // namespace

KIV_EXPORT void jgraphics_translate(t_jgraphics *g, double tx, double ty)
{
    auto &st = *g->state;
    // The new step applies before the existing matrix, and its opposite goes after the existing
    // inverse. After a scale of 2, translating by 10 sends 0 to 20, and the inverse takes 20 to 10
    // and then to 0.
    st.user = juce::AffineTransform::translation((float)tx, (float)ty).followedBy(st.user);
    st.inverse = st.inverse.translated((float)-tx, (float)-ty);
}

KIV_EXPORT void jgraphics_scale(t_jgraphics *g, double sx, double sy)
{
    auto &st = *g->state;
    st.user = juce::AffineTransform::scale((float)sx, (float)sy).followedBy(st.user);
    // Undoes the scale with reciprocals: a factor of 4 adds 0.25 to the inverse.
    st.inverse = st.inverse.scaled((float)(1.0 / sx), (float)(1.0 / sy));
}

KIV_EXPORT void jgraphics_rotate(t_jgraphics *g, double angle)
{
    // The angle is in radians; the inverse gets the same turn backwards.
    auto &st = *g->state;
    st.user = juce::AffineTransform::rotation((float)angle).followedBy(st.user);
    st.inverse = st.inverse.rotated((float)-angle);
}

KIV_EXPORT void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m)
{
    // The given matrix acts first, then the old one. It may have no inverse, so set_user works the
    // inverse out afresh from the product.
    set_user(g, jg::transform_from_matrix(*m).followedBy(g->state->user));
}

KIV_EXPORT void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m)
{
    set_user(g, jg::transform_from_matrix(*m));
}

KIV_EXPORT void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *m)
{
    *m = jg::matrix_from_transform(g->state->user);
}

KIV_EXPORT void jgraphics_identity_matrix(t_jgraphics *g) { set_user(g, {}); }

namespace {

void map_point(const juce::AffineTransform &t, double *x, double *y)
{
    // Points pass through float, which holds whole numbers exactly up to 16777216; larger ones may
    // shift slightly.
    float fx = (float)*x, fy = (float)*y;
    t.transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

}  // namespace

KIV_EXPORT void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y)
{
    // Applies the user matrix alone; a zoom in the base transform is not included in the result.
    map_point(g->state->user, x, y);
}

KIV_EXPORT void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y)
{
    map_point(g->state->inverse, x, y);
}

// ---- Matrices ----

KIV_EXPORT void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy,
                                      double x0, double y0)
{
    *m = {xx, yx, xy, yy, x0, y0};
}

KIV_EXPORT void jgraphics_matrix_init_identity(t_jmatrix *m) { *m = {1, 0, 0, 1, 0, 0}; }

KIV_EXPORT void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty)
{
    *m = {1, 0, 0, 1, tx, ty};
}

KIV_EXPORT void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy)
{
    *m = {sx, 0, 0, sy, 0, 0};
}

// Takes radians. A quarter turn sends the point (1, 0) to (0, 1), within rounding.
KIV_EXPORT void jgraphics_matrix_init_rotate(t_jmatrix *m, double a)
{
    *m = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
}

// Adds the move after the matrix, the opposite order to jgraphics_translate. With a scale of 2 and
// a move of 10, the point 1 maps to 12 here and to 22 there.
KIV_EXPORT void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty)
{
    *m = jg::matrix_from_transform(jg::transform_from_matrix(*m).translated((float)tx, (float)ty));
}

// The scale also comes last, so it multiplies the offsets as well: an x0 of 5 scaled by 2 becomes
// 10.
KIV_EXPORT void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy)
{
    *m = jg::matrix_from_transform(jg::transform_from_matrix(*m).scaled((float)sx, (float)sy));
}

KIV_EXPORT void jgraphics_matrix_rotate(t_jmatrix *m, double radians)
{
    *m = jg::matrix_from_transform(jg::transform_from_matrix(*m).rotated((float)radians));
}

KIV_EXPORT void jgraphics_matrix_invert(t_jmatrix *m)
{
    juce::AffineTransform t = jg::transform_from_matrix(*m);
    // A matrix without an inverse is left as it was, and the caller is not told.
    if (!t.isSingularity())
        *m = jg::matrix_from_transform(t.inverted());
}

KIV_EXPORT void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b)
{
    // Applies a first and then b. The product is held in a local, so result may point to a or b.
    juce::AffineTransform t =
        jg::transform_from_matrix(*a).followedBy(jg::transform_from_matrix(*b));
    *result = jg::matrix_from_transform(t);
}

KIV_EXPORT void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y)
{
    map_point(jg::transform_from_matrix(*m), x, y);
}
