// Finding boxes again: by scripting name or id (with a poly instance
// suffix, name.N), by "::" name paths that descend into sub-patchers, climb
// to "parent" or start at a global patcher name, by box paths of ids, and
// by monikers (small dictionaries that name a box or a cord by ids, which
// recorded edits keep instead of pointers). Also the global patcher-name
// table, sending atoms to a box as one message, forcing a scripting name,
// and the argument check of the scripting commands. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Beyond these a name path is refused rather than cut.
constexpr size_t kMaxComponents = 255;
constexpr size_t kMaxComponentLength = 511;
// Largest index at which the dot of name.N may stand, so the base before it has at most 255
// characters.
constexpr size_t kMaxInstanceBase = 255;

symbol *s_global() { return _sym_global; }
symbol *s_parent() { return _sym_parent; }
symbol *s_poly() { return gensym("poly~"); }

// Components of a name path: runs of ':' separate, empty components are
// dropped; a path that starts with ':' begins at "global". False when the
// path is beyond the limits.
bool split_path(const char *path, std::vector<symbol *> &out)
{
    // Cleared before the null check, so a null path leaves an empty list. After a refusal for
    // length or count the list may hold the components read so far, so callers must test the
    // result first.
    out.clear();
    if (!path)
        return false;
    // "::a::b" gives global, a, b, while "a::b" gives just a, b. The added component counts
    // towards kMaxComponents.
    if (*path == ':')
        out.push_back(s_global());
    const char *p = path;
    while (*p) {
        while (*p == ':')
            p++;
        const char *start = p;
        while (*p && *p != ':')
            p++;
        size_t n = (size_t)(p - start);
        // The run is empty only when separators end the path, as in "a::", because the loop above
        // has already skipped every ':' before a component.
        if (!n)
            continue;
        if (n > kMaxComponentLength || out.size() >= kMaxComponents)
            return false;
        out.push_back(gensym(std::string(start, n).c_str()));
    }
    return true;
}

// A component name.N: the base and N >= 1 (the last such dot wins; a dot
// with a number below 1 passes over to an earlier one).
bool instance_suffix(symbol *component, symbol **base, long *instance)
{
    const char *text = component->name;
    size_t n = strlen(text);
    // The scan runs from the last character down to index 1. A dot at index 0 is never considered,
    // so the base cannot be empty.
    for (size_t at = n; at-- > 1;) {
        if (text[at] != '.')
            continue;
        const char *digits = text + at + 1;
        if (*digits < '0' || *digits > '9')
            continue;
        // Only the first character after the dot has to be a digit, and strtol stops at the first
        // non-digit. With "a.2.0" the last dot yields 0 and is passed over, then the earlier one
        // reads "2.0" as 2, giving base "a" and instance 2.
        long v = strtol(digits, nullptr, 10);
        if (v < 1 || at > kMaxInstanceBase)
            continue;
        *base = gensym(std::string(text, at).c_str());
        *instance = v;
        return true;
    }
    return false;
}

bool is_poly(object *box)
{
    object *o = jbox_get_object(box);
    return o && object_classname(o) == s_poly();
}

object *poly_instance(object *box, long instance)
{
    // Names count instances from 1 and object_subpatcher is given a zero-based index, so name.1
    // asks for index 0.
    long index = instance - 1;
    return object_subpatcher(jbox_get_object(box), &index, nullptr);
}

object *box_by_id(object *patcher, symbol *id) { return jpatcher_getboxfromid(patcher, id); }

// One component, by scripting name or by id.
object *find_component(object *patcher, symbol *name, object **patcher_out, bool by_id)
{
    if (patcher_out)
        *patcher_out = nullptr;
    if (!name)
        return nullptr;
    // The whole component is tried before any suffix is split off, so a box really named "x.2"
    // wins over instance 2 of a box named "x".
    object *box = by_id ? box_by_id(patcher, name) : jpatcher_getnamedbox(patcher, name);
    if (box)
        return box;
    symbol *base = nullptr;
    long instance = 0;
    if (!instance_suffix(name, &base, &instance))
        return nullptr;
    box = by_id ? box_by_id(patcher, base) : jpatcher_getnamedbox(patcher, base);
    // The suffix selects an instance only for a poly~ box. For another kind of box the base match
    // is returned and patcher_out stays null.
    if (!box || !is_poly(box))
        return box;
    object *inst = poly_instance(box, instance);
    if (patcher_out)
        *patcher_out = inst;
    // The two lookups differ when the instance does not exist: by id the search fails, by name the
    // box is still returned with a null patcher_out.
    if (by_id && !inst)
        return nullptr;
    return box;
}

// A patcher at the top asks its associated object: a poly~ instance knows
// the patcher that holds the poly~ box.
object *parent_of(object *patcher)
{
    if (object *parent = jpatcher_get_parentpatcher(patcher))
        return parent;
    object *assoc = (object *)object_method(patcher, _sym_getassoc);
    if (assoc && object_classname(assoc) == s_poly())
        return (object *)object_method(assoc, _sym_parentpatcher);
    return nullptr;
}

// The name itself when it is free, else the first free "name[1]",
// "name[2]" ...; the name is cut at 511 characters.
template <typename Taken> symbol *unique_name(symbol *name, Taken taken)
{
    // 600 bytes hold the 511 name characters, the brackets, the longest 64-bit number and the
    // terminator, so the suffix that makes the name unique is not cut off.
    char text[600];
    snprintf(text, sizeof text, "%.511s", name->name);
    symbol *candidate = gensym(text);
    // Each try adds its number to the original name, not to the previous candidate: with "a" and
    // "a[1]" taken the result is "a[2]". A taken "a[1]" passed in as the name becomes "a[1][1]".
    for (long n = 1; taken(candidate); n++) {
        snprintf(text, sizeof text, "%.511s[%ld]", name->name, n);
        candidate = gensym(text);
    }
    return candidate;
}

object *global_patcher(symbol *name)
{
    object *found = nullptr;
    t_hashtab *table = jpatcher_globalnames();
    if (table && name && hashtab_lookup(table, name, &found) == 0)
        return found;
    return nullptr;
}

}  // namespace

// The table is made on first use and registered under a fixed name, so later calls find the same
// one. Callers must handle null, which is returned when it cannot be made.
t_hashtab *jpatcher_globalnames(void)
{
    static symbol *const s_table = gensym("__pattr_marker_tab");
    t_hashtab *table = (t_hashtab *)object_findregistered(_sym_nobox, s_table);
    if (table)
        return table;
    table = hashtab_new(0);
    if (!table)
        return nullptr;
    // Entries are references: the table does not own the patchers, so removing a name leaves its
    // patcher alive.
    hashtab_flags(table, CONTAINER_FLAG_REFERENCE);
    return (t_hashtab *)object_register(_sym_nobox, s_table, table);
}

void jpatcher_setglobalname(jpatcher_record *p, symbol *name)
{
    if (!name)
        name = _sym_nothing;
    // Setting the name already held must stop here. Further on the patcher would give up its entry
    // and look for a free name again.
    if (name == p->globalpatchername)
        return;
    t_hashtab *table = jpatcher_globalnames();
    // The old entry goes before a new name is sought, so it does not count as taken: a patcher
    // called "a[1]" that asks for "a" while another holds it gets "a[1]" again. The entry is
    // removed only if it points to this patcher, so another's registration is left alone.
    if (table && p->globalpatchername != _sym_nothing &&
        global_patcher(p->globalpatchername) == &p->ob)
        hashtab_chuckkey(table, p->globalpatchername);
    // A name another patcher holds becomes name[1], name[2] ...
    if (table && name != _sym_nothing)
        name = unique_name(name, [](symbol *s) { return global_patcher(s) != nullptr; });
    p->globalpatchername = name;
    if (table && name != _sym_nothing)
        hashtab_storeflags(table, name, &p->ob, CONTAINER_FLAG_REFERENCE);
}

KIV_EXPORT object *jpatcher_getnamedbox_ex(object *patcher, symbol *name, object **patcher_out)
{
    return find_component(patcher, name, patcher_out, false);
}

KIV_EXPORT object *jpatcher_getboxfromid_ex(object *patcher, symbol *id, object **patcher_out)
{
    return find_component(patcher, id, patcher_out, true);
}

// An object that is itself a patcher is returned whatever the index; otherwise the index picks
// among the sub-patchers the object reports.
KIV_EXPORT object *jpatcher_subpatcherfrombox(object *box, long index)
{
    object *o = jbox_get_object(box);
    if (!o)
        return nullptr;
    if (jpatcher_cast(o))
        return o;
    return object_subpatcher(o, &index, nullptr);
}

// Walks the path with "here" as the current patcher. A null result can still carry an answer in
// patcher_out, when the path ends in "parent" or is just a global name, and
// jpatcher_resolvepatcher relies on that. attr_out is written only when an attribute matches, so
// the caller must initialise it.
KIV_EXPORT object *jpatcher_resolvebox_ex(object *patcher, symbol *name, symbol **attr_out,
                                          object **patcher_out)
{
    if (patcher_out)
        *patcher_out = nullptr;
    if (!jpatcher_cast(patcher) || !name)
        return nullptr;
    // The undivided name comes first, so a box whose scripting name itself contains "::" can be
    // found.
    if (object *box = jpatcher_getnamedbox(patcher, name)) {
        if (patcher_out)
            *patcher_out = patcher;
        return box;
    }
    std::vector<symbol *> parts;
    if (!split_path(name->name, parts))
        return nullptr;
    object *here = patcher;
    for (size_t i = 0; i < parts.size() && here; i++) {
        symbol *part = parts[i];
        bool last = i + 1 == parts.size();
        if (last) {
            object *instance = nullptr;
            if (object *box = jpatcher_getnamedbox_ex(here, part, &instance)) {
                if (patcher_out)
                    *patcher_out = instance ? instance : here;
                return box;
            }
            // A box named "parent" has already been looked for, so it wins in the last place.
            // Otherwise the patcher above is handed out without a box.
            if (part == s_parent() && patcher_out)
                *patcher_out = jpatcher_get_parentpatcher(here);
            return nullptr;
        }
        // Before the last place "parent" climbs without looking for a box of that name. Above the
        // top patcher "here" becomes null and ends the loop.
        if (part == s_parent()) {
            here = parent_of(here);
            continue;
        }
        // Only the first component can mean the global table. Reading parts[i + 1] is within
        // bounds because the last component was dealt with above.
        if (i == 0 && part == s_global()) {
            object *global = global_patcher(parts[i + 1]);
            // "::main" has two parts, global and main, and names a patcher, not a box, so only
            // patcher_out is set.
            if (i + 2 == parts.size()) {
                if (patcher_out)
                    *patcher_out = global;
                return nullptr;
            }
            here = global;
            // Skips the global name as well as "global": for "::main::x" the next pass looks up
            // "x" in the patcher main.
            i++;
            continue;
        }
        object *instance = nullptr;
        object *box = jpatcher_getnamedbox_ex(here, part, &instance);
        if (!box)
            return nullptr;
        if (instance) {
            here = instance;
            continue;
        }
        // Descending is tried before attributes, so in "box::size" a box with a sub-patcher has
        // "size" looked up as a box inside it.
        object *sub = jpatcher_subpatcherfrombox(box, 0);
        if (sub) {
            here = sub;
            continue;
        }
        // box::attribute names an attribute of the box's object.
        if (i + 2 == parts.size()) {
            object *o = jbox_get_object(box);
            if (o && object_attr_get(o, parts[i + 1])) {
                if (attr_out)
                    *attr_out = parts[i + 1];
                if (patcher_out)
                    *patcher_out = here;
                return box;
            }
        }
        return nullptr;
    }
    // Reached when "here" turned null on the way, or when the path had no components.
    return nullptr;
}

KIV_EXPORT object *jpatcher_resolvebox(object *patcher, symbol *name, symbol **attr_out)
{
    return jpatcher_resolvebox_ex(patcher, name, attr_out, nullptr);
}

KIV_EXPORT object *jpatcher_resolveobj(object *patcher, symbol *name, symbol **attr_out)
{
    object *box = jpatcher_resolvebox(patcher, name, attr_out);
    return box ? jbox_get_object(box) : nullptr;
}

KIV_EXPORT object *jpatcher_resolvepatcher(object *patcher, symbol *name)
{
    if (!jpatcher_cast(patcher) || !name)
        return nullptr;
    object *instance = nullptr;
    if (object *box = jpatcher_getnamedbox_ex(patcher, name, &instance))
        return instance ? instance : jpatcher_subpatcherfrombox(box, 0);
    object *where = nullptr;
    object *box = jpatcher_resolvebox_ex(patcher, name, nullptr, &where);
    // Without a box the path may still have named a patcher, as "a::parent" or "::main" do;
    // "where" is null if it did not.
    if (!box)
        return where;
    return jpatcher_subpatcherfrombox(box, 0);
}

KIV_EXPORT object *jpatcher_resolvebox_boxpath(object *patcher, symbol *path)
{
    if (!jpatcher_cast(patcher) || !path)
        return nullptr;
    // The full path is tried as one id before it is split.
    if (object *box = box_by_id(patcher, path))
        return box;
    std::vector<symbol *> parts;
    if (!split_path(path->name, parts) || parts.empty())
        return nullptr;
    // A box path has no "global" start.
    if (parts.front() == s_global() && path->name[0] == ':')
        parts.erase(parts.begin());
    object *here = patcher;
    // Each component but the last must lead into a patcher. For "obj-3::obj-7" the loop enters
    // obj-3, and the last lookup finds obj-7 inside it.
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        object *instance = nullptr;
        object *box = jpatcher_getboxfromid_ex(here, parts[i], &instance);
        if (!box)
            return nullptr;
        here = instance ? instance : jpatcher_subpatcherfrombox(box, 0);
        if (!here)
            return nullptr;
    }
    // The list can be empty here, since a path made only of ':' loses its sole component,
    // "global", above.
    return parts.empty() ? nullptr : jpatcher_getboxfromid_ex(here, parts.back(), nullptr);
}

KIV_EXPORT object *jpatcher_resolveobj_boxpath(object *patcher, symbol *path)
{
    object *box = jpatcher_resolvebox_boxpath(patcher, path);
    return box ? jbox_get_object(box) : nullptr;
}

// The caller receives a new dictionary to free. An object that cannot be named by ids gives null,
// and the dictionary begun for it is freed first.
KIV_EXPORT t_dictionary *jpatcher_monikerforobject(object *patcher, object *x)
{
    if (!patcher || !x)
        return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    if (jpatchline_cast(x)) {
        object *box1 = jpatchline_get_box1(x), *box2 = jpatchline_get_box2(x);
        symbol *id1 = box1 ? jbox_get_id(box1) : nullptr, *id2 = box2 ? jbox_get_id(box2) : nullptr;
        // A cord is known only by its two ends, so a missing box or id at either one makes the
        // moniker impossible.
        if (!id1 || !id2) {
            object_free(d);
            return nullptr;
        }
        dictionary_appendsym(d, _sym_type, _sym_jpatchline);
        dictionary_appendsym(d, _sym_box1, id1);
        dictionary_appendlong(d, _sym_outletnum, jpatchline_get_outletnum(x));
        dictionary_appendsym(d, _sym_box2, id2);
        dictionary_appendlong(d, _sym_inletnum, jpatchline_get_inletnum(x));
        return d;
    }
    // x may also be the object inside a box. The moniker then carries the box's id, and isfirstin
    // records that the inner object was meant.
    bool inner = !jbox_isbox(x);
    object *box = inner ? jbox_fromobject(x) : x;
    symbol *id = box ? jbox_get_id(box) : nullptr;
    if (!id || id == _sym_nothing) {
        object_free(d);
        return nullptr;
    }
    dictionary_appendsym(d, _sym_type, _sym_jbox);
    dictionary_appendsym(d, _sym_id, id);
    if (inner)
        dictionary_appendlong(d, _sym_isfirstin, 1);
    return d;
}

KIV_EXPORT void jpatcher_sendmessage(object *receiver, short argc, atom *argv)
{
    if (!receiver || argc < 1 || !argv)
        return;
    // The first atom decides. A symbol is the message name and is left out of the arguments: "set
    // 5" sends set with 5. A number stays among them: 5 alone goes as "int", 5 6 as "list". Other
    // types send nothing.
    switch (atom_gettype(argv)) {
    case ATOM_SYM:
        typedmess(receiver, atom_getsym(argv), argc - 1, argv + 1);
        break;
    case ATOM_FLOAT:
        typedmess(receiver, gensym(argc == 1 ? "float" : "list"), argc, argv);
        break;
    case ATOM_LONG:
        typedmess(receiver, gensym(argc == 1 ? "int" : "list"), argc, argv);
        break;
    default:
        break;
    }
}

KIV_EXPORT void jpatcher_forceboxname(object *patcher, object *box, symbol *name)
{
    if (!jpatcher_cast(patcher) || !jbox_isbox(box) || !name)
        return;
    // The present holder is unnamed before the box takes the name, so the two never compete for
    // it. The holder gets no substitute name.
    object *holder = jpatcher_getnamedbox(patcher, name);
    if (holder && holder != box)
        jbox_set_varname(holder, _sym_nothing);
    jbox_set_varname(box, name);
}

// The variable arguments are n atom types, passed as int. Types must match exactly, so a long does
// not pass for a float; atoms beyond the first n are not checked.
KIV_EXPORT long jpatcher_script_validate_args(long argc, atom *argv, long n, ...)
{
    if (n <= 0)
        return 1;
    if (argc < n || !argv)
        return 0;
    va_list types;
    va_start(types, n);
    long ok = 1;
    for (long i = 0; i < n; i++)
        if (atom_gettype(argv + i) != va_arg(types, int))
            ok = 0;
    va_end(types);
    return ok;
}

// Only proposes a name and reserves nothing: two calls without naming a box in between give the
// same answer.
KIV_EXPORT symbol *jpatcher_uniqueboxname(object *patcher, symbol *name)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !name)
        return nullptr;
    return unique_name(name, [p](symbol *s) { return p->names && p->names->count(s) > 0; });
}
