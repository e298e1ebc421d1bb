// The exported edit-controller API: C entries that pack their typed
// arguments and run the controller's operations, as a replay would, so that
// every change a caller makes is undoable. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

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

// Packs an array of objects for jedit_call; cords go through it as well as boxes. A null array or
// a count below 1 gives an empty list.
Atoms box_atoms(long n, object **boxes)
{
    Atoms out;
    for (long i = 0; i < n && boxes; i++)
        out.push_back(jedit_obj(boxes[i]));
    return out;
}

}  // namespace

// Packs the attribute, the inherited flag, the count, that many values and then the boxes. Two
// values for three boxes make 3 + 2 + 3 = 8 atoms; the count is what marks where the values end.
KIV_EXPORT long jpatchercontroller_setattr(object *controller, symbol *attr, long inherited,
                                           long count, atom *values, long nboxes, object **boxes)
{
    Atoms args{jedit_sym(attr), jedit_long(inherited), jedit_long(count)};
    if (count > 0 && values)
        args.insert(args.end(), values, values + count);
    Atoms b = box_atoms(nboxes, boxes);
    args.insert(args.end(), b.begin(), b.end());
    return jedit_call(controller, "setattr", args);
}

// Always packs seven atoms in the order the operation is called with: which rectangle, flags, box,
// then x, y, width and height.
KIV_EXPORT long jpatchercontroller_setboxrect(object *controller, symbol *which, long flags,
                                              object *box, double x, double y, double w, double h)
{
    Atoms args{jedit_sym(which), jedit_long(flags), jedit_obj(box), jedit_float(x),
               jedit_float(y),   jedit_float(w),    jedit_float(h)};
    return jedit_call(controller, "setboxrect", args);
}

KIV_EXPORT long jpatchercontroller_moveboxes(object *controller, symbol *which, double dx,
                                             double dy, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    // Without a controller, a rectangle name or at least one box there is nothing to do, and no
    // transaction level is opened.
    if (!c || !which || nboxes < 1)
        return -1;
    // One level encloses the calls to jpatchercontroller_setboxrect below, so moving many boxes
    // belongs to one step instead of one per box.
    bool opened = jedit_open_level(c, "moveboxes");
    for (long i = 0; i < nboxes; i++) {
        t_rect r{};
        // A box that cannot give this rectangle is skipped and the others still move; the function
        // returns 0 all the same.
        if (jbox_getrect(boxes[i], which, &r) != 0)
            continue;
        // The distance is added to the present corner and the size is kept: a box at 10, 20 moved
        // by 5, -3 ends at 15, 17.
        jpatchercontroller_setboxrect(controller, which, 0, boxes[i], r.x + dx, r.y + dy, r.width,
                                      r.height);
    }
    jedit_close_level(c, opened);
    return 0;
}

// The flags go first and the caller's atoms follow unchanged. With no atoms the operation gets the
// flags alone.
KIV_EXPORT long jpatchercontroller_newobjects(object *controller, long flags, long argc, atom *argv)
{
    Atoms args{jedit_long(flags)};
    if (argc > 0 && argv)
        args.insert(args.end(), argv, argv + argc);
    return jedit_call(controller, "newobjects", args);
}

// Makes one box from its description and returns it, or null if none was made. The caller keeps
// its dictionary.
KIV_EXPORT object *jpatchercontroller_createobject(object *controller, t_dictionary *box,
                                                   long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !box)
        return nullptr;
    t_dictionary *wrapped = dictionary_new();
    // The operation expects the description under a "box" key. A clone goes into the wrapper, so
    // freeing the wrapper below cannot take the caller's dictionary with it.
    dictionary_appenddictionary(wrapped, _sym_box, &dictionary_clone(box)->ob);
    Atoms args{jedit_long(flags), jedit_obj(wrapped)};
    atom rv{};
    // Raised only around this one call and then set to 0, whatever it was before. It must be down
    // again before other objects are made through the controller.
    c->keepnewobjects = 1;
    // Calls the operation directly instead of through jedit_call, because the new object comes
    // back in rv and jedit_call returns only a number.
    jedit_op_newobjects(controller, _sym_newobjects, (long)args.size(), args.data(), &rv);
    c->keepnewobjects = 0;
    object_free(wrapped);
    // The wrapper is already freed here; rv refers to the new box, not to the description. If the
    // operation left no object in it, the caller gets null.
    return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
}

// The boxes are the only arguments. An empty or null array still runs the operation, with no
// atoms.
KIV_EXPORT long jpatchercontroller_removeobjects(object *controller, long nboxes, object **boxes)
{
    Atoms args = box_atoms(nboxes, boxes);
    return jedit_call(controller, "removeobjects", args);
}

KIV_EXPORT long jpatchercontroller_newlines(object *controller, long argc, atom *argv)
{
    // With a null pointer or a count below 1 both ends of the range are the same, so the list is
    // empty and argv is not read.
    Atoms args(argv, argv + (argc > 0 && argv ? argc : 0));
    return jedit_call(controller, "newlines", args);
}

KIV_EXPORT long jpatchercontroller_removelines(object *controller, long nlines, object **lines)
{
    Atoms args = box_atoms(nlines, lines);
    return jedit_call(controller, "removelines", args);
}

KIV_EXPORT long jpatchercontroller_connectobjects(object *controller, object *box1, long outletnum,
                                                  object *box2, long inlet, const char *key)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !box1 || !box2)
        return -1;
    // A second cord between the same outlet and inlet is not made. The call returns 0, as the
    // connection asked for exists, and no transaction is opened for it.
    for (object *l = jpatcher_get_firstline(c->patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == box1 && jpatchline_get_box2(l) == box2 &&
            jpatchline_get_outletnum(l) == outletnum && jpatchline_get_inletnum(l) == inlet)
            return 0;
    // The key names the step; without one it is "insertobject".
    bool opened = jedit_open_level(c, key ? key : "insertobject");
    // Remembers the head of the cord list. A new cord is expected at the head, so a changed head
    // after a successful connect identifies it.
    object *before = jpatcher_get_firstline(c->patcher);
    long r = jpatcher_connect(c->patcher, box1, outletnum, box2, inlet);
    object *line = jpatcher_get_firstline(c->patcher);
    // Recorded only if this call opened the level and a new cord was found. A failed connect
    // leaves no entries, and its error is returned after the level is closed.
    if (opened && r == 0 && line && line != before) {
        // Undo removes the cord by its moniker, which stays usable after the cord is freed; redo
        // makes it again from its full state, taken now while the cord exists.
        Atoms undo{jedit_moniker_atom(c, line)};
        jedit_record(c, false, _sym_removelines, undo);
        Atoms state{jedit_linestate(line)};
        jedit_record(c, true, _sym_newlines, state);
    }
    // Runs whether or not the connect worked, so the level opened above is always closed.
    jedit_close_level(c, opened);
    return r;
}

// Defines an entry whose operation takes nothing but boxes. The name is the message given to
// jedit_call, so it must match the operation's own name exactly.
#define BOX_ENTRY(entry, name)                                                                     \
    KIV_EXPORT long entry(object *controller, long nboxes, object **boxes)                         \
    {                                                                                              \
        Atoms args = box_atoms(nboxes, boxes);                                                     \
        return jedit_call(controller, name, args);                                                 \
    }

// The entry name and the message can differ: hideobjects runs "hide" and showobjects runs "show".
BOX_ENTRY(jpatchercontroller_bringtofront, "bringtofront")
BOX_ENTRY(jpatchercontroller_sendtoback, "sendtoback")
BOX_ENTRY(jpatchercontroller_bringforward, "bringforward")
BOX_ENTRY(jpatchercontroller_sendbackward, "sendbackward")
BOX_ENTRY(jpatchercontroller_hideobjects, "hide")
BOX_ENTRY(jpatchercontroller_showobjects, "show")
BOX_ENTRY(jpatchercontroller_ignoreclick, "ignoreclick")
BOX_ENTRY(jpatchercontroller_respondtoclick, "respondtoclick")

KIV_EXPORT long jpatchercontroller_setpatcherattr(object *controller, symbol *attr, long count,
                                                  atom *values)
{
    // Like jpatchercontroller_setattr, but the target is the patcher itself, so no boxes follow
    // the values and there is no inherited flag.
    Atoms args{jedit_sym(attr), jedit_long(count)};
    if (count > 0 && values)
        args.insert(args.end(), values, values + count);
    return jedit_call(controller, "setpatcherattr", args);
}

// Cords are packed as plain object atoms, in the order given by the caller.
KIV_EXPORT long jpatchercontroller_alignlines(object *controller, long nlines, object **lines)
{
    Atoms args = box_atoms(nlines, lines);
    return jedit_call(controller, "alignlines", args);
}

KIV_EXPORT long jpatchercontroller_route(object *controller, long nlines, object **lines)
{
    Atoms args = box_atoms(nlines, lines);
    return jedit_call(controller, "route", args);
}

KIV_EXPORT long jpatchercontroller_restoreundo(object *, t_dictionary *)
{
    // A history read from a document could replay any recorded message, so
    // history is rebuilt only from the program's own editor logs.
    return -1;
}

// Packs the cord, the box and the inlet in that order. The two objects are passed on without a
// check here.
KIV_EXPORT long jpatchercontroller_completeconnection(object *controller, object *line, object *box,
                                                      long inlet)
{
    Atoms args{jedit_obj(line), jedit_obj(box), jedit_long(inlet)};
    return jedit_call(controller, "completeconnection", args);
}

BOX_ENTRY(jpatchercontroller_includebg, "includebg")
BOX_ENTRY(jpatchercontroller_excludebg, "excludebg")

KIV_EXPORT long jpatchercontroller_replaceboxes(object *controller, long flags, t_dictionary *d,
                                                long nboxes, object **boxes)
{
    // The operation needs the dictionary as its second atom, so a null one is refused before
    // anything is packed.
    if (!d)
        return -1;
    Atoms args{jedit_long(flags), jedit_obj(d)};
    Atoms b = box_atoms(nboxes, boxes);
    args.insert(args.end(), b.begin(), b.end());
    return jedit_call(controller, "replace", args);
}

namespace {

// Bend point edits: one step, "midpoints" before (unless told not to) and
// after.
long reshape_lines(object *controller, const char *key, bool record_before, long nlines,
                   object **lines, const std::function<void(object *)> &shape)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    Atoms a = box_atoms(nlines, lines);
    // Turns the atoms into cords through the controller. If none is left the call fails here,
    // before a level is opened, so no empty step can result.
    std::vector<object *> cords = jedit_linesfrom(c, (long)a.size(), a.data());
    if (cords.empty())
        return -1;
    bool opened = jedit_open_level(c, key);
    // The old points must be saved before shape runs, or undo would bring back the changed ones.
    // If this call did not open the level, the cords are still reshaped but nothing is recorded
    // here.
    if (opened && record_before)
        jedit_saveattr(c, false, cords, _sym_midpoints);
    for (object *l : cords)
        shape(l);
    // Saved after all the cords have their new form, so that redo sets the final points.
    if (opened)
        jedit_saveattr(c, true, cords, _sym_midpoints);
    jedit_close_level(c, opened);
    return 0;
}

// Shifts the bend points of one cord. The attribute is a flat list of x, y pairs: 10, 20, 30, 40
// moved by 5, -5 becomes 15, 15, 35, 35.
void offset_midpoints(object *line, double dx, double dy)
{
    Atoms v = jedit_attrvalues(line, _sym_midpoints);
    // The test on i + 1 stops before an unpaired last value, which is left unchanged; an empty
    // list is not entered at all.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        atom_setfloat(&v[i], atom_getfloat(&v[i]) + dx);
        atom_setfloat(&v[i + 1], atom_getfloat(&v[i + 1]) + dy);
    }
    object_attr_setvalueof(line, _sym_midpoints, (long)v.size(), v.data());
}

}  // namespace

// Straightens the cords by giving each an empty point list. The old points are always recorded, so
// undo can bring the bends back.
KIV_EXPORT long jpatchercontroller_removesegments(object *controller, long nlines, object **lines)
{
    return reshape_lines(controller, "removesegments", true, nlines, lines,
                         [](object *l) { object_attr_setvalueof(l, _sym_midpoints, 0, nullptr); });
}

KIV_EXPORT long jpatchercontroller_removesegment(object *controller, object *line, long index)
{
    // A single cord is passed as an array of one. The index is not checked here; it goes to the
    // cord with the message.
    return reshape_lines(controller, "removesegment", true, 1, &line, [index](object *l) {
        atom a = jedit_long(index);
        object_method_typed(l, _sym_removesegment, 1, &a, nullptr);
    });
}

// With record at 0 the points before the move are not saved, which suits the later moves of one
// drag. The points after the move are recorded either way.
KIV_EXPORT long jpatchercontroller_movesegment(object *controller, object *line, long record,
                                               long index, double x, double y)
{
    // The lambda captures by reference, which is fine because reshape_lines runs it before it
    // returns and does not keep it.
    return reshape_lines(controller, "movelines", record != 0, 1, &line,
                         [&](object *l) { jpatchline_movesegment(l, index, x, y, 0); });
}

// Moves all the bend points of the given cords by the same distance. Record has the same meaning
// as in jpatchercontroller_movesegment.
KIV_EXPORT long jpatchercontroller_movelines(object *controller, long record, long nlines,
                                             object **lines, double dx, double dy)
{
    return reshape_lines(controller, "movelines", record != 0, nlines, lines,
                         [&](object *l) { offset_midpoints(l, dx, dy); });
}

// Records the present bend points without changing them, on the do list or the undo list. A caller
// can save the starting points with it and then move the cords with record at 0.
KIV_EXPORT long jpatchercontroller_savelinemidpoints(object *controller, long do_list, long nlines,
                                                     object **lines)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    Atoms a = box_atoms(nlines, lines);
    std::vector<object *> cords = jedit_linesfrom(c, (long)a.size(), a.data());
    if (cords.empty())
        return -1;
    bool opened = jedit_open_level(c, "movelines");
    // Nothing is recorded unless this call opened the level, yet the call still returns 0.
    if (opened)
        jedit_saveattr(c, do_list != 0, cords, _sym_midpoints);
    jedit_close_level(c, opened);
    return 0;
}

KIV_EXPORT long jpatchercontroller_setparameterattr(object *controller, symbol *name, symbol *attr,
                                                    long count, atom *values)
{
    // The parameter is given by name and not as an object; the count precedes the values as in the
    // other attribute calls.
    Atoms args{jedit_sym(name), jedit_sym(attr), jedit_long(count)};
    if (count > 0 && values)
        args.insert(args.end(), values, values + count);
    return jedit_call(controller, "setparameterattr", args);
}

// Sets one attribute for each key of the dictionary, on all the given boxes. The attribute name is
// the prefix, an underscore and the key: prefix "text" and key "color" give "text_color".
KIV_EXPORT long jpatchercontroller_applynamedattrs(object *controller, const char *prefix,
                                                   t_dictionary *d, long inherited, long nboxes,
                                                   object **boxes)
{
    if (!jpatchercontroller_cast(controller) || !prefix || !d || nboxes < 1 || !boxes)
        return -1;
    long nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) != 0)
        return -1;
    long r = 0;
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *v = nullptr;
        // A key whose value cannot be read as atoms is passed over and does not count as an error.
        if (dictionary_getatoms(d, keys[i], &n, &v) != 0)
            continue;
        char name[1024];
        // A name longer than 1023 characters is cut to fit, so two very long keys could come out
        // as the same attribute.
        std::snprintf(name, sizeof name, "%s_%s", prefix, keys[i]->name);
        // A failure is remembered but does not stop the loop, so the remaining attributes are
        // still set. No level is opened here; a caller that wants one step must open a transaction
        // around the call.
        if (jpatchercontroller_setattr(controller, gensym(name), inherited, n, v, nboxes, boxes))
            r = -1;
    }
    // Only the key array is released; the dictionary and its values stay with the caller.
    if (keys)
        dictionary_freekeys(d, nkeys, keys);
    return r;
}

// Changes no box. The result only tells whether the controller is valid and the count is not
// negative.
KIV_EXPORT long jpatchercontroller_reapplystyleattrs(object *controller, long nboxes, object **,
                                                     long)
{
    // No box is served by a style yet, so no attribute has an inherited
    // value to take back.
    return jpatchercontroller_cast(controller) && nboxes >= 0 ? 0 : -1;
}

namespace {

// An older prototype file is patcher text: its first box, made in a
// patcher of its own, as {"boxes": [{"box": ...}]}; null without one.
t_dictionary *prototype_fromtext(symbol *cls, symbol *name)
{
    // Starts as null and is freed at the end if it was set, even when the read reported an error.
    t_binbuf *text = nullptr;
    const long err = prototype_getbinbuf(cls, name, &text);
    t_dictionary *proto = nullptr;
    if (err == 0 && text) {
        // The text is pasted into a temporary patcher, so the user's patcher and its undo history
        // are not touched.
        object *scratch = jpatcher_new_fromdictionary(nullptr);
        if (scratch) {
            jpatcher_pastefrombinbuf(scratch, text, 1);
            // Only the first object counts; others in the text are ignored. With none, proto stays
            // null and the caller treats it as no prototype.
            if (object *first = jpatcher_get_firstobject(scratch)) {
                t_dictionary *inner = dictionary_new();
                // The box writes itself into the inner dictionary, so its description must be
                // taken before the temporary patcher is freed below.
                object_method(first, _sym_appendtodictionary, inner);
                t_dictionary *wrapper = dictionary_new();
                dictionary_appenddictionary(wrapper, _sym_box, &inner->ob);
                atom item = jedit_obj(wrapper);
                proto = dictionary_new();
                dictionary_appendatoms(proto, _sym_boxes, 1, &item);
            }
            object_free(scratch);
        }
    }
    if (text)
        object_free(text);
    return proto;
}

}  // namespace

KIV_EXPORT long jpatchercontroller_applyboxprototype(object *controller, object *box, symbol *name,
                                                     long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    // The box must belong to this controller's patcher, since the step is recorded in that
    // patcher's history.
    if (!c || !box || !name || jbox_get_patcher(box) != c->patcher)
        return -1;
    t_dictionary *proto = nullptr;
    // Tries the dictionary form first and reads the older text form only if that gives nothing.
    if (prototype_getdictionary(jbox_boxclass(box), name, &proto) != 0 || !proto)
        proto = prototype_fromtext(jbox_boxclass(box), name);
    // Having no prototype is not an error: the box stays as it is and the result is 0.
    if (!proto)
        return 0;
    char title[1024];
    // The step title holds the prototype's name, cut to 1023 characters if it is longer.
    std::snprintf(title, sizeof title, "%s (%s)", jedit_keytext("applyprototype"), name->name);
    long r = -1;
    // While a step is being undone or redone no new transaction may be opened, so the box is not
    // replaced and the result stays -1.
    if (!jedit_replaying(c)) {
        jpatchercontroller_begintransaction(controller, title);
        // The transaction gives the step this title, since the outermost begin names it. It is
        // ended even if the replacement fails; it then adds a step only if something was recorded.
        r = jpatchercontroller_replaceboxes(controller, flags, proto, 1, &box);
        jpatchercontroller_endtransaction(controller);
    }
    // Freed on both paths, after the replacement has used it; both ways of loading the prototype
    // leave it to this function.
    object_free(proto);
    return r;
}

KIV_EXPORT long jpatchercontroller_fixwidth(object *controller, symbol *which, long nboxes,
                                            object **boxes)
{
    // Without a rectangle name the patching rectangle is used, so the first atom is always a
    // symbol and the boxes start at the second.
    Atoms args{jedit_sym(which ? which : _sym_patching_rect)};
    Atoms b = box_atoms(nboxes, boxes);
    args.insert(args.end(), b.begin(), b.end());
    return jedit_call(controller, "fixwidth", args);
}
