// The walks up the patcher tree that find a patcher's device, its parameter
// hub holder and its processing chain, and the patcher messages that ask for
// them. Main thread only.

#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defaults.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// Patchers nest as a tree; the bound keeps a malformed chain from looping.
constexpr int kMaxDepth = 4096;

// The parameter layer asks with a pointer for the answer ("out device"); the
// device is returned as well.
object *msg_getplugdevice(jpatcher_record *p, object **out)
{
    object *device = jpatcher_getplugdevice(&p->ob);
    if (out)
        *out = device;
    return device;
}

// Reads the device attached to this one patcher, without climbing. A null patcher and a failed
// lookup both give null, so the walks can call it at each step.
object *plugdevice_of(object *patcher)
{
    object *device = nullptr;
    if (patcher && object_obex_lookup(patcher, sym("##plugdevice##"), &device))
        return nullptr;
    return device;
}

// True when the device found by the walk has one of two class names. Symbols are interned, so
// comparing pointers compares the names.
long msg_isintarsk(jpatcher_record *p)
{
    object *device = jpatcher_getplugdevice(&p->ob);
    symbol *cls = device ? object_classname(device) : nullptr;
    return cls && (cls == sym("tarskowner") || cls == sym("kitf_device")) ? 1 : 0;
}

long msg_isinkivtilde(jpatcher_record *p)
{
    object *device = jpatcher_getplugdevice(&p->ob);
    return device && object_classname(device) == sym("kivtilde_plugdevice") ? 1 : 0;
}

// Needs both a project in the patcher's extra record and the "##akvd##" entry that
// jpatcher_isdevice looks for; either one alone gives 0.
long msg_holdsakvd(jpatcher_record *p)
{
    return jpatcher_extra_get(p)->project && jpatcher_isdevice(&p->ob) ? 1 : 0;
}

long msg_getdspchain(jpatcher_record *p, object **chain)
{
    return jpatcher_getdspchain(&p->ob, chain);
}

void msg_setdspchain(jpatcher_record *p, object *chain) { jpatcher_setdspchain(&p->ob, chain); }

// Forwards to the chain that serves this patcher, which may be attached further up the tree. When
// there is none, the three result pointers are left untouched, so the caller must set them
// beforehand.
void msg_getcpuusage(jpatcher_record *p, void *a, void *b, void *c)
{
    object *chain = nullptr;
    jpatcher_getdspchain(&p->ob, &chain);
    if (chain)
        object_method(chain, sym("getcpuusage_forpatcher"), p, a, b, c);
}

}  // namespace

bool jpatcher_isdevice(object *patcher)
{
    object *akvd = nullptr;
    // The presence of the entry is the answer; the stored value is not looked at. The cast comes
    // first and turns away objects that are not patchers.
    return jpatcher_cast(patcher) && object_obex_lookup(patcher, sym("##akvd##"), &akvd) == 0;
}

// Works in two climbs: up to the nearest patcher with a device, then on through parents that carry
// the same device. Say T has none, its child A and grandchild B have D, and C inside B has none:
// from C the first climb stops at B, the second moves to A and stops below T, so A is returned. If
// no patcher on the way has a device, the result is the topmost one.
KIV_EXPORT object *jpatcher_get_hubholder(object *patcher)
{
    object *at = patcher;
    object *device = nullptr;
    for (int hops = 0; at && hops < kMaxDepth; hops++) {
        device = plugdevice_of(at);
        if (device)
            break;
        object *parent = jpatcher_get_parentpatcher(at);
        if (!parent)
            return at;
        at = parent;
    }
    if (!at)
        return jpatcher_get_toppatcher(patcher);
    for (int hops = 0; hops < kMaxDepth; hops++) {
        object *parent = jpatcher_get_parentpatcher(at);
        // A parent with another device, or with none, ends the run, so a device nested inside a
        // different one keeps its own holder.
        if (!parent || plugdevice_of(parent) != device)
            break;
        at = parent;
    }
    return at;
}

// Reads the device from the holder, so patchers nested below a device get the same answer as the
// patcher that carries it. The result is null when the walk ended at a top patcher without one.
KIV_EXPORT object *jpatcher_getplugdevice(object *patcher)
{
    return plugdevice_of(jpatcher_get_hubholder(patcher));
}

// The nearest chain wins, starting with the patcher itself. Finding none is not an error: the
// result is 0 with *chain null, so callers must test the pointer. -1 means that there was nowhere
// to store the answer.
KIV_EXPORT long jpatcher_getdspchain(object *patcher, object **chain)
{
    if (!chain)
        return -1;
    *chain = nullptr;
    object *at = patcher;
    for (int hops = 0; at && hops < kMaxDepth; hops++) {
        jpatcher_record *p = jpatcher_cast(at);
        if (!p)
            return 0;
        // p->extra is read directly and may be null on a patcher that has no extra record, so it
        // is tested before its chain.
        if (p->extra && p->extra->dspchain) {
            *chain = p->extra->dspchain;
            return 0;
        }
        // With vnewobj set, the walk continues from the patcher that holds that box, and the stop
        // tests below are passed over for this level.
        if (p->vnewobj) {
            at = jbox_get_patcher(p->vnewobj);
            continue;
        }
        // Stops the climb where the patcher's content is to have its own chain: while one of the
        // two symbols is bound to an object, or when the associated object reports "ownsdspchain".
        // Going on would return the chain of an enclosing patcher instead.
        if ((sym("__poly~__")->thing || sym("__pfft~__")->thing) ||
            (p->assoc && object_attr_getlong(p->assoc, sym("ownsdspchain"))))
            return 0;
        at = p->parent;
    }
    return 0;
}

KIV_EXPORT void jpatcher_setdspchain(object *patcher, object *chain)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // Setting the same chain again returns early, so each "refpatcher" stays paired with one
    // "derefpatcher".
    if (e->dspchain == chain)
        return;
    // The old chain is told to let go before the field changes and the new one is told afterwards.
    // Passing null detaches the patcher from its chain.
    if (e->dspchain)
        object_method(e->dspchain, sym("derefpatcher"), p);
    e->dspchain = chain;
    if (chain)
        object_method(chain, sym("refpatcher"), p);
}

// All of these are ATOM_CANT because they pass raw pointers or return them; callers must use
// exactly the argument lists of the handlers above, since nothing converts or checks them.
void jpatcher_adddevicemessages(kivclass *c)
{
    class_addmethod(c, as_method(msg_getplugdevice), "getplugdevice", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_isintarsk), "isintarsk", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_isinkivtilde), "isinkivtilde", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_holdsakvd), "holdsakvd", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_getdspchain), "getdspchain", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_setdspchain), "setdspchain", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_getcpuusage), "signal_getcpuusage", ATOM_CANT, 0);
}
