// Connecting boxes of a patcher: a cord from an outlet of one box to an
// inlet of another, after the checks a user's connection passes (both boxes
// in this patcher, not the same box, the outlet and inlet exist); hidden
// cords; and disconnecting. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "core/internal/callcast.h"

#include <algorithm>
#include <vector>

namespace {

// Makes the cord that jpatcher_connect, jpatcher_hiddenconnect and jpatcher_connectobj share, or
// returns null without making one when a check fails. It does not look for a cord that already
// joins the same ends; jpatcher_connectobj does that before it comes here.
object *connect_cord(object *patcher, object *box1, long outletnum, object *box2, long inletnum)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !jbox_isbox(box1) || !jbox_isbox(box2) || box1 == box2 ||
        jbox_get_patcher(box1) != patcher || jbox_get_patcher(box2) != patcher)
        return nullptr;
    // A box marked bogus skips the lookup, so a cord to it can be made with an outlet or inlet
    // number that the box cannot confirm.
    if (!jbox_get_bogus(box1) && !jbox_getoutlet(box1, outletnum))
        return nullptr;
    if (!jbox_get_bogus(box2) && !jbox_getinlet(box2, inletnum))
        return nullptr;
    // The order of the five atoms is what the cord's constructor receives: patcher, source box,
    // outlet number, destination box, inlet number. Swapping the two pairs would turn the cord
    // around.
    atom a[5];
    atom_setobj(a, patcher);
    atom_setobj(a + 1, box1);
    atom_setlong(a + 2, outletnum);
    atom_setobj(a + 3, box2);
    atom_setlong(a + 4, inletnum);
    return (object *)object_new_typed(_sym_nobox, _sym_jpatchline, 5, a);
}

}  // namespace

// Reduces the cord to 0 for made and -1 for refused. It leaves p->lastline alone, so a later
// "lcolor" still colours the cord last made through jpatcher_connectobj.
KIV_EXPORT long jpatcher_connect(object *patcher, object *box1, long outletnum, object *box2,
                                 long inletnum)
{
    return connect_cord(patcher, box1, outletnum, box2, inletnum) ? 0 : -1;
}

KIV_EXPORT long jpatcher_hiddenconnect(object *patcher, object *box1, long outletnum, object *box2,
                                       long inletnum)
{
    object *line = connect_cord(patcher, box1, outletnum, box2, inletnum);
    if (!line)
        return -1;
    // The cord is built visible or not by its constructor's own rule, so the flag is set
    // afterwards, once the cord is known to exist.
    jpatchline_set_hidden(line, 1);
    return 0;
}

// A cord matches when both boxes and both numbers agree; the boxes are compared as pointers and
// not read. The first match is freed and ends the walk, so one call removes at most one cord, and
// -1 means that none matched.
KIV_EXPORT long jpatcher_disconnect(object *patcher, object *box1, long outletnum, object *box2,
                                    long inletnum)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        if (l && l->box1 == box1 && l->outletnum == outletnum && l->box2 == box2 &&
            l->inletnum == inletnum) {
            object_free(l);
            return 0;
        }
    }
    return -1;
}

KIV_EXPORT void set_jrgba_from_boxcolor_index(long index, t_jrgba *c)
{
    // The table is 1-based; jbox_colortable sends anything out of range to
    // its first row.
    jbox_colortable(index - 1, c);
}

// The fullest way to connect, used by the "connect" message: it refuses a second cord between the
// same ends, records the new cord in p->lastline, then applies colour and hiding. The unnamed
// object argument is ignored. A colorindex of 0 leaves the cord's colour as it was made.
KIV_EXPORT long jpatcher_connectobj(object *patcher, object *box1, long outletnum, object *box2,
                                    long inletnum, object *, short colorindex, short hidden)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !box1 || !box2)
        return -1;
    // A duplicate returns before p->lastline is touched, so the field keeps its earlier value.
    // fasten_msg clears it beforehand for this reason.
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        if (l && l->box1 == box1 && l->outletnum == outletnum && l->box2 == box2 &&
            l->inletnum == inletnum)
            return -1;
    }
    object *line = connect_cord(patcher, box1, outletnum, box2, inletnum);
    // Stored before the test, so that a refused connection leaves null here and a following
    // "lcolor" does nothing instead of recolouring an older cord.
    p->lastline = line;
    if (!line)
        return -1;
    if (colorindex) {
        t_jrgba c;
        set_jrgba_from_boxcolor_index(colorindex - 1, &c);
        jpatchline_setcolor(line, &c);
    }
    if (hidden)
        jpatchline_set_hidden(line, 1);
    return 0;
}

namespace {

// A box of the old text's "connect": the object itself, or an index into
// the box list counted from the back.
bool connect_box(jpatcher_record *p, const atom *a, object **box)
{
    // An object atom is passed on as it is; connect_cord later checks that it is a box of this
    // patcher.
    if (atom_gettype(a) == ATOM_OBJ) {
        *box = (object *)atom_getobj(a);
        return true;
    }
    if (atom_gettype(a) != ATOM_LONG)
        return false;
    // An index outside the list still counts as a well-formed argument: the box becomes null and
    // true is returned. The message then fails quietly in jpatcher_connectobj with -1, while an
    // atom of the wrong type makes connect_msg post an error.
    long index = (long)atom_getlong(a);
    *box = index >= 0 && index < linklist_getsize(p->boxes)
               ? (object *)linklist_getindex(p->boxes, index)
               : nullptr;
    return true;
}

// Takes source box, outlet, destination box, inlet and an optional fifth integer for colour or
// hiding. The tests run from left to right, so argc and argv are checked before an atom is read.
long connect_msg(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    object *box1 = nullptr, *box2 = nullptr;
    bool valid = argc >= 4 && argv && connect_box(p, argv, &box1) &&
                 atom_gettype(argv + 1) == ATOM_LONG && connect_box(p, argv + 2, &box2) &&
                 atom_gettype(argv + 3) == ATOM_LONG &&
                 (argc < 5 || atom_gettype(argv + 4) == ATOM_LONG);
    if (!valid) {
        post("patcher: connect: invalid arguments");
        return -1;
    }
    short colorindex = 0, hidden = p->hidenewboxes ? 1 : 0;
    // The fifth atom replaces the hidenewboxes default altogether. A negative value hides the
    // cord, 0 gives a visible cord with no colour set, and a positive value is the colour index,
    // held to what a short can store: 40000 becomes 32767 instead of wrapping to a negative
    // number.
    if (argc >= 5) {
        long c = (long)atom_getlong(argv + 4);
        hidden = c < 0 ? 1 : 0;
        colorindex = c > 0 ? (short)std::min(c, 32767L) : 0;
    }
    return jpatcher_connectobj(&p->ob, box1, (long)atom_getlong(argv + 1), box2,
                               (long)atom_getlong(argv + 3), nullptr, colorindex, hidden);
}

// Runs the rest of the message with hidenewboxes raised: "hidden connect 0 0 1 0" sends "connect"
// with four atoms to this same patcher, and connect_msg picks up the flag. A message with no
// leading symbol is ignored and gives 0.
long hidden_msg(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return 0;
    // The earlier value is put back, not 0, so a nested "hidden" or a patcher that already had the
    // flag raised keeps its state.
    char saved = p->hidenewboxes;
    p->hidenewboxes = 1;
    atom rv{};
    object_method_typed(&p->ob, atom_getsym(argv), argc - 1, argv + 1, &rv);
    p->hidenewboxes = saved;
    return (long)atom_getlong(&rv);
}

// Colours the cord in p->lastline. 1 is a fixed grey, 0 or less takes the patcher's own cord
// colour, and larger numbers go to the box colour table: 3 reads row 2, counted from zero.
void lcolor_msg(jpatcher_record *p, long n)
{
    if (!p->lastline)
        return;
    t_jrgba c;
    if (n == 1)
        c = {0.6667, 0.6667, 0.6667, 1.0};
    else if (n <= 0)
        jpatcher_get_patchlinecolor(&p->ob, &c);
    else
        set_jrgba_from_boxcolor_index(n, &c);
    jpatchline_setcolor(p->lastline, &c);
}

void objectname_msg(jpatcher_record *, symbol *, long argc, atom *argv)
{
    // The newest box is found through a global symbol, not through this patcher. Its thing may be
    // empty or another kind of object, hence the jbox_isbox test before the name is set.
    object *newest = _sym_g_kiv_newest_box->thing;
    if (argc >= 1 && argv && atom_gettype(argv) == ATOM_SYM && jbox_isbox(newest))
        jbox_set_varname(newest, atom_getsym(argv));
}

// The old text's cord with bends: "connect"'s four atoms, then x y pairs.
long fasten_msg(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    // Cleared first because a connection refused early does not write the field; the bends could
    // otherwise land on a cord from an earlier message.
    p->lastline = nullptr;
    // At most four atoms are passed on, so the first x coordinate is not taken for the colour
    // argument of "connect". Hiding then follows hidenewboxes.
    long err = connect_msg(p, s, std::min(argc, 4L), argv);
    if (err || !p->lastline || argc <= 4)
        return err;
    // Clearing the lowest bit drops an x without its y: with 9 atoms, 5 follow the ends, n becomes
    // 4, and two points are stored. Coordinates are read as integers and stored as floats.
    long n = (argc - 4) & ~1L;
    std::vector<atom> points((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setfloat(&points[(size_t)i], (double)atom_getlong(argv + 4 + i));
    if (n)
        object_attr_setvalueof(p->lastline, _sym_midpoints, n, points.data());
    return 0;
}

// Frees the cords that run through one inlet or outlet of a box's object,
// and with the flag the inlet or outlet itself.
long freelinesconnectedto_msg(jpatcher_record *p, object *box, long flag, object *io)
{
    if (!io)
        return -1;
    // The cords go before the inlet or outlet does, since they are matched by their pointers to
    // it.
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        if (l && (l->outlet == io || l->inlet == io))
            object_free(l);
    }
    if (!flag)
        return 0;
    // From here io is gone. When box is not a box the work ends with 0, as there is nothing to
    // renumber or redraw.
    object_free(io);
    if (!jbox_isbox(box))
        return 0;
    // The box reads its inlets and outlets from its object; the cords that
    // stay take the numbers their inlets and outlets now have.
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        // Numbers move down when an earlier one goes: after the second of three inlets is freed, a
        // cord into the third, number 2, becomes a cord into number 1. The notification and redraw
        // follow once the numbers are right.
        if (l && (l->box1 == box || l->box2 == box))
            jpatchline_renumber(l);
    }
    jpatcher_boxnotify(&p->ob, box, _sym_inletoutlet);
    jbox_redraw((t_jbox *)box);
    return 0;
}

}  // namespace

// as_method hides the real signatures, so each type list must agree with its handler. ATOM_GIMME
// handlers take symbol, count and atoms, "lcolor" takes one integer, and ATOM_CANT marks a method
// with raw pointer arguments that is called from code and not by a typed message.
void jpatcher_addconnectmethods(kivclass *c)
{
    class_addmethod(c, as_method(connect_msg), "connect", ATOM_GIMME, 0);
    class_addmethod(c, as_method(fasten_msg), "fasten", ATOM_GIMME, 0);
    class_addmethod(c, as_method(hidden_msg), "hidden", ATOM_GIMME, 0);
    class_addmethod(c, as_method(lcolor_msg), "lcolor", ATOM_LONG, 0);
    class_addmethod(c, as_method(objectname_msg), "objectname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(freelinesconnectedto_msg), "freelinesconnectedto", ATOM_CANT, 0);
}
