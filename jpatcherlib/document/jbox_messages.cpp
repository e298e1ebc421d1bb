// The messages every box answers as a member of its patcher: drawing-order
// moves (deferred while the box list is being walked), the messages that
// reach the object a box holds, its reaction to its own attribute changes,
// the locked-view context menu's items, and the names that describe it.
// jbox_initclass registers them. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/patcher_boxes.h"
#include "kiv/systhread.h"
#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// ---- Ordering ----

typedef long (*move_fn)(object *, object *);

// These adapters give every move one signature so that they fit in one table; those that need no
// second box ignore it.
long to_back(object *box, object *) { return jbox_sendtoback(box); }
long backward(object *box, object *) { return jbox_sendbackward(box); }
long forward(object *box, object *) { return jbox_bringforward(box); }
long to_front(object *box, object *) { return jbox_bringtofront(box); }
long before(object *box, object *other) { return jbox_orderbefore(box, other); }
long after(object *box, object *other) { return jbox_orderafter(box, other); }

// Stepping back is ordering the box before its present neighbour. The first box has none and
// answers -1, as the last one does in increment.
long decrement(object *box, object *)
{
    object *prev = jbox_get_prevobject(box);
    return prev ? jbox_orderbefore(box, prev) : -1;
}

long increment(object *box, object *)
{
    object *next = jbox_get_nextobject(box);
    return next ? jbox_orderafter(box, next) : -1;
}

struct Move {
    const char *name;
    move_fn fn;
};

// A deferred move travels as its selector alone, so each name order_msg is given must have a row
// here.
const Move kMoves[] = {{"sendtoback", to_back},       {"sendbackward", backward},
                       {"bringforward", forward},     {"bringtofront", to_front},
                       {"orderbefore", before},       {"orderafter", after},
                       {"orderdecrement", decrement}, {"orderincrement", increment}};

move_fn move_named(symbol *s)
{
    // Symbols are compared by pointer, which works because gensym gives the same symbol for the
    // same name.
    for (const Move &m : kMoves)
        if (s == sym(m.name))
            return m.fn;
    return nullptr;
}

// A box without a patcher or box list counts as not walked, so its move runs at once.
bool walking(object *box)
{
    jpatcher_record *p = jpatcher_cast(jbox_get_patcher(box));
    return p && p->boxes && linklist_isiterating(p->boxes);
}

void deferred_move(object *box, symbol *s, short argc, atom *argv)
{
    // Moves without a second box arrive with argc 0, and then argv is not looked at.
    object *other =
        argc > 0 && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (move_fn fn = move_named(s))
        fn(box, other);
}

// A move asked for from inside a walk over the boxes waits for the queue,
// so the walk never sees its list change.
long order_msg(t_jbox *b, symbol *s, object *other)
{
    move_fn fn = move_named(s);
    if (!fn)
        return -1;
    // The caller gets 0 as soon as the move is queued; the move's own result is dropped later in
    // deferred_move. Outside a walk the real result comes back.
    if (walking(&b->b_ob)) {
        atom a;
        atom_setobj(&a, other);
        defer_low(&b->b_ob, as_method(deferred_move), s, other ? 1 : 0, &a);
        return 0;
    }
    return fn(&b->b_ob, other);
}

// These handlers receive no selector, so each one names its own move.
long msg_sendtoback(t_jbox *b) { return order_msg(b, _sym_sendtoback, nullptr); }
long msg_sendbackward(t_jbox *b) { return order_msg(b, _sym_sendbackward, nullptr); }
long msg_bringforward(t_jbox *b) { return order_msg(b, _sym_bringforward, nullptr); }
long msg_bringtofront(t_jbox *b) { return order_msg(b, _sym_bringtofront, nullptr); }
long msg_orderbefore(t_jbox *b, object *o) { return order_msg(b, _sym_orderbefore, o); }
long msg_orderafter(t_jbox *b, object *o) { return order_msg(b, sym("orderafter"), o); }
long msg_orderdecrement(t_jbox *b) { return order_msg(b, sym("orderdecrement"), nullptr); }
long msg_orderincrement(t_jbox *b) { return order_msg(b, sym("orderincrement"), nullptr); }
long msg_canmoveforward(t_jbox *b) { return jbox_canmoveforward(&b->b_ob); }
long msg_canmovebackward(t_jbox *b) { return jbox_canmovebackward(&b->b_ob); }

long get_prevobject(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerobj(jbox_get_prevobject(&b->b_ob), argc, argv);
}

long get_nextobject(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerobj(jbox_get_nextobject(&b->b_ob), argc, argv);
}

// ---- Forwarding to the held object ----

object *held(t_jbox *b) { return b->b_object; }

// The first atom is the selector and the rest are its arguments: "set 5" reaches the held object
// as set with one atom. Anything not starting with a symbol is ignored, and the result is
// discarded.
void msg_message(t_jbox *b, symbol *, long argc, atom *argv)
{
    object *o = held(b);
    if (!o || argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    object_method_typed(o, atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

// "understands" selector: 1 in the result when the held object has a method
// of that name.
long msg_understands(t_jbox *b, symbol *, long argc, atom *argv, atom *rv)
{
    object *o = held(b);
    symbol *selector = argc && argv ? atom_getsym(argv) : nullptr;
    // An absent or empty selector answers 0, as does a box that holds nothing.
    const bool knows = o && selector && selector != _sym_nothing && zgetfn(o, selector);
    if (rv)
        atom_setlong(rv, knows ? 1 : 0);
    return 0;
}

// The method is looked up first, so held objects without pupdate are left alone.
void msg_bpupdate(t_jbox *b, long value)
{
    object *o = held(b);
    if (o && zgetfn(o, _sym_pupdate))
        object_method(o, _sym_pupdate, (void *)(intptr_t)value);
}

// Serves both startprogress and stopprogress: the selector goes on to the patcher unchanged, with
// the box put in front so that the patcher knows whose progress it is. Only startprogress passes a
// value along.
void msg_progress(t_jbox *b, symbol *s, long argc, atom *argv)
{
    object *patcher = b->b_patcher;
    if (!patcher)
        return;
    atom a[2];
    atom_setobj(a, b);
    if (argc > 0 && argv)
        a[1] = argv[0];
    object_method_typed(patcher, s, s == sym("startprogress") ? 2 : 1, a, nullptr);
}

void msg_boxdump(t_jbox *b)
{
    symbol *cls = object_classname(jbox_get_object(&b->b_ob));
    // Both names can be null, and a null must not reach %s.
    post("jbox: varname=[%s] kivclass=[%s] background=[%d]", b->b_varname ? b->b_varname->name : "",
         cls ? cls->name : "", (int)b->b_background);
}

// The caller learns only how many items there are. The arrays are scratch space, needed because
// jbox_contextmenu_items answers 0 without them.
long msg_boxcontextmenu(t_jbox *b, object *view)
{
    symbol *items[JBOX_CONTEXTMENU_MAX] = {};
    char checks[JBOX_CONTEXTMENU_MAX] = {};
    return jbox_contextmenu_items(&b->b_ob, view, items, checks, JBOX_CONTEXTMENU_MAX);
}

// Declared ahead because msg_dynlet_update uses it before its definition.
void tell_patcher(t_jbox *b, const char *what);

// ---- Inlets and outlets changing at run time ----

// Cords keep the inlet and outlet records they plug into; after the object
// changed its lists, their numbers follow those records.
void renumber_cords(t_jbox *b)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    if (!p || !p->lines)
        return;
    object *box = &b->b_ob;
    long inlets = jbox_getnuminlets(box), outlets = jbox_getnumoutlets(box);
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        if (!l)
            continue;
        // Both ends are tested separately because one cord may have both on this box. Matching is
        // by record, not number: if a new inlet is put before inlet 1, its cord's record is found
        // at 2 and inletnum becomes 2. A record that is not found leaves the number as it was.
        if (l->box2 == box && l->inlet)
            for (long i = 0; i < inlets; i++)
                if (jbox_getinlet(box, i) == l->inlet) {
                    l->inletnum = i;
                    break;
                }
        if (l->box1 == box && l->outlet)
            for (long i = 0; i < outlets; i++)
                if (jbox_getoutlet(box, i) == l->outlet) {
                    l->outletnum = i;
                    break;
                }
    }
}

// The cords are renumbered first, so the patcher already sees the new numbers when it is told.
void msg_dynlet_update(t_jbox *b)
{
    renumber_cords(b);
    tell_patcher(b, "inletoutlet");
    jbox_redraw(b);
}

// The scheduler thread may be sending through the lists while they are
// rebuilt: the global critical region keeps it out meanwhile.
void msg_dynlet_begin(t_jbox *) { critical_enter(0); }

void msg_dynlet_end(t_jbox *b)
{
    // The update runs before the region is left, so no other thread entering it finds new lists
    // with old cord numbers.
    msg_dynlet_update(b);
    critical_exit(0);
}

// ---- Notifications ----

symbol *attr_name(void *attr)
{
    if (!attr || ((object *)attr)->magic != OBJECT_MAGIC)
        return nullptr;
    return (symbol *)object_method(attr, _sym_getname);
}

// Unlike jbox_tellpatcher this does not ask whether the box is ready; it only needs a patcher.
void tell_patcher(t_jbox *b, const char *what)
{
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, sym(what));
}

// Names with special effects come first. Those that redraw return at once, which avoids a second
// redraw; viewvisibility and textcolor go on to the general test below.
void attr_modified(t_jbox *b, void *attr)
{
    symbol *name = attr_name(attr);
    if (!name)
        return;
    const char *n = name->name;
    if (!strcmp(n, "viewvisibility")) {
        tell_patcher(b, "viewvisibilitychanged");
    } else if (!strcmp(n, "locked_bgcolor") || !strcmp(n, "bgmode")) {
        jbox_redraw(b);
        return;
    } else if (!strcmp(n, "border")) {
        tell_patcher(b, "inletoutlet");
        jbox_redraw(b);
        return;
    } else if (!strcmp(n, "textcolor")) {
        // A text colour change concerns the patcher only while the text is being edited.
        if (b->b_editactive)
            tell_patcher(b, "textchanged");
    }
    long count = 0;
    atom *v = nullptr;
    // Other attributes decide for themselves: a nonzero "paint" attribute on the attribute means
    // that a change redraws the box.
    if (object_attr_attr_getvalueof(b, name, _sym_paint, &count, &v) == 0 && count > 0 &&
        atom_getlong(v))
        jbox_redraw(b);
    // The value's memory belongs to this function after the call, and is freed even when the count
    // was 0 or the call failed.
    if (v)
        sysmem_freeptr(v);
}

// The setter is the read-only one, so these attributes can be read but not set. If the attribute
// can't be made, the class simply goes without it.
void add_attr(kivclass *c, const char *name, method get)
{
    if (object *a = (object *)attribute_new(name, _sym_object, ATTR_FLAG_BOXATTR, get,
                                            as_method(attr_setreadonly)))
        class_addattr(c, a);
}

}  // namespace

// Only what the box says about itself is handled; notifications from other senders, the held
// object included, are ignored. For attr_modified, data is the changed attribute.
KIV_EXPORT long jbox_notify(t_jbox *b, symbol *, symbol *msg, void *sender, void *data)
{
    if (!b || sender != (void *)b || !msg)
        return 0;
    if (msg == _sym_attr_modified)
        attr_modified(b, data);
    else if (msg == _sym_free || msg == sym("freecontainedview") ||
             msg == sym("rebuildcontainedview"))
        tell_patcher(b, msg->name);
    return 0;
}

// Fills the caller's parallel arrays, where checks[i] belongs to items[i], and returns how many
// entries are valid. Without a held object that offers a menu the count is 0.
KIV_EXPORT long jbox_contextmenu_items(object *box, object *view, symbol **items, char *checks,
                                       long capacity)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !items || !checks || capacity <= 0)
        return 0;
    capacity = std::min(capacity, (long)JBOX_CONTEXTMENU_MAX);
    long count = 0;
    object *o = jbox_get_object(box);
    static symbol *const s_menu = gensym("locked_contextmenu");
    if (o && zgetfn(o, s_menu)) {
        long added = 0;
        // The remaining room is passed as a pointer-sized value because object_method takes
        // untyped arguments. The reported count is then clamped: with room for 8, a claim of 12
        // counts as 8 and -1 as 0.
        object_method(o, s_menu, view, &added, items + count, checks + count,
                      (void *)(intptr_t)(capacity - count));
        // An object that claims more than it was given room for never makes
        // the menu read past its items.
        count += std::clamp(added, 0L, capacity - count);
    }
    return count;
}

KIV_EXPORT void jbox_grabfocus(t_jbox *b)
{
    if (b && b->b_patcher)
        object_method(b->b_patcher, _sym_grabfocus, b);
}

KIV_EXPORT void jbox_hide_caption(t_jbox *b)
{
    if (b)
        tell_patcher(b, "hidecaption");
}

KIV_EXPORT void jbox_show_caption(t_jbox *b)
{
    if (b)
        tell_patcher(b, "showcaption");
}

// The patcher's replace message takes the new object first and the box it replaces second.
KIV_EXPORT void jbox_swapme(t_jbox *b, object *replacement)
{
    if (b && b->b_patcher && replacement)
        object_method(b->b_patcher, _sym_replace, replacement, b);
}

// The output is cleared first, so every failure leaves it null. Success is judged by whether the
// method set a dictionary, not by what it returned.
KIV_EXPORT long jbox_gettransforms(object *box, symbol *transform, t_dictionary **d)
{
    if (d)
        *d = nullptr;
    if (!jbox_isbox(box) || !transform || !d)
        return -1;
    // The held object's own transform first; the box's serves the rest.
    object *o = jbox_get_object(box);
    object *target = o && zgetfn(o, transform) ? o : zgetfn(box, transform) ? box : nullptr;
    if (!target)
        return -1;
    object_method(target, transform, d);
    return *d ? 0 : -1;
}

// Answers -1 for hidden and 0 for shown; a missing view or a non-box counts as shown.
KIV_EXPORT long jbox_hiddenforview(object *box, object *view)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !view)
        return 0;
    if (object_attr_getlong(view, _sym_presentation) && !b->b_presentation)
        return -1;
    // The hidden flag counts only in a locked view, so the box can still be seen and edited in an
    // unlocked one.
    if (patcherview_get_locked(view) && b->b_hidden)
        return -1;
    return 0;
}

// Never returns null: without a box or a class name it is the empty symbol.
// jbox_get_helpname_for_namespace relies on this when it reads the name directly.
KIV_EXPORT symbol *jbox_getdescription(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return _sym_nothing;
    object *o = jbox_get_object(box);
    symbol *cls = object_classname(o);
    if (!cls)
        return _sym_nothing;
    if (cls == _sym_jpatcher) {
        // A nonempty file name wins over the patcher's own name: a bpatcher showing "mixer" from a
        // file is described as "bpatcher - mixer".
        symbol *file = object_attr_getsym(o, _sym_filename);
        symbol *name = file && *file->name ? file : jpatcher_get_name(o);
        // The held object is a patcher in both cases, so only the box's class tells them apart.
        bool bpatcher = jbox_boxclass(box) == _sym_bpatcher;
        std::string text =
            std::string(bpatcher ? "bpatcher - " : "patcher - ") + (name ? name->name : "");
        return gensym(text.c_str());
    }
    // A placeholder is described by the help name it gives; if that is empty, its own class name
    // is used.
    if (cls == _sym_jbogus && zgetfn(o, _sym_helpname)) {
        char help[512] = "";
        object_method(o, _sym_helpname, help);
        if (*help)
            return gensym(help);
    }
    return cls;
}

KIV_EXPORT void jbox_get_helpname_for_namespace(object *box, symbol *name_space, char *out,
                                                long size)
{
    if (!out || size <= 0)
        return;
    // Emptied before anything else, so each later return leaves a terminated string. Longer names
    // are cut to size by snprintf.
    out[0] = 0;
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    object *o = jbox_get_object(box);
    // No name space, or "box", asks for the general help name. Any other value goes past this
    // block to the first word of the text, or the class name for boxes without a text field.
    if (!name_space || name_space == _sym_box) {
        if (object_classname(o) == _sym_jpatcher && zgetfn(o, _sym_helpname)) {
            char help[2048] = "";
            object_method(o, _sym_helpname, help);
            snprintf(out, (size_t)size, "%s", help);
        } else {
            snprintf(out, (size_t)size, "%s", jbox_getdescription(box)->name);
        }
        return;
    }
    if (jbox_hastextfield(b)) {
        const char *text = jbox_get_text(box);
        std::string first = text ? text : "";
        // "metro 500" gives "metro". Without a space, find returns npos and substr keeps the whole
        // text.
        first = first.substr(0, first.find(' '));
        snprintf(out, (size_t)size, "%s", first.c_str());
    } else if (symbol *cls = object_classname(o)) {
        snprintf(out, (size_t)size, "%s", cls->name);
    }
}

namespace {

// The messages every box answers, in the order they are added.
const class_methodentry kBoxMessages[] = {
    {"sendtoback", as_method(msg_sendtoback), 0},
    {"sendbackward", as_method(msg_sendbackward), 0},
    {"bringforward", as_method(msg_bringforward), 0},
    {"bringtofront", as_method(msg_bringtofront), 0},
    {"orderbefore", as_method(msg_orderbefore), ATOM_CANT},
    {"orderafter", as_method(msg_orderafter), ATOM_CANT},
    {"orderdecrement", as_method(msg_orderdecrement), 0},
    {"orderincrement", as_method(msg_orderincrement), 0},
    {"canmoveforward", as_method(msg_canmoveforward), ATOM_CANT},
    {"canmovebackward", as_method(msg_canmovebackward), ATOM_CANT},
    {"message", as_method(msg_message), ATOM_GIMME},
    {"understands", as_method(msg_understands), ATOM_GIMMEBACK},
    {"bpupdate", as_method(msg_bpupdate), ATOM_LONG},
    {"startprogress", as_method(msg_progress), ATOM_GIMME},
    {"stopprogress", as_method(msg_progress), ATOM_GIMME},
    {"boxdump", as_method(msg_boxdump), 0},
    {"boxcontextmenu", as_method(msg_boxcontextmenu), ATOM_CANT},
    {"dynlet_begin", as_method(msg_dynlet_begin), ATOM_CANT},
    {"dynlet_end", as_method(msg_dynlet_end), ATOM_CANT},
    {"dynlet_update", as_method(msg_dynlet_update), ATOM_CANT},
};

}  // namespace

void jbox_addmessages(kivclass *c)
{
    // Every box class adds them: their selectors are looked up once.
    static const std::vector<symbol *> selectors = [] {
        // The symbols are stored in table order, because the loop below pairs them with
        // kBoxMessages by index.
        std::vector<symbol *> out;
        for (const class_methodentry &m : kBoxMessages)
            out.push_back(gensym(m.name));
        return out;
    }();
    // A later class_addmethod_selector call for the same class needs no name lookup, as the
    // symbols come from the static list.
    for (size_t i = 0; i < std::size(kBoxMessages); i++)
        class_addmethod_selector(c, kBoxMessages[i].fn, selectors[i], kBoxMessages[i].type);
    add_attr(c, "prevobject", as_method(get_prevobject));
    add_attr(c, "nextobject", as_method(get_nextobject));
}
