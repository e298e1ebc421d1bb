// Colours: the _jrgba record's copying, comparison and atom conversion, the
// colour arithmetic built on the toolkit's 8-bit colours, the attribute
// setters of colour attributes, and named interface colours. Until the
// interface definition is read, the named colours come from the fixed table
// below. Pure functions on caller data; any thread.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/method.h"
#include "kiv/sysmem.h"
#include "kiv/symbol.h"

#include <cstring>

namespace {

// Interface colours: a first colour, a second colour, and whether the
// record has only the first.
struct NamedColour {
    // Looked up by text, so a caller's symbol has to spell the name exactly, case included.
    const char *name;
    // Red, green, blue and alpha, each from 0 to 1.
    t_jrgba first, second;
    // When true, jcolor_getjucecolors leaves the caller's second colour alone, even though the row
    // repeats the first one in that place.
    bool single;
};
// Searched from the top, so with a duplicate name the earlier row would win.
constexpr NamedColour kNamedColours[] = {
    {"toolbar_enabled_off", {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, true},
    {"toolbar_background_active", {0.84, 0.84, 0.84, 1}, {0.84, 0.84, 0.84, 1}, true},
    {"patcher_active_tab", {0.92, 0.92, 0.92, 1}, {0.78, 0.78, 0.78, 1}, false},
    {"patcher_inactive_tab", {0.8, 0.8, 0.8, 1}, {0.7, 0.7, 0.7, 1}, false},
    {"audiocolor", {0.2, 0.8, 0.2, 1}, {0.2, 0.8, 0.2, 1}, true},
    {"local_audiocolor", {0.9, 0.6, 0.1, 1}, {0.9, 0.6, 0.1, 1}, true},
    // The lesson window, its step popup and the lesson browser.
    {"browser_background", {0.17, 0.17, 0.17, 1}, {0.17, 0.17, 0.17, 1}, true},
    {"patcherbrowser_results_textcolor", {0.9, 0.9, 0.9, 1}, {0.9, 0.9, 0.9, 1}, true},
    {"patcherbrowser_results_lightrowbg", {0.35, 0.35, 0.35, 1}, {0.35, 0.35, 0.35, 1}, true},
    {"lesson_range", {0.3, 0.55, 0.8, 0.6}, {0.3, 0.55, 0.8, 0.6}, true},
    {"lesson_button_background", {0.3, 0.55, 0.8, 1}, {0.3, 0.55, 0.8, 1}, true},
    {"lesson_play", {1, 0.8, 0.2, 1}, {1, 0.8, 0.2, 1}, true},
    {"lesson_step_titlebar", {0.22, 0.36, 0.52, 1}, {0.22, 0.36, 0.52, 1}, true},
    {"lesson_step_topgradient", {0.2, 0.2, 0.22, 1}, {0.2, 0.2, 0.22, 1}, true},
    {"lesson_step_bottomgradient", {0.12, 0.12, 0.14, 1}, {0.12, 0.12, 0.14, 1}, true},
    {"lesson_step_border", {0.45, 0.45, 0.5, 1}, {0.45, 0.45, 0.5, 1}, true},
    {"lesson_step_circle", {0.3, 0.55, 0.8, 1}, {0.3, 0.55, 0.8, 1}, true},
    {"lesson_todo", {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, true},
    {"lesson_inprogress", {0.95, 0.7, 0.2, 1}, {0.95, 0.7, 0.2, 1}, true},
    {"lesson_remote", {0.55, 0.45, 0.75, 1}, {0.55, 0.45, 0.75, 1}, true},
    {"lesson_downloading", {0.7, 0.6, 0.9, 1}, {0.7, 0.6, 0.9, 1}, true},
    {"calendar_success", {0.39, 0.78, 0.39, 1}, {0.39, 0.78, 0.39, 1}, true},
    {"lessonbrowser_row1_background", {0.2, 0.2, 0.2, 1}, {0.2, 0.2, 0.2, 1}, true},
    {"lessonbrowser_row2_background", {0.24, 0.24, 0.24, 1}, {0.24, 0.24, 0.24, 1}, true},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. A null or unknown name gives null, which each caller tests.
const NamedColour *find_named(symbol *name)
{
    if (!name)
        return nullptr;
    for (const NamedColour &c : kNamedColours)
        if (std::strcmp(c.name, name->name) == 0)
            return &c;
    return nullptr;
}

// Interface colour records turn into 8-bit colours by truncation.
juce::Colour truncated(const t_jrgba &c)
{
    // The cast drops the fraction: 0.5 * 255 = 127.5 becomes 127, and 0.92 * 255 = 234.6 becomes
    // 234, not 235. The mask would wrap a value above 1 rather than hold it, so table entries have
    // to stay within 0 to 1. Alpha does not pass through here; withAlpha converts it.
    auto byte = [](double v) { return (juce::uint8)((int)(v * 255.0) & 0xff); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue)).withAlpha((float)c.alpha);
}

t_jrgba quantised(juce::Colour c) { return jg::jrgba_from_colour(c); }

}  // namespace

// Values are stored as given, without limits; jgraphics_clip_rgba brings them into range.
KIV_EXPORT void jrgba_set(t_jrgba *c, double r, double g, double b, double a)
{
    if (c)
        *c = {r, g, b, a};
}

KIV_EXPORT void jrgba_copy(t_jrgba *dst, const t_jrgba *src)
{
    if (dst && src)
        *dst = *src;
}

KIV_EXPORT long jrgba_compare(const t_jrgba *a, const t_jrgba *b)
{
    if (!a || !b)
        return 0;
    // Exact equality with no tolerance, and 1 means equal, the reverse of strcmp. A colour that
    // has been through the 8-bit arithmetic can therefore differ from its source.
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha
               ? 1
               : 0;
}

// The caller provides room for four atoms.
KIV_EXPORT void jrgba_to_atoms(const t_jrgba *c, atom *atoms)
{
    if (!c || !atoms)
        return;
    atom_setfloat(atoms, c->red);
    atom_setfloat(atoms + 1, c->green);
    atom_setfloat(atoms + 2, c->blue);
    atom_setfloat(atoms + 3, c->alpha);
}

KIV_EXPORT long atoms_to_jrgba(long argc, const atom *argv, t_jrgba *c)
{
    // Three atoms are enough, and alpha is then 1. With fewer, the call fails and leaves the
    // caller's colour as it was; atoms past the fourth are ignored.
    if (argc < 3 || !argv || !c)
        return -1;
    *c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
          argc > 3 ? atom_getfloat(argv + 3) : 1.0};
    return 0;
}

KIV_EXPORT void jgraphics_clip_rgba(t_jrgba *c)
{
    if (!c)
        return;
    // Each component is limited in place and on its own: 1.2 becomes 1 and -0.1 becomes 0, the
    // others unchanged.
    for (double *v : {&c->red, &c->green, &c->blue, &c->alpha})
        *v = juce::jlimit(0.0, 1.0, *v);
}

KIV_EXPORT long object_attr_setjrgba(void *o, symbol *name, const t_jrgba *c)
{
    if (!c)
        return -1;
    // Copied out so that the setter gets one array in the order red, green, blue, alpha.
    const double values[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array(o, name, 4, values);
}

KIV_EXPORT long object_attr_getjrgba(void *o, symbol *name, t_jrgba *c)
{
    if (!c)
        return -1;
    long count = 0;
    atom *values = nullptr;
    long err = object_attr_getvalueof(o, name, &count, &values);
    if (err != 0)
        return err;
    // A shorter value leaves the caller's colour untouched and ends in -1, but its atoms still
    // have to be freed below.
    if (count >= 4)
        *c = {atom_getfloat(values), atom_getfloat(values + 1), atom_getfloat(values + 2),
              atom_getfloat(values + 3)};
    sysmem_freeptr(values);
    return count >= 4 ? 0 : -1;
}

// ---- Arithmetic ----

KIV_EXPORT void jgraphics_jrgba_gethsb(const t_jrgba *c, double *h, double *s, double *b)
{
    if (!c)
        return;
    float fh, fs, fb;
    // The colour is cut to 8 bits before the conversion, so the three results reflect that
    // rounding.
    jg::colour_from_jrgba(*c).getHSB(fh, fs, fb);
    if (h)
        *h = fh;
    if (s)
        *s = fs;
    if (b)
        *b = fb;
}

KIV_EXPORT t_jrgba jgraphics_jrgba_fromhsb(double h, double s, double b, double a)
{
    return quantised(juce::Colour::fromHSV((float)h, (float)s, (float)b, (float)a));
}

// Both colours are read without a null test, as in the functions down to contrastwith. A
// proportion of 0 gives the first colour and 1 the second.
KIV_EXPORT t_jrgba jgraphics_jrgba_interpolate(const t_jrgba *c1, const t_jrgba *c2,
                                               double proportion)
{
    return quantised(
        jg::colour_from_jrgba(*c1).interpolatedWith(jg::colour_from_jrgba(*c2), (float)proportion));
}

// The second colour is laid over the first by its alpha, so swapping the arguments changes the
// result.
KIV_EXPORT t_jrgba jgraphics_jrgba_overlay(const t_jrgba *under, const t_jrgba *over)
{
    return quantised(jg::colour_from_jrgba(*under).overlaidWith(jg::colour_from_jrgba(*over)));
}

KIV_EXPORT t_jrgba jgraphics_jrgba_brighter(const t_jrgba *c, double amount)
{
    return quantised(jg::colour_from_jrgba(*c).brighter((float)amount));
}

KIV_EXPORT t_jrgba jgraphics_jrgba_darker(const t_jrgba *c, double amount)
{
    return quantised(jg::colour_from_jrgba(*c).darker((float)amount));
}

KIV_EXPORT t_jrgba jgraphics_jrgba_contrasting(const t_jrgba *c, double amount)
{
    // The toolkit lays black or white, whichever stands out, over the colour, with the amount as
    // its alpha.
    return quantised(jg::colour_from_jrgba(*c).contrasting((float)amount));
}

KIV_EXPORT t_jrgba jgraphics_jrgba_contrastwith(const t_jrgba *c1, const t_jrgba *c2)
{
    return quantised(
        juce::Colour::contrasting(jg::colour_from_jrgba(*c1), jg::colour_from_jrgba(*c2)));
}

KIV_EXPORT void jgraphics_jrgba_set_brightness(t_jrgba *c, double amount)
{
    // The sign picks the direction and the toolkit gets a positive amount: -0.5 darkens by 0.5.
    // Zero goes to the darker branch and still passes through 8 bits.
    if (c)
        *c = amount > 0 ? jgraphics_jrgba_brighter(c, amount) : jgraphics_jrgba_darker(c, -amount);
}

// ---- Attribute setters ----

KIV_EXPORT long jgraphics_attr_setrgba(void *o, void *attr, long argc, atom *argv)
{
    if (!o || !attr)
        return 0;
    symbol *alias = object_attr_getsym(attr, _sym_alias);
    // An attribute with an alias hands the untouched atoms to that attribute, provided the object
    // has it and it carries a style symbol. Otherwise the value is written here.
    if (alias && *alias->name) {
        object *aliased = object_attr_get(o, alias);
        if (aliased && object_attr_getsym(aliased, _sym_style))
            return object_attr_setvalueof(o, alias, argc, argv);
    }
    const long offset = (long)object_method(attr, _sym_getoffset);
    // Without a positive offset there is no place in the object to write to, and the call still
    // reports 0.
    if (offset <= 0)
        return 0;
    // The object must hold four consecutive doubles at this offset, laid out as red, green, blue,
    // alpha.
    double *value = (double *)((char *)o + offset);
    // Missing components become 0 and a missing alpha 1: atoms 0.2 0.4 store 0.2, 0.4, 0, 1.
    for (int i = 0; i < 3; ++i)
        value[i] = i < argc && argv ? atom_getfloat(argv + i) : 0.0;
    value[3] = argc > 3 && argv ? atom_getfloat(argv + 3) : 1.0;
    return 0;
}

KIV_EXPORT long jgraphics_attr_setrgb_alias(void *o, void *attr, long argc, atom *argv)
{
    static symbol *const s_stylealias = gensym("stylealias");
    atom values[4];
    // Components arrive as whole numbers from 0 to 255: 255 gives 1, 51 gives 0.2, and 300 is held
    // to 1.
    for (int i = 0; i < 3; ++i)
        atom_setfloat(
            values + i,
            juce::jlimit(0.0, 1.0, i < argc && argv ? atom_getlong(argv + i) / 255.0 : 0.0));
    // Alpha is fixed here; a fourth incoming atom is not read.
    atom_setfloat(values + 3, 1.0);
    symbol *stylealias = attr ? object_attr_getsym(attr, s_stylealias) : nullptr;
    if (stylealias && stylealias != _sym_attrname && *stylealias->name)
        return object_attr_setvalueof(o, stylealias, 4, values);
    // The converted atoms can still be redirected there through the attribute's alias.
    return jgraphics_attr_setrgba(o, attr, 4, values);
}

// ---- Named interface colours ----

KIV_EXPORT long jcolor_getjrgba(symbol *name, t_jrgba *c)
{
    const NamedColour *named = find_named(name);
    // The return value is 1 for found and 0 for not, unlike the error codes above; on 0 the
    // caller's colour is unchanged.
    if (!named || !c)
        return 0;
    *c = jg::jrgba_from_colour(truncated(named->first));
    return 1;
}

long jcolor_getjucecolor(symbol *name, juce::Colour &out)
{
    const NamedColour *named = find_named(name);
    if (!named)
        return 0;
    // Uses the same truncation as jcolor_getjrgba, so both give one name the same 8-bit red, green
    // and blue.
    out = truncated(named->first);
    return 1;
}

void jcolor_getjucecolors(symbol *name, juce::Colour &first, juce::Colour &second)
{
    const NamedColour *named = find_named(name);
    // Nothing reports a miss, so callers should set both colours to defaults beforehand.
    if (!named)
        return;
    first = truncated(named->first);
    if (!named->single)
        second = truncated(named->second);
}
