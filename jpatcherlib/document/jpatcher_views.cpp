// The patcher's views: the list they are linked in (in linking order), the
// operations that fan out to every view, the settings a patcher keeps
// itself while it has none (zoom, presentation), the notification entry
// points, the redraw queue and the edits that work on every box at once
// (scale, remove, disconnect). Notifications reach the views through
// jpatcher_notify.cpp. Main thread only; the entry points may be called
// from any thread and defer their work.

#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/commonsyms.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jpatcher_views.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>

namespace {

// Gives outside callers and the patcher's own messages one set of operations on its views, boxes
// and lines. The methods registered at the end mostly unwrap their arguments and pass to the
// exported functions, which turn the object into its record with jpatcher_cast and do nothing, or
// answer 0 or null, when that fails. Most loops run over a vector built from the linked list, so
// an item leaving the list does not upset the loop. Zoom and presentation go to the views when
// there are any and into the patcher's own fields otherwise. Redraws and bulk updates work in two
// steps: boxes are marked first, and a later pass reads the marks and notifies.
symbol *sym(const char *s) { return gensym(s); }

std::vector<object *> views_of(jpatcher_record *p)
{
    // A null record or a patcher without a view list yields an empty vector, so callers can loop
    // over the result without checks of their own.
    return p && p->views ? jpatcher_items(p->views) : std::vector<object *>();
}

// Views that lack a method are left alone: a view answers what it knows.
void send_to_view(object *view, symbol *s, long argc, atom *argv)
{
    if (view && zgetfn(view, s))
        object_method_typed(view, s, argc, argv, nullptr);
}

// Passes on the selector it was called with, which is how this one method serves both
// startprogress and stopprogress.
void msg_progress(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    for (object *view : views_of(p))
        send_to_view(view, s, argc, argv);
}

object *msg_getnthview(jpatcher_record *p, long n) { return jpatcher_getnthview(&p->ob, n); }

long get_numwindowviews(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answerlong(jpatcher_getnumwindowviews(&p->ob), argc, argv);
}

// A showing patcher is in the layout of its first view.
long get_presentation(jpatcher_record *p, void *, long *argc, atom **argv)
{
    // With no view to ask, the answer comes from the patcher's own field. Both branches reduce the
    // value to 0 or 1, as the stored flag may be any nonzero char.
    if (object *view = jpatcher_getfirstview(&p->ob))
        return attr_answerlong(patcherview_get_presentation(view) ? 1 : 0, argc, argv);
    return attr_answerlong(jpatcher_extra_get(p)->presentation ? 1 : 0, argc, argv);
}

long set_presentation(jpatcher_record *p, void *, long argc, atom *argv)
{
    // A set without a value is refused with -1 and leaves the mode as it was.
    if (argc < 1 || !argv)
        return -1;
    jpatcher_setpresentation(&p->ob, atom_getlong(argv) ? 1 : 0);
    return 0;
}

void add_attr(kivclass *c, const char *name, const char *type, method get, method set)
{
    // When the attribute can't be made, the class simply goes without it.
    if (object *a = (object *)attribute_new(name, gensym(type), 0, get, set))
        class_addattr(c, a);
}

}  // namespace

// The patcher stands in as the object the notice is about, since no box or line is involved.
void jpatcher_tellviews(object *patcher, symbol *what)
{
    jpatcher_notifyviews(patcher, _sym_patchernotify, what, patcher);
}

void jpatcher_forwardtoviews(jpatcher_record *p, symbol *kind, symbol *what, object *about)
{
    // The view's method gets exactly two atoms: the symbol of what happened, then the object it
    // happened to. The array lives on this stack frame, so it is valid only during the calls.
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
    // The view is taken off the list but not freed; it stays with whoever owns it.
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
    // With two linked views, n may be 0 or 1; -1 and 2 give null. The first-view lookup relies on
    // this to answer null for a patcher without views.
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
    // Views are counted by their own viewownswindow attribute, so a view that shows the patcher
    // without owning a window is linked but not counted.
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
    if (views.empty()) {
        // The patcher's field is written only in this branch. Once a view is linked the factor
        // goes to the views, and the field keeps its earlier value.
        p->zoomfactor = factor;
        return;
    }
    for (object *view : views)
        object_attr_setfloat(view, _sym_zoomfactor, factor);
}

KIV_EXPORT void jpatcher_setpresentation(object *patcher, long on)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    std::vector<object *> views = views_of(p);
    if (views.empty()) {
        // Stored as a char with all bits set, so test it for nonzero and don't compare it with 1.
        // Views get a plain 1 instead.
        jpatcher_extra_get(p)->presentation = on ? (char)255 : 0;
        return;
    }
    for (object *view : views)
        object_attr_setlong(view, _sym_presentation, on ? 1 : 0);
}

KIV_EXPORT void jpatcher_addboxlistener(object *patcher, object *listener)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !listener)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // The list is made on first use. The reference flag keeps it from owning the listeners, so
    // freeing the list later leaves them alive.
    if (!e->boxlisteners) {
        e->boxlisteners = linklist_new();
        linklist_flags(e->boxlisteners, CONTAINER_FLAG_REFERENCE);
    }
    linklist_append(e->boxlisteners, listener);
}

KIV_EXPORT void jpatcher_removeboxlistener(object *patcher, object *listener)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !listener)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // A nonzero result means the listener was not in the list, so there is nothing to tidy up.
    if (!e->boxlisteners || linklist_chuckobject(e->boxlisteners, listener) != 0)
        return;
    // The last listener takes the list with it. The pointer must be cleared as well, because
    // adding a listener tests it to decide whether to make a new list.
    if (linklist_getsize(e->boxlisteners) == 0) {
        object_free(e->boxlisteners);
        e->boxlisteners = nullptr;
    }
}

namespace {

// The list walk hands its callback a single extra argument, so the function and its three values
// travel together in this struct.
struct ApplyArgs {
    method fn;
    void *a, *b, *c;
};

long apply_one(void *item, ApplyArgs *args)
{
    // The function is called with four pointers, the item first, whatever its declared type. One
    // passed in here must accept exactly that signature, and its result is not used.
    as_fn<void (*)(void *, void *, void *, void *)>(args->fn)(item, args->a, args->b, args->c);
    return 0;
}

// The walk runs through the list itself, so the list knows it is being
// walked (box moves wait for the queue meanwhile).
void apply(t_linklist *list, method fn, void *a, void *b, void *c)
{
    if (!list || !fn)
        return;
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

// ---- Notification entry points ----

KIV_EXPORT void jpatcher_linenotify(object *patcher, object *line, symbol *msg)
{
    if (patcher && line && msg)
        jpatcher_notifyviews(patcher, _sym_linenotify, msg, line);
}

KIV_EXPORT void jpatcher_patchernotify(object *patcher, symbol *msg)
{
    if (patcher && msg)
        jpatcher_tellviews(patcher, msg);
}

KIV_EXPORT void jpatcher_deferredredraw(object *patcher)
{
    jpatcher_patchernotify(patcher, _sym_redraw);
}

KIV_EXPORT void jpatcher_notifyalllineschanged(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    for (object *line : jpatcher_items(p->lines))
        jpatcher_linenotify(patcher, line, _sym_linechanged);
}

namespace {

void notify_transaction(object *patcher, object *about, symbol *what)
{
    // With an object given, the notice goes out from that object alone; the views send one only
    // when there is none.
    if (about) {
        object_notify(about, what, nullptr);
        return;
    }
    for (object *view : views_of(jpatcher_cast(patcher)))
        object_notify(view, what, nullptr);
}

}  // namespace

KIV_EXPORT void jpatcher_notifybegintransaction(object *patcher, object *about)
{
    notify_transaction(patcher, about, sym("begintransaction"));
}

KIV_EXPORT void jpatcher_notifyendtransaction(object *patcher, object *about)
{
    notify_transaction(patcher, about, _sym_endtransaction);
}

// ---- Bulk updates ----

KIV_EXPORT void jpatcher_beginbulkupdate(object *patcher)
{
    // If the temporary marks can't be pushed, the bulk update is not begun. The marks are cleared
    // after the push so that the bracket starts with no box marked.
    if (jpatcher_box_pushtemp(patcher) < 0)
        return;
    jpatcher_box_cleartemp(patcher);
    jpatcher_bulkbegin(patcher);
}

// Cords of boxes moved inside the bracket hear it once, now.
KIV_EXPORT void jpatcher_finishbulkupdate(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Without an open bracket there are no marks of ours to pop, so an unmatched finish changes
    // nothing.
    if (!p || p->bulk <= 0)
        return;
    for (object *line : jpatcher_items(p->lines)) {
        object *from = jpatchline_get_box1(line), *to = jpatchline_get_box2(line);
        // One test covers both ends, so a line whose two boxes were both marked is still notified
        // once.
        if ((from && jpatcher_box_checktemp(patcher, from)) ||
            (to && jpatcher_box_checktemp(patcher, to)))
            jpatcher_linenotify(patcher, line, _sym_linechanged);
    }
    // The marks are popped only after the loop above has read them; popping earlier would lose the
    // record of which boxes are concerned.
    jpatcher_box_poptemp(patcher);
    jpatcher_bulkend(patcher);
}

KIV_EXPORT void jpatcher_freeconnectedlines(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Nothing is freed while freeinglists is set, so this can be called for a box during that time
    // without touching the lines.
    if (!p || !p->lines || p->freeinglists || !box)
        return;
    for (object *line : jpatcher_items(p->lines))
        if (jpatchline_get_box1(line) == box || jpatchline_get_box2(line) == box)
            object_free(line);
}

// ---- The redraw queue ----

KIV_EXPORT void jpatcher_redrawpendingnow(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    for (object *box : jpatcher_items(p->boxes)) {
        t_jbox *b = jbox_isbox(box) ? (t_jbox *)box : nullptr;
        if (!b || !b->b_redrawmode)
            continue;
        char mode = b->b_redrawmode;
        // The mark is cleared before the notice goes out. If a view's answer marks the box again,
        // that new request survives for the next pass instead of being wiped.
        b->b_redrawmode = 0;
        // Mode 1 asks for the contents only; any other nonzero mode asks for a full redraw.
        jpatcher_boxnotify(patcher, box, mode == 1 ? _sym_redrawcontents : _sym_redraw);
    }
}

namespace {

void redraw_task(object *patcher) { jpatcher_redrawpendingnow(patcher); }

}  // namespace

void jpatcher_queueredraw(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Without views nothing is queued, and the marks on the boxes stay as they are.
    if (!p || jpatcher_getnumviews(patcher) == 0)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // One queue element is made on first use and kept for the patcher. Setting it again before it
    // has run does not add a second run, so many requests end in one pass over the boxes.
    if (!e->redrawqueue)
        e->redrawqueue = qelem_new(patcher, as_method(redraw_task));
    if (e->redrawqueue)
        qelem_set(e->redrawqueue);
}

// ---- Edits over every box ----

namespace {

bool debugger_holds() { return msg_debug_canstep() != 0; }

long answer_long(atom *rv, long value)
{
    // The value goes into the atom for a message caller and is also returned for a direct one; rv
    // may be null.
    if (rv)
        atom_setlong(rv, value);
    return value;
}

long msg_remove(jpatcher_record *p, symbol *, long argc, atom *argv, atom *rv)
{
    // Boxes are not removed while msg_debug_canstep answers nonzero; the caller gets -1 and
    // nothing has changed.
    if (debugger_holds())
        return answer_long(rv, -1);
    for (long i = 0; argv && i < argc; i++) {
        object *box = jpatcher_boxfromatom(&p->ob, argv + i);
        // Arguments that name no box of this very patcher are skipped, and the answer is 0 even if
        // none was deleted. A box inside a subpatcher fails the last test.
        if (box && jbox_isbox(box) && jbox_get_patcher(box) == &p->ob)
            jpatcher_deleteobj(&p->ob, box);
    }
    return answer_long(rv, 0);
}

long msg_disconnect(jpatcher_record *p, symbol *, long argc, atom *argv, atom *rv)
{
    // The four arguments are source box, outlet, destination box and inlet. For example, "a 0 b 1"
    // removes the line from outlet 0 of a to inlet 1 of b.
    if (debugger_holds() || !p->lines || linklist_getsize(p->lines) == 0 || argc < 4 || !argv)
        return answer_long(rv, -1);
    object *from = jpatcher_boxfromatom(&p->ob, argv);
    object *to = jpatcher_boxfromatom(&p->ob, argv + 2);
    long outlet = (long)atom_getlong(argv + 1), inlet = (long)atom_getlong(argv + 3);
    for (object *line : jpatcher_items(p->lines))
        if (jpatchline_get_box1(line) == from && jpatchline_get_box2(line) == to &&
            jpatchline_get_outletnum(line) == outlet && jpatchline_get_inletnum(line) == inlet) {
            // Only the first matching line goes, and the loop ends there.
            object_free(line);
            return answer_long(rv, 0);
        }
    return answer_long(rv, -1);
}

void msg_closebang(jpatcher_record *p)
{
    for (object *box : jpatcher_items(p->boxes)) {
        // A box passes the message to the object inside it; an item that isn't a box is asked
        // directly.
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        if (o && zgetfn(o, _sym_closebang))
            object_method(o, _sym_closebang, _sym_bang);
    }
}

// Factors stay between 1 and 10: 0.25 becomes 1 and 40 becomes 10.
double clamp_factor(double f) { return std::clamp(f, 1.0, 10.0); }

void msg_scale(jpatcher_record *p, double factor)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    factor = clamp_factor(factor);
    // The factor is absolute, while the rects already carry the last one, so only the ratio is
    // applied. Going from 2 to 3 gives 1.5, and a box at x 40 moves to 60. Sending 3 again gives a
    // ratio of 1 and changes nothing.
    double ratio = factor / e->scale;
    for (object *box : jpatcher_items(p->boxes)) {
        t_rect r;
        if (jbox_get_patching_rect(box, &r) == 0) {
            r = {r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
            jbox_set_patching_rect(box, &r);
        }
        // The presentation rect is scaled separately, and only when the box has one to give, so a
        // failed read never writes back the patching values left in r.
        if (jbox_get_presentation_rect(box, &r) == 0) {
            r = {r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
            jbox_set_presentation_rect(box, &r);
        }
    }
    // Stored last and after clamping, because the next ratio must be taken against what was really
    // applied.
    e->scale = factor;
}

void msg_scalefonts(jpatcher_record *p, double factor)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    factor = clamp_factor(factor);
    // Same scheme as for the rects, but with its own remembered factor, so scaling boxes and
    // scaling fonts don't affect each other. From 1 to 2, a 12 point font becomes 24.
    double ratio = factor / e->fontscale;
    for (object *box : jpatcher_items(p->boxes))
        if (object_attr_get(box, _sym_fontsize))
            object_attr_setfloat(box, _sym_fontsize,
                                 object_attr_getfloat(box, _sym_fontsize) * ratio);
    e->fontscale = factor;
}

void msg_patchernotify(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        jpatcher_patchernotify(&p->ob, atom_getsym(argv));
}

void msg_grabfocus(jpatcher_record *p, object *box)
{
    if (box)
        jpatcher_boxnotify(&p->ob, box, _sym_grabfocus);
}

void msg_snaptogrid_notify(jpatcher_record *p) { jpatcher_patchernotify(&p->ob, _sym_snaptogrid); }

long msg_deleteobj(jpatcher_record *p, object *box) { return jpatcher_deleteobj(&p->ob, box); }

// ---- Views made for a box or a caller ----
// The view is made by its class name, so the document model needs no link to
// the view's code: with the box that shows it (its owner), or with the empty
// symbol, a view without a window of its own.
object *make_view(jpatcher_record *p, object *box)
{
    atom a[2];
    atom_setobj(a, &p->ob);
    if (box)
        atom_setobj(a + 1, box);
    else
        atom_setsym(a + 1, _sym_nothing);
    return (object *)object_new_typed(_sym_nobox, sym("patcherview"), 2, a);
}

object *msg_makeview(jpatcher_record *p, object *box) { return make_view(p, box); }
object *msg_getboxview(jpatcher_record *p) { return make_view(p, nullptr); }
// ---- end of the views made for a box or a caller ----

long msg_candisplayview(jpatcher_record *) { return 0; }

}  // namespace

void jpatcher_addviewmessages(kivclass *c)
{
    // The type list must match the method's signature. Methods with GIMMEBACK take a last atom
    // pointer for their answer, GIMME ones take selector, count and atoms, FLOAT passes a double,
    // and CANT marks methods with raw pointers or untyped arguments that are called from code and
    // not from typed messages.
    class_addmethod(c, as_method(msg_remove), "remove", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(msg_disconnect), "disconnect", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(msg_closebang), "closebang", 0);
    class_addmethod(c, as_method(msg_scale), "scale", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(msg_scalefonts), "scalefonts", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(msg_patchernotify), "patchernotify", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_grabfocus), "grabfocus", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_snaptogrid_notify), "snaptogrid_notify", 0);
    class_addmethod(c, as_method(msg_deleteobj), "deleteobj", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_makeview), "makeview", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_getboxview), "getboxview", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_candisplayview), "candisplayview", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_progress), "startprogress", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_progress), "stopprogress", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_getnthview), "getnthview", ATOM_CANT, 0);
    // The window count is worked out from the views on every read, so its setter refuses writes.
    const method ro = as_method(attr_setreadonly);
    add_attr(c, "numwindowviews", "long", as_method(get_numwindowviews), ro);
    add_attr(c, "presentation", "long", as_method(get_presentation), as_method(set_presentation));
}
