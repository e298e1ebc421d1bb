// Attribute filters: the "attr_filter_clip" class (clip to a minimum and an
// upper bound, optionally scaling first, then truncating for integer types)
// and the "attr_filter_proc" class (a function over the atoms), and the
// operations that put them on an attribute. A filter works on the atoms in
// place on the calling thread; the attribute that holds it owns it.

#include "core/objects/attrfilter.h"
#include "core/objects/attr.h"
#include "core/internal/callcast.h"

#include "core/objects/method.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

// Both class pointers stay null until attrfilter_initclasses has run, and the constructors below
// return null while they are.
kivclass *g_clip_class = nullptr;
kivclass *g_proc_class = nullptr;

// The full argument list attr_filter_run passes to a "filter" method. The owner and attribute at
// the end are what proc_filter hands on to its function.
typedef long (*filter_fn)(void *filter, symbol *s, long count, atom *atoms, void *owner,
                          void *attr);

// Rewrites each atom in a fixed order: scale, raise to the minimum, lower to vav, then store as
// the attribute's kind of number. With type long, usescale on, scale 10, min 0 and vav 127, an
// input of 20.9 becomes 209 and is stored as 127; an input of 1.28 becomes 12.8 and is stored as
// 12.
long clip_filter(t_attr_filter_clip *x, symbol *, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    if (count <= 0 || !atoms)
        return 0;
    // With false here a filepath type counts as unknown, so its atoms are left untouched like
    // those of symbol and object types, and the call still returns 0.
    AttrType t = attr_type_kind(x->type, false);
    bool integer = t == AttrType::Char || t == AttrType::Long || t == AttrType::Int32;
    bool real = t == AttrType::Float32 || t == AttrType::Float64;
    if (!integer && !real)
        return 0;
    for (long i = 0; i < count; i++) {
        double v = atom_getfloat(atoms + i);
        if (x->usescale)
            v *= x->scale;
        if (x->usemin && x->min > v)
            v = x->min;
        // Tested after the minimum and on its result, so if the two bounds cross, vav wins.
        if (x->usemax && v > x->vav)
            v = x->vav;
        // The cast drops the fraction toward zero, so -2.7 is stored as -2. It comes last so that
        // scaling and clipping work on the full value.
        if (integer)
            atom_setlong(atoms + i, (int64_t)v);
        else
            atom_setfloat(atoms + i, v);
    }
    return 0;
}

// Reorders the arguments for the user's function, which gets the owner and attribute first and no
// message symbol. Its return value becomes the filter's result, and the atoms it changes in place
// are the output.
long proc_filter(t_attr_filter_proc *x, symbol *, long count, atom *atoms, void *owner, void *attr)
{
    if (!x || !owner || !x->proc || !attr)
        return KIV_ERR_INVALID_PTR;
    return as_fn<attr_filter_procfn>(x->proc)(owner, attr, count, atoms);
}

// Replaces the function on an existing filter. Storing null is accepted, but proc_filter then
// answers KIV_ERR_INVALID_PTR until another function is set.
long proc_setproc(t_attr_filter_proc *x, method proc)
{
    if (x)
        x->proc = proc;
    return 0;
}

void *proc_getproc(t_attr_filter_proc *x) { return x ? (void *)x->proc : nullptr; }

// Shared by both classes, whose records hold only plain values, a symbol and a function pointer,
// so there is nothing of their own to release.
void filter_free(object *) {}

// The clip filter's fields, set by name.
struct ClipField {
    const char *name;
    const char *type;
    long offset;
};
// Each entry becomes an attribute of the class, and add_clip sets the fields through these names,
// so a renamed entry must be renamed there too. The type text decides how many bytes are written
// at the offset and has to match the field's C type.
const ClipField kClipFields[] = {
    {"type", "symbol", (long)offsetof(t_attr_filter_clip, type)},
    {"scale", "float64", (long)offsetof(t_attr_filter_clip, scale)},
    {"min", "float64", (long)offsetof(t_attr_filter_clip, min)},
    {"vav", "float64", (long)offsetof(t_attr_filter_clip, vav)},
    {"usescale", "char", (long)offsetof(t_attr_filter_clip, usescale)},
    {"usemin", "char", (long)offsetof(t_attr_filter_clip, usemin)},
    {"usemax", "char", (long)offsetof(t_attr_filter_clip, usemax)},
};

// Makes a clip filter by name, sets it up for the attribute's type and
// installs it with `install` ("filterset" or "filterget").
long add_clip(void *attr, const char *install, bool scaling, double scale, double min, double vav,
              long usemin, long usemax)
{
    if (!attr)
        return KIV_ERR_GENERIC;
    // Created through the class registry, so this fails with KIV_ERR_GENERIC if
    // attrfilter_initclasses has not run.
    object *f = (object *)object_new(_sym_nobox, _sym_attr_filter_clip);
    if (!f)
        return KIV_ERR_GENERIC;
    // Replaces the constructor's float64 with the attribute's own type, which is what makes
    // clip_filter truncate for integer attributes.
    object_attr_setsym(f, _sym_type, (symbol *)object_method(attr, _sym_gettype));
    object_attr_setfloat(f, _sym_min, min);
    object_attr_setfloat(f, gensym("vav"), vav);
    // Without scaling, the constructor's scale of 1.0 and usescale of 0 stay in force.
    if (scaling)
        object_attr_setfloat(f, _sym_scale, scale);
    object_attr_setlong(f, _sym_usemin, usemin);
    object_attr_setlong(f, _sym_usemax, usemax);
    if (scaling)
        object_attr_setlong(f, gensym("usescale"), 1);
    // Installed only after every field is set, so the attribute never holds a half-configured
    // filter.
    if ((long)object_method(attr, gensym(install), f) != 0)
        object_free(f);  // refused: nobody owns it
    return 0;
}

// The proc counterpart of add_clip: the function goes in through the constructor, and a zero
// answer from the attribute passes it ownership of the filter.
long add_proc(void *attr, const char *install, method proc)
{
    if (!attr)
        return KIV_ERR_GENERIC;
    object *f = (object *)object_new(_sym_nobox, gensym("attr_filter_proc"), proc);
    if (!f)
        return KIV_ERR_GENERIC;
    if ((long)object_method(attr, gensym(install), f) != 0)
        object_free(f);
    return 0;
}

}  // namespace

// A lookup can give null or the method_false placeholder for a message the object lacks, so both
// count as no filter.
bool attr_filter_answers(object *filter)
{
    method m = object_getmethod(filter, _sym_filter);
    return m && m != as_method(&method_false);
}

// Calls the method directly instead of sending a message, which lets the count, atoms, owner and
// attribute through with their own types. An object without a "filter" method gives
// KIV_ERR_GENERIC and leaves the atoms alone.
long attr_filter_run(object *filter, long count, atom *atoms, void *owner, void *attr)
{
    method m = object_getmethod(filter, _sym_filter);
    if (!m || m == as_method(&method_false))
        return KIV_ERR_GENERIC;
    return as_fn<filter_fn>(m)(filter, _sym_filter, count, atoms, owner, attr);
}

// Has to run before any filter is made. Once the clip class exists, later calls return at once.
void attrfilter_initclasses(void)
{
    if (g_clip_class)
        return;
    kivclass *c =
        class_new("attr_filter_clip", as_method(attr_filter_clip_new), as_method(filter_free),
                  sizeof(t_attr_filter_clip), nullptr, ATOM_CANT, 0);
    if (c) {
        class_addmethod(c, as_method(clip_filter), "filter", ATOM_CANT, 0);
        class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
        // These attributes are what let add_clip configure a filter by name after object_new.
        for (const ClipField &f : kClipFields)
            class_addattr(c, (object *)attr_offset_new(f.name, gensym(f.type), 0, nullptr, nullptr,
                                                       f.offset));
        class_register(_sym_nobox, c);
        g_clip_class = c;
    }
    c = class_new("attr_filter_proc", as_method(attr_filter_proc_new), as_method(filter_free),
                  sizeof(t_attr_filter_proc), nullptr, ATOM_CANT, 0);
    if (c) {
        class_addmethod(c, as_method(proc_filter), "filter", ATOM_CANT, 0);
        class_addmethod(c, as_method(proc_setproc), "setproc", ATOM_CANT, 0);
        class_addmethod(c, as_method(proc_getproc), "getproc", ATOM_CANT, 0);
        class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
        class_register(_sym_nobox, c);
        g_proc_class = c;
    }
}

// A new filter clips to 0 through 1 as float64, without scaling, until its fields are changed.
KIV_EXPORT t_attr_filter_clip *attr_filter_clip_new(void)
{
    if (!g_clip_class)
        return nullptr;
    t_attr_filter_clip *x = (t_attr_filter_clip *)object_alloc(g_clip_class);
    if (!x)
        return nullptr;
    x->type = _sym_float64;
    x->scale = 1.0;
    x->min = 0.0;
    x->vav = 1.0;
    x->usescale = 0;
    x->usemin = 1;
    x->usemax = 1;
    return x;
}

KIV_EXPORT t_attr_filter_proc *attr_filter_proc_new(method proc)
{
    if (!g_proc_class)
        return nullptr;
    t_attr_filter_proc *x = (t_attr_filter_proc *)object_alloc(g_proc_class);
    if (x)
        x->proc = proc;
    return x;
}

KIV_EXPORT long attr_addfilterset_clip(void *attr, double min, double vav, long usemin, long usemax)
{
    return add_clip(attr, "filterset", false, 1.0, min, vav, usemin, usemax);
}

KIV_EXPORT long attr_addfilterget_clip(void *attr, double min, double vav, long usemin, long usemax)
{
    return add_clip(attr, "filterget", false, 1.0, min, vav, usemin, usemax);
}

// Filters only values being set; reads are left as they are, unlike attr_addfilter_clip_scale,
// which installs a filter on both sides.
KIV_EXPORT long attr_addfilter_clip(void *attr, double min, double vav, long usemin, long usemax)
{
    return attr_addfilterset_clip(attr, min, vav, usemin, usemax);
}

KIV_EXPORT long attr_addfilterset_clip_scale(void *attr, double scale, double min, double vav,
                                             long usemin, long usemax)
{
    return add_clip(attr, "filterset", true, scale, min, vav, usemin, usemax);
}

KIV_EXPORT long attr_addfilterget_clip_scale(void *attr, double scale, double min, double vav,
                                             long usemin, long usemax)
{
    return add_clip(attr, "filterget", true, scale, min, vav, usemin, usemax);
}

// Installs a pair of filters so that callers work in one unit and the attribute stores another.
// For a float64 attribute with scale 100, min 0 and vav 50, setting 0.8 gives 80, clipped to 50 in
// storage, and reading multiplies by 0.01 to answer 0.5. The bounds are therefore in stored units.
KIV_EXPORT long attr_addfilter_clip_scale(void *attr, double scale, double min, double vav,
                                          long usemin, long usemax)
{
    // The way back out divides by the scale.
    if (scale == 0.0)
        return KIV_ERR_GENERIC;
    long r = attr_addfilterset_clip_scale(attr, scale, min, vav, usemin, usemax);
    if (r != 0)
        return r;
    // Both use flags are 0, so the zero bounds are ignored and the getter side only scales.
    return attr_addfilterget_clip_scale(attr, 1.0 / scale, 0.0, 0.0, 0, 0);
}

KIV_EXPORT long attr_addfilterset_proc(void *attr, method proc)
{
    return add_proc(attr, "filterset", proc);
}

KIV_EXPORT long attr_addfilterget_proc(void *attr, method proc)
{
    return add_proc(attr, "filterget", proc);
}
