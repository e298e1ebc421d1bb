// The preferences the run-only patcher component and view define: the
// selection colours of boxes in inactive and active views, the connection
// assistance bubble's colours, the boxes' fade time, and the object
// palette's rectangle, which the palette answers while it exists. Defined
// once, as the view class is made; values read from the preferences file
// later go through these setters. Main thread.

#include "core/internal/callcast.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

struct ColourPreference {
    const char *name, *label, *category;
    t_jrgba value;
};

ColourPreference g_colours[] = {
    {"box_inactiveselectioncolor",
     "Box Select-Highlight Color",
     "Patching",
     {0.83, 0.83, 0.83, 0.5}},
    {"box_activeselectioncolor",
     "Box Select-Highlight Color (Active)",
     "Patching",
     {0.53, 0.81, 0.92, 0.5}},
    {"assistance_bgcolor", "Assistance Background Color", "Assistance", {0, 0, 0, 0.55}},
    {"assistance_textcolor", "Assistance Text Color", "Assistance", {1, 1, 1, 1}},
};
long g_fadetime = 200;
t_rect g_paletterect = {0, 0, 0, 0};

// The caller's array when it holds n, else a new one the caller frees.
long answer_floats(long *count, atom **atoms, long n, const double *v)
{
    atom *out = *count >= n && *atoms ? *atoms : (atom *)sysmem_newptr(n * sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    *atoms = out;
    for (long i = 0; i < n; i++)
        atom_setfloat(out + i, v[i]);
    *count = n;
    return 0;
}

// One accessor pair per colour, by its place in the table.
template <int I> long colour_get(void *, void *, long *count, atom **atoms)
{
    const t_jrgba &c = g_colours[I].value;
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    return answer_floats(count, atoms, 4, v);
}

// A malformed colour is refused with the conversion's error and changes
// nothing.
template <int I> long colour_set(void *, void *, long count, atom *atoms)
{
    t_jrgba v = g_colours[I].value;
    if (long err = atoms_to_jrgba(count, atoms, &v))
        return err;
    g_colours[I].value = v;
    return 0;
}

const method kColourGetters[] = {as_method(colour_get<0>), as_method(colour_get<1>),
                                 as_method(colour_get<2>), as_method(colour_get<3>)};
const method kColourSetters[] = {as_method(colour_set<0>), as_method(colour_set<1>),
                                 as_method(colour_set<2>), as_method(colour_set<3>)};

long fadetime_get(void *, void *, long *count, atom **atoms)
{
    atom *out = *count >= 1 && *atoms ? *atoms : (atom *)sysmem_newptr(sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    *atoms = out;
    atom_setlong(out, g_fadetime);
    *count = 1;
    return 0;
}

long fadetime_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    g_fadetime = (long)atom_getlong(atoms);
    return 0;
}

// The palette's own rectangle while it exists; the last one known
// otherwise, so that a palette opened later comes back where it was.
long paletterect_get(void *, void *, long *count, atom **atoms)
{
    object *palette = (object *)gensym("__objectpalette__")->thing;
    if (palette && object_getmethod(palette, _sym_getrect)) {
        t_rect r = g_paletterect;
        object_method(palette, _sym_getrect, &r);
        g_paletterect = r;
    }
    const t_rect &r = g_paletterect;
    const double v[4] = {r.x, r.y, r.width, r.height};
    return answer_floats(count, atoms, 4, v);
}

long paletterect_set(void *, void *, long count, atom *atoms)
{
    if (count < 4 || !atoms)
        return KIV_ERR_GENERIC;
    for (long i = 0; i < 4; i++)
        if (atoms[i].type != ATOM_LONG && atoms[i].type != ATOM_FLOAT)
            return KIV_ERR_GENERIC;
    g_paletterect = {atom_getfloat(atoms), atom_getfloat(atoms + 1), atom_getfloat(atoms + 2),
                     atom_getfloat(atoms + 3)};
    return 0;
}

}  // namespace

KIV_EXPORT void runedit_definepreferences(void)
{
    static bool defined = false;
    if (defined)
        return;
    defined = true;
    for (size_t i = 0; i < sizeof g_colours / sizeof g_colours[0]; i++)
        preferences_define(g_colours[i].name, "atom", g_colours[i].label, "rgba",
                           g_colours[i].category, 0, kColourGetters[i], kColourSetters[i], 0);
    preferences_define("patcher_boxfadetime", "long", "Box Fade Time (ms)", nullptr, "Patching", 0,
                       as_method(fadetime_get), as_method(fadetime_set), 0);
    preferences_define("objectpalette_rect", "atom", "Object Palette Size", "rect", "Clue", 0,
                       as_method(paletterect_get), as_method(paletterect_set), 0);
}

namespace {

// The view class defines them through its hook, filled as the library loads.
const bool g_hooked = [] {
    g_patcherview_runonly_hooks.definepreferences = runedit_definepreferences;
    return true;
}();

}  // namespace
