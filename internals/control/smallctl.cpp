// Small control boxes: abs, accum, active, bag, bangbang ("b"), change, gate,
// int ("i"), stripnote, swap, fswap and switch. Each keeps only its own
// state; right inlets are typed inlets translating into "in1"/"ft1"/"in2"
// or plain inlets whose destination the box moves (gate, switch). Main
// thread or the scheduler serving the box.

#include "internals/control/smallctl.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/atombuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// Writes at most 512 bytes including the terminator, so a caller's buffer must be that large; a
// null buffer is skipped.
void assist_text(char *out, const char *text)
{
    if (out)
        snprintf(out, 512, "%s", text);
}

// ======================= abs =======================

struct t_abs {
    object ob;
    outlet *out;
    // Fixed at creation by the type of the first argument. It decides both the outlet's type and
    // which branch the number methods take.
    long is_float;
};
// Filled by smallctl_initclass, which also tests it to tell whether the classes exist already.
kivclass *g_abs;

// The float form passes the integer through single precision, so 16777217 comes out as 16777216.
// The integer form negates in unsigned arithmetic because negating the smallest int64 would
// overflow; that one value comes back unchanged, still negative.
void abs_int(t_abs *x, int64_t n)
{
    if (x->is_float)
        outlet_float(x->out, std::fabs((double)(float)n));
    else
        outlet_int(x->out, n < 0 ? (int64_t)(0 - (uint64_t)n) : n);
}
// The integer form converts to an integer first and leaves the sign to abs_int, so the fraction is
// gone before the absolute value is taken.
void abs_float(t_abs *x, double f)
{
    if (x->is_float)
        outlet_float(x->out, std::fabs(f));
    else
        abs_int(x, ctl::trunc_int(f));
}
void abs_assist(t_abs *, void *, long kind, long, char *out)
{
    assist_text(out, kind == 1 ? " Input for Absolute Value" : " Absolute Value of Input");
}
void *abs_new(symbol *, long argc, atom *argv)
{
    t_abs *x = (t_abs *)object_alloc(g_abs);
    if (!x)
        return nullptr;
    x->is_float = argc > 0 && atom_gettype(argv) == ATOM_FLOAT;
    x->out = (outlet *)outlet_new(x, x->is_float ? "float" : "int");
    return x;
}

// ======================= accum =======================

struct t_accum {
    object ob;
    outlet *out;
    // A double in both forms: the integer form also keeps fractions between messages and loses
    // them only in what it sends.
    double value;
    long is_float;
};
kivclass *g_accum;

// The integer form rounds halves away from zero by shifting before truncation: 2.5 becomes 3.0 and
// sends 3, -2.5 becomes -3.0 and sends -3, 1.4 becomes 1.9 and sends 1. The stored value is not
// rounded.
void accum_bang(t_accum *x)
{
    if (x->is_float)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, ctl::trunc_int(x->value + (x->value < 0 ? -0.5 : 0.5)));
}
// The value passes through a double, so integers beyond 2^53 may be rounded to a neighbour before
// they are sent.
void accum_int(t_accum *x, int64_t n)
{
    x->value = (double)n;
    accum_bang(x);
}
void accum_float(t_accum *x, double f)
{
    x->value = f;
    accum_bang(x);
}
// Stores without output. An empty "set" leaves the value alone, and the integer form converts the
// argument to an integer first, so a fraction can enter it through "ft1" or "in2" but not here.
void accum_set(t_accum *x, symbol *, long argc, atom *argv)
{
    if (argc > 0)
        x->value = x->is_float ? atom_tofloat(argv) : (double)ctl::atom_int(argv);
}
// The two right inlets change the value silently; it is heard at the next bang. From 3, a 1.5 in
// the rightmost inlet stores 4.5, and a bang then sends 5 from the integer form.
void accum_in1(t_accum *x, int64_t n) { x->value += (double)n; }
void accum_ft1(t_accum *x, double f) { x->value += f; }
void accum_in2(t_accum *x, double f) { x->value *= f; }
void accum_assist(t_accum *, void *, long kind, long index, char *out)
{
    if (kind == 2)
        return assist_text(out, " Accumulator Output");
    assist_text(out, index == 0   ? " int Sets and Outputs Value, bang Outputs Value"
                     : index == 1 ? " Add Input to Current Value"
                                  : " Multiplies Current Value by Input");
}
void *accum_new(symbol *, long argc, atom *argv)
{
    // Checked before allocation, so a refused argument leaves nothing to release. No argument at
    // all is accepted and means an integer form starting at 0.
    if (argc > 0 && atom_gettype(argv) != ATOM_LONG && atom_gettype(argv) != ATOM_FLOAT) {
        error("accum: bad input arg");
        return nullptr;
    }
    t_accum *x = (t_accum *)object_alloc(g_accum);
    if (!x)
        return nullptr;
    x->is_float = argc > 0 && atom_gettype(argv) == ATOM_FLOAT;
    x->value = argc > 0 ? atom_tofloat(argv) : 0.0;
    // Inlets are made from right to left: the multiplier first, then the adder beside the left
    // inlet. Swapping the two steps would exchange their places and no longer match the assist
    // texts.
    inlet4(x, x, "float", "in2");
    if (x->is_float)
        floatin(x, 1);
    else
        intin(x, 1);
    x->out = (outlet *)outlet_new(x, x->is_float ? "float" : "int");
    return x;
}

// ======================= active =======================

struct t_active {
    object ob;
    outlet *out;
};
kivclass *g_active;

// Turns every non-zero number into 1, so the outlet carries only 0 or 1.
void active_int(t_active *x, int64_t n) { outlet_int(x->out, n != 0); }
void active_assist(t_active *, void *, long, long, char *out)
{
    assist_text(out, " 1 When Window Active, O When Window Inactive");
}
void *active_new(symbol *, long, atom *)
{
    t_active *x = (t_active *)object_alloc(g_active);
    if (x)
        x->out = (outlet *)outlet_new(x, "int");
    return x;
}

// ======================= bag =======================

struct t_bag {
    object ob;
    outlet *out;
    std::vector<int64_t> *items;  // newest first
    // The last number from the right inlet: non-zero makes the left inlet add, 0 makes it remove.
    int64_t add;
    // Non-zero when the first argument is a symbol, whatever its text; the same number may then be
    // held several times.
    long duplicates;
};
kivclass *g_bag;

// Removal takes the first match, which is the newest copy: 5 3 5 becomes 3 5 when 5 is removed.
// Removing an absent number does nothing, and without duplicates, adding a number already held
// leaves it at its old place.
void bag_int(t_bag *x, int64_t n)
{
    auto &v = *x->items;
    auto found = std::find(v.begin(), v.end(), n);
    if (!x->add) {
        if (found != v.end())
            v.erase(found);
    } else if (x->duplicates || found == v.end()) {
        v.insert(v.begin(), n);
    }
}
void bag_in1(t_bag *x, int64_t n) { x->add = n; }
void bag_bang(t_bag *x)
{
    std::vector<int64_t> copy = *x->items;  // a receiver may change the bag
    for (int64_t n : copy)
        outlet_int(x->out, n);
}
// Takes out the oldest item, the one at the back. It is removed before it is sent, so a message
// coming back from the outlet already finds the bag without it. An empty bag sends nothing.
void bag_cut(t_bag *x)
{
    if (x->items->empty())
        return;
    int64_t n = x->items->back();
    x->items->pop_back();
    outlet_int(x->out, n);
}
void bag_length(t_bag *x) { outlet_int(x->out, (int64_t)x->items->size()); }
void bag_clear(t_bag *x) { x->items->clear(); }
// Sends to the object named by the first argument instead of through the outlet. A second argument
// "length" sends the item count as one int; otherwise the items go out newest first, one int
// message each.
void bag_send(t_bag *x, symbol *, long argc, atom *argv)
{
    object *to = ctl::send_target((object *)x, argc, argv);
    if (!to)
        return;
    atom a;
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM && atom_getsym(argv + 1) == sym("length")) {
        atom_setlong(&a, (int64_t)x->items->size());
        typedmess(to, _sym_int, 1, &a);
        return;
    }
    // Copied for the same reason as in bag_bang: the target may send messages back that change the
    // vector during the loop.
    std::vector<int64_t> copy = *x->items;
    for (int64_t n : copy) {
        atom_setlong(&a, n);
        typedmess(to, _sym_int, 1, &a);
    }
}
void bag_assist(t_bag *, void *, long kind, long index, char *out)
{
    if (kind == 2)
        return assist_text(out, " Output for Items When bang is Received");
    assist_text(out, index == 0 ? " list Adds Items, bang Dumps Items" : " Item Value in List");
}
void *bag_new(symbol *, long argc, atom *argv)
{
    t_bag *x = (t_bag *)object_alloc(g_bag);
    if (!x)
        return nullptr;
    // The record comes from object_alloc, which runs no C++ constructor, so the vector is made
    // apart with new and bag_free must delete it.
    x->items = new std::vector<int64_t>;
    x->duplicates = argc > 0 && atom_gettype(argv) == ATOM_SYM;
    intin(x, 1);
    x->out = (outlet *)outlet_new(x, "int");
    return x;
}
void bag_free(t_bag *x) { delete x->items; }

// ======================= bangbang =======================

struct t_bangbang {
    object ob;
    long count;
    // Indexed from the left, count entries long; the array belongs to the object and is released
    // in bangbang_free.
    outlet **outs;
};
kivclass *g_bangbang;

// Fires from right to left: with three outlets the order is outs[2], outs[1], outs[0].
void bangbang_bang(t_bangbang *x)
{
    for (long k = x->count - 1; k >= 0; k--)
        outlet_bang(x->outs[k]);
}
void bangbang_any(t_bangbang *x, symbol *, long, atom *) { bangbang_bang(x); }
void bangbang_int(t_bangbang *x, int64_t) { bangbang_bang(x); }
void bangbang_float(t_bangbang *x, double) { bangbang_bang(x); }
void bangbang_assist(t_bangbang *x, void *, long kind, long index, char *out)
{
    if (kind == 1)
        return assist_text(out, "Any Message, Repeated as One or More bangs");
    // With a single outlet index 0 is also count - 1, and the first test wins.
    assist_text(out, index == x->count - 1 ? "First bang Output"
                     : index == 0          ? "Last bang Output"
                                           : "bang Output After Right Outlet");
}
void *bangbang_new(symbol *, long argc, atom *argv)
{
    t_bangbang *x = (t_bangbang *)object_alloc(g_bangbang);
    if (!x)
        return nullptr;
    int64_t n = argc > 0 ? ctl::atom_int(argv) : 2;
    // Fewer than 1 falls back to the default of 2 and more than 40 is cut to 40: 0 gives 2
    // outlets, 1 gives 1, 100 gives 40.
    x->count = n < 1 ? 2 : n > 40 ? 40 : n;
    x->outs = (outlet **)sysmem_newptrclear((t_ptr_size)(x->count * (long)sizeof(outlet *)));
    // Made from right to left so that outs[0] ends up leftmost, which bangbang_bang and the assist
    // indexes rely on.
    for (long k = x->count - 1; k >= 0; k--)
        x->outs[k] = (outlet *)outlet_new(x, "bang");
    return x;
}
void bangbang_free(t_bangbang *x) { sysmem_freeptr(x->outs); }

// ======================= change =======================

enum change_mode { CHANGE_ANY, CHANGE_UP, CHANGE_DOWN };
struct t_change {
    object ob;
    outlet *out, *rising, *falling;
    change_mode mode;
    long is_float;
    // Caches nonzero(&value). Whoever stores a new value must update this too, or the rising and
    // falling outlets would report the wrong transitions.
    long was_nonzero;
    atom value;
};
kivclass *g_change;

// Written so that NaN counts as non-zero, while -0.0 counts as zero. An atom that is not a float
// is read as an integer, so callers pass numbers only.
bool nonzero(const atom *a)
{
    return atom_gettype(a) == ATOM_FLOAT ? !(atom_getfloat(a) == 0.0) : atom_getlong(a) != 0;
}

// -1, 0 or 1 as a against b; NaN compares unequal and greater.
int compare(const atom *a, const atom *b)
{
    // Two integers are compared as integers, since large neighbours beyond 2^53 could look equal
    // as doubles.
    if (atom_gettype(a) == ATOM_LONG && atom_gettype(b) == ATOM_LONG)
        return atom_getlong(a) < atom_getlong(b) ? -1 : atom_getlong(a) > atom_getlong(b);
    // Mixed types meet as doubles, so int 3 and float 3.0 are equal.
    double x = atom_tofloat(a), y = atom_tofloat(b);
    return x == y ? 0 : x < y ? -1 : 1;
}

// Shared by the number inlet and "set". Equal input returns before anything is stored, so the held
// atom keeps its type too. NaN is never equal, not even to a held NaN, so each NaN passes.
void change_value(t_change *x, const atom *in, bool output)
{
    int order = compare(in, &x->value);
    if (order == 0)
        return;
    bool was = x->was_nonzero;
    // The new state is complete before any outlet is called: a message that comes back during
    // output is compared with this value, not with the old one.
    x->value = *in;
    bool now = nonzero(in);
    x->was_nonzero = now;
    // The silent path still moves the reference: after 0, "set 5" and then 7, the 7 is sent but
    // the rising outlet stays quiet, as 5 was already non-zero.
    if (!output)
        return;
    // Outlets fire from right to left: going from 5 to 0 sends 1 from the falling outlet and then
    // 0 from the left, and going from 0 to 5 sends 1 from the rising outlet and then 5.
    if (!now && was)
        outlet_int(x->falling, 1);
    if (now && !was)
        outlet_int(x->rising, 1);
    // The two direction modes send a marker, not the number: 3 to 5 sends 1 in the up mode and
    // nothing from the left outlet in the down mode. The value is stored either way, so each input
    // is judged against the one before it.
    if (x->mode == CHANGE_UP) {
        if (order > 0)
            outlet_int(x->out, 1);
    } else if (x->mode == CHANGE_DOWN) {
        if (order < 0)
            outlet_int(x->out, -1);
    } else if (atom_gettype(in) == ATOM_FLOAT) {
        outlet_float(x->out, atom_getfloat(in));
    } else {
        outlet_int(x->out, atom_getlong(in));
    }
}
void change_int(t_change *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    change_value(x, &a, true);
}
void change_float(t_change *x, double f)
{
    atom a;
    // The creation argument's type decides: in the integer form the fraction is dropped before the
    // comparison, so 3.2 followed by 3.7 counts as no change.
    if (x->is_float)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, ctl::trunc_int(f));
    change_value(x, &a, true);
}
// The atom is stored with its own type, even in the integer form: after "set 3.5" an int 3 is
// compared as 3.0 and counts as a decrease. Symbols and an empty message are ignored.
void change_set(t_change *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT))
        change_value(x, argv, false);
}
// Symbols are unique per name, so comparing pointers is enough. Any other symbol selects the plain
// mode, which is how a "mode" message leaves "+" or "-".
change_mode mode_of(symbol *s)
{
    return s == sym("+") ? CHANGE_UP : s == _sym_dash ? CHANGE_DOWN : CHANGE_ANY;
}
void change_mode_m(t_change *x, symbol *s) { x->mode = mode_of(s); }
void change_assist(t_change *, void *, long kind, long index, char *out)
{
    if (kind == 1)
        return assist_text(out, " Repeated to Output if Number Changes");
    assist_text(out, index == 0   ? " Number if it Changes"
                     : index == 1 ? " 1 for Logical Transition from 0 to Non-Zero"
                                  : " 1 for Logical Transition from Non-Zero to 0");
}
void *change_new(symbol *, long argc, atom *argv)
{
    t_change *x = (t_change *)object_alloc(g_change);
    if (!x)
        return nullptr;
    atom_setlong(&x->value, 0);
    // Index of the mode argument: 0 when no starting number is given, 1 after one, so both "+"
    // alone and "5 +" work.
    long k = 0;
    if (argc > 0 && (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT)) {
        x->value = argv[0];
        x->is_float = atom_gettype(argv) == ATOM_FLOAT;
        k = 1;
    }
    // Derived from the starting value, so a box created with 5 does not report a rise on its first
    // non-zero input.
    x->was_nonzero = nonzero(&x->value);
    if (k < argc && atom_gettype(argv + k) == ATOM_SYM)
        x->mode = mode_of(atom_getsym(argv + k));
    // Made from right to left. The left outlet is left untyped because it may carry ints or
    // floats.
    x->falling = (outlet *)outlet_new(x, "int");
    x->rising = (outlet *)outlet_new(x, "int");
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

// ======================= gate =======================

struct t_gate {
    object ob;
    long count;
    outlet **outs;
    // The right inlet. It has no method of its own here; inlet_to points it at the open outlet or
    // at nothing.
    inlet *data;
    long state;  // 0 closed, else the open outlet, 1-based
};
kivclass *g_gate;

// Negative numbers open outlet 1 and numbers beyond the last open the last one: with 4 outlets, -3
// opens 1, 2 opens 2 and 9 opens 4. Data is then passed by the inlet's destination, so state and
// destination must change together.
void gate_int(t_gate *x, int64_t n)
{
    if (n == 0)
        x->state = 0;
    else
        x->state = n < 0 ? 1 : (n > x->count ? x->count : (long)n);
    inlet_to(x->data, x->state ? x->outs[x->state - 1] : nullptr);
}
// Reports the state through the leftmost outlet, whether or not that outlet is the open one.
void gate_bang(t_gate *x) { outlet_int(x->outs[0], x->state); }
// Sets the flag for the leftmost inlet, the control one, and clears it for data inlets. The switch
// class uses it as well.
void gate_inletinfo(t_gate *, void *, long index, char *flag)
{
    if (flag)
        *flag = index == 0;
}
void gate_assist(t_gate *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        return assist_text(out, index == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet"
                                           : " Incoming Gated Messages");
    snprintf(out, 512, "Gate Output %ld (Currently %s)", index + 1,
             x->state == index + 1 ? "Open" : "Closed");
}
void *gate_new(symbol *, long argc, atom *argv)
{
    t_gate *x = (t_gate *)object_alloc(g_gate);
    if (!x)
        return nullptr;
    int64_t n = argc > 0 ? ctl::atom_int(argv) : 1;
    x->count = n < 2 ? 1 : n > 100 ? 100 : n;
    int64_t open = argc > 1 ? ctl::atom_int(argv + 1) : 0;
    // Unlike gate_int, a negative starting argument leaves the gate closed; one that is too large
    // opens the last outlet.
    x->state = open < 0 ? 0 : open > x->count ? x->count : open;
    x->outs = (outlet **)sysmem_newptrclear((t_ptr_size)(x->count * (long)sizeof(outlet *)));
    x->data = inlet_new(x, nullptr);
    for (long k = x->count - 1; k >= 0; k--)
        x->outs[k] = (outlet *)outlet_new(x, nullptr);
    // Must follow the loop above: the starting outlet has to exist before the inlet can be pointed
    // at it.
    inlet_to(x->data, x->state ? x->outs[x->state - 1] : nullptr);
    return x;
}
void gate_free(t_gate *x) { sysmem_freeptr(x->outs); }

// ======================= int =======================

struct t_int {
    object ob;
    outlet *out;
    int64_t value;
};
kivclass *g_int;

void int_bang(t_int *x) { outlet_int(x->out, x->value); }
// Stores before sending, so a bang that comes back during output repeats the new number.
void int_int(t_int *x, int64_t n)
{
    x->value = n;
    int_bang(x);
}
void int_float(t_int *x, double f) { int_int(x, ctl::trunc_int(f)); }
void int_in1(t_int *x, int64_t n) { x->value = n; }
// Sends the value to the named object and nothing through the outlet. An integer second argument
// is stored first and stays the box's value; an argument of another type is ignored and the held
// value is sent.
void int_send(t_int *x, symbol *, long argc, atom *argv)
{
    object *to = ctl::send_target((object *)x, argc, argv);
    if (!to)
        return;
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
        x->value = atom_getlong(argv + 1);
    atom a;
    atom_setlong(&a, x->value);
    typedmess(to, _sym_int, 1, &a);
}
void int_assist(t_int *, void *, long kind, long index, char *out)
{
    if (kind == 2)
        return assist_text(out, " Value");
    assist_text(out, index == 0 ? " bang Outputs Value, int Sets and Outputs Value"
                                : " Set Value Without Output");
}
void *int_new(symbol *, long argc, atom *argv)
{
    t_int *x = (t_int *)object_alloc(g_int);
    if (!x)
        return nullptr;
    x->value = argc > 0 ? ctl::atom_int(argv) : 0;
    intin(x, 1);
    x->out = (outlet *)outlet_new(x, "int");
    return x;
}

// ======================= stripnote =======================

struct t_stripnote {
    object ob;
    outlet *pitch, *velocity;
    // The last velocity received on the right inlet; 0 silences the pitches that follow.
    int64_t vel;
};
kivclass *g_stripnote;

// A pitch with velocity 0 is a note-off and is dropped whole. Otherwise velocity goes out before
// pitch, so a receiver triggered by the pitch already has its velocity.
void stripnote_int(t_stripnote *x, int64_t pitch)
{
    if (x->vel == 0)
        return;
    outlet_int(x->velocity, x->vel);
    outlet_int(x->pitch, pitch);
}
void stripnote_float(t_stripnote *x, double f) { stripnote_int(x, ctl::trunc_int(f)); }
void stripnote_in1(t_stripnote *x, int64_t v) { x->vel = v; }
void stripnote_ft1(t_stripnote *x, double v) { x->vel = ctl::trunc_int(v); }
void stripnote_assist(t_stripnote *, void *, long kind, long index, char *out)
{
    if (kind == 1)
        return assist_text(out, index == 0 ? " Pitch (from notein Left Outlet)"
                                           : " Velocity (from notein Velocity Outlet)");
    assist_text(out, index == 0 ? " Pitch" : " Velocity if Note-on Message");
}
void *stripnote_new(symbol *, long, atom *)
{
    t_stripnote *x = (t_stripnote *)object_alloc(g_stripnote);
    if (!x)
        return nullptr;
    intin(x, 1);
    x->velocity = (outlet *)outlet_new(x, "int");
    x->pitch = (outlet *)outlet_new(x, "int");
    return x;
}

// ======================= swap / fswap =======================

struct t_swap {
    object ob;
    outlet *left, *right;
    // Named after the inlets that set them: lvalue leaves by the right outlet and rvalue by the
    // left.
    atom lvalue, rvalue;
    long left_float;
};
kivclass *g_swap, *g_fswap;

// The right outlet fires first: with 5 from the left inlet and 7 from the right, 5 goes out on the
// right and then 7 on the left. The right-hand value is read only after the first send, so a
// change made by that send is included.
void swap_bang(t_swap *x)
{
    if (x->left_float)
        outlet_float(x->right, atom_tofloat(&x->lvalue));
    else
        outlet_int(x->right, ctl::atom_int(&x->lvalue));
    if (atom_gettype(&x->rvalue) == ATOM_FLOAT)
        outlet_float(x->left, atom_getfloat(&x->rvalue));
    else
        outlet_int(x->left, atom_getlong(&x->rvalue));
}
void swap_int(t_swap *x, int64_t n)
{
    if (x->left_float)
        atom_setfloat(&x->lvalue, (double)n);
    else
        atom_setlong(&x->lvalue, n);
    swap_bang(x);
}
void swap_float(t_swap *x, double f)
{
    if (x->left_float)
        atom_setfloat(&x->lvalue, f);
    else
        atom_setlong(&x->lvalue, ctl::trunc_int(f));
    swap_bang(x);
}
// Keeps the type already held: once rvalue is a float, integers are stored as floats.
void swap_in1(t_swap *x, int64_t n)
{
    if (atom_gettype(&x->rvalue) == ATOM_FLOAT)
        atom_setfloat(&x->rvalue, (double)n);
    else
        atom_setlong(&x->rvalue, n);
}
// Makes rvalue a float for good, since swap_in1 keeps that type and nothing else rewrites it.
void swap_ft1(t_swap *x, double f) { atom_setfloat(&x->rvalue, f); }
void swap_assist(t_swap *, void *, long kind, long index, char *out)
{
    if (kind == 1)
        return assist_text(out, index == 0 ? " Sets Value for Right Outlet, Causes Output"
                                           : " Sets Value for Left Outlet");
    assist_text(out, index == 0 ? " Value From Right Inlet" : " Value From Left Inlet");
}
// Builds both boxes, which differ only in class and in left_float. Extra arguments cause a
// warning, not a failure.
void *swap_make(kivclass *c, long left_float, long argc, atom *argv)
{
    if (argc > 1)
        warn("swap: too many arguments");
    t_swap *x = (t_swap *)object_alloc(c);
    if (!x)
        return nullptr;
    x->left_float = left_float;
    atom_setlong(&x->lvalue, 0);
    if (argc > 0 && atom_gettype(argv) == ATOM_FLOAT)
        x->rvalue = argv[0];
    else
        atom_setlong(&x->rvalue, argc > 0 ? ctl::atom_int(argv) : 0);
    // The type of the right-hand value, not left_float, picks the typed inlet and the type of both
    // outlets.
    bool rf = atom_gettype(&x->rvalue) == ATOM_FLOAT;
    if (rf)
        floatin(x, 1);
    else
        intin(x, 1);
    x->right = (outlet *)outlet_new(x, rf ? "float" : "int");
    x->left = (outlet *)outlet_new(x, rf ? "float" : "int");
    return x;
}
void *swap_new(symbol *, long argc, atom *argv) { return swap_make(g_swap, 0, argc, argv); }
void *fswap_new(symbol *, long argc, atom *argv) { return swap_make(g_fswap, 1, argc, argv); }

// ======================= switch =======================

struct t_switch {
    object ob;
    outlet *out;
    long count;
    inlet **ins;  // data inlets 1 ... count at 0 ... count-1
    // The open input counted from 1, or 0 for none; the matching entry in ins is open - 1.
    long open;
};
kivclass *g_switch;

// Cuts the old input off before connecting the new one, so at most one inlet leads to the outlet.
// A negative number counts by its size, unlike in gate: with 3 inputs, -2 opens 2, 9 opens 3 and 0
// closes all.
void switch_int(t_switch *x, int64_t n)
{
    if (x->open)
        inlet_to(x->ins[x->open - 1], nullptr);
    int64_t m = n < 0 ? (int64_t)(0 - (uint64_t)n) : n;
    // The smallest int64 is still negative after the negation above; it is caught here and opens
    // the last input.
    if (m < 0 || m > x->count)
        m = x->count;
    x->open = (long)m;
    if (x->open)
        inlet_to(x->ins[x->open - 1], x->out);
}
// The number of the open input leaves through the same outlet as the data.
void switch_bang(t_switch *x) { outlet_int(x->out, x->open); }
void switch_assist(t_switch *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 2)
        return assist_text(out, "Output if Open Input Receives Anything");
    if (index == 0)
        return assist_text(out, "0 Turns switch Off, Non-zero Selects Input");
    // Inlet 0 is the control, so the inlet index is already the input number and needs no + 1 as
    // in gate_assist.
    snprintf(out, 512, "Switch Input %ld (Currently %s)", index,
             x->open == index ? "Open" : "Closed");
}
void *switch_new(symbol *, long argc, atom *argv)
{
    t_switch *x = (t_switch *)object_alloc(g_switch);
    if (!x)
        return nullptr;
    int64_t n = argc > 0 ? ctl::atom_int(argv) : 2;
    x->count = n < 2 ? 2 : n > 100 ? 100 : n;
    x->ins = (inlet **)sysmem_newptrclear((t_ptr_size)(x->count * (long)sizeof(inlet *)));
    // Made from right to left, so that ins[0] is the first data inlet beside the control.
    for (long k = x->count - 1; k >= 0; k--)
        x->ins[k] = inlet_new(x, nullptr);
    x->out = (outlet *)outlet_new(x, nullptr);
    // Every data inlet starts disconnected; switch_int later touches only the one it closes and
    // the one it opens.
    for (long k = 0; k < x->count; k++)
        inlet_to(x->ins[k], nullptr);
    int64_t open = argc > 1 ? ctl::atom_int(argv + 1) : 0;
    x->open = 0;
    // The inlets, the outlet and open = 0 must be in place before this call. A starting argument
    // of 0 or less leaves all inputs closed.
    if (open > 0)
        switch_int(x, open > x->count ? x->count : open);
    return x;
}
// Releases only the array of pointers made in switch_new.
void switch_free(t_switch *x) { sysmem_freeptr(x->ins); }

// ======================= registration =======================

kivclass *make(const char *name, method ctor, method dtor, long size)
{
    return class_new(name, ctor, dtor, size, nullptr, ATOM_GIMME, 0);
}
// Declares a method with one argument type; a type of 0 means the message has no arguments.
void add(kivclass *c, method m, const char *name, short type)
{
    class_addmethod(c, m, name, type, 0);
}
// Called last for each class, since it registers the class after its methods are in place. Gate
// and switch pass false for cold_right because they add an "inletinfo" method of their own.
void finish(kivclass *c, method assist, bool cold_right, const char *alias_name)
{
    class_addmethod(c, assist, "assist", ATOM_CANT, 0);
    if (cold_right)
        class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    if (alias_name)
        class_alias(c, gensym(alias_name));
}

}  // namespace

void smallctl_initclass(void)
{
    // The first class pointer doubles as the done mark, so a second call neither makes nor
    // registers anything.
    if (g_abs)
        return;
    kivclass *c;
    g_abs = c = make("abs", as_method(abs_new), nullptr, sizeof(t_abs));
    add(c, as_method(abs_int), "int", ATOM_LONG);
    add(c, as_method(abs_float), "float", ATOM_FLOAT);
    finish(c, as_method(abs_assist), false, nullptr);

    g_accum = c = make("accum", as_method(accum_new), nullptr, sizeof(t_accum));
    add(c, as_method(accum_bang), "bang", 0);
    add(c, as_method(accum_int), "int", ATOM_LONG);
    add(c, as_method(accum_float), "float", ATOM_FLOAT);
    add(c, as_method(accum_set), "set", ATOM_GIMME);
    add(c, as_method(accum_in1), "in1", ATOM_LONG);
    add(c, as_method(accum_ft1), "ft1", ATOM_FLOAT);
    add(c, as_method(accum_in2), "in2", ATOM_FLOAT);
    finish(c, as_method(accum_assist), true, nullptr);

    g_active = c = make("active", as_method(active_new), nullptr, sizeof(t_active));
    add(c, as_method(active_int), "int", ATOM_LONG);
    finish(c, as_method(active_assist), false, nullptr);

    g_bag = c = make("bag", as_method(bag_new), as_method(bag_free), sizeof(t_bag));
    add(c, as_method(bag_int), "int", ATOM_LONG);
    add(c, as_method(stdfloat), "float", ATOM_FLOAT);
    add(c, as_method(bag_in1), "in1", ATOM_LONG);
    add(c, as_method(bag_bang), "bang", 0);
    add(c, as_method(bag_cut), "cut", 0);
    add(c, as_method(bag_length), "length", 0);
    add(c, as_method(bag_clear), "clear", 0);
    add(c, as_method(bag_send), "send", ATOM_GIMME);
    finish(c, as_method(bag_assist), true, nullptr);

    g_bangbang = c =
        make("bangbang", as_method(bangbang_new), as_method(bangbang_free), sizeof(t_bangbang));
    add(c, as_method(bangbang_bang), "bang", 0);
    add(c, as_method(bangbang_int), "int", ATOM_LONG);
    add(c, as_method(bangbang_float), "float", ATOM_FLOAT);
    // Lists and any other message go to the same method, which ignores their contents and fires
    // the bangs.
    add(c, as_method(bangbang_any), "list", ATOM_GIMME);
    add(c, as_method(bangbang_any), "anything", ATOM_GIMME);
    finish(c, as_method(bangbang_assist), false, "b");

    g_change = c = make("change", as_method(change_new), nullptr, sizeof(t_change));
    add(c, as_method(change_int), "int", ATOM_LONG);
    add(c, as_method(change_float), "float", ATOM_FLOAT);
    add(c, as_method(change_set), "set", ATOM_GIMME);
    add(c, as_method(change_mode_m), "mode", ATOM_DEFSYM);
    finish(c, as_method(change_assist), false, nullptr);

    g_gate = c = make("gate", as_method(gate_new), as_method(gate_free), sizeof(t_gate));
    add(c, as_method(gate_int), "int", ATOM_LONG);
    add(c, as_method(stdfloat), "float", ATOM_FLOAT);
    add(c, as_method(gate_bang), "bang", 0);
    class_addmethod(c, as_method(gate_inletinfo), "inletinfo", ATOM_CANT, 0);
    finish(c, as_method(gate_assist), false, nullptr);

    g_int = c = make("int", as_method(int_new), nullptr, sizeof(t_int));
    add(c, as_method(int_bang), "bang", 0);
    add(c, as_method(int_int), "int", ATOM_LONG);
    add(c, as_method(int_float), "float", ATOM_FLOAT);
    add(c, as_method(int_in1), "in1", ATOM_LONG);
    // "set" and the right inlet share one method, as both store without output.
    add(c, as_method(int_in1), "set", ATOM_LONG);
    add(c, as_method(int_send), "send", ATOM_GIMME);
    finish(c, as_method(int_assist), true, "i");

    g_stripnote = c = make("stripnote", as_method(stripnote_new), nullptr, sizeof(t_stripnote));
    add(c, as_method(stripnote_int), "int", ATOM_LONG);
    add(c, as_method(stripnote_float), "float", ATOM_FLOAT);
    add(c, as_method(stripnote_in1), "in1", ATOM_LONG);
    add(c, as_method(stripnote_ft1), "ft1", ATOM_FLOAT);
    finish(c, as_method(stripnote_assist), true, nullptr);

    // The two boxes share every method except the constructor, and each class must land in its own
    // pointer because the constructors allocate from it.
    for (int f = 0; f < 2; f++) {
        c = make(f ? "fswap" : "swap", as_method(f ? fswap_new : swap_new), nullptr,
                 sizeof(t_swap));
        (f ? g_fswap : g_swap) = c;
        add(c, as_method(swap_bang), "bang", 0);
        add(c, as_method(swap_int), "int", ATOM_LONG);
        add(c, as_method(swap_float), "float", ATOM_FLOAT);
        add(c, as_method(swap_in1), "in1", ATOM_LONG);
        add(c, as_method(swap_ft1), "ft1", ATOM_FLOAT);
        finish(c, as_method(swap_assist), true, nullptr);
    }

    g_switch = c = make("switch", as_method(switch_new), as_method(switch_free), sizeof(t_switch));
    add(c, as_method(switch_int), "int", ATOM_LONG);
    add(c, as_method(stdfloat), "float", ATOM_FLOAT);
    add(c, as_method(switch_bang), "bang", 0);
    class_addmethod(c, as_method(gate_inletinfo), "inletinfo", ATOM_CANT, 0);
    finish(c, as_method(switch_assist), false, nullptr);
}
