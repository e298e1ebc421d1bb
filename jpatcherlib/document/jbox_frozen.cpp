// Box values that come from outside the box's own attributes: the
// patcher's arguments put into the box text and entries ("#1"), with the
// unreplaced forms kept so that the document saves what the user wrote;
// frozen attributes, per-object (instance) attributes and saved attributes of
// attributes, read from the box dictionary and written back to it; and the
// legacy defaults older documents receive. jbox.cpp calls these from
// jbox_new, jbox_ready, jbox_free and the saved-attribute pass. Main thread
// only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Syms {
    symbol *autofrozen = gensym("autofrozen");
    symbol *freezevalue = gensym("freezevalue");
    symbol *saved_attribute_attributes = gensym("saved_attribute_attributes");
    symbol *loaded_attribute_attributes = gensym("saved_attribute_attributes_loaded");
    symbol *settled_attribute_attributes = gensym("saved_attribute_attributes_settled");
    symbol *settle_pending = gensym("saved_attribute_attributes_settle");
    symbol *attr_attr_save = gensym("attr_attr_save");
    symbol *order = gensym("order");
    symbol *valueof = gensym("valueof");
    symbol *legacydefault = gensym("legacydefault");
    symbol *legacyexception = gensym("legacyexception");
    symbol *legacydefaults = gensym("legacydefaults");
    symbol *modernui = gensym("modernui");
    symbol *appversion = gensym("appversion");
    symbol *PD = gensym("#PD");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

bool is_placeholder(const atom *a)
{
    const char *t = a->type == ATOM_SYM && a->value.sym ? a->value.sym->name
                    : a->type == ATOM_OBJ && atomisstring(a)
                        ? string_getptr((t_string *)atom_getobj(a))
                        : nullptr;
    return t && t[0] == '#' && t[1] >= '0' && t[1] <= '9';
}

// The keys, in order, of the entries holding a word the arguments replace
// ("#" and a digit first): most boxes have none, and then no entry is looked
// up again. Values are read as they stand, strings left unconverted.
std::vector<symbol *> keys_with_placeholders(t_dictionary *d)
{
    std::vector<symbol *> found;
    // Called for every box a document makes, so the entry's atom is read
    // where it lies: numbers, the most of what a box saves, are passed over
    // without a call.
    auto check = [](t_dictionary_entry *e, void *into) {
        const atom &v = e->value;
        if (v.type != ATOM_SYM && v.type != ATOM_OBJ)
            return;
        long n = 1;
        atom *values = const_cast<atom *>(&v);
        if (v.type == ATOM_OBJ && atomisatomarray(values))
            atomarray_getatoms((t_atomarray *)atom_getobj(&v), &n, &values);
        for (long i = 0; i < n && values; i++)
            if (is_placeholder(values + i)) {
                ((std::vector<symbol *> *)into)->push_back(e->key);
                return;
            }
    };
    dictionary_funall(d, check, &found);
    return found;
}

bool replace_all(long n, atom *v, const std::vector<atom> &args)
{
    bool changed = false;
    for (long i = 0; i < n; i++)
        if (atom_replacearg(v + i, (long)args.size(), const_cast<atom *>(args.data()), '#', 0, 0))
            changed = true;
    return changed;
}

std::vector<atom> patcher_arguments(t_jbox *b)
{
    std::vector<atom> args;
    GotAtoms a;
    if (b->b_patcher && object_attr_getvalueof(b->b_patcher, _sym_arguments, &a.n, &a.v) == 0 &&
        a.v)
        args.assign(a.v, a.v + a.n);
    return args;
}

long attr_attr_long(t_jbox *b, symbol *attr, symbol *attrattr)
{
    GotAtoms a;
    if (object_attr_attr_getvalueof(b, attr, attrattr, &a.n, &a.v) != 0 || a.n < 1 || !a.v)
        return 0;
    return (long)atom_getlong(a.v);
}

void set_attr_attr(t_jbox *b, symbol *attr, symbol *attrattr, symbol *type, long n, atom *v)
{
    if (object_attr_attr_get(b, attr, attrattr))
        object_attr_attr_setvalueof(b, attr, attrattr, n, v);
    else
        object_attr_addattr_atoms(b, attr, attrattr->name, type, 0, n, v);
}

void set_attr_flag(t_jbox *b, symbol *attr, symbol *attrattr)
{
    atom one;
    atom_setlong(&one, 1);
    set_attr_attr(b, attr, attrattr, _sym_char, 1, &one);
}

// The box's own attribute table (per-object attributes and local copies).
std::vector<symbol *> own_attribute_names(t_jbox *b)
{
    std::vector<symbol *> names;
    object *table = nullptr;
    if (object_obex_lookup(b, _sym_attributes, &table) || !table)
        return names;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys((t_hashtab *)table, &n, &keys);
    if (keys) {
        names.assign(keys, keys + n);
        sysmem_freeptr(keys);
    }
    return names;
}

// Frozen text: the string object of "frozen_text", or null.
t_string *frozen_string(t_jbox *b)
{
    if (!object_attr_get(b, _sym_frozen_text))
        return nullptr;
    object *s = (object *)object_attr_getobj(b, _sym_frozen_text);
    return s && object_classname(s) == _sym_string ? (t_string *)s : nullptr;
}

// ---- Attributes that save their own attributes ----
//
// An attribute marked "attr_attr_save" (a parameter box's "valueof", whose
// own attributes are the parameter's settings) is saved as its attributes
// marked "save" stand now, so that settings changed after loading reach the
// file. A box loaded with such an entry that has not changed since writes
// the entry as the document gave it, so that an untouched file saves the
// bytes it was read from: the form the attribute had once the box settled
// is kept and compared with the form at each save.

bool saves_own_attributes(t_jbox *b, symbol *name)
{
    return object_attr_get(b, name) && attr_attr_long(b, name, syms().attr_attr_save) != 0;
}

// The attributes of attribute a that are saved, by their "order" and then by
// name: the attribute table is a hash table, and a document must write the
// same bytes in every run.
std::vector<symbol *> saved_subattributes(object *a)
{
    struct Named {
        long order;
        symbol *name;
    };
    std::vector<Named> found;
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(a, &count, &names) != 0)
        return {};
    for (long i = 0; i < count; i++) {
        if (object_attr_attr_getlong(a, names[i], _sym_save) != 1)
            continue;
        long order = object_attr_attr_get(a, names[i], syms().order)
                         ? (long)object_attr_attr_getlong(a, names[i], syms().order)
                         : LONG_MAX;
        found.push_back({order, names[i]});
    }
    if (names)
        sysmem_freeptr(names);
    std::sort(found.begin(), found.end(), [](const Named &x, const Named &y) {
        return x.order != y.order ? x.order < y.order : strcmp(x.name->name, y.name->name) < 0;
    });
    std::vector<symbol *> out;
    for (const Named &n : found)
        out.push_back(n.name);
    return out;
}

bool same_value(long n, const atom *x, long m, const atom *y)
{
    if (n != m)
        return false;
    for (long i = 0; i < n; i++) {
        const bool xn = x[i].type == ATOM_LONG || x[i].type == ATOM_FLOAT;
        const bool yn = y[i].type == ATOM_LONG || y[i].type == ATOM_FLOAT;
        if (xn && yn ? atom_getfloat(x + i) != atom_getfloat(y + i)
                     : x[i].type != y[i].type || atom_getsym(x + i) != atom_getsym(y + i))
            return false;
    }
    return true;
}

// A value equal to the declared default is not saved; a declared empty
// default also matches an empty symbol, as a symbol getter answers it.
bool is_default(object *a, symbol *name, long n, const atom *v)
{
    if (!object_attr_attr_get(a, name, _sym_default))
        return false;
    GotAtoms d;
    if (object_attr_attr_getvalueof(a, name, _sym_default, &d.n, &d.v) != 0)
        return false;
    if (d.n <= 0)
        return n == 0 || (n == 1 && v[0].type == ATOM_SYM && atom_getsym(v) == _sym_nothing);
    return same_value(d.n, d.v, n, v);
}

// The saved form of attribute name's attributes as they stand: a new
// dictionary, empty when nothing is to be saved. With all set, values equal
// to their defaults are written too (a patcher that saves its defaults).
t_dictionary *current_form(t_jbox *b, symbol *name, bool all)
{
    t_dictionary *out = dictionary_new();
    object *a = object_attr_get(b, name);
    if (!out || !a)
        return out;
    for (symbol *sub : saved_subattributes(a)) {
        GotAtoms v;
        if (object_attr_getvalueof(a, sub, &v.n, &v.v) != 0 || v.n <= 0 || !v.v)
            continue;
        if (!all && is_default(a, sub, v.n, v.v))
            continue;
        // A list-valued attribute stays a list when it holds one value, so
        // that it reads back as it was written.
        t_attr *attr = (t_attr *)object_attr_get(a, sub);
        const bool list = attr && attr->type == _sym_atom;
        if (v.n == 1 && !list)
            dictionary_appendatom(out, sub, v.v);
        else
            dictionary_appendatoms(out, sub, v.n, v.v);
    }
    return out;
}

// Two saved forms are the same when they have the same entries in the same
// order with values of the same types: equal forms write equal bytes.
bool same_form(t_dictionary *x, t_dictionary *y)
{
    long xn = 0, yn = 0;
    symbol **xk = nullptr, **yk = nullptr;
    dictionary_getkeys_ordered(x, &xn, &xk);
    dictionary_getkeys_ordered(y, &yn, &yk);
    bool same = xn == yn;
    for (long i = 0; same && i < xn; i++) {
        long n = 0, m = 0;
        atom *v = nullptr, *w = nullptr;
        same = xk[i] == yk[i] && dictionary_getatoms(x, xk[i], &n, &v) == 0 &&
               dictionary_getatoms(y, yk[i], &m, &w) == 0 && n == m &&
               dictionary_entryisatomarray(x, xk[i]) == dictionary_entryisatomarray(y, yk[i]);
        for (long k = 0; same && k < n; k++)
            same = v[k].type == w[k].type &&
                   (v[k].type == ATOM_FLOAT  ? atom_getfloat(v + k) == atom_getfloat(w + k)
                    : v[k].type == ATOM_LONG ? atom_getlong(v + k) == atom_getlong(w + k)
                                             : atom_getsym(v + k) == atom_getsym(w + k));
    }
    if (xk)
        sysmem_freeptr(xk);
    if (yk)
        sysmem_freeptr(yk);
    return same;
}

// Keeps the forms of the loaded attributes that save their own attributes,
// as they stand now; replaces an earlier record.
void settle_forms(t_jbox *b)
{
    const Syms &S = syms();
    object *loaded = nullptr;
    if (object_obex_lookup(b, S.loaded_attribute_attributes, &loaded) || !loaded)
        return;
    t_dictionary *settled = dictionary_new();
    long count = 0;
    symbol **attrs = nullptr;
    dictionary_getkeys_ordered((t_dictionary *)loaded, &count, &attrs);
    for (long i = 0; i < count; i++)
        if (saves_own_attributes(b, attrs[i]))
            dictionary_appenddictionary(settled, attrs[i],
                                        (object *)current_form(b, attrs[i], false));
    if (attrs)
        sysmem_freeptr(attrs);
    object *old = nullptr;
    if (object_obex_lookup(b, S.settled_attribute_attributes, &old) == 0 && old) {
        object_obex_chuck(b, S.settled_attribute_attributes);
        object_free(old);
    }
    object_obex_store(b, S.settled_attribute_attributes, (object *)settled);
}

}  // namespace

std::string jbox_frozen_replacetext(t_jbox *b, const char *text)
{
    if (!text || !*text || !(b->b_flags & JBOX_BINBUF))
        return text ? text : "";
    // Only a word that starts with "#" is replaced.
    if (!strchr(text, '#'))
        return text;
    std::vector<atom> args = patcher_arguments(b);
    if (args.empty())
        return text;
    long n = 0;
    atom *v = nullptr;
    if (atom_setparse(&n, &v, text) || !v)
        return text;
    std::string result = text;
    if (replace_all(n, v, args)) {
        long size = 0;
        char *replaced = nullptr;
        if (atom_gettext(n, v, &size, &replaced, 0) == 0 && replaced) {
            result = replaced;
            sysmem_freeptr(replaced);
        }
        atom keep;
        atom_setobj(&keep, string_new(text));
        object_addattr_atoms(b, _sym_frozen_text->name, _sym_object, 0, 1, &keep);
        set_attr_flag(b, _sym_frozen_text, _sym_invisible);
    }
    sysmem_freeptr(v);
    return result;
}

void jbox_frozen_replaceentries(t_jbox *b, t_dictionary *d)
{
    const Syms &S = syms();
    if (!d)
        return;
    std::vector<symbol *> keys = keys_with_placeholders(d);
    t_dictionary *replaced = nullptr;
    // The arguments are asked for at the first entry that may take them.
    std::vector<atom> args;
    bool asked = false;
    for (symbol *key : keys) {
        if (key == _sym_text || key == _sym_pound_P || key == _sym_replaced_args)
            continue;
        if (!asked) {
            args = patcher_arguments(b);
            asked = true;
        }
        if (args.empty())
            break;
        long oldn = 0;
        atom *oldv = nullptr;
        dictionary_replaceargs(d, key, (long)args.size(), args.data(), '#', 0, &oldn, &oldv);
        if (oldn <= 0 || !oldv)
            continue;
        if (!replaced) {
            object *existing = nullptr;
            if (dictionary_getdictionary(d, _sym_replaced_args, &existing) == 0 && existing) {
                replaced = (t_dictionary *)existing;
            } else {
                replaced = dictionary_new();
                dictionary_appenddictionary(d, _sym_replaced_args, (object *)replaced);
            }
        }
        dictionary_deleteentry(replaced, key);
        dictionary_appendatoms(replaced, key, oldn, oldv);
        if (object_attr_get(b, key)) {
            set_attr_flag(b, key, _sym_frozen);
            set_attr_flag(b, key, S.autofrozen);
            set_attr_attr(b, key, S.freezevalue, _sym_atom, oldn, oldv);
        }
        sysmem_freeptr(oldv);
    }
}

void jbox_frozen_fromdictionary(t_jbox *b, t_dictionary *d)
{
    const Syms &S = syms();
    if (!d)
        return;
    // Instance attributes: per-object attributes made from the entries.
    object *inst = nullptr;
    if (dictionary_getdictionary(d, _sym_instance_attributes, &inst) == 0 && inst) {
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered((t_dictionary *)inst, &count, &keys);
        for (long i = 0; i < count; i++) {
            long n = 0;
            atom *v = nullptr;  // the dictionary's own atoms
            if (dictionary_getatoms((t_dictionary *)inst, keys[i], &n, &v) || n <= 0)
                continue;
            // An attribute of atoms keeps only the pointer of an object
            // (a dictionary a document put here): the document frees it
            // once read, so such an entry makes no attribute.
            if (atoms_holdobject(n, v))
                continue;
            if (!object_attr_get(b, keys[i]))
                object_addattr_atoms(b, keys[i]->name, _sym_atom,
                                     ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET, n, v);
            set_attr_flag(b, keys[i], _sym_instanceattr);
            object_attr_setvalueof(b, keys[i], n, v);
        }
        if (keys)
            sysmem_freeptr(keys);
    }
    // Frozen attribute names wait for jbox_ready, when the values are set.
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, _sym_frozen_box_attributes, &n, &v) == 0 && n > 0 && v) {
        t_atomarray *pending = atomarray_new(0, nullptr);
        for (long i = 0; i < n; i++) {
            symbol *name = atom_getsym(v + i);
            if (name && *name->name) {
                atom a;
                atom_setsym(&a, name);
                atomarray_appendatom(pending, &a);
            }
        }
        object_obex_store(b, _sym_frozen_pendingattrs, (object *)pending);
    }
    object *saa = nullptr;
    if (dictionary_getdictionary(d, S.saved_attribute_attributes, &saa) == 0 && saa) {
        // The form the document gave is what the box writes back.
        if (t_dictionary *loaded = dictionary_clone((t_dictionary *)saa))
            object_obex_store(b, S.loaded_attribute_attributes, (object *)loaded);
        t_dictionary *copy = dictionary_clone((t_dictionary *)saa);
        if (copy) {
            object *valueof = nullptr;
            std::vector<atom> args = patcher_arguments(b);
            if (!args.empty() && dictionary_getdictionary(copy, S.valueof, &valueof) == 0 &&
                valueof) {
                long count = 0;
                symbol **keys = nullptr;
                dictionary_getkeys_ordered((t_dictionary *)valueof, &count, &keys);
                for (long i = 0; i < count; i++)
                    dictionary_replaceargs((t_dictionary *)valueof, keys[i], (long)args.size(),
                                           args.data(), '#', 0, nullptr, nullptr);
                if (keys)
                    sysmem_freeptr(keys);
            }
            object_obex_store(b, S.saved_attribute_attributes, (object *)copy);
        }
    }
}

void jbox_frozen_ready(t_jbox *b)
{
    const Syms &S = syms();
    object *pending = nullptr;
    if (object_obex_lookup(b, _sym_frozen_pendingattrs, &pending) == 0 && pending) {
        long n = 0;
        atom *v = nullptr;
        atomarray_getatoms((t_atomarray *)pending, &n, &v);
        for (long i = 0; i < n; i++) {
            symbol *name = atom_getsym(v + i);
            GotAtoms now;
            if (!object_attr_get(b, name) || object_attr_getvalueof(b, name, &now.n, &now.v) != 0)
                continue;
            set_attr_flag(b, name, _sym_frozen);
            set_attr_attr(b, name, S.freezevalue, _sym_atom, now.n, now.v);
        }
        object_obex_chuck(b, _sym_frozen_pendingattrs);
        object_free(pending);
    }
    object *saa = nullptr;
    if (object_obex_lookup(b, S.saved_attribute_attributes, &saa) == 0 && saa) {
        long count = 0;
        symbol **attrs = nullptr;
        dictionary_getkeys_ordered((t_dictionary *)saa, &count, &attrs);
        for (long i = 0; i < count; i++) {
            object *sub = nullptr;
            if (dictionary_getdictionary((t_dictionary *)saa, attrs[i], &sub) || !sub ||
                !object_attr_get(b, attrs[i]))
                continue;
            long kn = 0;
            symbol **keys = nullptr;
            dictionary_getkeys_ordered((t_dictionary *)sub, &kn, &keys);
            for (long k = 0; k < kn; k++) {
                long n = 0;
                atom *v = nullptr;
                // As with instance attributes: an attribute's attribute
                // keeps atoms only, and an object in them belongs to the
                // dictionary freed just below.
                if (dictionary_getatoms((t_dictionary *)sub, keys[k], &n, &v) == 0 && n > 0 &&
                    !atoms_holdobject(n, v))
                    set_attr_attr(b, attrs[i], keys[k], _sym_atom, n, v);
            }
            if (keys)
                sysmem_freeptr(keys);
        }
        if (attrs)
            sysmem_freeptr(attrs);
        object_obex_chuck(b, S.saved_attribute_attributes);
        object_free(saa);
    }
    settle_forms(b);
    // Registration at the patcher's first loadbang still completes the
    // settings (an empty short name takes the long name): the form is taken
    // again then.
    if (object_obex_lookup(b, S.settled_attribute_attributes, &saa) == 0 && saa)
        object_obex_storeflags(b, S.settle_pending, (object *)S.settle_pending,
                               CONTAINER_FLAG_DATA);
}

void jbox_frozen_settle(t_jbox *b)
{
    const Syms &S = syms();
    object *pending = nullptr;
    if (object_obex_lookup(b, S.settle_pending, &pending) || !pending)
        return;
    object_obex_chuck(b, S.settle_pending);
    settle_forms(b);
}

void jbox_frozen_free(t_jbox *b)
{
    if (t_string *s = frozen_string(b)) {
        object_attr_setobj(b, _sym_frozen_text, nullptr);
        object_free(s);
    }
}

const char *jbox_frozen_text(t_jbox *b)
{
    t_string *s = frozen_string(b);
    return s ? string_getptr(s) : nullptr;
}

long jbox_attr_isfrozen(t_jbox *b, symbol *name, long *autofrozen)
{
    long frozen = attr_attr_long(b, name, _sym_frozen);
    if (autofrozen)
        *autofrozen = frozen ? attr_attr_long(b, name, syms().autofrozen) : 0;
    return frozen;
}

long jbox_attr_freezevalue(t_jbox *b, symbol *name, long *count, atom **atoms)
{
    return object_attr_attr_getvalueof(b, name, syms().freezevalue, count, atoms);
}

namespace {

// The attributes of attributes the box was loaded with, at their current
// values; then every attribute that saves its own attributes, as it stands
// or, unchanged since loading, as the document gave it.
void append_attribute_attributes(t_jbox *b, t_dictionary *d, bool imprint)
{
    const Syms &S = syms();
    object *loaded = nullptr;
    object_obex_lookup(b, S.loaded_attribute_attributes, &loaded);
    t_dictionary *out = loaded ? dictionary_clone((t_dictionary *)loaded) : dictionary_new();
    if (!out)
        return;
    long count = 0;
    symbol **attrs = nullptr;
    dictionary_getkeys_ordered(out, &count, &attrs);
    for (long i = 0; i < count; i++) {
        object *sub = nullptr;
        if (!object_attr_get(b, attrs[i]) || saves_own_attributes(b, attrs[i]) ||
            dictionary_getdictionary(out, attrs[i], &sub) || !sub)
            continue;
        long kn = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered((t_dictionary *)sub, &kn, &keys);
        for (long k = 0; k < kn; k++) {
            GotAtoms now;
            if (object_attr_attr_getvalueof(b, attrs[i], keys[k], &now.n, &now.v) != 0 ||
                now.n <= 0)
                continue;
            dictionary_deleteentry((t_dictionary *)sub, keys[k]);
            if (now.n == 1)
                dictionary_appendatom((t_dictionary *)sub, keys[k], now.v);
            else
                dictionary_appendatoms((t_dictionary *)sub, keys[k], now.n, now.v);
        }
        if (keys)
            sysmem_freeptr(keys);
    }
    if (attrs)
        sysmem_freeptr(attrs);

    object *settled = nullptr;
    object_obex_lookup(b, S.settled_attribute_attributes, &settled);
    std::vector<symbol *> own = own_attribute_names(b);
    std::sort(own.begin(), own.end(),
              [](symbol *x, symbol *y) { return strcmp(x->name, y->name) < 0; });
    for (symbol *name : own) {
        if (!saves_own_attributes(b, name))
            continue;
        t_dictionary *now = current_form(b, name, imprint);
        if (!now)
            continue;
        object *then = nullptr;
        if (!imprint && settled && dictionary_hasentry(out, name) &&
            dictionary_getdictionary((t_dictionary *)settled, name, &then) == 0 && then &&
            same_form((t_dictionary *)then, now)) {
            object_free(now);
            continue;
        }
        // Stored over the loaded entry, in its place.
        if (dictionary_getentrycount(now) > 0) {
            dictionary_appenddictionary(out, name, (object *)now);
        } else {
            object_free(now);
            dictionary_deleteentry(out, name);
        }
    }
    if (dictionary_getentrycount(out) > 0)
        dictionary_appenddictionary(d, S.saved_attribute_attributes, (object *)out);
    else
        object_free(out);
}

}  // namespace

void jbox_frozen_appendtodictionary(t_jbox *b, t_dictionary *d,
                                    const std::vector<symbol *> &frozen_names)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    const bool imprint = p && p->imprint;
    t_dictionary *inst = nullptr;
    for (symbol *name : own_attribute_names(b)) {
        if (!attr_attr_long(b, name, _sym_instanceattr))
            continue;
        long autofrozen = 0;
        long frozen = jbox_attr_isfrozen(b, name, &autofrozen);
        if (!frozen && !imprint && jbox_isdefaultattribute(&b->b_ob, name))
            continue;
        GotAtoms v;
        if ((frozen ? jbox_attr_freezevalue(b, name, &v.n, &v.v)
                    : object_attr_getvalueof(b, name, &v.n, &v.v)) != 0 ||
            v.n <= 0)
            continue;
        if (!inst) {
            inst = dictionary_new();
            dictionary_appenddictionary(d, _sym_instance_attributes, (object *)inst);
        }
        dictionary_appendatoms(inst, name, v.n, v.v);
    }
    append_attribute_attributes(b, d, imprint);
    if (!frozen_names.empty()) {
        std::vector<atom> names(frozen_names.size());
        for (size_t i = 0; i < frozen_names.size(); i++)
            atom_setsym(&names[i], frozen_names[i]);
        dictionary_appendatoms(d, _sym_frozen_box_attributes, (long)names.size(), names.data());
    }
}

// ---- Legacy defaults ----

namespace {

bool loading_modernui()
{
    object *pd = syms().PD->thing;
    if (!pd || pd->magic != OBJECT_MAGIC || object_classname(pd) != _sym_dictionary)
        return false;
    object *app = nullptr;
    int64_t modern = 0;
    return dictionary_getdictionary((t_dictionary *)pd, syms().appversion, &app) == 0 && app &&
           dictionary_getlong((t_dictionary *)app, syms().modernui, &modern) == 0 && modern;
}

}  // namespace

KIV_EXPORT long jbox_processlegacydefaults(t_jbox *b, t_dictionary *d, long flags)
{
    const Syms &S = syms();
    if (!b || !d || loading_modernui())
        return 0;
    bool legacy = false;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count && !legacy; i++)
        legacy = object_attr_get(b, keys[i]) && object_attr_attr_get(b, keys[i], S.legacydefault) &&
                 attr_attr_long(b, keys[i], S.legacyexception) == 0;
    if (keys)
        sysmem_freeptr(keys);
    if (!legacy && !(flags & 1))
        return 0;
    t_hashtab *table = (t_hashtab *)class_extra_lookup(object_class(b), S.legacydefaults);
    if (!table)
        return 0;
    symbol **names = nullptr;
    long n = 0;
    hashtab_getkeys(table, &n, &names);
    for (long i = 0; i < n; i++) {
        symbol *key = nullptr;
        if (hashtab_lookupsym(table, names[i], &key) || !key || dictionary_hasentry(d, names[i]))
            continue;
        GotAtoms v;
        if (object_attr_attr_getvalueof(b, names[i], S.legacydefault, &v.n, &v.v) != 0 || v.n <= 0)
            continue;
        if (v.n == 1)
            dictionary_appendatom(d, key, v.v);
        else
            dictionary_appendatoms(d, key, v.n, v.v);
    }
    if (names)
        sysmem_freeptr(names);
    return 0;
}
