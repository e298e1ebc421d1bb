// Fills: the fill dictionary read into and written from the fill record, the
// colour of a fill at a position, and the toolkit fill that paints a record
// into a rectangle. The colour boxes and the data views' colour cells use
// these; the style attributes that store fills build on them. Any thread:
// nothing here holds state.

#include "jpatcherlib/styles/jfill_internal.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/symbol.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
const t_jrgba kOpaqueBlack = {0, 0, 0, 1};

// Four numbers under the key, or the fallback when missing or short.
t_jrgba read_colour(t_dictionary *d, const char *key, t_jrgba fallback)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != 0 || n < 4 || !v)
        return fallback;
    return {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
}

// Two numbers under the key; a shorter entry counts as missing.
bool read_point(t_dictionary *d, const char *key, t_pt &out)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != 0 || n < 2 || !v)
        return false;
    out = {atom_getfloat(v), atom_getfloat(v + 1)};
    return true;
}

// A number under the key (its first when several), or the fallback.
double read_number(t_dictionary *d, const char *key, double fallback)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != 0 || n < 1 || !v ||
        (atom_gettype(v) != ATOM_LONG && atom_gettype(v) != ATOM_FLOAT))
        return fallback;
    return atom_getfloat(v);
}

void append_colour(t_dictionary *d, const char *key, const t_jrgba &c)
{
    atom a[4];
    jrgba_to_atoms(&c, a);
    dictionary_appendatoms(d, gensym(key), 4, a);
}

void append_point(t_dictionary *d, const char *key, const t_pt &p)
{
    atom a[2];
    atom_setfloat(a, p.x);
    atom_setfloat(a + 1, p.y);
    dictionary_appendatoms(d, gensym(key), 2, a);
}

// Channels kept at 8 bits, as the toolkit's colours hold them.
double channel_at(double from, double to, double t)
{
    return std::round((from + (to - from) * t) * 255.0) / 255.0;
}

}  // namespace

KIV_EXPORT void fill_fromdictionary(t_dictionary *d, t_jfill *fill)
{
    if (!fill)
        return;
    if (!d) {
        fill->haspoints = 0;
        fill->type = 0;
        fill->color = fill->color1 = fill->color2 = kOpaqueBlack;
        return;
    }
    atom type;
    fill->type = 0;
    if (dictionary_getatom(d, _sym_type, &type) == 0 && atom_gettype(&type) == ATOM_SYM &&
        atom_getsym(&type) != _sym_color)
        fill->type = 1;
    fill->color = read_colour(d, "color", kOpaqueBlack);
    fill->color1 = read_colour(d, "color1", kOpaqueBlack);
    fill->color2 = read_colour(d, "color2", kOpaqueBlack);
    t_pt p1, p2;
    if (read_point(d, "pt1", p1) && read_point(d, "pt2", p2)) {
        fill->pt1 = p1;
        fill->pt2 = p2;
        fill->angle =
            std::fmod(std::atan2(p2.y - p1.y, p2.x - p1.x) * (-180.0 / kPi) + 360.0, 360.0);
        fill->haspoints = 1;
    } else {
        fill->haspoints = 0;
        fill->angle = read_number(d, "angle", 270.0);
        // Points on a circle round the centre, for editors that show them.
        const double t = -fill->angle * kPi / 180.0;
        fill->pt1 = {0.5 - 0.45 * std::cos(t), 0.5 - 0.45 * std::sin(t)};
        fill->pt2 = {0.5 + 0.45 * std::cos(t), 0.5 + 0.45 * std::sin(t)};
    }
    fill->autogradient = read_number(d, "autogradient", 0.0);
    fill->proportion = read_number(d, "proportion", 0.5);
}

KIV_EXPORT void fill_todictionary(const t_jfill *fill, t_dictionary *d)
{
    if (!fill || !d)
        return;
    dictionary_appendsym(d, _sym_type, gensym(fill->type == 1 ? "gradient" : "color"));
    append_colour(d, "color", fill->color);
    append_colour(d, "color1", fill->color1);
    append_colour(d, "color2", fill->color2);
    dictionary_appendfloat(d, gensym("angle"), fill->angle);
    dictionary_appendfloat(d, gensym("proportion"), fill->proportion);
    dictionary_appendlong(d, gensym("autogradient"), (int64_t)fill->autogradient);
    if (fill->haspoints) {
        append_point(d, "pt1", fill->pt1);
        append_point(d, "pt2", fill->pt2);
    }
}

KIV_EXPORT void fill_defaultgradient(t_dictionary *d)
{
    if (!d)
        return;
    const t_jrgba c1 = {96 / 255.0, 98 / 255.0, 102 / 255.0, 1};
    const t_jrgba c2 = {74 / 255.0, 79 / 255.0, 77 / 255.0, 1};
    dictionary_appendsym(d, _sym_type, gensym("gradient"));
    append_colour(d, "color1", c1);
    append_colour(d, "color2", c2);
    append_colour(d, "color", c2);
    dictionary_appendfloat(d, gensym("angle"), 270.0);
    dictionary_appendfloat(d, gensym("proportion"), 0.39);
}

KIV_EXPORT void fill_colorat(const t_jfill *fill, t_jrgba *out, double position)
{
    if (!fill || !out)
        return;
    if (fill->type != 1) {
        *out = fill->color;
        return;
    }
    const double t = position < 0 ? 0 : position > 1 ? 1 : position;
    const t_jrgba &a = fill->color1, &b = fill->color2;
    *out = {channel_at(a.red, b.red, t), channel_at(a.green, b.green, t),
            channel_at(a.blue, b.blue, t), channel_at(a.alpha, b.alpha, t)};
}

KIV_EXPORT long object_attr_getfill(void *x, symbol *attrname)
{
    // Asked on every read and write of a style colour.
    static symbol *const fill = gensym("fill");
    if (!x || !attrname)
        return 0;
    return (long)object_attr_attr_getlong(x, attrname, fill);
}

juce::FillType juce_filltype_from_fill(const t_jfill &fill, juce::Rectangle<float> r)
{
    if (fill.type != 1)
        return juce::FillType(jg::colour_from_jrgba(fill.color));
    const t_jrgba &c1 = fill.color1;
    t_jrgba c2 = fill.color2;
    if (fill.autogradient != 0)
        c2 = {c1.red * fill.autogradient, c1.green * fill.autogradient, c1.blue * fill.autogradient,
              c1.alpha};
    const double w = r.getWidth(), h = r.getHeight();
    juce::Point<double> start, end;
    if (fill.haspoints) {
        start = {fill.pt1.x * w, fill.pt1.y * h};
        end = {fill.pt2.x * w, fill.pt2.y * h};
    } else {
        const double a = std::fmod(fill.angle, 360.0) / -360.0 * 2 * kPi;
        end = {(0.5 + 0.5 * std::cos(a)) * w, (0.5 + 0.5 * std::sin(a)) * h};
        start = {(0.5 + 0.5 * std::cos(a - kPi)) * w, (0.5 + 0.5 * std::sin(a - kPi)) * h};
    }
    const juce::Point<float> origin = r.getPosition();
    juce::ColourGradient g(jg::colour_from_jrgba(c1), origin + start.toFloat(),
                           jg::colour_from_jrgba(c2), origin + end.toFloat(), false);
    if (fill.proportion != 0.5) {
        const double p = fill.proportion < 0 ? 0 : fill.proportion > 1 ? 1 : fill.proportion;
        g.addColour(p, jg::colour_from_jrgba(c1).interpolatedWith(jg::colour_from_jrgba(c2), 0.5f));
    }
    return juce::FillType(g);
}
