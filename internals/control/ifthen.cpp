// The "if" box: "if CONDITION then MESSAGE [else MESSAGE]". The condition is
// an expression of the expression language (expr_new / expr_eval); each
// branch is a message buffer evaluated with the nine inlet values as its
// dollar arguments, sent out of the left outlet, the right one ("out2"), or
// to the receiver it names ("send"). Main thread or the box's scheduler.

#include "internals/control/ifthen.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/atombuf.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/expr.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum { SLOTS = 9 };
// The numbers must match the atom type constants: slot_store compares a slot's type with an atom's
// type code in its error text, and ifthen_new casts the types expr_new reports straight into this
// set. SLOT_NONE marks a slot that neither the condition nor a branch refers to.
enum slot_type : char { SLOT_NONE = 0, SLOT_INT = 1, SLOT_FLOAT = 2, SLOT_SYM = 3 };

struct t_ifthen {
    object ob;
    // Owned by the box from construction on and freed in ifthen_free, as are the two branch
    // buffers.
    object *condition;
    // Null for an empty branch, in which case choosing that branch sends nothing.
    t_binbuf *then_buf;
    outlet *then_out;
    t_binbuf *else_buf;
    outlet *else_out;
    // At least 1 and at most SLOTS: the highest dollar number used anywhere in the box's text.
    long inlets;
    char types[SLOTS];
    // Slot k holds the value for dollar number k + 1, so "$i1" reads slots[0].
    atom slots[SLOTS];
    atom result;
    outlet *left, *right;
};

kivclass *g_if_class;

symbol *sym(const char *s) { return gensym(s); }

// While a box is still being constructed there is no object to pass, so null falls back to the box
// being made, and to a plain console error when there is none.
void report(object *x, const char *text)
{
    object *box = x ? x : ctl::box_being_made();
    if (box)
        object_error(box, "%s", text);
    else
        error("%s", text);
}

// Stores atom a into slot k under the slot rules.
void slot_store(t_ifthen *x, long k, const atom *a)
{
    if (k < 0 || k >= SLOTS)
        return;
    long in = atom_gettype(a);
    char t = x->types[k];
    // An untyped slot accepts any atom. Otherwise numbers convert to the slot's type: 2.7 into an
    // int slot stores 2, and 3 into a float slot stores 3.0. A symbol meeting a number slot, or
    // the reverse, posts an error and leaves the old value in place.
    if (t == SLOT_NONE || (t == SLOT_INT && in == ATOM_LONG) ||
        (t == SLOT_FLOAT && in == ATOM_FLOAT) || (t == SLOT_SYM && in == ATOM_SYM))
        x->slots[k] = *a;
    else if (t == SLOT_INT && in == ATOM_FLOAT)
        atom_setlong(&x->slots[k], ctl::trunc_int(atom_getfloat(a)));
    else if (t == SLOT_FLOAT && in == ATOM_LONG)
        atom_setfloat(&x->slots[k], (double)atom_getlong(a));
    else
        object_error((object *)x, "type conflict, %ld, if %d, in %ld", k, (int)t, in);
}

void ifthen_eval(t_ifthen *x)
{
    atom r;
    // When the evaluation fails no branch is sent and the stored result keeps its previous value.
    if (!expr_eval(x->condition, x->inlets, x->slots, &r))
        return;
    x->result = r;
    // Only positive zero is false among floats: -0.0 has its sign bit set and so counts as true,
    // and NaN is true because it compares unequal to 0.0.
    bool truth = atom_gettype(&r) == ATOM_FLOAT
                     ? !(atom_getfloat(&r) == 0.0 && !std::signbit(atom_getfloat(&r)))
                     : atom_getlong(&r) != 0;
    t_binbuf *b = truth ? x->then_buf : x->else_buf;
    outlet *o = truth ? x->then_out : x->else_out;
    // All nine slots are passed, whatever the inlet count, so each dollar number a branch can hold
    // has a slot behind it. The outlet is null for a "send" branch, whose leading semicolon makes
    // the buffer name its own receiver.
    if (b)
        binbuf_eval(b, SLOTS, x->slots, o);
}

void ifthen_int(t_ifthen *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    // A number arriving at a symbol slot is dropped without the conflict error, yet still triggers
    // an evaluation with the symbol already held.
    if (x->types[0] != SLOT_SYM)
        slot_store(x, 0, &a);
    ifthen_eval(x);
}
void ifthen_float(t_ifthen *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    if (x->types[0] != SLOT_SYM)
        slot_store(x, 0, &a);
    ifthen_eval(x);
}
void ifthen_symbol(t_ifthen *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    slot_store(x, 0, &a);
    ifthen_eval(x);
}
void ifthen_bang(t_ifthen *x) { ifthen_eval(x); }
// Fills slots from the left without evaluating. A short list leaves the later slots alone, and
// atoms past the ninth are ignored.
void ifthen_set(t_ifthen *x, symbol *, long argc, atom *argv)
{
    for (long k = 0; k < argc && k < SLOTS; k++)
        slot_store(x, k, argv + k);
}
// Handlers for the inlets right of the first store their value and send nothing; only the left
// inlet's messages evaluate.
template <long K> void ifthen_in(t_ifthen *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    slot_store(x, K, &a);
}
template <long K> void ifthen_ft(t_ifthen *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    slot_store(x, K, &a);
}
// A typed inlet hands its message on in the general shape.
template <long K> void ifthen_sm(t_ifthen *x, symbol *, long argc, atom *argv)
{
    if (argc > 0)
        slot_store(x, K, argv);
}
void ifthen_ignore(t_ifthen *, double) {}

struct slot_methods {
    method in, ft, sm;
};
// Expands 0..7 into handlers for slots 1..8, so entry k - 1 serves slot k. Slot 0 has no entry
// because the box's ordinary int, float and symbol methods fill it.
template <long... K> constexpr auto slot_table(std::integer_sequence<long, K...>)
{
    return std::array<slot_methods, sizeof...(K)>{slot_methods{
        as_method(ifthen_in<K + 1>), as_method(ifthen_ft<K + 1>), as_method(ifthen_sm<K + 1>)}...};
}

void ifthen_assist(t_ifthen *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, "int = $i%ld, float = $f%ld", index + 1, index + 1);
    else if (index == 0)
        snprintf(out, 512, " Message Following \"then\" or \"else\"");
    else
        snprintf(out, 512, " Message if \"out2\" Follows then or else");
}

// The kind of a branch's routing word.
enum route_kind { ROUTE_LEFT, ROUTE_OUT2, ROUTE_SEND };

// A dollar form "$i3", "$f1", "$s2" ...: its slot type and number (0: none).
long dollar_form(const atom *a, char *type)
{
    if (atom_gettype(a) != ATOM_SYM)
        return 0;
    const char *s = atom_getsym(a)->name;
    // The tests run in string order, so a short symbol such as "$" or "$i" stops at its terminator
    // before anything beyond it is read.
    if (s[0] != '$' || !s[1] || s[2] < '1' || s[2] > '9')
        return 0;
    *type = s[1] == 'i' ? SLOT_INT : s[1] == 'f' ? SLOT_FLOAT : s[1] == 's' ? SLOT_SYM : 0;
    return *type ? s[2] - '0' : 0;
}

// Builds a branch's message buffer; null for an empty branch.
t_binbuf *make_branch(t_ifthen *x, long argc, atom *argv, route_kind *route, long *highest)
{
    *route = ROUTE_LEFT;
    std::vector<atom> atoms;
    long k = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        if (atom_getsym(argv) == sym("out2")) {
            *route = ROUTE_OUT2;
            k = 1;
        } else if (atom_getsym(argv) == _sym_send) {
            *route = ROUTE_SEND;
            atom semi;
            semi.type = ATOM_SEMI;
            // The semicolon goes first so that the atom after it is taken as the receiver's name
            // when the buffer is evaluated.
            semi.value.integer = 0;
            atoms.push_back(semi);
            k = 1;
        }
    }
    for (; k < argc; k++) {
        char type = 0;
        long n = dollar_form(argv + k, &type);
        if (!n) {
            atoms.push_back(argv[k]);
            continue;
        }
        // The first mention fixes a slot's type, in the order condition, then, else: with "$i1" in
        // the condition, a later "$f1" leaves slot 0 an int.
        if (x->types[n - 1] == SLOT_NONE)
            x->types[n - 1] = type;
        if (n > *highest)
            *highest = n;
        atom d;
        d.type = ATOM_DOLLAR;
        d.value.integer = n;
        atoms.push_back(d);
    }
    // A branch holding only "out2" ends here too, but its route is already set, so the right
    // outlet is still made.
    if (atoms.empty())
        return nullptr;
    t_binbuf *b = (t_binbuf *)binbuf_new();
    if (b)
        binbuf_insq(b, (long)atoms.size(), atoms.data(), 1, 0);
    return b;
}

void *ifthen_new(symbol *, long argc, atom *argv)
{
    long then_at = -1, else_at = -1;
    for (long k = 0; k < argc; k++)
        if (atom_gettype(argv + k) == ATOM_SYM && atom_getsym(argv + k) == sym("then")) {
            then_at = k;
            break;
        }
    if (then_at < 0) {
        report(nullptr, "if: missing then");
        return nullptr;
    }
    // The search starts after "then", so an "else" inside the condition is not taken as the branch
    // divider.
    for (long k = then_at + 1; k < argc; k++)
        if (atom_gettype(argv + k) == ATOM_SYM && atom_getsym(argv + k) == sym("else")) {
            else_at = k;
            break;
        }
    if (then_at == 0) {
        report(nullptr, "if: missing then");
        return nullptr;
    }
    atom types[SLOTS];
    object *cond = expr_new(then_at, argv, types);
    if (!cond)
        return nullptr;
    t_ifthen *x = (t_ifthen *)object_alloc(g_if_class);
    if (!x) {
        // The condition has no owner until the box exists, so it must be freed here.
        object_free(cond);
        return nullptr;
    }
    x->condition = cond;
    long highest = 0;
    for (long k = 0; k < SLOTS; k++) {
        long t = atom_gettype(&types[k]);
        x->types[k] = (char)t;
        if (t == SLOT_FLOAT)
            atom_setfloat(&x->slots[k], 0.0);
        else
            atom_setlong(&x->slots[k], 0);
        // Gaps count: a condition using only "$i3" gives three inlets.
        if (t != 0)
            highest = k + 1;
    }
    route_kind then_route = ROUTE_LEFT, else_route = ROUTE_LEFT;
    long then_end = else_at < 0 ? argc : else_at;
    // For "$i1 > 5 then out2 $i1 else $f2", then_at is 3, else_at 6 and argc 8: this branch takes
    // 6 - 3 - 1 = 2 atoms from index 4, and the else branch 8 - 6 - 1 = 1 atom from index 7. The
    // else branch raises highest from 1 to 2.
    x->then_buf = make_branch(x, then_end - then_at - 1, argv + then_at + 1, &then_route, &highest);
    bool has_else = else_at >= 0;
    if (has_else)
        x->else_buf = make_branch(x, argc - else_at - 1, argv + else_at + 1, &else_route, &highest);
    // Must follow both branches, since they can still turn an untyped slot into a symbol slot.
    for (long k = 0; k < SLOTS; k++)
        if (x->types[k] == SLOT_SYM && atom_gettype(&x->slots[k]) != ATOM_SYM)
            atom_setsym(&x->slots[k], _sym_nothing);
    x->inlets = highest > 0 ? highest : 1;
    // The right outlet is made before the left, as outlets are created right to left. The left one
    // is omitted only when every branch present is a "send".
    if (then_route == ROUTE_OUT2 || (has_else && else_route == ROUTE_OUT2))
        x->right = (outlet *)outlet_new(x, nullptr);
    if (then_route != ROUTE_SEND || (has_else && else_route != ROUTE_SEND))
        x->left = (outlet *)outlet_new(x, nullptr);
    x->then_out = then_route == ROUTE_OUT2   ? x->right
                  : then_route == ROUTE_SEND ? nullptr
                                             : x->left;
    x->else_out = else_route == ROUTE_OUT2   ? x->right
                  : else_route == ROUTE_SEND ? nullptr
                                             : x->left;
    // Inlets are also made right to left, and inlet 0 is the box's own. The name given here must
    // match a method registered in ifthen_initclass: a float slot 1 gets "ft1", which stores into
    // slots[1].
    for (long k = x->inlets - 1; k >= 1; k--) {
        char name[24];
        char t = x->types[k];
        if (t == SLOT_FLOAT) {
            snprintf(name, sizeof name, "ft%ld", k);
            inlet4(x, x, "float", name);
        } else if (t == SLOT_SYM) {
            snprintf(name, sizeof name, "sm%ld", k);
            inlet4(x, x, "symbol", name);
        } else if (t == SLOT_NONE || t == SLOT_INT) {
            snprintf(name, sizeof name, "in%ld", k);
            inlet4(x, x, "int", name);
        }
    }
    return x;
}

void ifthen_free(t_ifthen *x)
{
    if (x->then_buf)
        object_free(x->then_buf);
    if (x->else_buf)
        object_free(x->else_buf);
    if (x->condition)
        object_free(x->condition);
}

}  // namespace

void ifthen_initclass(void)
{
    if (g_if_class)
        return;
    kivclass *c = class_new("if", as_method(ifthen_new), as_method(ifthen_free), sizeof(t_ifthen),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(ifthen_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(ifthen_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(ifthen_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(ifthen_bang), "bang", 0);
    class_addmethod(c, as_method(ifthen_set), "set", ATOM_GIMME, 0);
    static const auto slots = slot_table(std::make_integer_sequence<long, 8>{});
    char name[16];
    for (int k = 1; k <= 8; k++) {
        snprintf(name, sizeof name, "in%d", k);
        class_addmethod(c, slots[k - 1].in, name, ATOM_LONG, 0);
        snprintf(name, sizeof name, "ft%d", k);
        class_addmethod(c, slots[k - 1].ft, name, ATOM_FLOAT, 0);
        snprintf(name, sizeof name, "sm%d", k);
        class_addmethod(c, slots[k - 1].sm, name, ATOM_GIMME, 0);
    }
    class_addmethod(c, as_method(ifthen_ignore), "in9", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(ifthen_ignore), "ft9", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(ifthen_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_if_class = c;
}
