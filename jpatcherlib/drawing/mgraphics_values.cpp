// The value objects of the scriptable drawing object: "mgraphics_path" and
// "mgraphics_pattern" carry a path or pattern between the drawing object and
// its clients, "mgraphics_svg" an SVG image made from a file or XML text with
// an optional colour map. Each owns what it holds. Registered once, on the
// main thread, by mgraphics_initclass.

#include "jpatcherlib/drawing/mgraphics.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <cmath>
#include <cstring>

namespace {

// Wraps a path, a pattern and an SVG image in message-driven objects. The drawing code hands a raw
// path or pattern to the _new_cant functions, while an SVG object builds its image in its own
// constructor. Pattern messages turn their atoms into doubles through mgraphics_doubles_from_atoms
// and forward them to jgraphics; an object without a pattern ignores changes and answers queries
// with a default. The SVG object keeps a colour map beside its image, filled by mapcolor and
// dropped by mapreset. The class pointers below stay null until mgraphics_values_initclass has
// run, so that call must come before any object is made.
kivclass *g_path_class = nullptr;
kivclass *g_pattern_class = nullptr;
kivclass *g_svg_class = nullptr;

double usable_double(double v)
{
    // The bits are copied out with memcpy because reading a double through an integer pointer
    // would break the aliasing rules.
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    unsigned exponent = (unsigned)((bits >> 52) & 0x7FF);
    // Works on the 11-bit exponent field: 1.0 has 1023 and passes, while 0x7FE (2^1023 and up) and
    // 0x7FF (infinity, NaN) give 0. Field 1 is refused too, so the smallest normal numbers, below
    // 2^-1021, go the way of the denormals. The test for 0 lets a plain zero through unchanged.
    if (v != 0 && (exponent <= 1 || exponent >= 0x7FE))
        return 0;
    return v;
}

// ---- Paths ----

void *path_new(void) { return object_alloc(g_path_class); }

void path_free(t_mgraphics_path *x)
{
    jgraphics_path_destroy(x->path);
    x->path = nullptr;
}

// ---- Patterns ----

void *pattern_new(void) { return object_alloc(g_pattern_class); }

void pattern_free(t_mgraphics_pattern *x)
{
    jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

// Position in these tables is the jgraphics enum value: the getters index with it and set_extend
// casts the index back, so the order must follow the enums.
const char *const kTypes[] = {"solid", "surface", "linear", "radial"};
const char *const kExtends[] = {"none", "repeat", "reflect", "pad"};

void p_add_color_stop_rgba(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    // Only alpha has a non-zero default, so a stop given without it is opaque: the atoms 0.25 1 0
    // become 0.25, 1, 0, 0, 1.
    static const double defaults[5] = {0, 0, 0, 0, 1};
    if (!x->pattern || argc < 1)
        return;
    double v[5];
    mgraphics_doubles_from_atoms(argc, argv, 5, v, defaults);
    jgraphics_pattern_add_color_stop_rgba(x->pattern, v[0], v[1], v[2], v[3], v[4]);
}

long p_get_type(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    if (!rv)
        return -1;
    long type = x->pattern ? (long)jgraphics_pattern_get_type(x->pattern) : 0;
    // An empty object, or a type outside the table, answers "solid".
    atom_setsym(rv, S(kTypes[type >= 0 && type < 4 ? type : 0]));
    return 0;
}

void p_set_extend(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    if (!x->pattern || argc < 1)
        return;
    // A word that matches no table entry leaves the index at 0, so it sets "none" instead of
    // keeping the current mode.
    long extend = 0;
    for (long i = 0; i < 4; ++i)
        if (atom_getsym(argv) == S(kExtends[i]))
            extend = i;
    jgraphics_pattern_set_extend(x->pattern, (t_jgraphics_extend)extend);
}

long p_get_extend(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    if (!rv)
        return -1;
    long extend = x->pattern ? (long)jgraphics_pattern_get_extend(x->pattern) : 0;
    atom_setsym(rv, S(kExtends[extend >= 0 && extend < 4 ? extend : 0]));
    return 0;
}

void p_set_matrix(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    // Trailing atoms that are missing come from the identity: 2 0 0 2 scales by two without
    // moving, and no atoms at all reset the matrix.
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    if (!x->pattern)
        return;
    double v[6];
    mgraphics_doubles_from_atoms(argc, argv, 6, v, identity);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    jgraphics_pattern_set_matrix(x->pattern, &m);
}

// An empty pattern object answers the identity.
long p_get_matrix(t_mgraphics_pattern *x, symbol *, long, atom *, atom *rv)
{
    if (!rv)
        return -1;
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    if (x->pattern)
        jgraphics_pattern_get_matrix(x->pattern, &m);
    atom a[6];
    // The order xx, yx, xy, yy, x0, y0 is what clients see, and it fits the identity 1 0 0 1 0 0
    // that set_matrix falls back on.
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    for (int i = 0; i < 6; ++i)
        atom_setfloat(a + i, v[i]);
    // The six floats travel as one new atomarray object in the return atom; nothing here keeps or
    // frees it.
    atom_setobj(rv, atomarray_new(6, a));
    return 0;
}

void p_translate(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    static const double zeros[2] = {0, 0};
    if (!x->pattern)
        return;
    double v[2];
    mgraphics_doubles_from_atoms(argc, argv, 2, v, zeros);
    jgraphics_pattern_translate(x->pattern, v[0], v[1]);
}

void p_scale(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    // The default is 1, not 0, so a single factor scales x alone: 3 gives 3 across and 1 down.
    static const double ones[2] = {1, 1};
    if (!x->pattern)
        return;
    double v[2];
    mgraphics_doubles_from_atoms(argc, argv, 2, v, ones);
    jgraphics_pattern_scale(x->pattern, v[0], v[1]);
}

void p_rotate(t_mgraphics_pattern *x, symbol *, long argc, atom *argv)
{
    static const double zero[1] = {0};
    if (!x->pattern)
        return;
    double v[1];
    mgraphics_doubles_from_atoms(argc, argv, 1, v, zero);
    jgraphics_pattern_rotate(x->pattern, v[0]);
}

void p_identity_matrix(t_mgraphics_pattern *x, symbol *, long, atom *)
{
    if (x->pattern)
        jgraphics_pattern_identity_matrix(x->pattern);
}

// Returns a bare pointer instead of filling a return atom, hence its ATOM_CANT registration; null
// when there is no pattern.
void *p_get_surface_private(t_mgraphics_pattern *x)
{
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

// ---- SVG images ----

bool looks_like_xml(const char *text)
{
    // Looks anywhere in the text, since an XML prolog or comment may precede the root element. The
    // closing-tag test also catches prefixed elements such as <s:svg>.
    return std::strstr(text, "<svg") || std::strstr(text, "<SVG") || std::strstr(text, "</");
}

// A failure to find or read the image is posted to the console, yet the object is still returned,
// with loaded at 0. Clients therefore check loaded, not the result of the creation.
void *svg_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_mgraphics_svg *)object_alloc(g_svg_class);
    if (!x || argc < 1)
        return x;
    const char *text = atom_getsym(argv)->name;
    if (looks_like_xml(text)) {
        x->svg = jsvg_create_from_xmlstring(text);
        if (!x->svg)
            error("could not create svg object from XML string");
    } else {
        char name[2048];
        std::strncpy(name, text, sizeof name - 1);
        // strncpy writes no terminator when the text fills the buffer; names are cut at 2047
        // characters.
        name[sizeof name - 1] = 0;
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            error("could not locate svg file: %s", name);
        } else {
            // The name goes together with the path number that locatefile_extended just filled in.
            x->svg = jsvg_create_from_file(name, path);
            if (!x->svg)
                error("could not create svg object for file: %s", name);
        }
    }
    x->loaded = x->svg ? 1 : 0;
    return x;
}

// The map goes first because it was created from the SVG.
void svg_free(t_mgraphics_svg *x)
{
    jsvg_remap_destroy(x->remap);
    jsvg_destroy(x->svg);
    x->remap = nullptr;
    x->svg = nullptr;
}

// Serves two kinds of caller. One with its own buffer gets as many values as fit: with a count of
// 1 only the width is written and the count stays 1. Otherwise two atoms are allocated here and
// become the caller's to free. Without an image both values are 0.
long svg_size_get(t_mgraphics_svg *x, void *, long *count, atom **atoms)
{
    double w = 0, h = 0;
    if (x->svg)
        jsvg_get_size(x->svg, &w, &h);
    if (*count && *atoms) {
        atom_setfloat(*atoms, w);
        if (*count >= 2) {
            atom_setfloat(*atoms + 1, h);
            *count = 2;
        }
        return 0;
    }
    *atoms = (atom *)sysmem_newptr(2 * sizeof(atom));
    if (!*atoms) {
        *count = 0;
        // The count is already 0 here, so the caller has no atoms to read.
        return -4;
    }
    atom_setfloat(*atoms, w);
    atom_setfloat(*atoms + 1, h);
    *count = 2;
    return 0;
}

void svg_mapcolor(t_mgraphics_svg *x, symbol *, long argc, atom *argv)
{
    if (argc < 8 || !x->svg)
        return;
    double v[8];
    // Null defaults are enough, as the check above guarantees all eight atoms.
    mgraphics_doubles_from_atoms(argc, argv, 8, v, nullptr);
    // The map is made by the first colour and reused, so later calls add pairs to it. The first
    // four atoms are the colour to replace, the last four its replacement, both as red, green,
    // blue, alpha.
    if (!x->remap)
        x->remap = jsvg_remap_create(x->svg);
    t_jrgba from{v[0], v[1], v[2], v[3]}, to{v[4], v[5], v[6], v[7]};
    if (x->remap)
        jsvg_remap_addcolor(x->remap, &from, &to);
}

// Drops all replacements but keeps the image; the next mapcolor starts a new map.
void svg_mapreset(t_mgraphics_svg *x)
{
    jsvg_remap_destroy(x->remap);
    x->remap = nullptr;
}

}  // namespace

void mgraphics_class_addattr(kivclass *c, t_attr *a)
{
    // A null attribute, from a failed creation, is skipped. Once the class has accepted one, it
    // must not be freed here.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

void mgraphics_doubles_from_atoms(long argc, const atom *argv, long n, double *out,
                                  const double *defaults)
{
    // Defaults fill only absent atoms; one that is present but unusable still reads as 0. Atoms
    // beyond n are ignored, and without a defaults table absent ones are 0.
    for (long i = 0; i < n; ++i)
        out[i] = i < argc ? usable_double(atom_getfloat(argv + i)) : defaults ? defaults[i] : 0;
}

// Takes over the path even when it fails: if no object can be allocated the path is destroyed and
// null returned, so the caller must not destroy it in either case.
t_mgraphics_path *mgraphics_path_new_cant(t_jpath *path)
{
    auto *x = (t_mgraphics_path *)object_alloc(g_path_class);
    if (x)
        x->path = path;
    else
        jgraphics_path_destroy(path);
    return x;
}

// Same ownership rule as for paths: the pattern is gone from the caller's hands whether or not an
// object comes back.
t_mgraphics_pattern *mgraphics_pattern_new_cant(t_jpattern *pattern)
{
    auto *x = (t_mgraphics_pattern *)object_alloc(g_pattern_class);
    if (x)
        x->pattern = pattern;
    else
        jgraphics_pattern_destroy(pattern);
    return x;
}

void mgraphics_values_initclass()
{
    // The pattern class is the first one stored, so its pointer tells a repeated call that there
    // is nothing left to do.
    if (g_pattern_class)
        return;
    kivclass *c = class_new("mgraphics_pattern", as_method(pattern_new), as_method(pattern_free),
                            sizeof(t_mgraphics_pattern), nullptr, 0);
    // ATOM_GIMME handlers receive selector, count and atoms; the ATOM_GIMMEBACK ones get a further
    // atom for their answer and return a status. A handler's signature has to match the type given
    // here.
    class_addmethod(c, as_method(p_add_color_stop_rgba), "add_color_stop_rgba", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_get_type), "get_type", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(p_set_extend), "set_extend", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_get_extend), "get_extend", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(p_set_matrix), "set_matrix", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_get_matrix), "get_matrix", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(p_translate), "translate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_scale), "scale", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_rotate), "rotate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_identity_matrix), "identity_matrix", ATOM_GIMME, 0);
    class_addmethod(c, as_method(p_get_surface_private), "get_surface_private", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_pattern_class = c;

    c = class_new("mgraphics_path", as_method(path_new), as_method(path_free),
                  sizeof(t_mgraphics_path), nullptr, 0);
    class_register(_sym_nobox, c);
    g_path_class = c;

    c = class_new("mgraphics_svg", as_method(svg_new), as_method(svg_free), sizeof(t_mgraphics_svg),
                  nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(svg_mapcolor), "mapcolor", ATOM_GIMME, 0);
    class_addmethod(c, as_method(svg_mapreset), "mapreset", 0);
    mgraphics_class_addattr(c, attr_offset_new("loaded", _sym_long, 0, nullptr, nullptr,
                                               offsetof(t_mgraphics_svg, loaded)));
    // Read-only and computed by svg_size_get from the image, so there is no field behind it and
    // the offset is 0.
    mgraphics_class_addattr(c, attr_offset_new("size", _sym_float64,
                                               ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                               as_method(svg_size_get), nullptr, 0));
    class_register(_sym_nobox, c);
    g_svg_class = c;
}
