// Patcher traversal helpers: what kind of object something is, the
// sub-patchers an object holds, and a visit of every patcher reachable from
// the open windows. They know the patcher classes only by name and talk to
// them by messages. Main thread only.

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "core/objects/class.h"

namespace {

// Answers questions about objects by class name and by message, without touching a patcher's
// layout. object_subpatcher steps through the sub-patchers of one object with an index the caller
// keeps. patcher_eachdo runs the window class's iterate method with patcher_doeachdo as callback;
// that finds top patchers through object_subpatcher and sends each a traversal carrying the
// caller's function and one table of patchers already seen.
struct traverse_symbols {
    symbol *jpatcher, *bpatcher, *newobj, *understands, *subpatcher, *getvnewobj, *getparent,
        *traverseunique, *iterate, *jwind, *nobox;
};

const traverse_symbols &S()
{
    // Built on the first call, so no symbol is looked up while the library loads. The values are
    // positional: their order must match the fields of traverse_symbols.
    static const traverse_symbols s = {
        _sym_jpatcher,   _sym_bpatcher,        _sym_newobj,         _sym_understands,
        _sym_subpatcher, gensym("getvnewobj"), gensym("getparent"), gensym("traverseunique"),
        _sym_iterate,    _sym_jwind,           _sym_nobox};
    return s;
}

bool classname_is(object *x, symbol *name) { return x && object_classname(x) == name; }

struct eachdo_state {
    method fn;
    void *argument;
    t_hashtab *seen;
};

// One window's object: its sub-patchers, each visited once through its top.
void *patcher_doeachdo(object *x, eachdo_state *state)
{
    object *current = x;
    long index = 0;
    long stop = 0;
    while (object *sub = object_subpatcher(current, &index, state->argument)) {
        if (sub != current) {
            // A window object's "patcher" is the patcher it shows, which is
            // what it answered here.
            current = sub;
        } else if (object_method(sub, S().getvnewobj) || object_method(sub, S().getparent)) {
            // object_subpatcher has already advanced index, so skipping here still moves on to the
            // next sub-patcher.
            continue;  // reached from its top patcher
        }
        object_method(sub, S().traverseunique, state->fn, state->argument, state->seen, &stop);
        if (stop)
            break;
    }
    return nullptr;
}

}  // namespace

KIV_EXPORT long ispatcher(object *x) { return classname_is(x, S().jpatcher) ? 1 : 0; }
KIV_EXPORT long isbpatcher(object *x) { return classname_is(x, S().bpatcher) ? 1 : 0; }
KIV_EXPORT long isnewex(object *x) { return classname_is(x, S().newobj) ? 1 : 0; }

// A yes is -1, not 1, so callers should test for non-zero. Other boxes, a failed call and a reply
// that is not an integer all give 0.
KIV_EXPORT long newex_knows(object *x, symbol *selector)
{
    if (!isnewex(x))
        return 0;
    atom argument;
    atom_setsym(&argument, selector);
    atom result{};
    if (object_method_typed(x, S().understands, 1, &argument, &result) != 0)
        return 0;
    return atom_gettype(&result) == ATOM_LONG && atom_getlong(&result) != 0 ? -1 : 0;
}

// Start with an index of 0 and call until the answer is null; the index goes up by one after each
// query. An object without a "subpatcher" method gives null and leaves the index alone.
KIV_EXPORT object *object_subpatcher(object *x, long *index, void *argument)
{
    if (!index)
        return nullptr;
    messlist *entry = class_messlist_find(object_class(x), S().subpatcher);
    if (!entry || !entry->function)
        return nullptr;
    object *found = nullptr;
    // Two calling forms exist. With this type the index travels as one integer atom, the reply
    // comes back in an atom, and the caller's argument is not passed; otherwise the method takes
    // both directly.
    if (entry->types[0] == ATOM_GIMMEBACK) {
        atom a;
        atom_setlong(&a, *index);
        atom result{};
        as_fn<long (*)(object *, symbol *, long, atom *, atom *)>(entry->function)(
            x, S().subpatcher, 1, &a, &result);
        found = atom_gettype(&result) == ATOM_OBJ ? (object *)atom_getobj(&result) : nullptr;
    } else {
        found = as_fn<object *(*)(object *, long, void *)>(entry->function)(x, *index, argument);
    }
    (*index)++;
    return found;
}

KIV_EXPORT void patcher_eachdo(method fn, void *argument)
{
    kivclass *window = class_findbyname(S().nobox, S().jwind);
    method iterate = window ? class_method(window, S().iterate) : nullptr;
    if (!iterate)
        return;
    // The state lives on this stack frame and its table is freed as soon as iterate returns, so a
    // callback must not keep either.
    eachdo_state state{fn, argument, hashtab_new(0)};
    if (!state.seen)
        return;
    hashtab_flags(state.seen, CONTAINER_FLAG_DATA | CONTAINER_FLAG_SILENT);
    as_fn<void *(*)(method, void *)>(iterate)((method)patcher_doeachdo, &state);
    object_free(state.seen);
}

// The patcher argument is ignored. On success the name is never null: an unnamed box gives the
// empty symbol.
KIV_EXPORT long patcher_boxname(object *, object *box, symbol **name)
{
    if (!box || !name)
        return KIV_ERR_GENERIC;
    symbol *varname = object_attr_getsym(box, _sym_varname);
    *name = varname ? varname : _sym_nothing;
    return 0;
}

KIV_EXPORT object *vpatcher_new(long left, long top, long right, long bottom)
{
    symbol *prepared = gensym("#PO");
    if (object *p = prepared->thing; atom_objectvalid(p)) {
        // A prepared patcher is handed out once; clearing the binding makes the next call build a
        // new one. Its own rectangle stands, as the four arguments are not used here.
        prepared->thing = nullptr;
        return p;
    }
    if (!g_layer_hooks.jpatcher_initclass || !g_layer_hooks.jpatcher_initclass())
        return nullptr;
    // The edges become origin and size: 100, 50, 500, 350 is passed as 100, 50, 400, 300.
    atom a[6];
    atom_setfloat(&a[0], (double)left);
    atom_setfloat(&a[1], (double)top);
    atom_setfloat(&a[2], (double)(right - left));
    atom_setfloat(&a[3], (double)(bottom - top));
    atom_setlong(&a[4], 1);
    atom_setlong(&a[5], 0);
    return (object *)object_new_typed(S().nobox, S().jpatcher, 6, a);
}

KIV_EXPORT void helpstring(void) {}
