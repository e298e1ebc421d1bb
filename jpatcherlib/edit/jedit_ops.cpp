// The undoable operations of the edit controller on boxes and attributes,
// and the one table of operations (cord operations: jedit_cordops.cpp, C
// entries: jedit_api.cpp). Each is a controller message, so recorded
// invocations replay through typed dispatch. Outside a replay an operation
// opens its own transaction level and records the undo and do states;
// inside one it only makes the change. The argument layouts recorded here
// are stored in editor logs: keep them. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/globalsymbol.h"
#include "kiv/jbox.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/localize.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/stringobj.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Atoms = std::vector<atom>;

}  // namespace

// An empty table entry counts as a missing one, so a key without text shows as itself.
// jedit_open_level relies on this to accept plain names as well as keys.
const char *jedit_keytext(const char *key)
{
    const char *text = nullptr;
    if (localize_lookupstring(gensym("transactions"), gensym(key), &text) == 0 && text && *text)
        return text;
    return key;
}

bool jedit_open_level(jpatchercontroller_record *c, const char *key)
{
    return jedit_open_named(c, jedit_keytext(key));
}

// The answer must be handed to jedit_close_level, which ends the transaction only when one was
// begun here. Levels may nest: set_flag opens one and op_setattr opens another inside it.
bool jedit_open_named(jpatchercontroller_record *c, const char *name)
{
    // The step being replayed already holds its undo and do lists, so operations use this false
    // answer to skip their recording and just make the change.
    if (jedit_replaying(c))
        return false;
    jpatchercontroller_begintransaction(&c->ob, name);
    return true;
}

void jedit_close_level(jpatchercontroller_record *c, bool opened)
{
    if (opened)
        jpatchercontroller_endtransaction(&c->ob);
}

// An attribute that cannot be read gives an empty list, the same as one that has no values.
Atoms jedit_attrvalues(object *o, symbol *attr)
{
    long n = 0;
    atom *v = nullptr;
    Atoms out;
    if (object_attr_getvalueof(o, attr, &n, &v) == 0 && v) {
        long count = 0;
        atom *copy = nullptr;
        // The atoms are cloned because a recorded step will own what they hold. Freeing the cloned
        // array afterwards releases just the array; its atoms live on in the returned list.
        if (n > 0 && cloneatoms(n, v, &count, &copy) == 0 && copy) {
            out.assign(copy, copy + count);
            sysmem_freeptr(copy);
        }
        sysmem_freeptr(v);
    }
    return out;
}

namespace {

// What a recorded object atom names: a box by its id, a cord by its two
// ends, so that coalescing tells every box and cord apart.
symbol *box_id_of_moniker(const atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ || !atom_getobj(a))
        return nullptr;
    object *o = (object *)atom_getobj(a);
    // The magic number is tested first, since the calls below take the pointer to be an object.
    if (o->magic != OBJECT_MAGIC)
        return nullptr;
    if (jbox_isbox(o))
        return jbox_get_id(o);
    if (object_classname(o) != _sym_dictionary)
        return nullptr;
    t_dictionary *d = (t_dictionary *)o;
    symbol *id = nullptr, *b1 = nullptr, *b2 = nullptr;
    // A dictionary with an "id" names a box; one without it is read as a cord's moniker.
    if (dictionary_getsym(d, _sym_id, &id) == 0)
        return id;
    int64_t outnum = 0, innum = 0;
    dictionary_getsym(d, _sym_box1, &b1);
    dictionary_getsym(d, _sym_box2, &b2);
    dictionary_getlong(d, _sym_outletnum, &outnum);
    dictionary_getlong(d, _sym_inletnum, &innum);
    if (!b1 || !b2)
        return nullptr;
    // The key joins both ends: a cord from outlet 0 of "obj-1" to inlet 1 of "obj-2" becomes
    // "obj-1:0>obj-2:1". Since gensym gives one symbol per text, callers can compare the results
    // as pointers. A missing outlet or inlet number counts as 0.
    char key[1200];
    std::snprintf(key, sizeof key, "%s:%lld>%s:%lld", b1->name, (long long)outnum, b2->name,
                  (long long)innum);
    return gensym(key);
}

// ---- Coalescing comparisons ----

long same_setattr(t_invocation *a, t_invocation *b)
{
    atom *x = nullptr, *y = nullptr;
    long nx = invocation_getargs(a, &x), ny = invocation_getargs(b, &y);
    // The message and the argument count are checked before any argument is read, since the
    // comparison may be handed other kinds of invocation.
    if (invocation_getmessage(a) != _sym_setattr || invocation_getmessage(b) != _sym_setattr ||
        nx < 3 || ny < 3)
        return 0;
    if (atom_getsym(x) != atom_getsym(y))
        return 0;
    // The arguments are attribute, inherited, value count, the values, then the targets, so what
    // remains after three and the count is the number of targets. For "hidden", -1, 1, 1, box the
    // sum is 5 - 3 - 1 = 1.
    long bx = nx - 3 - (long)atom_getlong(x + 2), by = ny - 3 - (long)atom_getlong(y + 2);
    if (bx != by || bx < 1)
        return 0;
    // Comparing the first target is enough for what jedit_saveattr records, which is one target
    // per invocation. The values are left out on purpose: two changes of one attribute on one
    // object count as the same.
    return box_id_of_moniker(x + nx - bx) == box_id_of_moniker(y + ny - by) ? 1 : 0;
}

// Two rectangle changes match when they name the same rectangle of the same box; the four
// coordinates do not matter. The box is the third argument, hence the minimum of three.
long same_boxrect(t_invocation *a, t_invocation *b)
{
    atom *x = nullptr, *y = nullptr;
    long nx = invocation_getargs(a, &x), ny = invocation_getargs(b, &y);
    if (invocation_getmessage(a) != invocation_getmessage(b) || nx < 3 || ny < 3)
        return 0;
    return atom_getsym(x) == atom_getsym(y) && box_id_of_moniker(x + 2) == box_id_of_moniker(y + 2)
               ? 1
               : 0;
}

// No target is compared: the invocation is about the controller's own patcher, so the attribute
// name alone tells two of them apart.
long same_patcherattr(t_invocation *a, t_invocation *b)
{
    atom *x = nullptr, *y = nullptr;
    long nx = invocation_getargs(a, &x), ny = invocation_getargs(b, &y);
    return invocation_getmessage(a) == invocation_getmessage(b) && nx >= 1 && ny >= 1 &&
                   atom_getsym(x) == atom_getsym(y)
               ? 1
               : 0;
}

// Reads the id out of the wrapper box_state makes, the "box" dictionary inside the outer one.
// Anything of another shape gives null.
symbol *dict_box_id(const atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    object *inner = nullptr;
    symbol *id = nullptr;
    t_dictionary *d = (t_dictionary *)atom_getobj(a);
    if (d && dictionary_getdictionary(d, _sym_box, &inner) == 0 && inner)
        dictionary_getsym((t_dictionary *)inner, _sym_id, &id);
    return id;
}

// Matches when both invocations would make the same boxes in the same order. The first argument is
// the flag word and is skipped. op_removeobjects uses this while replaying, where undo and redo of
// one step may save the same box set repeatedly.
long same_newobjects(t_invocation *a, t_invocation *b)
{
    atom *x = nullptr, *y = nullptr;
    long nx = invocation_getargs(a, &x), ny = invocation_getargs(b, &y);
    if (invocation_getmessage(a) != _sym_newobjects ||
        invocation_getmessage(b) != _sym_newobjects || nx != ny)
        return 0;
    for (long i = 1; i < nx; i++)
        if (dict_box_id(x + i) != dict_box_id(y + i))
            return 0;
    return 1;
}

// ---- Recording helpers ----

}  // namespace

void jedit_saveattr(jpatchercontroller_record *c, bool do_list, const std::vector<object *> &boxes,
                    symbol *attr)
{
    // Each object gets its own invocation, because values differ between objects and same_setattr
    // tells invocations apart by attribute and target.
    for (object *box : boxes) {
        Atoms v = jedit_attrvalues(box, attr);
        // The layout is the one op_setattr reads. The count lets it find where the values stop and
        // the target begins, even when there are no values: three leading atoms plus one target
        // still meet its minimum of four.
        Atoms args{jedit_sym(attr), jedit_long(-1), jedit_long((long)v.size())};
        args.insert(args.end(), v.begin(), v.end());
        args.push_back(jedit_moniker_atom(c, box));
        jedit_record(c, do_list, _sym_setattr, args, same_setattr);
    }
}

namespace {

void save_boxrect(jpatchercontroller_record *c, bool do_list, symbol *which, object *box,
                  t_undoable_command *into = nullptr)
{
    t_rect r{};
    jbox_getrect(box, which, &r);
    // These are the seven arguments op_setboxrect asks for: rectangle name, flags, box, x, y,
    // width and height.
    Atoms args{jedit_sym(which), jedit_long(1),        jedit_moniker_atom(c, box), jedit_float(r.x),
               jedit_float(r.y), jedit_float(r.width), jedit_float(r.height)};
    jedit_recordinto(c, into, do_list, _sym_setboxrect, args, same_boxrect);
}

// Writes pairs of a box's id and the id of the box next in front of it, with the empty symbol for
// the frontmost. op_setzorder reads the pairs back. No comparison is given, so these entries are
// not matched with others.
void save_zorders(jpatchercontroller_record *c, bool do_list, const std::vector<object *> &boxes)
{
    Atoms args;
    for (object *box : boxes) {
        object *next = jbox_get_nextobject(box);
        args.push_back(jedit_sym(jbox_get_id(box)));
        args.push_back(jedit_sym(next ? jbox_get_id(next) : _sym_nothing));
    }
    jedit_record(c, do_list, _sym_setzorder, args);
}

symbol *sym_heldvalue() { return gensym("heldvalue"); }

// {"box": the box's dictionary with "orderbefore" or "orderfront",
// "heldvalue": what its object holds, when it tells}.
atom box_state(object *box)
{
    t_dictionary *inner = dictionary_new();
    // The box writes its own description; its place in the drawing order is added beside it, as
    // the box it lies behind or as a mark that it is frontmost.
    object_method(box, _sym_appendtodictionary, inner);
    if (object *next = jbox_get_nextobject(box))
        dictionary_appendsym(inner, _sym_orderbefore, jbox_get_id(next));
    else
        dictionary_appendlong(inner, _sym_orderfront, 1);
    t_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, _sym_box, &inner->ob);
    // What a box holds (a number box's number) is not in its dictionary
    // unless it saves it: kept beside it, so that a box deleted and made
    // again by undo comes back holding it.
    long count = 0;
    atom *value = nullptr;
    if (object *o = jbox_get_object(box))
        if (object_getvalueof(o, &count, &value) == 0 && count > 0)
            dictionary_appendatoms(outer, sym_heldvalue(), count, value);
    if (value)
        sysmem_freeptr(value);
    return jedit_obj(outer);
}

}  // namespace

// Wraps the cord's dictionary in an outer one under "patchline", which is where jedit_op_newlines
// looks for it. The caller owns the object in the atom until it is passed to a recorded step.
atom jedit_linestate(object *line)
{
    t_dictionary *inner = dictionary_new();
    jpatchline_appendtodictionary(line, inner);
    t_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, _sym_patchline, &inner->ob);
    return jedit_obj(outer);
}

namespace {

// The cords that touch any of the boxes, oldest first (the order the
// reader makes them in).
std::vector<object *> lines_of(jpatchercontroller_record *c, const std::vector<object *> &boxes)
{
    std::vector<object *> out;
    // The walk goes over the cords, not the boxes, so a cord joining two of the boxes is listed
    // once. The patcher's list starts with the newest cord, hence the reversal at the end.
    for (object *l = jpatcher_get_firstline(c->patcher); l; l = jpatchline_get_nextline(l))
        if (std::find(boxes.begin(), boxes.end(), jpatchline_get_box1(l)) != boxes.end() ||
            std::find(boxes.begin(), boxes.end(), jpatchline_get_box2(l)) != boxes.end())
            out.push_back(l);
    std::reverse(out.begin(), out.end());
    return out;
}

// Boxes from the front of the drawing order to the back, so that each
// "orderbefore" names a box that is made already when it is read back.
std::vector<object *> front_to_back(jpatchercontroller_record *c, std::vector<object *> boxes)
{
    std::vector<object *> order;
    // Walking the patcher's own list also drops duplicates and boxes that are not in it. With A,
    // B, C from back to front, asking for A and C gives C, A: C is stored as frontmost and A as
    // lying before B.
    for (object *b = jpatcher_get_lastobject(c->patcher); b; b = jbox_get_prevobject(b))
        if (std::find(boxes.begin(), boxes.end(), b) != boxes.end())
            order.push_back(b);
    return order;
}

// The full state of boxes and their cords, so that either list makes the
// boxes before the cords.
void save_boxes(jpatchercontroller_record *c, bool do_list, long flags,
                const std::vector<object *> &boxes, t_undoable_command *into = nullptr,
                t_invocation_compare compare = nullptr, long addflags = 0, bool cords = true)
{
    Atoms objs{jedit_long(flags)};
    for (object *b : front_to_back(c, boxes))
        objs.push_back(box_state(b));
    Atoms lines;
    if (cords)
        for (object *l : lines_of(c, boxes))
            lines.push_back(jedit_linestate(l));
    // Sends one invocation either to the given group or, without one, to wherever jedit_record
    // puts it. The extra flags apply to the given group alone.
    auto add = [&](symbol *msg, Atoms &args, t_invocation_compare cmp) {
        if (into) {
            undoable_command_add(into, do_list ? 1 : 0, addflags,
                                 jundo_command_new(&c->ob, msg, (long)args.size(), args.data()),
                                 cmp);
            // The step now owns the objects in the atoms, so the list is emptied to keep the loop
            // at the end from freeing them a second time.
            args.clear();
        } else {
            jedit_record(c, do_list, msg, args, cmp);
        }
    };
    // Asked before anything is added, because adding may empty the list.
    const bool with_lines = lines.size() > 0;
    // The do list runs in the order it was recorded, the undo list in reverse. Cords are therefore
    // recorded last for redo and first for undo, and in both cases are made after the boxes they
    // join.
    if (do_list) {
        add(_sym_newobjects, objs, compare);
        if (with_lines)
            add(_sym_newlines, lines, nullptr);
    } else {
        if (with_lines)
            add(_sym_newlines, lines, nullptr);
        add(_sym_newobjects, objs, compare);
    }
    for (atom &a : lines)
        object_free(atom_getobj(&a));
}

Atoms monikers(jpatchercontroller_record *c, const std::vector<object *> &objects)
{
    Atoms out;
    for (object *o : objects)
        out.push_back(jedit_moniker_atom(c, o));
    return out;
}

}  // namespace

// Accepts living cords and monikers, mixed, and keeps the order given. Atoms that are not objects,
// or do not lead to a cord of this patcher, are dropped without an error, so callers must expect
// an empty result.
std::vector<object *> jedit_linesfrom(jpatchercontroller_record *c, long argc, atom *argv)
{
    std::vector<object *> out;
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) != ATOM_OBJ || !atom_getobj(argv + i))
            continue;
        object *o = (object *)atom_getobj(argv + i);
        if (o->magic != OBJECT_MAGIC)
            continue;
        // A dictionary is a moniker and has to be resolved to the cord that stands for it now,
        // since undo and redo free cords and make new ones.
        if (object_classname(o) == _sym_dictionary)
            o = jpatchercontroller_objectformoniker(&c->ob, (t_dictionary *)o);
        // A cord's patcher is found through its first box, so a cord without one is dropped. The
        // second end is not asked for. The last test keeps a cord named twice from being freed
        // twice by jedit_op_removelines.
        if (o && jpatchline_cast(o) && jpatchline_get_box1(o) &&
            jbox_get_patcher(jpatchline_get_box1(o)) == c->patcher &&
            std::find(out.begin(), out.end(), o) == out.end())
            out.push_back(o);
    }
    return out;
}

namespace {

// ---- Attributes ----

long op_setattr(object *x, symbol *, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    // The arguments are attribute, inherited, value count, the values, then one or more boxes or
    // cords.
    if (argc < 4 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 2) != ATOM_LONG)
        return -1;
    symbol *attr = atom_getsym(argv);
    long inherited = (long)atom_getlong(argv + 1);
    long n = (long)atom_getlong(argv + 2);
    // The comparison includes equality because at least one target must follow the values. With
    // "hidden", -1, 1, 1 and two boxes, argc is 6 and n is 1, so the targets are the two atoms
    // from index 4.
    if (n < 0 || 3 + n >= argc)
        return -1;
    // The targets are boxes or cords (a cord's "midpoints").
    std::vector<object *> boxes = jedit_boxes(c, argc - 3 - n, argv + 3 + n);
    // The same atoms are read twice, once for boxes and once for cords; each pass leaves out what
    // it cannot resolve to its own kind.
    for (object *l : jedit_linesfrom(c, argc - 3 - n, argv + 3 + n))
        boxes.push_back(l);
    bool opened = jedit_open_level(c, "setattr");
    // The old values must be read before the loop changes them. Undo and redo both become
    // "setattr" messages that come back to this operation with stored values.
    if (opened)
        jedit_saveattr(c, false, boxes, attr);
    for (object *box : boxes) {
        object_attr_setvalueof(box, attr, n, argv + 3);
        (void)inherited;  // style inheritance is kept by the style layer
    }
    if (opened)
        jedit_saveattr(c, true, boxes, attr);
    jedit_close_level(c, opened);
    return 0;
}

long op_setboxrect(object *x, symbol *, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 7 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    symbol *which = atom_getsym(argv);
    long flags = (long)atom_getlong(argv + 1);
    object *box = jpatchercontroller_boxfromatom(&c->ob, argv + 2);
    if (!box)
        return -1;
    // With bit 1 the change is a step of its own; without it, it joins a transaction the caller
    // has open.
    bool opened = (flags & 1) && jedit_open_level(c, "setboxrect");
    // Tested after the level is opened so that a group opened just above counts too. With no group
    // open, the box moves but nothing is recorded.
    bool record = !jedit_replaying(c) && c->open;
    if (record)
        save_boxrect(c, false, which, box);
    jbox_setrect(box, which, atom_getfloat(argv + 3), atom_getfloat(argv + 4),
                 atom_getfloat(argv + 5), atom_getfloat(argv + 6));
    if (record)
        save_boxrect(c, true, which, box);
    jedit_close_level(c, opened);
    return 0;
}

// Puts boxes back in the order save_zorders stored, as pairs of box and next box. It opens no
// level and records nothing itself. An odd number of atoms is refused.
long op_setzorder(object *x, symbol *, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc % 2)
        return -1;
    // Whole passes until nothing moves: an order named relative to a box
    // that moves later in the same pass settles on the next one.
    for (long pass = 0; pass <= argc; pass++) {
        bool changed = false;
        // Take C, A, B from back to front, with stored pairs A-B, B-C and C-none. The first pass
        // moves B before C and then C to the front, giving B, A, C; the second moves A before B,
        // giving A, B, C; the third finds nothing to move and ends the loop.
        for (long i = 0; i + 1 < argc; i += 2) {
            object *box = jpatchercontroller_boxfromatom(&c->ob, argv + i);
            if (!box)
                continue;
            symbol *next = atom_getsym(argv + i + 1);
            // An empty name stands for no box in front, which puts the box at the very front.
            object *after =
                next && next->name[0] ? jpatcher_getboxfromid(c->patcher, next) : nullptr;
            if (jbox_get_nextobject(box) == after)
                continue;
            // A move that fails does not count as a change, so it cannot by itself cause another
            // pass; the pass limit bounds the loop in any case.
            if (jbox_orderbefore(box, after) == 0)
                changed = true;
        }
        if (!changed)
            break;
    }
    return 0;
}

// Shared by the four ordering commands. The caller picks the move for a single box and the
// direction in which the chosen boxes are taken, which decides whether they keep their order among
// themselves.
long reorder(object *x, symbol *s, long argc, atom *argv, const char *command,
             long (*move)(object *), bool front_first)
{
    JEDIT_CONTROLLER(x);
    std::vector<object *> boxes = jedit_boxes(c, argc, argv);
    // Keep the moved boxes' own order: the box moved last ends outermost.
    std::vector<object *> order = front_to_back(c, boxes);
    if (!front_first)
        std::reverse(order.begin(), order.end());
    bool opened = jedit_open_level(c, command);
    // Undo stores the order of all the patcher's boxes, because moving some of them changes the
    // neighbours of others.
    if (opened)
        save_zorders(c, false, jpatcher_items(jpatcher_cast(c->patcher)->boxes));
    for (object *b : order)
        move(b);
    // Redo repeats the command on the same boxes rather than storing the new order; it starts from
    // the order undo restored.
    if (opened) {
        Atoms args = monikers(c, boxes);
        jedit_record(c, true, s, args);
    }
    jedit_close_level(c, opened);
    return 0;
}

// Boxes are taken from the back. With A, B, C, D from back to front, bringing A and C forward
// gives B, C, D, A and then B, D, A, C, so C still lies in front of A.
long op_bringtofront(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return reorder(x, s, argc, argv, "bfront", jbox_bringtofront, false);
}
long op_sendtoback(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return reorder(x, s, argc, argv, "back", jbox_sendtoback, true);
}
// Boxes are taken from the front, so the leading one clears the way. With A, B, C, D, moving B and
// then A gives A, C, B, D and then C, A, B, D. Taking A first would swap A and B and then swap
// them back.
long op_bringforward(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return reorder(x, s, argc, argv, "forward", jbox_bringforward, true);
}
long op_sendbackward(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return reorder(x, s, argc, argv, "backward", jbox_sendbackward, false);
}

// Turns a named command into an op_setattr call on a one-value attribute: "hide" becomes "hidden",
// -1, 1, 1 and the targets. The outer level gives the step its title, while op_setattr records the
// change, so the history holds "setattr" entries.
long set_flag(object *x, long argc, atom *argv, const char *command, const char *attr, long value)
{
    JEDIT_CONTROLLER(x);
    bool opened = jedit_open_level(c, command);
    Atoms args{jedit_sym(gensym(attr)), jedit_long(-1), jedit_long(1), jedit_long(value)};
    args.insert(args.end(), argv, argv + argc);
    // Without targets the list has four atoms and op_setattr refuses it with -1; the outer level
    // is closed all the same.
    long r = op_setattr(x, _sym_setattr, (long)args.size(), args.data(), nullptr);
    jedit_close_level(c, opened);
    return r;
}

long op_hide(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "hide", "hidden", 1);
}
long op_show(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "show", "hidden", 0);
}
long op_ignoreclick(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "ignoreclick", "ignoreclick", 1);
}
long op_respondtoclick(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "respondtoclick", "ignoreclick", 0);
}
long op_addtopresentation(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "addtopresentation", "presentation", 1);
}
long op_removefrompresentation(object *x, symbol *, long argc, atom *argv, atom *)
{
    return set_flag(x, argc, argv, "removefrompresentation", "presentation", 0);
}

long op_setpatcherattr(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_LONG)
        return -1;
    symbol *attr = atom_getsym(argv);
    long n = (long)atom_getlong(argv + 1);
    // Unlike op_setattr, no target follows the values, so they may run up to the last argument.
    if (n < 0 || 2 + n > argc)
        return -1;
    // Reads the attribute as it stands when called, so one function serves for the old and the new
    // value. The layout matches this operation's own arguments, which lets both entries replay
    // through it.
    auto save = [&](bool do_list) {
        Atoms v = jedit_attrvalues(c->patcher, attr);
        Atoms args{jedit_sym(attr), jedit_long((long)v.size())};
        args.insert(args.end(), v.begin(), v.end());
        jedit_record(c, do_list, s, args, same_patcherattr);
    };
    bool opened = jedit_open_level(c, "patcherattrchange");
    if (opened)
        save(false);
    object_attr_setvalueof(c->patcher, attr, n, argv + 2);
    if (opened)
        save(true);
    jedit_close_level(c, opened);
    return 0;
}

long op_setglobalattr(object *x, symbol *, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 3 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM ||
        atom_gettype(argv + 2) != ATOM_LONG)
        return -1;
    symbol *cls = atom_getsym(argv);
    long n = (long)atom_getlong(argv + 2);
    // The attribute is set on the object bound to the class name's symbol, so an empty name or a
    // name with nothing bound to it is refused.
    if (n < 0 || 3 + n > argc || !cls->name[0] || !cls->thing)
        return -1;
    // Records nothing: the step ends empty and no undo entry appears.
    bool opened = jedit_open_level(c, "setglobalattr");
    object_attr_setvalueof(cls->thing, atom_getsym(argv + 1), n, argv + 3);
    jedit_close_level(c, opened);
    return 0;
}

// Keeps a message name known to the table while refusing each call of it; "sizeboxes" is
// registered this way.
long op_refuse(object *, symbol *, long, atom *, atom *) { return -1; }

// ---- Boxes ----

}  // namespace

long jedit_op_newobjects(object *x, symbol *s, long argc, atom *argv, atom *rv)
{
    JEDIT_CONTROLLER(x);
    // The first atom is the flag word and each further atom describes one box, so an argc of 2
    // means a single box.
    if (argc < 1 || atom_gettype(argv) != ATOM_LONG)
        return -1;
    long flags = (long)atom_getlong(argv);
    bool opened = jedit_open_level(c, argc == 2 ? "insertobject" : "insertobjects");
    std::vector<object *> made;
    for (long i = 1; i < argc; i++) {
        atom result{};
        jpatcher_newobject(c->patcher, _sym_newobject, 1, argv + i, &result);
        // A description that yields no box is skipped and the others are still made. The call
        // fails only if none was made.
        if (atom_gettype(&result) != ATOM_OBJ || !atom_getobj(&result))
            continue;
        made.push_back((object *)atom_getobj(&result));
        // Made before its cords: taking its value back sends nothing on.
        long count = 0;
        atom *value = nullptr;
        auto *state = atomisdictionary(argv + i) ? (t_dictionary *)atom_getobj(argv + i) : nullptr;
        if (state && dictionary_getatoms(state, sym_heldvalue(), &count, &value) == 0 && count > 0)
            if (object *o = jbox_get_object(made.back()))
                object_setvalueof(o, count, value);
    }
    if (rv)
        atom_setobj(rv, made.empty() ? nullptr : made.front());
    // The boxes are moved and connected before their states are read below, so redo stores them
    // where they ended up.
    if (!made.empty())
        jedit_processnewobjects(c, made, flags);
    // Bit 512 leaves the new boxes unrecorded.
    if (opened && !made.empty() && !(flags & 512)) {
        Atoms undo = monikers(c, made);
        // The leading 0 tells op_removeobjects not to save the boxes when it runs as undo: their
        // states are already recorded for redo just below.
        undo.insert(undo.begin(), jedit_long(0));
        jedit_record(c, false, _sym_removeobjects, undo);
        // Bit 4, the move to the paste point, is taken out because the stored states already hold
        // the moved positions; flags of 5 are stored as 1. Left in, redo would move the boxes once
        // more.
        Atoms state{jedit_long(flags & ~4L)};
        for (object *b : front_to_back(c, made))
            state.push_back(box_state(b));
        jedit_record(c, true, s, state);
    }
    jedit_close_level(c, opened);
    return made.empty() ? -1 : 0;
}

namespace {

long op_removeobjects(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    // A leading number is optional. Without it the boxes are saved during a replay; a leading 0
    // turns that off.
    long keep = 1;
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        keep = (long)atom_getlong(argv);
        argc--;
        argv++;
    }
    std::vector<object *> boxes = jedit_boxes(c, argc, argv);
    if (boxes.empty())
        return -1;
    const bool replaying = jedit_replaying(c);
    const char *key = boxes.size() == 1 ? "removeobject" : "removeobjects";
    // Checked before a level is opened or a box touched, so a refusal leaves no trace. A replay
    // skips the check.
    if (!replaying &&
        jpatchercontroller_checkdebugstack(&c->ob, argc, argv, jedit_keytext(key)) != 0)
        return -1;
    bool opened = jedit_open_level(c, key);
    if (opened) {
        // The undo list gets the boxes with their cords, read while they exist. Redo names the
        // boxes by moniker.
        save_boxes(c, false, 16, boxes);
        Atoms args = monikers(c, boxes);
        jedit_record(c, true, s, args);
    } else if (replaying && keep) {
        // Undoing a creation: keep what the boxes are now so that redo can
        // make them again, once per box set. Their cords are not kept: the
        // step that made them records them, and a second copy would come
        // back as cords with a missing end.
        t_undomanager *u = c->undo;
        // The direction is turned round: while undoing, the states go to the do list, and while
        // redoing, to the undo list. They are added to the group being replayed, and
        // same_newobjects recognises a box set that is already there.
        save_boxes(c, jundo_insideundo(u) != 0, 16, boxes, jundo_getcurrentcontext(u),
                   same_newobjects, 1, false);
    }
    // The begin and end calls must stay paired around the loop; there is no return between them.
    jpatcher_bulkbegin(c->patcher);
    for (object *b : boxes)
        jedit_freebox(c->patcher, b);
    jpatcher_bulkend(c->patcher);
    jedit_close_level(c, opened);
    return 0;
}

// Boxes join or leave the background layer; the drawing order is kept
// too, since a layer change may move a box in it.
long set_background(object *x, symbol *s, long argc, atom *argv, const char *command, long value)
{
    JEDIT_CONTROLLER(x);
    std::vector<object *> boxes = jedit_boxes(c, argc, argv);
    if (boxes.empty())
        return -1;
    bool opened = jedit_open_level(c, command);
    if (opened) {
        // The order is recorded before the attribute, so undo, which runs in reverse, first
        // restores the layer and then the order. The other way round, the layer change could
        // disturb the order just restored.
        save_zorders(c, false, jpatcher_items(jpatcher_cast(c->patcher)->boxes));
        jedit_saveattr(c, false, boxes, _sym_background);
    }
    for (object *b : boxes)
        object_attr_setlong(b, _sym_background, value);
    // Redo repeats the command itself, so neither the new layer nor the new order has to be
    // stored.
    if (opened) {
        Atoms args = monikers(c, boxes);
        jedit_record(c, true, s, args);
    }
    jedit_close_level(c, opened);
    return 0;
}

long op_includebg(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return set_background(x, s, argc, argv, "includebg", 1);
}
long op_excludebg(object *x, symbol *s, long argc, atom *argv, atom *)
{
    return set_background(x, s, argc, argv, "excludebg", 0);
}

// New boxes made from a dictionary take the places (and ids) of boxes;
// records into the caller's transaction.
long op_replace(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    long flags = 0;
    // The flag word is optional and counts as 0 when absent. The template dictionary comes next,
    // then the boxes to replace.
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        flags = (long)atom_getlong(argv);
        argc--;
        argv++;
    }
    t_dictionary *d = argc > 0 && atom_gettype(argv) == ATOM_OBJ
                          ? (t_dictionary *)object_dictionaryarg(1, argv)
                          : nullptr;
    if (!d)
        return -1;
    std::vector<object *> boxes = jedit_boxes(c, argc - 1, argv + 1);
    if (boxes.empty())
        return -1;
    // This operation opens no level, so without an open transaction it makes the change and leaves
    // no undo.
    const bool recording = !jedit_replaying(c) && c->open;
    Atoms names;
    if (recording) {
        // Undo lists run front first: the new boxes go, then the old ones
        // and their cords come back.
        save_boxes(c, false, 16, boxes);
        names = monikers(c, boxes);
    }
    // The patcher fills the template with each old box's place: redo
    // needs it as it was given.
    t_dictionary *given = recording ? dictionary_clone(d) : nullptr;
    // These atoms refer to the caller's dictionary and to living boxes; they are passed on and not
    // recorded. The recorded arguments are built separately from the clone and the monikers.
    Atoms args{jedit_obj(d)};
    for (object *b : boxes)
        args.push_back(jedit_obj(b));
    // The log catches the boxes made by the patcher's "replace" message, whose result is not asked
    // for. It has to be read before the log is ended.
    jpatcher_beginlognewobjects(c->patcher);
    object_method_typed(c->patcher, _sym_replace, (long)args.size(), args.data(), nullptr);
    long count = 0;
    atom *made = nullptr;
    std::vector<object *> madeboxes;
    if (jpatcher_getnewobjects(c->patcher, &count, &made) == 0 && made) {
        for (long i = 0; i < count; i++)
            if (atom_gettype(made + i) == ATOM_OBJ && atom_getobj(made + i))
                madeboxes.push_back((object *)atom_getobj(made + i));
        sysmem_freeptr(made);
    }
    if (!madeboxes.empty())
        jedit_processnewobjects(c, madeboxes, flags | 512);
    jpatcher_endlognewobjects(c->patcher);
    if (recording) {
        // Every box the replacement made goes first (they hold the old
        // boxes' ids, and a template may bring more than one box).
        Atoms undo = monikers(c, madeboxes);
        // The undo list now holds cords, old boxes and this removal, and runs from the last to the
        // first. The 0 keeps the replay from saving the new boxes, since redo makes them again
        // from the template.
        undo.insert(undo.begin(), jedit_long(0));
        jedit_record(c, false, _sym_removeobjects, undo);
        Atoms redo{jedit_long(flags), jedit_obj(given)};
        redo.insert(redo.end(), names.begin(), names.end());
        jedit_record(c, true, s, redo);
    }
    return madeboxes.empty() ? -1 : 0;
}

// A parameter of the patcher's tree, named by its long name, takes an
// attribute. The undo entry names the parameter as it is called after the
// change: a rename must be undone under its new name.
long op_setparameterattr(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 3 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM ||
        atom_gettype(argv + 2) != ATOM_LONG)
        return -1;
    symbol *name = atom_getsym(argv);
    symbol *attr = atom_getsym(argv + 1);
    long n = (long)atom_getlong(argv + 2);
    if (n < 0 || 3 + n > argc)
        return -1;
    // The lookup is reached through a hook that may not be set; then no parameter can be found and
    // the operation is refused.
    object *p = g_layer_hooks.parameter_find_byname
                    ? g_layer_hooks.parameter_find_byname(c->patcher, name)
                    : nullptr;
    if (!p)
        return -1;
    bool opened = jedit_open_level(c, "parameterattrchange");
    Atoms before;
    if (opened)
        before = jedit_attrvalues(p, attr);
    object_attr_setvalueof(p, attr, n, argv + 3);
    if (opened) {
        // Renaming "Gain" to "Level" records an undo that looks up "Level" and sets its long name
        // to "Gain". If the long name is missing or empty after the change, the name given is
        // used.
        symbol *now = object_attr_getsym(p, gensym("parameter_longname"));
        Atoms undo{jedit_sym(now && now != _sym_nothing ? now : name), jedit_sym(attr),
                   jedit_long((long)before.size())};
        undo.insert(undo.end(), before.begin(), before.end());
        jedit_record(c, false, s, undo);
        // Redo keeps the arguments as they came: by the time it runs, undo has given the parameter
        // its old name back.
        Atoms redo(argv, argv + 3 + n);
        jedit_record(c, true, s, redo);
    }
    jedit_close_level(c, opened);
    return 0;
}

// Text boxes fit their width to their text: the rectangle named first is
// recorded, and a box in the presentation fits there too.
long op_fixwidth(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 2)
        return -1;
    symbol *which = nullptr;
    // The first argument either names the rectangle or is an object whose presentation setting
    // picks it. That object is not itself fitted unless it is also listed after it.
    if (atom_gettype(argv) == ATOM_SYM) {
        which = atom_getsym(argv);
    } else if (atom_gettype(argv) == ATOM_OBJ && atom_getobj(argv)) {
        const int64_t presenting =
            object_attr_getlong((object *)atom_getobj(argv), _sym_presentation);
        which = gensym(presenting ? "presentation_rect" : "patching_rect");
    }
    // A replay passes the symbol form, so the two accepted names also limit what a recorded step
    // can ask for.
    if (!which || (which != _sym_patching_rect && which != _sym_presentation_rect))
        return -1;
    std::vector<object *> boxes = jedit_boxes(c, argc - 1, argv + 1);
    if (boxes.empty())
        return -1;
    bool opened = jedit_open_level(c, "fixwidth");
    // Undo sets the stored rectangle back, since fitting a box to its text cannot be run
    // backwards.
    if (opened)
        for (object *b : boxes)
            save_boxrect(c, false, which, b);
    for (object *b : boxes) {
        atom a = jedit_sym(_sym_patching_rect);
        object_method_typed(b, _sym_bfixwidth, 1, &a, nullptr);
        if (jbox_get_presentation(b)) {
            a = jedit_sym(_sym_presentation_rect);
            object_method_typed(b, _sym_bfixwidth, 1, &a, nullptr);
        }
    }
    if (opened) {
        // Redo runs the fitting again. The rectangle's name goes first, so the replay does not
        // depend on the presentation setting of a box at that time.
        Atoms args = monikers(c, boxes);
        args.insert(args.begin(), jedit_sym(which));
        jedit_record(c, true, s, args);
    }
    jedit_close_level(c, opened);
    return 0;
}

// Takes a plain number and records nothing. It is registered apart from the table, so
// jpatchercontroller_isoperation answers 0 for it.
long op_disableoffset(object *x, long flag) { return jpatchercontroller_disableoffset(x, flag); }

// One entry serves three uses: registering the message on the class, calling the function directly
// in jedit_call, and telling whether a message is an operation.
struct Operation {
    const char *name;
    long (*fn)(object *, symbol *, long, atom *, atom *);
};

// The controller's operations; the names are the messages recorded in
// editor logs, so a log may name only these.
const Operation kOperations[] = {
    {"setattr", op_setattr},
    {"setboxrect", op_setboxrect},
    {"setzorder", op_setzorder},
    {"bringtofront", op_bringtofront},
    {"sendtoback", op_sendtoback},
    {"bringforward", op_bringforward},
    {"sendbackward", op_sendbackward},
    {"hide", op_hide},
    {"show", op_show},
    {"ignoreclick", op_ignoreclick},
    {"respondtoclick", op_respondtoclick},
    {"addtopresentation", op_addtopresentation},
    {"removefrompresentation", op_removefrompresentation},
    {"setpatcherattr", op_setpatcherattr},
    {"setglobalattr", op_setglobalattr},
    {"newobjects", jedit_op_newobjects},
    {"removeobjects", op_removeobjects},
    {"newlines", jedit_op_newlines},
    {"removelines", jedit_op_removelines},
    {"alignlines", jedit_op_alignlines},
    {"route", jedit_op_route},
    {"completeconnection", jedit_op_completeconnection},
    {"includebg", op_includebg},
    {"excludebg", op_excludebg},
    {"replace", op_replace},
    {"fixwidth", op_fixwidth},
    {"setparameterattr", op_setparameterattr},
    {"alignboxes", jedit_alignboxes},
    {"alignboxes_specific", jedit_alignboxes_specific},
    {"distribute", jedit_distribute},
    {"entertext", jedit_entertext},
    {"sizeboxes", op_refuse},
    {"adddependency", jedit_op_adddependency},
    {"setdependency", jedit_op_setdependency},
    {"removedependency", jedit_op_removedependency},
    {"restoredependencies", jedit_op_restoredependencies},
};

}  // namespace

// Calls the function straight from the table, without message dispatch and with no place for a
// result, so a table function must accept a null rv. An unknown name gives -1.
long jedit_call(object *controller, const char *name, std::vector<atom> &args)
{
    for (const Operation &op : kOperations)
        if (!std::strcmp(op.name, name))
            return op.fn(controller, gensym(name), (long)args.size(), args.data(), nullptr);
    return -1;
}

std::vector<atom> jedit_monikers(jpatchercontroller_record *c, const std::vector<object *> &objects)
{
    return monikers(c, objects);
}

// Uses the defaults of save_boxes: cords are included, and the entries are not compared with
// earlier ones.
void jedit_saveboxes(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                     long flags, const std::vector<object *> &boxes)
{
    save_boxes(c, do_list, flags, boxes, into);
}

void jedit_saveboxrect(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                       symbol *which, object *box)
{
    save_boxrect(c, do_list, which, box, into);
}

void jedit_savetext(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                    object *box)
{
    const char *text = jbox_get_text(box);
    // A box without text is stored with an empty string object, so replaying "entertext" has a
    // string to read in each case.
    Atoms args{jedit_moniker_atom(c, box), jedit_long(0), jedit_obj(string_new(text ? text : ""))};
    jedit_recordinto(c, into, do_list, _sym_entertext, args);
}

// Unlike jedit_op_newobjects, this stores the cords that touch the boxes as well, and the flags
// exactly as given. Call it once the boxes have their final places and connections, because the
// states are read here.
void jedit_recordnewboxes(jpatchercontroller_record *c, const std::vector<object *> &made,
                          long flags)
{
    Atoms undo = monikers(c, made);
    undo.insert(undo.begin(), jedit_long(0));
    jedit_record(c, false, _sym_removeobjects, undo);
    save_boxes(c, true, flags, made);
}

void jedit_addoperations(kivclass *c)
{
    // ATOM_GIMMEBACK matches the table's shared signature, with its argument list and result atom;
    // a function of another form must be registered on its own, as below.
    for (const Operation &op : kOperations)
        class_addmethod(c, as_method(op.fn), op.name, ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(op_disableoffset), "disableoffset", ATOM_LONG, 0);
}

// Compares by name against the table and not against the class, so "sizeboxes" counts as an
// operation although it refuses to run. A null message gives 0.
KIV_EXPORT long jpatchercontroller_isoperation(symbol *message)
{
    for (const Operation &op : kOperations)
        if (message && !std::strcmp(op.name, message->name))
            return 1;
    return 0;
}
