// The patcher's views: the list they are linked in (in linking order), the
// operations that fan out to every view, and the settings a patcher keeps
// itself while it has none (zoom, presentation). Notifications reach the
// views through jpatcher_notify.cpp. Main thread only.

#include "jpatcherlib/jpatcher_messages.h"
#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jpatcher_views.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

symbol *sym(const char *s) { return gensym(s); }

// The result is a separate vector, so a view that links or unlinks itself while being called does
// not change the sequence the loop walks. A null patcher or a missing list gives an empty vector.
std::vector<object *> views_of(jpatcher_record *p)
{
    return p && p->views ? jpatcher_items(p->views) : std::vector<object *>();
}

// Views that lack a method are left alone: a view answers what it knows.
void send_to_view(object *view, symbol *s, long argc, atom *argv)
{
    if (view && zgetfn(view, s))
        object_method_typed(view, s, argc, argv, nullptr);
}

// Handles both startprogress and stopprogress: the message name is passed on as it came, so each
// view sees which one was sent.
void msg_progress(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    for (object *view : views_of(p))
        send_to_view(view, s, argc, argv);
}

object *msg_getnthview(jpatcher_record *p, long n) { return jpatcher_getnthview(&p->ob, n); }

// Shared ending of the attribute getters: atom_alloc prepares room in the caller's argc and argv,
// then a single value is written. If it reports an error, the getter fails with -1 and writes no
// value.
long answer(long *argc, atom **argv, const atom &value)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    **argv = value;
    *argc = 1;
    return 0;
}

long get_numviews(jpatcher_record *p, void *, long *argc, atom **argv)
{
    atom a;
    atom_setlong(&a, jpatcher_getnumviews(&p->ob));
    return answer(argc, argv, a);
}

long get_numwindowviews(jpatcher_record *p, void *, long *argc, atom **argv)
{
    atom a;
    atom_setlong(&a, jpatcher_getnumwindowviews(&p->ob));
    return answer(argc, argv, a);
}

long get_firstview(jpatcher_record *p, void *, long *argc, atom **argv)
{
    atom a;
    // With no views this is a null object, since jpatcher_getnthview refuses index 0 on an empty
    // list.
    atom_setobj(&a, jpatcher_getfirstview(&p->ob));
    return answer(argc, argv, a);
}

long get_presentation(jpatcher_record *p, void *, long *argc, atom **argv)
{
    atom a;
    // Reads the patcher's own stored setting and turns any non-zero value into 1.
    atom_setlong(&a, jpatcher_extra_get(p)->presentation ? 1 : 0);
    return answer(argc, argv, a);
}

long set_presentation(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // Any non-zero number becomes 1. Going through the exported call keeps the choice between
    // views and stored value in one place.
    jpatcher_setpresentation(&p->ob, atom_getlong(argv) ? 1 : 0);
    return 0;
}

long set_readonly(jpatcher_record *, void *, long, atom *) { return -1; }

void add_attr(kivclass *c, const char *name, const char *type, method get, method set)
{
    // A failed attribute is left out without stopping the ones after it.
    if (object *a = (object *)attribute_new(name, gensym(type), 0, get, set))
        class_addattr(c, a);
}

}  // namespace

void jpatcher_viewnotify(object *patcher, symbol *what)
{
    // The patcher is passed twice: as the one whose views are told, and as the object the notice
    // is about.
    jpatcher_notifyviews(patcher, jpatcher_syms().patchernotify, what, patcher);
}

// The kind is the message each view receives; its two arguments are what happened and the object
// concerned.
void jpatcher_forwardtoviews(jpatcher_record *p, symbol *kind, symbol *what, object *about)
{
    atom a[2];
    atom_setsym(a, what);
    atom_setobj(a + 1, about);
    for (object *view : views_of(p))
        send_to_view(view, kind, 2, a);
}

KIV_EXPORT void jpatcher_linkview(object *patcher, object *view)
{
    if (jpatcher_record *p = jpatcher_cast(patcher); p && p->views && view)
        linklist_append(p->views, view);
}

KIV_EXPORT void jpatcher_unlinkview(object *patcher, object *view)
{
    if (jpatcher_record *p = jpatcher_cast(patcher); p && p->views && view)
        linklist_chuckobject(p->views, view);
}

KIV_EXPORT long jpatcher_getnumviews(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && p->views ? linklist_getsize(p->views) : 0;
}

KIV_EXPORT object *jpatcher_getnthview(object *patcher, long n)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Valid indices run from 0 to the size minus 1. With 2 views, 0 and 1 answer a view, and -1
    // and 2 answer null.
    if (!p || !p->views || n < 0 || n >= linklist_getsize(p->views))
        return nullptr;
    return (object *)linklist_getindex(p->views, n);
}

KIV_EXPORT object *jpatcher_getfirstview(object *patcher)
{
    return jpatcher_getnthview(patcher, 0);
}

KIV_EXPORT long jpatcher_getnumwindowviews(object *patcher)
{
    long n = 0;
    // Each view is asked at the time of the call, so the count follows changes in the views
    // without any bookkeeping here.
    for (object *view : views_of(jpatcher_cast(patcher)))
        if (object_attr_getlong(view, sym("viewownswindow")))
            n++;
    return n;
}

KIV_EXPORT void jpatcher_setzoomfactor(object *patcher, double factor)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    std::vector<object *> views = views_of(p);
    // The patcher's own field is written only while there are no views. Otherwise each view gets
    // the factor through its attribute, and this call leaves the field alone.
    if (views.empty()) {
        p->zoomfactor = factor;
        return;
    }
    for (object *view : views)
        object_attr_setfloat(view, sym("zoomfactor"), factor);
}

KIV_EXPORT void jpatcher_setpresentation(object *patcher, long on)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    std::vector<object *> views = views_of(p);
    if (views.empty()) {
        // The stored value only has to be non-zero, whether char is signed or not;
        // get_presentation reports it as 1. Views are sent a plain 1 or 0 instead.
        jpatcher_extra_get(p)->presentation = on ? (char)255 : 0;
        return;
    }
    for (object *view : views)
        object_attr_setlong(view, sym("presentation"), on ? 1 : 0);
}

KIV_EXPORT void jpatcher_addboxlistener(object *patcher, object *listener)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !listener)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // The list is made when the first listener arrives, so a patcher without listeners has none.
    // Its flag is set before anything is appended.
    if (!e->boxlisteners) {
        e->boxlisteners = linklist_new();
        linklist_flags(e->boxlisteners, CONTAINER_FLAG_REFERENCE);
    }
    linklist_append(e->boxlisteners, listener);
}

namespace {

// The list walk hands a single extra argument to its callback, so the function and its three
// arguments travel together in this struct.
struct ApplyArgs {
    method fn;
    void *a, *b, *c;
};

long apply_one(void *item, ApplyArgs *args)
{
    // The function is called as one that returns nothing, with the item first and then a, b and c.
    // A function of another shape must not be passed in.
    as_fn<void (*)(void *, void *, void *, void *)>(args->fn)(item, args->a, args->b, args->c);
    return 0;
}

// The walk runs through the list itself, so the list knows it is being
// walked (box moves wait for the queue meanwhile).
void apply(t_linklist *list, method fn, void *a, void *b, void *c)
{
    if (!list || !fn)
        return;
    // The bundle lives on the stack, which is enough because it is used only during the walk
    // below.
    ApplyArgs args = {fn, a, b, c};
    linklist_funall(list, as_method(apply_one), &args);
}

}  // namespace

KIV_EXPORT void jpatcher_applytoboxes(object *patcher, method fn, void *a, void *b, void *c)
{
    if (jpatcher_record *p = jpatcher_cast(patcher))
        apply(p->boxes, fn, a, b, c);
}

KIV_EXPORT void jpatcher_applytolines(object *patcher, method fn, void *a, void *b, void *c)
{
    if (jpatcher_record *p = jpatcher_cast(patcher))
        apply(p->lines, fn, a, b, c);
}

// The progress messages take atoms, so they can be sent as ordinary typed messages. The handler
// for getnthview takes a raw long and returns a pointer, hence ATOM_CANT.
void jpatcher_addviewmessages(kivclass *c)
{
    class_addmethod(c, as_method(msg_progress), "startprogress", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_progress), "stopprogress", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_getnthview), "getnthview", ATOM_CANT, 0);
    // The view counts and the first view follow from the list, so they share the setter that
    // refuses. Only presentation can be set.
    const method ro = as_method(set_readonly);
    add_attr(c, "numviews", "long", as_method(get_numviews), ro);
    add_attr(c, "numwindowviews", "long", as_method(get_numwindowviews), ro);
    add_attr(c, "firstview", "object", as_method(get_firstview), ro);
    add_attr(c, "presentation", "long", as_method(get_presentation), as_method(set_presentation));
}
