// The patcher's messages about the box that holds it and what it answers
// for inside that box: "imbed" (a box takes the patcher in, and its inlet
// and outlet boxes join that box), its help name, its (empty) assistance,
// its parameter hub with "backtodefault", and "releaseresources" passed down
// to the objects it holds. Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

namespace {

// "imbed" (box): the box now holds the patcher. A patcher already held by
// another box refuses, unless it is an abstraction edited in place (whose
// box is being replaced); a second "imbed" from the same box changes
// nothing but lets its inlet and outlet boxes join again.
long msg_imbed(jpatcher_record *p, object *box)
{
    if (!jbox_isbox(box))
        return -1;
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (p->vnewobj && p->vnewobj != box && !(e && e->editedabstraction)) {
        object_error(&p->ob, "patcher: already in a box");
        return -1;
    }
    p->vnewobj = box;
    static symbol *const s_imbed = _sym_imbed;
    for (object *b = jpatcher_get_firstobject(&p->ob); b; b = jbox_get_nextobject(b))
        if (zgetfn(b, s_imbed))
            object_method(b, s_imbed, box);
    jpatcher_patchernotify(&p->ob, s_imbed);
    object_notify(&p->ob, s_imbed, box);
    // Inside a patcher, the edit and abstraction flags this one lacks come
    // from there.
    jpatcher_extra *outer = jpatcher_extra_get(jpatcher_cast(jbox_get_patcher(box)));
    if (e && outer) {
        e->noedit |= outer->noedit;
        e->abstraction |= outer->abstraction;
        e->editedabstraction |= outer->editedabstraction;
    }
    return 0;
}

void msg_helpname(jpatcher_record *p, char *out) { jpatcher_helpname(&p->ob, out); }

// Inlets and outlets of a patcher box are described by its inlet and
// outlet boxes, so the patcher itself has nothing to add.
void msg_assist(jpatcher_record *, void *, long, long, char *) {}

// The parameter hub of the patcher's tree, kept by its hub holder; none
// until a parameter or a loaded "parameters" entry asked for one.
object *msg_gethub(jpatcher_record *p)
{
    static symbol *const s_hub = gensym("_parameter_hub");
    object *hub = nullptr;
    if (object *holder = jpatcher_get_hubholder(&p->ob))
        object_obex_lookup(holder, s_hub, &hub);
    return hub;
}

void msg_backtodefault(jpatcher_record *p, symbol *)
{
    static symbol *const s_back = gensym("backtodefault");
    if (object *hub = msg_gethub(p))
        object_method(hub, s_back);
}

// Every object held in the patcher's boxes that keeps resources of its own
// is told to let them go; sub-patchers pass it on in turn.
void msg_releaseresources(jpatcher_record *p)
{
    static symbol *const s_release = gensym("releaseresources");
    for (object *b = jpatcher_get_firstobject(&p->ob); b; b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b);
        if (o && zgetfn(o, s_release))
            object_method(o, s_release);
        long index = 0;
        while (object *sub = object_subpatcher(o, &index, nullptr))
            if (sub != o && sub != &p->ob && zgetfn(sub, s_release))
                object_method(sub, s_release);
    }
}

}  // namespace

void jpatcher_addholdermessages(kivclass *c)
{
    const jpatcher_message messages[] = {
        {"imbed", as_method(msg_imbed), ATOM_CANT},
        {"helpname", as_method(msg_helpname), ATOM_CANT},
        {"assist", as_method(msg_assist), ATOM_CANT},
        {"gethub", as_method(msg_gethub), ATOM_CANT},
        {"releaseresources", as_method(msg_releaseresources), ATOM_CANT},
    };
    jpatcher_addmessagetable(c, messages);
    class_addmethod(c, as_method(msg_backtodefault), "backtodefault", ATOM_DEFSYM, 0);
}
