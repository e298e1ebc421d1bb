// Finding or making a hub holder's hub and registry, and a parameter
// object's registration: its unique long name, the placeholders it takes
// over, the names, order and value the hub cached for its box, and the
// notifications it answers (see paramhub.h). Main thread.

#include "parameter/paramhub.h"

#include "core/internal/callcast.h"
#include "core/internal/attranswer.h"  // the hub, read on every value change

#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jundo.h"
#include "kiv/localize.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/parameter.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Compared with every notification a parameter object receives.
symbol *sym_loadbang_parameter()
{
    // The lookup runs once, on the first call; later calls return the kept pointer, so
    // param_object_notify compares two pointers and no text.
    static symbol *const s = gensym("loadbang_parameter");
    return s;
}

// A patcher tree can be deeper than any real document, but a broken parent
// chain must not hang the walk.
const int kMaxDepth = 256;

// A null x gives null, so lookups can be chained from p->owner without a test, also for a
// placeholder whose owner param_object_bogusify has cleared.
object *obex_get(object *x, const char *key)
{
    object *v = nullptr;
    if (x)
        object_obex_lookup(x, S(key), &v);
    return v;
}

// The reverse table (parameter object -> its registered long name) is the
// thing of the registry's name symbol.
t_hashtab *reverse_table(symbol *registry_name)
{
    // The cast relies on thing holding what parameter_get_hub_for_patcher stored there. The empty
    // symbol is refused first, because it marks an object without registration and names no
    // registry.
    return registry_name && registry_name != _sym_nothing ? (t_hashtab *)registry_name->thing
                                                          : nullptr;
}

// The object's address itself is the key. It is no real symbol, so code that walks the reverse
// table must not read a name through it.
symbol *reverse_key(t_param_object *p) { return (symbol *)(void *)p; }

// param_object_bogusify sets these two states: 2 is the usual one, 3 is for a box that is being
// replaced. claim_name takes over settings from state 2 only.
bool is_placeholder(const t_param_object *p) { return p->bogus == 2 || p->bogus == 3; }

// Takes the object's entries out of both tables without freeing it.
void remove_entries(t_param_object *p, t_hashtab *table, t_hashtab *reverse)
{
    symbol *old = nullptr;
    // The old name comes from the reverse table and not from p->longname, which
    // param_object_loadfn may already have overwritten by the time it calls this.
    if (reverse && hashtab_lookupsym(reverse, reverse_key(p), &old) == 0 && old) {
        hashtab_chuckkey(reverse, reverse_key(p));
        object *held = nullptr;
        // The forward entry goes only if it still points to p. If another object has since been
        // stored under "gain", p loses its reverse entry and the other object keeps the name.
        if (table && hashtab_lookup(table, old, &held) == 0 && held == &p->ob)
            hashtab_chuckkey(table, old);
    }
}

// The attribute object travels as the notification's data, so a listener can ask it for its name,
// as param_object_notify does with the notifications it receives.
void notify_attr(t_param_object *p, const char *name)
{
    object_notify(p, _sym_attr_modified, object_attr_get(p, S(name)));
}

// A symbol from an answer's atom: string objects are read as their text.
symbol *atom_sym_of(const atom *a)
{
    if (atom_gettype(a) == ATOM_SYM)
        return atom_getsym(a);
    if (atom_gettype(a) == ATOM_OBJ) {
        object *o = (object *)atom_getobj(a);
        if (o && object_classname(o) == _sym_string)
            return gensym(string_getptr((t_string *)o));
    }
    return _sym_nothing;
}

// The owner's value as the parameter's "parameter_mval" (which hands it to
// the owner).
void set_mval(t_param_object *p, long argc, atom *argv)
{
    // An empty list is not sent, so a parameter without atoms to apply keeps the value it has.
    if (argc > 0)
        object_attr_setvalueof(p, S("parameter_mval"), argc, argv);
}

bool in_replace_transaction(object *owner)
{
    // The walk goes from the owner to its patcher, the patcher's controller and that controller's
    // open undo group. A missing link anywhere means that no replacement is under way.
    object *patcher = obex_get(owner, "#P");
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    t_undoable_command *group = controller ? jpatchercontroller_opengroup(controller) : nullptr;
    const char *name = group ? undoable_command_getname(group) : nullptr;
    if (!name)
        return false;
    // The English word stands if the lookup stores no translation. The group's name may hold more
    // than this word, hence strstr; an empty translation is refused below because strstr finds an
    // empty text in every name.
    const char *replace = "replace";
    localize_lookupstring(S("transactions"), _sym_replace, &replace);
    return replace && *replace && std::strstr(name, replace);
}

}  // namespace

// ---- hubs and registries ----

symbol *param_registry_namespace(void)
{
    // The quotation marks are part of the symbol's text. Registering and finding both go through
    // this function, since a name spelled without them would be a different namespace.
    static symbol *const ns = gensym("\"parameter\"");
    return ns;
}

symbol *param_object_patcher_to_hashtab_name(object *holder)
{
    if (!holder)
        return _sym_nothing;
    // The address makes the name differ between holders that exist at the same time, and the same
    // holder gives the same symbol on each call. The name can therefore be worked out again
    // instead of being passed around.
    char buf[64];
    std::snprintf(buf, sizeof buf, "__parameter_%p", (void *)holder);
    return gensym(buf);
}

// Only looks the registry up and makes nothing: the result is null until
// parameter_get_hub_for_patcher has run with create set for this holder.
t_hashtab *param_hub_registry(object *holder)
{
    if (!holder)
        return nullptr;
    return (t_hashtab *)object_findregistered(param_registry_namespace(),
                                              param_object_patcher_to_hashtab_name(holder));
}

// An existing hub is returned whatever create says. Without one, create 0 gives null and leaves
// the holder untouched, while create 1 makes the registry, the reverse table and the hub in that
// order.
t_param_hub *parameter_get_hub_for_patcher(object *holder, long create)
{
    // Asked on every value change.
    static symbol *const sym_hub = gensym("_parameter_hub");
    if (!holder)
        return nullptr;
    if (object *found = obex_parameter_hub_get(holder))
        return (t_param_hub *)found;
    if (!create)
        return nullptr;
    symbol *name = param_object_patcher_to_hashtab_name(holder);
    // The registry is tested apart from the hub: if it is already there, it is used again with the
    // names in it, and only the hub is made.
    if (!object_findregistered(param_registry_namespace(), name)) {
        // Large devices hold thousands of parameters.
        t_hashtab *table = hashtab_new(509);
        // Registration and the hub use the tables on the main thread only.
        hashtab_readonly(table, 1);
        auto *registered = (object *)object_register(param_registry_namespace(), name, table);
        // The holder's extension only points at the registry: the hub frees
        // it when the holder goes.
        object_obex_storeflags(holder, S("_parameter_hash"), registered, CONTAINER_FLAG_REFERENCE);
        t_hashtab *reverse = hashtab_new(0);
        // The values in this table are name symbols and not objects, so it is flagged as plain
        // data and must not treat them as objects to free or notify.
        hashtab_flags(reverse, CONTAINER_FLAG_DATA | CONTAINER_FLAG_SILENT);
        hashtab_readonly(reverse, 1);
        // From here on reverse_table() reaches the reverse table through the registry name alone;
        // there is no other pointer to it in the holder.
        name->thing = (object *)reverse;
    }
    auto *hub = (t_param_hub *)object_new(_sym_nobox, S("param_hub"), holder);
    // If the hub could not be made, nothing is stored and the caller gets null. The next call with
    // create set finds the registry in place and tries the hub again.
    if (hub)
        object_obex_store(holder, sym_hub, &hub->ob);
    return hub;
}

// Never creates a hub. A null p, a placeholder without owner and an owner outside a patcher all
// give null, so callers must test the result.
t_param_hub *param_object_gethub(t_param_object *p)
{
    object *patcher = p ? obex_get(p->owner, "#P") : nullptr;
    return patcher ? parameter_get_hub_for_patcher(jpatcher_get_hubholder(patcher), 0) : nullptr;
}

t_param_hub *object_parameter_get_hub(object *x)
{
    if (!x)
        return nullptr;
    // A patcher stands for itself, and any other object is taken to the patcher it sits in.
    object *patcher = jpatcher_is_patcher(x) ? x : obex_get(x, "#P");
    return patcher ? parameter_get_hub_for_patcher(jpatcher_get_hubholder(patcher), 0) : nullptr;
}

t_param_object *object_parameter_find_byname(object *x, symbol *name)
{
    t_param_hub *hub = object_parameter_get_hub(x);
    return hub ? param_hub_find_byname(hub, name) : nullptr;
}

// ---- one parameter's registration ----

object *param_object_toplevelpatcher(t_param_object *p)
{
    // Besides returning the holder, this fills in an empty registry_name. A name already there is
    // kept even if the holder has changed; param_object_loadfn sets it anew for that case.
    object *patcher = obex_get(p->owner, "#P");
    object *holder = patcher ? jpatcher_get_hubholder(patcher) : nullptr;
    if (holder && p->registry_name == _sym_nothing)
        p->registry_name = param_object_patcher_to_hashtab_name(holder);
    return holder;
}

symbol *param_object_get_boxpath(t_param_object *p)
{
    object *box = obex_get(p->owner, "#B");
    return box ? jbox_get_boxpath(box) : _sym_nothing;
}

long param_object_determine_readonly(t_param_object *p)
{
    // A patcher with a file path of its own strictly below the holder makes its parameters
    // read-only. A parameter directly in the holder gives 0 even if the holder has a path, because
    // the loop ends before looking at it; one inside a nested patcher with a path gives 1.
    object *patcher = obex_get(p->owner, "#P");
    object *holder = patcher ? jpatcher_get_hubholder(patcher) : nullptr;
    for (int hops = 0; patcher && patcher != holder && hops < kMaxDepth; hops++) {
        symbol *path = jpatcher_get_filepath(patcher);
        if (path && path != _sym_nothing)
            return 1;
        patcher = jpatcher_get_parentpatcher(patcher);
    }
    return 0;
}

void param_object_get_automation_state(t_param_object *p)
{
    // Without an owner, an index or a device the state stays as it was. Once a device is asked, an
    // answer that is not an integer sets it to 0.
    if (!p->owner || p->index < 0)
        return;
    object *device = nullptr;
    object_parameter_getplugdevice(&p->ob, &device);
    if (!device)
        return;
    atom arg, result;
    atom_setlong(&arg, p->index);
    // The result starts as a symbol, so a call that leaves it untouched fails the ATOM_LONG test
    // and counts as state 0.
    atom_setsym(&result, _sym_nothing);
    object_method_typed(device, S("getparameterstate"), 1, &arg, &result);
    p->automation_state = atom_gettype(&result) == ATOM_LONG ? (int32_t)atom_getlong(&result) : 0;
}

// The source is the first argument and the target the second. Owner, holder, registry name, lval
// and the placeholder state are not copied, so p stays bound to its own box.
void param_object_copy(t_param_object *q, t_param_object *p)
{
    p->order = q->order;
    p->longname = q->longname;
    p->shortname = q->shortname;
    p->index = q->index;
    p->automation_state = q->automation_state;
    p->dirty = q->dirty;
    p->assignment_text_midi = q->assignment_text_midi;
    p->assignment_text_key = q->assignment_text_key;
    p->assignment_text_macro = q->assignment_text_macro;
    p->learning_mode = q->learning_mode;
    p->mapping_index = q->mapping_index;
    p->fileref_path = q->fileref_path;
    p->fileref_displaypath = q->fileref_displaypath;
    p->fileref_displayname = q->fileref_displayname;
    // Type, range, initial value and display settings are taken only from a source that is not
    // read-only. Otherwise p keeps its own, and just the names, order, index, mappings and file
    // references above move over.
    if (!q->readonly) {
        p->type = q->type;
        p->type_enable_cache = q->type_enable_cache;
        p->mmin = q->mmin;
        p->mmax = q->mmax;
        if (p->enum_items)
            sysmem_freeptr(p->enum_items);
        p->enum_items = nullptr;
        p->enum_count = 0;
        if (q->enum_count > 0) {
            p->enum_items = (atom *)sysmem_newptr(sizeof(atom) * (size_t)q->enum_count);
            // The count is set only once the block exists, so a failed allocation leaves a null
            // list with count 0 and not a count without items.
            if (p->enum_items) {
                std::copy(q->enum_items, q->enum_items + q->enum_count, p->enum_items);
                p->enum_count = q->enum_count;
            }
        }
        p->lmin = q->lmin;
        p->lmax = q->lmax;
        p->modmode = q->modmode;
        p->modmin = q->modmin;
        p->modmax = q->modmax;
        p->initial_enable = q->initial_enable;
        if (p->initial_value)
            atomarray_free(p->initial_value);
        // p gets an array of its own. With a shared pointer, the next copy into p would free an
        // array that q still holds.
        p->initial_value = q->initial_value ? atomarray_clone(q->initial_value) : nullptr;
        p->initial_taken = q->initial_taken;
        p->unitstyle = q->unitstyle;
        p->exponent = q->exponent;
        p->steps = q->steps;
        p->speedlim = q->speedlim;
        p->defer = q->defer;
        p->units = q->units;
        p->info = q->info;
        p->annotation_name = q->annotation_name;
        p->invisible = q->invisible;
        if (p->blob_value)
            atomarray_free(p->blob_value);
        p->blob_value = q->blob_value ? atomarray_clone(q->blob_value) : nullptr;
    }
    p->initialized = 1;
}

namespace {

// Moves the object's registration to the tree's top-level patcher; false when
// there is nothing to do (no patcher yet, a placeholder, or already done).
bool attach_to_holder(t_param_object *p, object *hh)
{
    if (p->bogus && !p->initialized)
        return false;
    // A changed holder makes the load run again even for an initialized object, since its name has
    // to be claimed in the new tree. With the same holder only an object not yet initialized goes
    // on.
    if (hh != p->holder) {
        if (p->holder)
            object_detach_byptr(p, p->holder);
        object_attach_byptr_register(p, hh, _sym_nobox);
        p->holder = hh;
        return true;
    }
    return !p->initialized;
}

// The update limit's clock runs on the scheduler that serves the tree; an
// output still pending on the old one is dropped with it.
void renew_speedlim_clock(t_param_object *p, t_param_hub *hub)
{
    // The hub is asked first; without a hub, or without an answer from it, the scheduler is taken
    // from the object itself.
    auto *s = hub ? (t_scheduler *)object_method(hub, S("getscheduler")) : nullptr;
    if (!s)
        s = scheduler_fromobject(p);
    if (p->speedlim_clock)
        object_free(p->speedlim_clock);
    p->speedlim_clock = (object *)clock_new_withscheduler(p, as_method(param_object_slclock), s);
}

// What the hub kept for the box's path from an earlier life of the tree.
struct cached_vals {
    // Null and -1 mean that the hub had nothing for the field. Order 0 is a real position, which
    // is why the caller tests for order >= 0.
    symbol *name = nullptr;
    symbol *shortname = nullptr;
    long order = -1;
    object *value = nullptr;  // ours to free
};

cached_vals fetch_cached(t_param_object *p, t_param_hub *hub)
{
    cached_vals c;
    if (!hub)
        return c;
    // The answer lists name, short name, order and value, and each is read only if the list
    // reaches that far. Two atoms, for example, give both names, while order stays -1 and value
    // null.
    auto *answer = (t_atomarray *)object_method(hub, S("getcachedvalsforboxpath"),
                                                param_object_get_boxpath(p));
    long n = 0;
    atom *av = nullptr;
    if (answer)
        atomarray_getatoms(answer, &n, &av);
    if (n > 0) {
        c.name = atom_sym_of(av);
        if (n >= 2)
            c.shortname = atom_sym_of(av + 1);
        if (n >= 3)
            c.order = (long)atom_getlong(av + 2);
        if (n >= 4 && atom_gettype(av + 3) == ATOM_OBJ) {
            c.value = (object *)atom_getobj(av + 3);
            // The value array is ours now; the answer must not free it.
            atom none;
            atom_setlong(&none, 0);
            atomarray_setindex(answer, 3, &none);
        }
    }
    if (answer)
        atomarray_free(answer);
    return c;
}

// The box's scripting name, else a name unique in the tree made from its class.
symbol *default_longname(t_param_object *p, object *hh)
{
    object *box = obex_get(p->owner, "#B");
    symbol *varname = box ? jbox_get_varname(box) : nullptr;
    return varname && varname != _sym_nothing
               ? varname
               : jpatcher_uniqueboxname(hh, object_classname(p->owner));
}

// With taken, the caller must still enter the name in both tables, as claim_name does not. With
// already_ours the entries exist and the load ends there.
enum class claim { taken, already_ours };

// Finds the name the object registers under: the one asked for when free or
// held by a placeholder (which the object replaces and hands back in
// *predecessor), else a free "base[n]", found by bisection over n.
claim claim_name(t_param_object *p, t_hashtab *table, t_hashtab *reverse, symbol **name,
                 t_param_object **predecessor)
{
    object *held = nullptr;
    if (table && *name != _sym_nothing)
        hashtab_lookup(table, *name, &held);
    auto *other = (t_param_object *)held;
    if (other == p)
        return claim::already_ours;
    if (other && is_placeholder(other)) {
        remove_entries(p, table, reverse);
        // A placeholder in state 2 passes on its settings. One in state 3 was left by a replaced
        // box: the new object takes its name but keeps the settings it came with.
        if (other->bogus == 2)
            param_object_copy(other, p);
        p->bogus = 0;
        remove_entries(other, table, reverse);
        // With the empty name a later param_object_unregister on the placeholder returns at once
        // and cannot touch the entry that now becomes p's.
        other->registry_name = _sym_nothing;
        if (p->owner && obex_get(p->owner, "_parameter") != &p->ob)
            object_obex_storeflags(p->owner, S("_parameter"), &p->ob, CONTAINER_FLAG_DATA);
        *predecessor = other;
        return claim::taken;
    }
    if (!other)
        return claim::taken;
    // A number already on the name is cut off, so "gain[3]" searches on from "gain". The base is
    // held to 255 characters, which leaves room in probe for the brackets and the number.
    std::string base((*name)->name, std::min<size_t>(std::strcspn((*name)->name, "["), 255));
    // With only "gain" in the table, hi is 2: "gain[2]" is free, then "gain[1]" is free, and
    // "gain[1]" wins. With "gain", "gain[1]" and "gain[3]", hi is 4, "gain[3]" is taken, and
    // "gain[4]" wins: the result is free but not always the lowest free number.
    long lo = 1, hi = std::max(hashtab_getsize(table) + 1, 2L), n = 1;
    char probe[300];
    for (;;) {
        n = (lo + hi + 1) / 2;
        std::snprintf(probe, sizeof probe, "%s[%ld]", base.c_str(), n);
        object *taken = nullptr;
        hashtab_lookup(table, gensym(probe), &taken);
        if (!taken) {
            hi = n - 1;
            // The loop ends here only straight after a probe that was free, so probe holds a
            // usable name when it is left.
            if (lo > hi)
                break;
            continue;
        }
        // The range is used up but the probed name is taken, so it is widened by one step;
        // otherwise the search would have no number left to try.
        if (lo >= hi)
            hi = lo + 1;
        auto *tp = (t_param_object *)taken;
        // The object already holds a numbered form of the name, as when it loads again while
        // another object still holds the plain one. It keeps that number instead of moving to a
        // new one.
        if (tp == p) {
            if (p->longname != gensym(probe)) {
                p->longname = gensym(probe);
                notify_attr(p, "parameter_longname");
            }
            return claim::already_ours;
        }
        // A placeholder met under a numbered name gives way too, but only its name is taken over;
        // its settings are not copied here, unlike in the branch for the plain name.
        if (is_placeholder(tp)) {
            remove_entries(tp, table, reverse);
            tp->registry_name = _sym_nothing;
            *predecessor = tp;
            break;
        }
        lo = n + 1;
    }
    *name = gensym(probe);
    return claim::taken;
}

// A value the hub kept for the box wins over the initial value; only the one
// that wins is handed over, so that the update limit does not hold the winner
// back behind the loser. Frees the cached value.
void apply_first_value(t_param_object *p, t_param_hub *hub, object *cached_value)
{
    if (!cached_value && p->owner && p->initial_value && p->initial_enable &&
        !object_parameter_is_in_kivtilde(p->owner)) {
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(p->initial_value, &n, &av);
        // Outside Tarsk the initial value goes out at once. Inside Tarsk an automated owner does
        // not get it, and any other gets it only when the hub has gathered or the parameter is
        // hidden.
        if (!object_parameter_is_in_Tarsk(p->owner))
            set_mval(p, n, av);
        else if (!object_parameter_is_automated(p->owner) &&
                 ((hub && param_hub_has_gathered(hub)) || p->invisible == PARAM_VISIBLE_HIDDEN))
            set_mval(p, n, av);
    }
    if (cached_value) {
        // A cached value that is not an atom array is freed without being applied.
        if (object_classname(cached_value) == _sym_atomarray) {
            long n = 0;
            atom *av = nullptr;
            atomarray_getatoms((t_atomarray *)cached_value, &n, &av);
            set_mval(p, n, av);
        }
        object_free(cached_value);
    }
}

}  // namespace

// Registers p in its tree and may be called repeatedly: once p is initialized under the same
// holder, attach_to_holder ends the call. An object without a patcher stops there as well and can
// be loaded later.
void param_object_loadfn(t_param_object *p)
{
    // Cleared before the early returns below. param_object_notify ignores the loadbang while this
    // is set, so a load that stopped early could otherwise not be started by it again.
    p->load_queued = 0;
    // Both names are kept to be compared at the end, because the cache, a predecessor or the
    // default name may change them on the way.
    symbol *old_short = p->shortname;
    symbol *old_long = p->longname;
    object *hh = param_object_toplevelpatcher(p);
    if (!hh || !attach_to_holder(p, hh))
        return;
    // The first parameter to load in a tree makes the hub here. This has to come before the
    // registry is looked up below, since the same call registers the table.
    t_param_hub *hub = parameter_get_hub_for_patcher(hh, 1);
    if (!hub)
        cpost("missing phub in loadfn\n");
    renew_speedlim_clock(p, hub);

    p->registry_name = param_object_patcher_to_hashtab_name(hh);
    auto *table = (t_hashtab *)object_findregistered(param_registry_namespace(), p->registry_name);
    if (!table)
        cpost("missing htab in loadfn\n");
    t_hashtab *reverse = reverse_table(p->registry_name);
    if (!reverse)
        cpost("missing rtab in loadfn\n");

    cached_vals cached = fetch_cached(p, hub);
    symbol *name = cached.name ? cached.name : p->longname;
    bool name_changed = false;
    if (p->longname == _sym_nothing) {
        name = p->longname = default_longname(p, hh);
        name_changed = true;
    }

    t_param_object *predecessor = nullptr;
    if (claim_name(p, table, reverse, &name, &predecessor) == claim::already_ours) {
        p->initialized = 1;
        // The cached value belongs to this function until apply_first_value frees it, so this
        // early return has to free it itself.
        if (cached.value)
            object_free(cached.value);
        return;
    }
    // Whatever name the object held before gives way to the new one.
    remove_entries(p, table, reverse);

    p->longname = name;
    if (cached.shortname && cached.shortname != p->shortname)
        p->shortname = cached.shortname;
    if (p->shortname == _sym_nothing)
        p->shortname = p->longname;
    if (cached.order >= 0)
        p->order = cached.order;
    p->readonly = (char)param_object_determine_readonly(p);
    // Both directions are written together. remove_entries finds the forward entry only through
    // the reverse one, so a name entered in the first table alone could not be taken out again.
    if (reverse)
        hashtab_storesym(reverse, reverse_key(p), name);
    if (table)
        hashtab_store(table, name, &p->ob);

    // The hub is told of the exchange while the predecessor still exists, because it is freed a
    // few steps further down.
    if (predecessor && hub)
        object_method(hub, S("substitute_curdata"), predecessor, p);

    // Set before any value goes out, so that a loadbang arriving during the output finds the load
    // done and does not start it a second time.
    p->initialized = 1;
    param_object_parameter_do_lval_set(p, p->lval);
    apply_first_value(p, hub, cached.value);
    if (predecessor)
        object_free(predecessor);
    param_object_get_automation_state(p);
    // Listeners are told last, when the tables and the value are in place, so one that looks the
    // new name up at once finds p.
    if (name_changed || p->longname != old_long)
        notify_attr(p, "parameter_longname");
    if (p->shortname != old_short)
        notify_attr(p, "parameter_shortname");
}

// Turns p into a placeholder when its box goes. Its entries stay in both tables under the long
// name, which is how claim_name finds it when a new box asks for that name.
void param_object_bogusify(t_param_object *p, object *from)
{
    if (from)
        object_detach_byptr(p, from);
    if (p->holder) {
        object_detach_byptr(p, p->holder);
        p->holder = nullptr;
    }
    // A placeholder has no owner to output to, and its clock's scheduler
    // may go with the patcher before the placeholder does.
    if (p->speedlim_clock) {
        clock_unset((t_clock *)p->speedlim_clock);
        object_free(p->speedlim_clock);
        p->speedlim_clock = nullptr;
    }
    int32_t state = 2;
    if (p->owner) {
        object_detach_byptr(p->owner, p);
        if (in_replace_transaction(p->owner))
            state = 3;
        // Path and value must be read before owner is cleared below, since the path is looked up
        // through the owner.
        p->saved_boxpath = param_object_get_boxpath(p);
        if (p->saved_value)
            sysmem_freeptr(p->saved_value);
        p->saved_value = nullptr;
        p->saved_count = 0;
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(p, S("parameter_mval"), &n, &av) == 0 && av) {
            if (n > 0) {
                // Texts become symbols and dictionaries become clones, so that the saved value
                // does not lean on objects of the owner that is going away. p keeps the block av
                // itself and frees it when it next saves a value.
                parameter_atom_fix_objects(n, av);
                p->saved_value = av;
                p->saved_count = n;
            } else {
                sysmem_freeptr(av);
            }
        }
        p->owner = nullptr;
    }
    p->bogus = state;
    notify_attr(p, "parameter_bogus");
}

// Changes the atoms in place: string objects become symbols and dictionaries are replaced by
// clones, while objects of other classes keep their pointer. A caller that must keep the original
// atoms passes a copy.
void parameter_atom_fix_objects(long argc, atom *argv)
{
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) != ATOM_OBJ)
            continue;
        auto *o = (object *)atom_getobj(argv + i);
        if (!o)
            continue;
        if (object_classname(o) == _sym_string)
            atom_setsym(argv + i, gensym(string_getptr((t_string *)o)));
        else if (object_classname(o) == _sym_dictionary)
            atom_setobj(argv + i, object_clone(o));
    }
}

long param_object_notify(t_param_object *p, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free) {
        if (sender && sender == p->owner)
            param_object_bogusify(p, (object *)sender);
        else if (sender && sender == p->holder && !data) {  // not one of its boxes
            object_detach_byptr(p, p->holder);
            p->holder = nullptr;
        }
    } else if (msg == sym_loadbang_parameter()) {
        // With a load already queued, the loadbang leaves the work to that one.
        if (!p->load_queued)
            param_object_loadfn(p);
    } else if (msg == _sym_attr_modified) {
        symbol *attr = data ? (symbol *)object_method(data, _sym_getname) : nullptr;
        // With linknames on, a new scripting name becomes the long name. Clearing the scripting
        // name leaves the long name alone, and nothing is passed on while rename_guard is set.
        if (attr == _sym_varname && p->linknames && !p->rename_guard && sender) {
            symbol *varname = object_attr_getsym(sender, _sym_varname);
            if (varname && varname != _sym_nothing)
                object_attr_setsym(p, S("parameter_longname"), varname);
        }
    } else if (msg == _sym_modified && sender && sender == p->owner) {
        bool stored_kind = p->type >= PARAM_TYPE_BLOB || p->invisible == PARAM_VISIBLE_STORED;
        // For these kinds the owner's value is fetched into blob_value before the notifications,
        // so listeners that read the blob find the new one. blob_change is 1 only while they are
        // being told.
        if (stored_kind) {
            long n = 0;
            atom *av = nullptr;
            object_method(p->owner, _sym_getvalueof, &n, &av);
            if (av) {
                if (p->blob_value)
                    atomarray_free(p->blob_value);
                p->blob_value = atomarray_new(n, av);
                sysmem_freeptr(av);
                p->blob_change = 1;
            }
        }
        notify_attr(p, "parameter_lval");
        notify_attr(p, "parameter_mval");
        p->blob_change = 0;
    }
    return 0;
}

void param_object_unregister(t_param_object *p)
{
    // A second call does nothing, as the first one empties registry_name. The table is found by
    // name and not through the holder, which p may already have let go.
    if (p->registry_name == _sym_nothing)
        return;
    auto *table = (t_hashtab *)object_findregistered(param_registry_namespace(), p->registry_name);
    remove_entries(p, table, reverse_table(p->registry_name));
    p->registry_name = _sym_nothing;
}
