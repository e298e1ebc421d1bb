// The parameter hub's and the audio-control object's stand-ins (see
// standins.h). The hub holds no parameters: only the patcher's snapshot
// setting. The audio object runs no audio: "started" is a flag that the
// "audiopower" command sets and that its clients hear about.

#include "parameter/standins.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstdio>

namespace {

// ---- "parameterhub" ----

struct t_parameterhub {
    // The object header comes first, so a pointer to the struct is also a pointer to its object.
    object ob;
    object *patcher;  // attached; forgotten when it goes
};

kivclass *g_hubclass = nullptr;

void *hub_new(object *patcher)
{
    auto *x = (t_parameterhub *)object_alloc(g_hubclass);
    if (!x)
        return nullptr;
    // The field is set before the registration because hub_notify compares each sender with it.
    x->patcher = patcher;
    if (patcher)
        object_attach_byptr_register(x, patcher, _sym_nobox);
    return x;
}

void hub_free(t_parameterhub *x)
{
    // If the patcher went first, hub_notify has already cleared the pointer, so a dead object is
    // not detached from here.
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

long hub_getembedsnapshotstate(t_parameterhub *x)
{
    // The hub keeps no copy: the value is read from the patcher on each call, and is 0 once there
    // is no patcher.
    return x->patcher ? object_attr_getlong(x->patcher, S("embedsnapshot")) : 0;
}

void hub_setembedsnapshotstate(t_parameterhub *x, long on)
{
    // Any nonzero value is stored as 1, so 5 becomes 1. Without a patcher the call does nothing.
    if (x->patcher)
        object_attr_setlong(x->patcher, S("embedsnapshot"), on ? 1 : 0);
}

void *hub_notify(t_parameterhub *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->patcher)
        return nullptr;
    if (msg == _sym_free) {
        // From here on the getter returns 0, the setter does nothing and hub_free skips the
        // detach.
        x->patcher = nullptr;
    } else if (msg == _sym_attr_modified && data &&
               object_method((object *)data, _sym_getname) == S("embedsnapshot")) {
        // For a change to any other attribute nothing is sent on. The message carries no value, so
        // a client that wants the new state has to ask with getembedsnapshotstate.
        object_notify(x, S("updateembedsnapshotstate"), nullptr);
    }
    return nullptr;
}

const class_methodentry kHubMethods[] = {
    {"getembedsnapshotstate", as_method(hub_getembedsnapshotstate), ATOM_CANT},
    {"setembedsnapshotstate", as_method(hub_setembedsnapshotstate), ATOM_CANT},
    {"notify", as_method(hub_notify), ATOM_CANT},
};

// ---- "mixerpatcherowner" ----

struct t_mixerowner {
    object ob;
    long started;
    long exclusivepatcher;
    symbol *uniquename;
};

kivclass *g_mixerownerclass = nullptr;

void *mixerowner_new(object *patcher)
{
    auto *x = (t_mixerowner *)object_alloc(g_mixerownerclass);
    if (!x)
        return nullptr;
    static long counter = 0;
    char name[32];
    // The counter is shared by all owners and never goes back, so the names run patcher1, patcher2
    // and so on, and a freed owner's number is not used again. The longest 64-bit value still fits
    // in the 32 bytes.
    std::snprintf(name, sizeof name, "patcher%ld", ++counter);
    x->uniquename = S(name);
    // The patcher keeps it and frees it with itself.
    if (patcher)
        object_obex_store(patcher, S("##mixerpatcherowner##"), &x->ob);
    return x;
}

// The patcher makes its owner from atoms: the mixer engine, then the
// top-level patcher it belongs to (one atom: the patcher alone).
void *mixerowner_new_typed(symbol *, long count, atom *atoms)
{
    // The patcher is the last atom: index 1 of two, index 0 of one. With no atoms, or a last atom
    // that is not an object, it stays null, and the owner is still made but stored in no patcher.
    object *patcher = nullptr;
    if (count >= 1 && atom_gettype(atoms + count - 1) == ATOM_OBJ)
        patcher = (object *)atom_getobj(atoms + count - 1);
    return mixerowner_new(patcher);
}

long mixerowner_audiopower(t_mixerowner *x, symbol *, long count, atom *atoms, atom *)
{
    // Setting the attribute by name, not the field directly, is what lets clients hear of the
    // change. An argument of 5 gives 1; 0 or no argument gives 0.
    object_attr_setlong(x, S("started"), count > 0 && atom_getlong(atoms) != 0 ? 1 : 0);
    return 1;
}

// The command stays enabled whether started is 0 or 1.
long mixerowner_audiopower_enabled(t_mixerowner *, symbol *) { return 1; }

}  // namespace

void parameter_standins_init(void)
{
    // Each class has its own guard, so a repeated call registers nothing twice. This must run
    // before hub_new or mixerowner_new, which allocate from these globals.
    if (!g_hubclass) {
        kivclass *c = class_new("parameterhub", as_method(hub_new), as_method(hub_free),
                                sizeof(t_parameterhub), nullptr, ATOM_CANT, 0);
        class_addmethods(c, kHubMethods);
        class_register(_sym_nobox, c);
        g_hubclass = c;
    }
    if (!g_mixerownerclass) {
        kivclass *c = class_new("mixerpatcherowner", as_method(mixerowner_new), nullptr,
                                sizeof(t_mixerowner), nullptr, ATOM_CANT, 0);
        // The attribute works on the struct field through its offset, so started has to stay a
        // long to match _sym_long.
        class_addattr(c, (object *)attr_offset_new("started", _sym_long, 0, nullptr, nullptr,
                                                   (long)offsetof(t_mixerowner, started)));
        class_addattr(c,
                      (object *)attr_offset_new("exclusivepatcher", _sym_long, 0, nullptr, nullptr,
                                                (long)offsetof(t_mixerowner, exclusivepatcher)));
        class_addattr(c, (object *)attr_offset_new("uniquename", _sym_symbol, 0, nullptr, nullptr,
                                                   (long)offsetof(t_mixerowner, uniquename)));
        class_addcommand(c, as_method(mixerowner_audiopower),
                         as_method(mixerowner_audiopower_enabled), nullptr, "audiopower");
        // Creation from atoms enters here and ends in the same mixerowner_new as a direct call.
        class_addtypedwrapper(c, as_method(mixerowner_new_typed), "new", ATOM_GIMME, 0);
        class_register(_sym_nobox, c);
        g_mixerownerclass = c;
    }
}
