// The box's dictionary form: the default test and the writer of a box's
// saved entries (the attribute table's saved attributes, the class's own
// saved attributes, frozen values), read when a patcher is saved or copied.
// Main thread only.

#include "kiv/jbox.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

#include <algorithm>
#include <string>
#include <cstdlib>
#include <unordered_map>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

// ---- Dictionary form ----

namespace {

// Compares two atom lists by value. Numbers match across types, so a long 1 equals a float 1.0;
// that matters because table_entries parses each default as floats. Any other pair must agree in
// type and symbol.
bool atoms_equal(long n, const atom *x, long m, const atom *y)
{
    // Two empty lists count as equal, so callers that must tell "no default" from "empty value"
    // check the default's length first.
    if (n != m)
        return false;
    for (long i = 0; i < n; i++) {
        bool xn = atom_gettype(x + i) == ATOM_LONG || atom_gettype(x + i) == ATOM_FLOAT;
        bool yn = atom_gettype(y + i) == ATOM_LONG || atom_gettype(y + i) == ATOM_FLOAT;
        if (xn && yn) {
            if (atom_getfloat(x + i) != atom_getfloat(y + i))
                return false;
        } else if (atom_gettype(x + i) != atom_gettype(y + i) ||
                   atom_getsym(x + i) != atom_getsym(y + i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Answers 1 when the value need not be saved: it is inherited, by the hook's or the table's
// account, or it equals the declared default. The inherited tests come first, as they hold even
// for an attribute with no default.
KIV_EXPORT long jbox_isdefaultattribute(object *x, symbol *name)
{
    t_jbox *b = jbox_cast(x);
    if (!x || !name || !object_attr_get(x, name))
        return 0;
    if (g_jpatcher_hooks.attr_isinherited && g_jpatcher_hooks.attr_isinherited(x, name))
        return 1;
    // Objects that are not boxes also come here, through jbox_appendobjectattributes; they skip
    // the table and go straight to the declared default.
    if (b) {
        for (const jbox_attrrow &a : jbox_attrtable())
            if (name == gensym(a.name) && jbox_attrrow_inherited(b, a))
                return 1;
    }
    long dn = 0;
    atom *dv = nullptr;
    // Without a declared default nothing can match, so the answer is 0 and the writers keep the
    // value.
    if (object_attr_attr_getvalueof(x, name, _sym_default, &dn, &dv) != 0 || dn <= 0)
        return 0;
    long vn = 0;
    atom *vv = nullptr;
    long result = 0;
    // A getter that fails leaves the result at 0, so an unreadable value is never reported as
    // default.
    if (object_attr_getvalueof(x, name, &vn, &vv) == 0)
        result = atoms_equal(dn, dv, vn, vv) ? 1 : 0;
    if (dv)
        sysmem_freeptr(dv);
    if (vv)
        sysmem_freeptr(vv);
    return result;
}

namespace {

// The table's names and parsed defaults, made once.
struct TableEntry {
    symbol *name;
    std::vector<atom> deflt;  // empty: no registered default
    // Written as a list even when it holds a single value.
    bool array;
};

// Entry i describes row i of jbox_attrtable(). jbox_appendsaved walks both with one index, so no
// row may be skipped or reordered here.
const std::vector<TableEntry> &table_entries()
{
    static const std::vector<TableEntry> entries = [] {
        std::vector<TableEntry> v;
        for (const jbox_attrrow &a : jbox_attrtable()) {
            // Three kinds are lists by nature; "textcolor" and "outlettype" are picked out by
            // name.
            TableEntry e{gensym(a.name),
                         {},
                         a.kind == jbox_attrkind::rect4 || a.kind == jbox_attrkind::rgba ||
                             a.kind == jbox_attrkind::double2 || strcmp(a.name, "textcolor") == 0 ||
                             strcmp(a.name, "outlettype") == 0};
            // Reads numbers until the text ends or something else appears: "1 0.5" gives two
            // floats, and a text that starts with a word gives none, which counts as no default.
            for (const char *t = a.deflt; t && *t;) {
                char *end = nullptr;
                double x = strtod(t, &end);
                // strtod leaves end at t when it finds no number; without this stop the loop would
                // never advance.
                if (end == t)
                    break;
                atom at;
                atom_setfloat(&at, x);
                e.deflt.push_back(at);
                t = end;
            }
            v.push_back(e);
        }
        return v;
    }();
    return entries;
}

// The class's own saved attributes by name, so that a document writes the
// same bytes in every run; class tables are fixed once registered.
const std::vector<symbol *> &own_saved(kivclass *c)
{
    // References to the mapped vectors stay valid when other classes are added later, so callers
    // may keep iterating over a returned list.
    static std::unordered_map<kivclass *, std::vector<symbol *>> cache;
    auto it = cache.find(c);
    if (it != cache.end())
        return it->second;
    std::vector<symbol *> own;
    long count = 0;
    symbol **names = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        t_attr *attr = (t_attr *)class_attr_get(c, names[i]);
        long save_n = 0;
        atom *save_v = nullptr;
        // Box attributes are left out, so the list holds only the class's own. The count is tested
        // before the first atom is read.
        bool save = attr && !(attr->flags & ATTR_FLAG_BOXATTR) &&
                    class_attr_attr_getvalueof(c, names[i], _sym_save, &save_n, &save_v) == 0 &&
                    save_n > 0 && atom_getlong(save_v) != 0;
        if (save_v)
            sysmem_freeptr(save_v);
        if (save)
            own.push_back(names[i]);
    }
    if (names)
        sysmem_freeptr(names);
    // Sorted by spelling, since symbol addresses can differ between runs.
    std::sort(own.begin(), own.end(),
              [](symbol *x, symbol *y) { return strcmp(x->name, y->name) < 0; });
    // The assignment yields the vector in the map, not the local one, so the returned reference
    // outlives this call.
    return cache[c] = own;
}

}  // namespace

namespace {

// A frozen attribute saves its frozen value, default or not; one frozen by
// the user (not by argument replacement) is also listed by name.
bool append_frozen(t_jbox *b, t_dictionary *d, symbol *name, bool array,
                   std::vector<symbol *> &frozen_names)
{
    long autofrozen = 0;
    if (!jbox_attr_isfrozen(b, name, &autofrozen))
        return false;
    long n = 0;
    atom *v = nullptr;
    // If the frozen value can't be read, nothing is written, yet the result is still true and the
    // caller doesn't fall back to the live value.
    if (jbox_attr_freezevalue(b, name, &n, &v) == 0 && n > 0) {
        if (n == 1 && !array)
            dictionary_appendatom(d, name, v);
        else
            dictionary_appendatoms(d, name, n, v);
    }
    if (v)
        sysmem_freeptr(v);
    // An entry frozen by argument replacement is written in its unreplaced form, such as "#1".
    // Loading replaces and freezes it again in jbox_frozen_replaceentries, so it needs no listing.
    if (!autofrozen)
        frozen_names.push_back(name);
    return true;
}

}  // namespace

void jbox_appendsaved(t_jbox *b, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    // An imprinting patcher writes inherited and default values too; a box without a patcher
    // doesn't.
    const bool imprint = p && p->imprint;
    const std::vector<TableEntry> &entries = table_entries();
    std::vector<symbol *> frozen_names;
    for (size_t i = 0; i < entries.size(); i++) {
        const jbox_attrrow &a = jbox_attrtable()[i];
        const TableEntry &e = entries[i];
        if (!a.save || !jbox_attrrow_inclass(a, b->b_flags))
            continue;
        // Comes before the default test, which would otherwise drop a frozen value that equals its
        // default.
        if (append_frozen(b, d, e.name, e.array, frozen_names))
            continue;
        atom v[64];
        long n = jbox_attrrow_value(b, a, v, 64);
        // A row with no parsed default is skipped only when inherited.
        if (!imprint &&
            (jbox_attrrow_inherited(b, a) ||
             (!e.deflt.empty() && atoms_equal((long)e.deflt.size(), e.deflt.data(), n, v))))
            continue;
        // The count is capped at the 64 atoms v has room for. A single-valued row writes just its
        // first atom, and nothing when there is none.
        if (e.array)
            dictionary_appendatoms(d, e.name, std::min(n, 64L), v);
        else if (n > 0)
            dictionary_appendatom(d, e.name, v);
    }
    // The same steps for the class's own attributes, whose values and defaults come from the
    // attribute system instead of the table.
    for (symbol *name : own_saved(object_class(b))) {
        if (append_frozen(b, d, name, false, frozen_names))
            continue;
        if (!imprint && jbox_isdefaultattribute(&b->b_ob, name))
            continue;
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(b, name, &n, &v) == 0 && n > 0) {
            if (n == 1)
                dictionary_appendatom(d, name, v);
            else
                dictionary_appendatoms(d, name, n, v);
        }
        if (v)
            sysmem_freeptr(v);
    }
    // Must follow both passes, as each adds to frozen_names. It is called even when that list is
    // empty, because it also writes the instance attributes and the attributes of attributes.
    jbox_frozen_appendtodictionary(b, d, frozen_names);
}

// Saves another object's own attributes as one dictionary under key. Frozen values and imprinting
// play no part here.
void jbox_appendobjectattributes(object *held, t_dictionary *d, symbol *key)
{
    if (!held || !d || !key)
        return;
    t_dictionary *saved = nullptr;
    for (symbol *name : own_saved(object_class(held))) {
        if (jbox_isdefaultattribute(held, name))
            continue;
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(held, name, &n, &v) == 0 && n > 0) {
            // Made at the first value worth saving, so an object with everything at its default
            // leaves no entry under key.
            if (!saved)
                saved = dictionary_new();
            if (n == 1)
                dictionary_appendatom(saved, name, v);
            else
                dictionary_appendatoms(saved, name, n, v);
        }
        if (v)
            sysmem_freeptr(v);
    }
    if (saved)
        dictionary_appenddictionary(d, key, (object *)saved);
}

// Writes the box's identity and text first, then its saved attributes, and lets the object add its
// own entries last. Returns -1 without writing if either argument is null.
KIV_EXPORT long jbox_appendtodictionary(t_jbox *b, t_dictionary *d)
{
    if (!b || !d)
        return -1;
    dictionary_appendsym(d, _sym_kivclass, jbox_boxclass(&b->b_ob));
    if (b->b_hint)
        dictionary_appendsym(d, _sym_hint, gensym(b->b_hint));
    if (b->b_annotation)
        dictionary_appendsym(d, _sym_annotation, gensym(b->b_annotation));
    if (b->b_varname && b->b_varname != _sym_nothing)
        dictionary_appendsym(d, _sym_varname, b->b_varname);
    if (b->b_prototypename && b->b_prototypename != _sym_nothing)
        dictionary_appendsym(d, _sym_prototypename, b->b_prototypename);
    // A text made from the patcher's arguments saves as the user wrote it.
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    const char *frozen = jbox_frozen_text(b);
    // The unreplaced text is used only if the patcher asks for it through save_frozen_text;
    // otherwise the current text is saved.
    const char *text = frozen && p && p->save_frozen_text ? frozen : jbox_get_text(&b->b_ob);
    if (text && *text)
        dictionary_appendstring(d, _sym_text, text);
    // Texts of two lines or more record their line count for the first
    // layout in a view.
    if (jbox_hastextfield(b) &&
        (!b->b_textfield || !object_attr_getlong(b->b_textfield, _sym_dontsave))) {
        // A count of 3 is recorded as 3, while a single line leaves no entry. The two rectangles
        // are counted separately, as the text may wrap differently in each.
        if (long n = jbox_linecount(b, _sym_patching_rect); n >= 2)
            dictionary_appendlong(d, _sym_linecount, n);
        if (long n = jbox_linecount(b, _sym_presentation_rect); n >= 2)
            dictionary_appendlong(d, _sym_presentation_linecount, n);
    }
    jbox_appendsaved(b, d);
    // Called last, so the object's "jsave" finds the entries above already in d.
    if (method jsave = zgetfn(jbox_get_object(&b->b_ob), _sym_jsave))
        as_fn<void (*)(object *, t_dictionary *)>(jsave)(jbox_get_object(&b->b_ob), d);
    return 0;
}
