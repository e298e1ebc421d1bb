// Fill attributes: a style-aware colour attribute whose value is a fill
// dictionary. class_attr_setfill gives it a dictionary companion and one
// companion per dictionary entry, so each entry can be read, set and saved
// flat ("bgfillcolor_color1"). While the fill inherits it answers the
// style's dictionary; every write makes it the object's own, a copy kept in
// the fill table of the object's inheritance record. The drawing helpers
// turn a fill into a source of the drawing API. Main thread only.

#include "jpatcherlib/styles/styleattr_internal.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Keeps an object's own fills as dictionaries in a table keyed by attribute name, and offers them
// as whole dictionaries, single entries, plain colours or drawing sources. Reads mostly go through
// current_fill, which hands out a borrowed dictionary; a write may replace the stored one, so a
// pointer got before a write must not be used after it. A per-entry companion finds its fill and
// key in two attributes set on the companion itself. For drawing, the dictionary becomes a record,
// optional transforms change its colours, and the record becomes a solid source or a linear
// pattern.
struct Syms {
    symbol *fill = gensym("fill");
    symbol *dictentry = gensym("fill_dictentryname");
    symbol *dictattr = gensym("fill_dictattrname");
    symbol *bgfillcolor = gensym("bgfillcolor");
    symbol *bgcolor = gensym("bgcolor");
    symbol *pound_D = gensym("#D");
    symbol *jsave = gensym("jsave");
    symbol *proportion = gensym("proportion");
};

// The symbols are made on the first call, not while the program loads, and are shared from then
// on.
const Syms &syms()
{
    static const Syms s;
    return s;
}

// Builds a flat name: "bgfillcolor" and "color1" give "bgfillcolor_color1".
symbol *prefixed(symbol *prefix, const char *key)
{
    return gensym((std::string(prefix->name) + "_" + key).c_str());
}

// The attribute name cut at its first "_dictionary".
symbol *fill_name_of(t_attr *a)
{
    // "bgfillcolor_dictionary" gives "bgfillcolor". A name without the suffix comes back whole,
    // since substr then runs to the end.
    std::string name = a->name->name;
    const size_t at = name.find("_dictionary");
    return gensym(name.substr(0, at).c_str());
}

symbol *attr_attr_sym(t_attr *a, symbol *which)
{
    // Tests for the attribute first, so one that lacks it answers null and the callers can skip
    // it.
    return object_attr_get(a, which) ? object_attr_getsym(a, which) : nullptr;
}

// Reads the fill attribute's value with room for one atom: the dictionary
// it answers, or null.
t_dictionary *current_fill(void *x, symbol *name)
{
    // The room for one atom matters: object_style_getfilldict answers plain colour numbers to a
    // caller with room for four. The dictionary is borrowed and, while the fill inherits, belongs
    // to the style, so it must be cloned before an edit.
    atom v;
    atom *p = &v;
    long n = 1;
    if (object_attr_getvalueof(x, name, &n, &p) != 0 || n != 1 || atom_gettype(&v) != ATOM_OBJ)
        return nullptr;
    auto *d = (t_dictionary *)atom_getobj(&v);
    return d && object_classname(d) == _sym_dictionary ? d : nullptr;
}

// A fill's entries are numbers and names. An object among the atoms (an
// array or dictionary nested in a damaged document's entry) belongs to
// whoever gave it: the fill would free it a second time, so such a value is
// not taken.
void set_entry(t_dictionary *d, symbol *key, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return;
    if (atoms_holdobject(count, atoms))
        return;
    // The old entry goes only after the value has passed both tests, so a refused value leaves it
    // in place.
    dictionary_deleteentry(d, key);
    if (count == 1)
        dictionary_appendatom(d, key, atoms);
    else
        dictionary_appendatoms(d, key, count, atoms);
}

// The companion entry being read from a box dictionary, when one is.
bool reading_entry(symbol *name)
{
    // Something may be bound to "#D" that is not an object, so the magic number is checked before
    // the class is asked for.
    object *d = syms().pound_D->thing;
    return d && d->magic == OBJECT_MAGIC && object_classname(d) == _sym_dictionary &&
           dictionary_hasentry((t_dictionary *)d, name);
}

// Takes over the dictionary: it goes into the object's table or, if the object has none, is freed.
// The caller must not use or free it afterwards.
void own_fill(void *x, symbol *name, t_dictionary *d)
{
    if (t_hashtab *fills = object_style_filltable(x))
        hashtab_store(fills, name, (object *)d);
    else
        object_free(d);
}

// Answers one atom holding the object, in the caller's array or a new one.
long answer_object(void *o, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The atom points at the object itself, not a copy, so the receiver must not free it.
    atom_setobj(*atoms, o);
    *count = 1;
    return 0;
}

// ---- Companion accessors ----

long perkey_get(void *x, t_attr *a, long *count, atom **atoms)
{
    // One accessor pair serves all the entry companions: the key and the fill's name are read from
    // the attribute being asked. A fill without the entry gives an error, not a default.
    symbol *key = attr_attr_sym(a, syms().dictentry);
    symbol *name = attr_attr_sym(a, syms().dictattr);
    t_dictionary *d = key && name ? current_fill(x, name) : nullptr;
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, key, &n, &v) != 0 || n < 1 || !v)
        return KIV_ERR_GENERIC;
    char alloc = 0;
    if (atom_alloc_array(n, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // Copies no more atoms than the array holds and reports the number copied.
    const long m = n < *count ? n : *count;
    for (long i = 0; i < m; i++)
        (*atoms)[i] = v[i];
    *count = m;
    return 0;
}

long perkey_set(void *x, t_attr *a, long count, atom *atoms)
{
    symbol *key = attr_attr_sym(a, syms().dictentry);
    symbol *name = attr_attr_sym(a, syms().dictattr);
    // A companion without its two naming attributes ignores the write and still answers 0.
    if (key && name)
        object_style_setfillattribute(x, name, key, count, atoms);
    return 0;
}

long bgcolor_get(void *x, t_attr *, long *count, atom **atoms)
{
    t_jfill fill{};
    // "bgcolor" here is a plain-colour view of "bgfillcolor". An unreadable fill gives opaque
    // black.
    if (object_attr_getfillrecord(x, syms().bgfillcolor, &fill) != 0)
        fill_fromdictionary(nullptr, &fill);
    t_jrgba c;
    // A gradient answers the even mix of its two colours, whatever its proportion: red 0 and 1
    // give 128 / 255, as channels are rounded to 8 bits.
    fill_colorat(&fill, &c, 0.5);
    char alloc = 0;
    if (atom_alloc_array(4, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom v[4];
    jrgba_to_atoms(&c, v);
    const long m = *count < 4 ? *count : 4;
    for (long i = 0; i < m; i++)
        (*atoms)[i] = v[i];
    *count = m;
    return 0;
}

long bgcolor_set(void *x, t_attr *, long count, atom *atoms)
{
    atom solid;
    // The type is stored as a number, not a name. fill_fromdictionary takes a fill for a gradient
    // only if the type is a symbol other than "color", so this reads as solid.
    atom_setlong(&solid, 0);
    object_style_setfillattribute(x, syms().bgfillcolor, _sym_type, 1, &solid);
    object_style_setfillattribute(x, syms().bgfillcolor, _sym_color, count, atoms);
    return 0;
}

void add_perkey(kivclass *c, symbol *name, const char *key, symbol *type, long size)
{
    symbol *attr = prefixed(name, key);
    t_attr *a = attribute_new(attr->name, type, 0, as_method(perkey_get), as_method(perkey_set));
    if (!a || class_addattr(c, (object *)a) != 0)
        return;
    (void)size;
    // perkey_get and perkey_set depend on these two attributes: the entry's key, then the name of
    // the fill it belongs to.
    atom v;
    atom_setsym(&v, gensym(key));
    class_attr_addattr_atoms(c, attr, "fill_dictentryname", _sym_symbol, 0, 1, &v);
    atom_setsym(&v, name);
    class_attr_addattr_atoms(c, attr, "fill_dictattrname", _sym_symbol, 0, 1, &v);
    class_attr_addattr_parse(c, attr, "invisible", _sym_long, 0, "1");
    class_attr_addattr_parse(c, attr, "paint", _sym_long, 0, "1");
}

t_jrgba read_colour_atoms(long n, atom *v, t_jrgba fallback)
{
    t_jrgba c = fallback;
    // Fewer than four numbers give the fallback. transform_colour passes the colour being changed,
    // so a short operand makes it work on itself.
    if (n >= 4 && v)
        atoms_to_jrgba(n, v, &c);
    return c;
}

void transform_colour(t_jrgba &c, symbol *op, long n, atom *v, t_dictionary *t)
{
    // With no atoms the amount is 0. The operations that take a second colour read the same atoms
    // as four channels instead.
    const double amount = n > 0 ? atom_getfloat(v) : 0;
    const std::string name = op->name;
    if (name == "darker") {
        c = jgraphics_jrgba_darker(&c, amount);
    } else if (name == "brighter") {
        c = jgraphics_jrgba_brighter(&c, amount);
    } else if (name == "contrasting") {
        c = jgraphics_jrgba_contrasting(&c, amount);
    } else if (name == "contrastwith") {
        t_jrgba o = read_colour_atoms(n, v, c);
        c = jgraphics_jrgba_contrastwith(&c, &o);
    } else if (name == "interpolated") {
        t_jrgba o = read_colour_atoms(n, v, c);
        double p = 0.5;
        // The weight comes from the "proportion" entry of the transforms, not from the fill's own
        // proportion.
        dictionary_getdeffloat(t, syms().proportion, &p, 0.5);
        c = jgraphics_jrgba_interpolate(&c, &o, p);
    } else if (name == "overlay") {
        t_jrgba o = read_colour_atoms(n, v, c);
        c = jgraphics_jrgba_overlay(&c, &o);
    } else if (name == "withalpha") {
        c.alpha = amount;
    }
}

t_jrgba second_colour(const t_jfill &f)
{
    if (f.autogradient == 0)
        return f.color2;
    // A non-zero autogradient replaces the second colour with a scaled first one: red 0.8 at 0.5
    // gives 0.4. Alpha is not scaled.
    const double a = f.autogradient;
    return {f.color1.red * a, f.color1.green * a, f.color1.blue * a, f.color1.alpha};
}

}  // namespace

// ---- The fill attribute ----

KIV_EXPORT long object_style_getfilldict(void *x, symbol *name, long *count, atom **atoms)
{
    t_hashtab *fills = object_style_filltable(x);
    object *d = nullptr;
    if (!fills || hashtab_lookup(fills, name, &d) != 0 || !d) {
        cpost("no fill dictionary\n");
        return -1;
    }
    // Room for exactly four atoms marks a caller that wants a plain colour. It gets the "color"
    // entry, even from a gradient; other callers get the dictionary.
    if (*count == 4 && *atoms) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms((t_dictionary *)d, _sym_color, &n, &v) != 0 || n < 4)
            return -1;
        for (int i = 0; i < 4; i++)
            (*atoms)[i] = v[i];
        return 0;
    }
    return answer_object(d, count, atoms);
}

KIV_EXPORT long object_attr_fill_set(void *x, symbol *name, long count, atom *atoms)
{
    if (!x || !name)
        return KIV_ERR_GENERIC;
    // Three forms of value are taken: two atoms whose second names a registered dictionary, one
    // dictionary object, or colour numbers. Writing makes the fill the object's own, so the
    // inherited mark is cleared first.
    object_attr_setinherited(x, name, 0, 0);
    if (count == 2 && atom_gettype(atoms + 1) == ATOM_SYM) {
        auto *src = (t_dictionary *)object_findregistered(_sym_dictionary, atom_getsym(atoms + 1));
        // An unknown name stores an empty dictionary, which later reads as solid opaque black.
        own_fill(x, name, src ? dictionary_clone(src) : dictionary_new());
        return 0;
    }
    if (count == 1 && atom_gettype(atoms) == ATOM_OBJ && atom_getobj(atoms)) {
        // Cloned before it is stored, so the caller keeps its own, and passing in the dictionary
        // already in the table works too.
        own_fill(x, name, dictionary_clone((t_dictionary *)atom_getobj(atoms)));
        return 0;
    }
    // A modern document's saved dictionary entry sets the fill; its plain
    // colour entry is only there for older readers.
    if (reading_entry(prefixed(name, "dictionary")) && style_modernui())
        return 0;
    t_hashtab *fills = object_style_filltable(x);
    object *d = nullptr;
    if (!fills)
        return 0;
    if (hashtab_lookup(fills, name, &d) != 0 || !d) {
        // Starting from the default gradient gives the new fill its other entries, such as
        // "color1" and "angle", though it is made solid just below.
        d = (object *)dictionary_new();
        fill_defaultgradient((t_dictionary *)d);
        hashtab_store(fills, name, d);
    }
    dictionary_deleteentry((t_dictionary *)d, _sym_type);
    dictionary_appendsym((t_dictionary *)d, _sym_type, _sym_color);
    set_entry((t_dictionary *)d, _sym_color, count, atoms);
    return 0;
}

KIV_EXPORT long object_style_setfillattribute(void *x, symbol *name, symbol *key, long count,
                                              atom *atoms)
{
    t_dictionary *d = current_fill(x, name);
    // An inherited dictionary belongs to the style, and editing it would change other users of
    // that style, so a clone is edited. The object's own is edited in place. This has to be asked
    // before the write below clears the mark.
    t_dictionary *work = d && object_attr_getinherited(x, name) ? dictionary_clone(d) : d;
    if (!work) {
        work = dictionary_new();
        fill_defaultgradient(work);
        d = nullptr;
    }
    set_entry(work, key, count, atoms);
    atom a;
    atom_setobj(&a, work);
    object_attr_fill_set(x, name, 1, &a);
    // object_attr_fill_set has stored its own clone, so a working copy is freed here. When work is
    // d, it was the table's dictionary and is not ours to free.
    if (work != d)
        object_free(work);
    return 0;
}

KIV_EXPORT long object_attr_filldictattr_get(void *x, t_attr *attr, long *count, atom **atoms)
{
    // Gives out the current fill itself, inherited or own, without copying it.
    t_dictionary *d = current_fill(x, fill_name_of(attr));
    if (!d) {
        cpost("couldn't get a fill dictionary\n");
        return KIV_ERR_GENERIC;
    }
    return answer_object(d, count, atoms);
}

KIV_EXPORT long object_attr_filldictattr_set(void *x, t_attr *attr, long count, atom *atoms)
{
    // The counterpart of the test in object_attr_fill_set: in a document read without the modern
    // interface the plain colour entry sets the fill, and this one is passed over.
    if (reading_entry(attr->name) && !style_modernui())
        return 0;
    if (count < 1 || atom_gettype(atoms) != ATOM_OBJ || !atom_getobj(atoms))
        return 0;
    symbol *name = fill_name_of(attr);
    own_fill(x, name, dictionary_clone((t_dictionary *)atom_getobj(atoms)));
    object_attr_setinherited(x, name, 0, 1);
    return 0;
}

KIV_EXPORT long class_attr_setfill(kivclass *c, symbol *name, long flags)
{
    if (!c || !name)
        return KIV_ERR_GENERIC;
    style_classchanged(c);
    if (class_attr_get(c, name)) {
        // An attribute that was saved the usual way is switched to "selfsave"; one without "save"
        // is left alone.
        if (class_attr_attr_get(c, name, _sym_save)) {
            class_attr_addattr_parse(c, name, "save", _sym_long, 0, "0");
            class_attr_addattr_parse(c, name, "selfsave", _sym_long, 0, "1");
        }
        class_attr_addattr_parse(c, name, "fill", _sym_long, 0, "1");
    }
    symbol *dict = prefixed(name, "dictionary");
    // A companion the class already has is kept and gets these accessors in place of its own, so
    // no second attribute of that name is made.
    if (auto *a = (t_attr *)class_attr_get(c, dict)) {
        class_attr_keepaccessor(c, a, false);
        object_method(a, _sym_setmethod, _sym_get, as_method(object_attr_filldictattr_get));
        object_method(a, _sym_setmethod, _sym_set, as_method(object_attr_filldictattr_set));
    } else {
        t_attr *n =
            attribute_new(dict->name, _sym_object, 0, as_method(object_attr_filldictattr_get),
                          as_method(object_attr_filldictattr_set));
        if (n && class_addattr(c, (object *)n) != 0)
            object_free(n);
    }
    class_attr_addattr_parse(c, dict, "invisible", _sym_long, 0, "1");
    class_attr_addattr_parse(c, dict, "paint", _sym_long, 0, "1");
    // With the lowest bit set the class also gets fill_jsave as its "jsave" method, which writes
    // its fills flat.
    if (flags & 1)
        class_addmethod(c, as_method(fill_jsave), "jsave", ATOM_CANT, 0);
    // The plain "bgcolor" view is added for "bgfillcolor" alone, and not when the class has a
    // "bgcolor" of its own.
    if (name == syms().bgfillcolor && !class_attr_get(c, syms().bgcolor)) {
        t_attr *b =
            attribute_new("bgcolor", _sym_atom, 0, as_method(bgcolor_get), as_method(bgcolor_set));
        if (b && class_addattr(c, (object *)b) == 0)
            class_attr_addattr_parse(c, syms().bgcolor, "invisible", _sym_long, 0, "1");
    }
    add_perkey(c, name, "type", _sym_symbol, 1);
    for (const char *key : {"color", "color1", "color2"})
        add_perkey(c, name, key, _sym_float64, 4);
    for (const char *key : {"angle", "proportion"})
        add_perkey(c, name, key, _sym_float32, 1);
    add_perkey(c, name, "autogradient", _sym_long, 1);
    for (const char *key : {"pt1", "pt2"})
        add_perkey(c, name, key, _sym_float64, 2);
    return 0;
}

// ---- Saving flat ----

namespace {

template <class Fn> void each_fill_attr(object *x, Fn fn)
{
    // The names are collected before the first call, so the function may change attributes while
    // the loop runs. The list is freed here.
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (long i = 0; names && i < n; i++)
        if (object_attr_getfill(x, names[i]))
            fn(names[i]);
    if (names)
        sysmem_freeptr(names);
}

}  // namespace

KIV_EXPORT long dictionary_copy_prefixed(t_dictionary *src, symbol *prefix, t_dictionary *dst)
{
    if (!src || !prefix || !dst)
        return KIV_ERR_GENERIC;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(src, &n, &keys);
    for (long i = 0; keys && i < n; i++) {
        long vn = 0;
        atom *v = nullptr;
        // Empty entries are skipped. A single value is appended as one atom, not as an array of
        // one.
        if (dictionary_getatoms(src, keys[i], &vn, &v) != 0 || vn < 1)
            continue;
        symbol *to = prefixed(prefix, keys[i]->name);
        if (vn == 1)
            dictionary_appendatom(dst, to, v);
        else
            dictionary_appendatoms(dst, to, vn, v);
    }
    if (keys)
        dictionary_freekeys(src, n, keys);
    return 0;
}

KIV_EXPORT long fill_jsave(object *x, t_dictionary *d)
{
    if (!x || !d)
        return KIV_ERR_GENERIC;
    each_fill_attr(x, [&](symbol *name) {
        // A fill still at its default writes nothing, so the saved dictionary holds just the
        // changed ones.
        if (jbox_isdefaultattribute(x, name))
            return;
        if (t_dictionary *fill = current_fill(x, name))
            dictionary_copy_prefixed(fill, name, d);
    });
    return 0;
}

KIV_EXPORT long fill_dictionary_process(object *x, t_dictionary *d)
{
    if (!x || !d)
        return KIV_ERR_GENERIC;
    each_fill_attr(x, [&](symbol *name) {
        // The current fill's keys decide which flat entries are looked up: with a key "color1" in
        // "bgfillcolor", the entry "bgfillcolor_color1" is read. Entries under other keys are
        // passed over.
        t_dictionary *fill = current_fill(x, name);
        if (!fill)
            return;
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(fill, &n, &keys);
        // Setting an entry replaces the current fill: keep the keys' names.
        std::vector<symbol *> names(keys, keys + (keys ? n : 0));
        if (keys)
            dictionary_freekeys(fill, n, keys);
        for (symbol *key : names) {
            long vn = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(d, prefixed(name, key->name), &vn, &v) != 0 || vn < 1)
                continue;
            // The atoms belong to the dictionary being read, not to the fill, so they outlast the
            // change of fill made here.
            object_style_setfillattribute(x, name, key, vn, v);
            object_attr_setinherited(x, name, 0, 0);
        }
    });
    return 0;
}

KIV_EXPORT long object_attr_getfillrecord(void *x, symbol *name, t_jfill *fill)
{
    atom v;
    atom *p = &v;
    long n = 1;
    // Asks for one atom to get the dictionary rather than four colour numbers.
    if (!x || !name || !fill || object_attr_getvalueof(x, name, &n, &p) != 0 || n < 1)
        return -1;
    // A value that is no object leaves the record as it was and still answers 0, so callers must
    // fill the record in beforehand.
    if (atom_gettype(&v) == ATOM_OBJ && atom_getobj(&v))
        fill_fromdictionary((t_dictionary *)atom_getobj(&v), fill);
    return 0;
}

KIV_EXPORT void fill_applytransforms(t_jfill *fill, t_dictionary *t)
{
    if (!fill || !t)
        return;
    // The order is this list's, not the dictionary's, and each step works on the result of the one
    // before: with both given, "darker" comes before "withalpha".
    for (const char *key : {"darker", "brighter", "contrasting", "contrastwith", "interpolated",
                            "overlay", "withalpha"}) {
        long n = 0;
        atom *v = nullptr;
        symbol *op = gensym(key);
        if (dictionary_getatoms(t, op, &n, &v) != 0 || n < 1)
            continue;
        // A solid fill has one colour to change, a gradient two. An automatic second colour is
        // worked out later, from the changed first one.
        if (fill->type == 1) {
            transform_colour(fill->color1, op, n, v, t);
            transform_colour(fill->color2, op, n, v, t);
        } else {
            transform_colour(fill->color, op, n, v, t);
        }
    }
}

// ---- Drawing ----

KIV_EXPORT t_jpattern *jgraphics_fill_setsource(t_jgraphics *g, const t_jfill *fill, double w,
                                                double h)
{
    // A returned pattern belongs to the caller, who must destroy it. Null means either that a
    // solid colour was set as the source or that nothing could be set.
    if (!g || !fill)
        return nullptr;
    if (fill->type != 1) {
        jgraphics_set_source_jrgba(g, &fill->color);
        return nullptr;
    }
    const double pi = 3.14159265358979323846;
    const t_jrgba c1 = fill->color1, c2 = second_colour(*fill);
    double sx, sy, ex, ey;
    if (fill->haspoints) {
        sx = fill->pt1.x * w;
        sy = fill->pt1.y * h;
        ex = fill->pt2.x * w;
        ey = fill->pt2.y * h;
    } else {
        // Without points the line runs through the centre out to half the size each way. At 270 in
        // a 100 by 50 area it goes from {50, 0} to {50, 50}.
        const double a = std::fmod(fill->angle, 360.0) / -360.0 * 2 * pi;
        ex = (0.5 + 0.5 * std::cos(a)) * w;
        ey = (0.5 + 0.5 * std::sin(a)) * h;
        sx = (0.5 + 0.5 * std::cos(a - pi)) * w;
        sy = (0.5 + 0.5 * std::sin(a - pi)) * h;
    }
    t_jpattern *p = jgraphics_pattern_create_linear(sx, sy, ex, ey);
    if (!p)
        return nullptr;
    jgraphics_pattern_add_color_stop_rgba(p, 0, c1.red, c1.green, c1.blue, c1.alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, c2.red, c2.green, c2.blue, c2.alpha);
    // The proportion is where the even mix of both colours falls: 0.39 puts it at 39% of the line.
    // At 0.5 the two end stops already give that, so no third is added.
    if (fill->proportion != 0.5) {
        const double at = fill->proportion < 0 ? 0 : fill->proportion > 1 ? 1 : fill->proportion;
        t_jfill two = *fill;
        two.type = 1;
        // The mix has to use the second colour as drawn, which differs from the record's under
        // autogradient.
        two.color2 = c2;
        t_jrgba mid;
        fill_colorat(&two, &mid, 0.5);
        jgraphics_pattern_add_color_stop_rgba(p, at, mid.red, mid.green, mid.blue, mid.alpha);
    }
    jgraphics_set_source(g, p);
    return p;
}

KIV_EXPORT t_jpattern *jgraphics_attr_setfill_transformed(object *x, t_jgraphics *g, symbol *name,
                                                          t_rect *rect, t_dictionary *transforms)
{
    t_jfill fill{};
    // A fill that cannot be read is drawn as solid opaque black.
    if (object_attr_getfillrecord(x, name, &fill) != 0)
        fill_fromdictionary(nullptr, &fill);
    if (transforms)
        fill_applytransforms(&fill, transforms);
    // Only the rectangle's size is used, not its position, so the caller has to move the origin
    // first. Without a rectangle the size is 0.
    return jgraphics_fill_setsource(g, &fill, rect ? rect->width : 0, rect ? rect->height : 0);
}

KIV_EXPORT t_jpattern *jgraphics_attr_setfill(object *x, t_jgraphics *g, symbol *name, t_rect *rect)
{
    return jgraphics_attr_setfill_transformed(x, g, name, rect, nullptr);
}

KIV_EXPORT void jgraphics_attr_fillrect(object *x, t_jgraphics *g, symbol *name, t_rect *rect)
{
    if (!g || !rect)
        return;
    // The gradient's points are measured from 0, 0, so the origin is moved to the rectangle's
    // corner for the drawing.
    jgraphics_translate(g, rect->x, rect->y);
    t_rect at = {0, 0, rect->width, rect->height};
    if (t_jpattern *p = jgraphics_attr_setfill(x, g, name, &at)) {
        jgraphics_rectangle(g, 0, 0, rect->width, rect->height);
        jgraphics_fill(g);
        // Destroyed only after the fill has used it; jgraphics_attr_setfill handed it over.
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_rectangle_fill_fast(g, 0, 0, rect->width, rect->height);
    }
    // Both branches come through here, so the caller gets its origin back.
    jgraphics_translate(g, -rect->x, -rect->y);
}

KIV_EXPORT long object_attr_getfillcolor_atposition(void *x, const char *name, t_jrgba *out,
                                                    double position)
{
    // Starts as zeros, so a value that is no dictionary gives transparent black and not an error.
    t_jfill fill{};
    if (!out || !name || object_attr_getfillrecord(x, gensym(name), &fill) != 0)
        return KIV_ERR_GENERIC;
    // The position is held to 0..1 and matters for a gradient alone. The mix is a straight one
    // between the two stored colours, without proportion or autogradient.
    fill_colorat(&fill, out, position);
    return 0;
}
