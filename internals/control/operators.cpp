// The seventeen two-operand operator boxes ("+" ... "<<"). A number in the
// left inlet fires the calculation, the right inlet only stores. Each
// operator has an integer class registered in "box" and, for arithmetic,
// comparisons and "%", a floating-point class of the same name that only the
// shared constructor reaches: a float first argument picks it. Main thread
// or the scheduler serving the box; the objects keep no shared state.

#include "internals/control/operators.h"
#include "kiv/commonsyms.h"

#include "core/internal/methodtable.h"
#include "internals/control/ctlsupport.h"
#include "kiv/atombuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/nametab.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using int_fn = int64_t (*)(int64_t, int64_t);
using flt_fn = double (*)(double, double);

enum class right_rule { plain, zero_is_one, reciprocal };

struct t_binop;

// The methods a message reaches first, made for each operator with its
// calculation compiled in (a chain of operators is a call per box, not
// two). Each form's methods call its own send, so no message asks which
// class made the object. The float methods are null for an integer-only
// operator.
struct op_fast {
    method fix_int, fix_bang, flt_int, flt_float, flt_bang;
};

struct op_row {
    const char *name;
    const char *long_name;
    int_fn int_op;
    flt_fn flt_op;      // null: integer only
    bool float_result;  // the floating-point form sends floats (else ints)
    right_rule int_right;
    right_rule flt_right;
    op_fast fast;
    kivclass *int_class;
    kivclass *flt_class;
};

int64_t i_plus(int64_t a, int64_t b) { return ctl::wrap_add(a, b); }
int64_t i_minus(int64_t a, int64_t b) { return ctl::wrap_sub(a, b); }
int64_t i_times(int64_t a, int64_t b) { return ctl::wrap_mul(a, b); }
int64_t i_div(int64_t a, int64_t b) { return ctl::div_int(a, b); }
int64_t i_gt(int64_t a, int64_t b) { return a > b; }
int64_t i_ge(int64_t a, int64_t b) { return a >= b; }
int64_t i_lt(int64_t a, int64_t b) { return a < b; }
int64_t i_le(int64_t a, int64_t b) { return a <= b; }
int64_t i_eq(int64_t a, int64_t b) { return a == b; }
int64_t i_ne(int64_t a, int64_t b) { return a != b; }
int64_t i_land(int64_t a, int64_t b) { return a && b; }
int64_t i_band(int64_t a, int64_t b) { return a & b; }
int64_t i_lor(int64_t a, int64_t b) { return a || b; }
int64_t i_bor(int64_t a, int64_t b) { return a | b; }
int64_t i_mod(int64_t a, int64_t b) { return ctl::mod_int(a, b); }
int64_t i_shr(int64_t a, int64_t b) { return ctl::shift_right(a, b); }
int64_t i_shl(int64_t a, int64_t b) { return ctl::shift_left(a, b); }

double f_plus(double a, double b) { return a + b; }
double f_minus(double a, double b) { return a - b; }
double f_times(double a, double b) { return a * b; }
double f_div(double a, double reciprocal) { return a * reciprocal; }
double f_gt(double a, double b) { return a > b; }
double f_ge(double a, double b) { return a >= b; }
double f_lt(double a, double b) { return a < b; }
double f_le(double a, double b) { return a <= b; }
double f_eq(double a, double b) { return a == b; }
double f_ne(double a, double b) { return a != b; }
double f_mod(double a, double b) { return std::fmod(a, b); }

// The fields a number in reads (operands, the outlet's receiver) lie in
// one line after the header.
struct t_binop {
    object ob;
    union {
        int64_t i;
        double f;
    } left, right;
    outlet_direct next;
    outlet *out;
    op_row *row;
};

template <int_fn Op> void fix_int_fast(t_binop *x, int64_t n)
{
    x->left.i = n;
    outlet_direct_int(x->out, &x->next, Op(n, x->right.i));
}
template <int_fn Op> void fix_bang_fast(t_binop *x)
{
    outlet_direct_int(x->out, &x->next, Op(x->left.i, x->right.i));
}
template <flt_fn Op, bool FloatResult> void flt_result_fast(t_binop *x)
{
    double v = Op(x->left.f, x->right.f);
    if (FloatResult)
        outlet_direct_float(x->out, &x->next, v);
    else
        outlet_direct_int(x->out, &x->next, (int64_t)v);
}
template <flt_fn Op, bool FloatResult> void flt_float_fast(t_binop *x, double f)
{
    x->left.f = f;
    flt_result_fast<Op, FloatResult>(x);
}
template <flt_fn Op, bool FloatResult> void flt_int_fast(t_binop *x, int64_t n)
{
    flt_float_fast<Op, FloatResult>(x, (double)n);
}

template <int_fn I, flt_fn F, bool FloatResult> op_fast fast_of()
{
    if constexpr (F == nullptr)
        return {as_method(fix_int_fast<I>), as_method(fix_bang_fast<I>), nullptr, nullptr, nullptr};
    else
        return {as_method(fix_int_fast<I>), as_method(fix_bang_fast<I>),
                as_method(flt_int_fast<F, FloatResult>), as_method(flt_float_fast<F, FloatResult>),
                as_method(flt_result_fast<F, FloatResult>)};
}

// One row per operator: the calculation is named once and both the row's
// function fields and its compiled methods come from it.
#define OP_ROW(name, long_name, iop, fop, float_result, int_right, flt_right)                      \
    {                                                                                              \
        name, long_name, iop, fop, float_result, right_rule::int_right, right_rule::flt_right,     \
            fast_of<iop, fop, float_result>(), nullptr, nullptr                                    \
    }

// Registration order; the long name is the file and help name.
op_row g_ops[] = {
    OP_ROW("+", "plus", i_plus, f_plus, true, plain, plain),
    OP_ROW("-", "minus", i_minus, f_minus, true, plain, plain),
    OP_ROW("*", "times", i_times, f_times, true, plain, plain),
    OP_ROW("/", "div", i_div, f_div, true, zero_is_one, reciprocal),
    OP_ROW(">", "greaterthan", i_gt, f_gt, false, plain, plain),
    OP_ROW(">=", "greaterthaneq", i_ge, f_ge, false, plain, plain),
    OP_ROW("<", "lessthan", i_lt, f_lt, false, plain, plain),
    OP_ROW("<=", "lessthaneq", i_le, f_le, false, plain, plain),
    OP_ROW("==", "equals", i_eq, f_eq, false, plain, plain),
    OP_ROW("!=", "notequals", i_ne, f_ne, false, plain, plain),
    OP_ROW("&&", "logand", i_land, nullptr, false, plain, plain),
    OP_ROW("&", "bitand", i_band, nullptr, false, plain, plain),
    OP_ROW("||", "logor", i_lor, nullptr, false, plain, plain),
    OP_ROW("|", "bitor", i_bor, nullptr, false, plain, plain),
    OP_ROW("%", "modulo", i_mod, f_mod, true, zero_is_one, plain),
    OP_ROW(">>", "shiftright", i_shr, nullptr, false, plain, plain),
    OP_ROW("<<", "shiftleft", i_shl, nullptr, false, plain, plain),
};
#undef OP_ROW

void store_right_int(t_binop *x, int64_t n)
{
    if (n == 0 && x->row->int_right == right_rule::zero_is_one)
        n = 1;
    x->right.i = n;
}

void store_right_float(t_binop *x, double f)
{
    x->right.f = x->row->flt_right == right_rule::reciprocal ? 1.0 / f : f;
}

// ---- integer form ----
void fix_float(t_binop *x, double f)
{
    int64_t n = ctl::trunc_int(f);
    x->left.i = n;
    outlet_int(x->out, x->row->int_op(n, x->right.i));
}
void fix_set(t_binop *x, int64_t n) { x->left.i = n; }
void fix_in1(t_binop *x, int64_t n) { store_right_int(x, n); }

// ---- floating-point form ----
void flt_set(t_binop *x, double f) { x->left.f = f; }
void flt_ft1(t_binop *x, double f) { store_right_float(x, f); }

// The box's first word. Operator boxes are made by their class name, so the
// word is the class's name whenever the object stands in a box.
long binop_opname(t_binop *x, char *out)
{
    object *box = nullptr;
    object_obex_lookup(x, _sym_pound_B, &box);
    if (!box || !out)
        return -1;
    const char *name = x->row->name;
    snprintf(out, 32, "%s", name);
    return 0;
}

void binop_assist(t_binop *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1) {
        snprintf(out, 512, "%s",
                 index == 0 ? "Set Left Operand, Trigger the Calculation" : "Set Right Operand");
        return;
    }
    char word[32];
    if (binop_opname(x, word) == 0)
        snprintf(out, 512, "Result = Left %s Right", word);
    else
        snprintf(out, 512, "Result");
}

// Shared by both classes of an operator; a float first argument makes the
// floating-point form, anything else the integer one.
void *binop_new(op_row *r, long argc, atom *argv)
{
    atom zero;
    atom_setlong(&zero, 0);
    const atom *arg = argc > 0 ? argv : &zero;
    bool flt = atom_gettype(arg) == ATOM_FLOAT;
    if (flt && !r->flt_op) {
        object *box = ctl::box_being_made();
        if (box)
            object_error(box, "int only");
        else
            error("int only");
        return nullptr;
    }
    t_binop *x = (t_binop *)object_alloc(flt ? r->flt_class : r->int_class);
    if (!x)
        return nullptr;
    x->row = r;
    if (flt) {
        x->left.f = 0.0;
        floatin(x, 1);
        x->out = (outlet *)outlet_new(x, r->float_result ? "float" : "int");
        outlet_direct_keep(x->out, &x->next);
        store_right_float(x, atom_getfloat(arg));
    } else {
        x->left.i = 0;
        intin(x, 1);
        x->out = (outlet *)outlet_new(x, "int");
        outlet_direct_keep(x->out, &x->next);
        store_right_int(x, atom_gettype(arg) == ATOM_LONG ? atom_getlong(arg) : 0);
    }
    return x;
}

// One constructor entry per class: the class's name tells the operator.
void *binop_new_named(symbol *s, long argc, atom *argv)
{
    for (op_row &r : g_ops)
        if (s && strcmp(s->name, r.name) == 0)
            return binop_new(&r, argc, argv);
    return nullptr;
}

kivclass *make_class(op_row &r, bool flt)
{
    kivclass *c = class_new(r.name, as_method(binop_new_named), nullptr, sizeof(t_binop), nullptr,
                            ATOM_GIMME, 0);
    // Chains of operators are read box after box: their records lie together.
    c->flags |= CLASS_FLAG_POOLED;
    if (flt) {
        class_addmethod(c, r.fast.flt_int, "int", ATOM_LONG, 0);
        class_addmethod(c, r.fast.flt_float, "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(flt_set), "set", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(flt_ft1), "ft1", ATOM_FLOAT, 0);
        class_addmethod(c, r.fast.flt_bang, "bang", 0);
    } else {
        class_addmethod(c, r.fast.fix_int, "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(fix_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(fix_set), "set", ATOM_LONG, 0);
        class_addmethod(c, as_method(fix_in1), "in1", ATOM_LONG, 0);
        class_addmethod(c, r.fast.fix_bang, "bang", 0);
    }
    class_addmethod(c, as_method(binop_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(binop_opname), "opname", ATOM_CANT, 0);
    class_register(_sym_box, c);  // the float class is refused: the name keeps the int class
    return c;
}

bool g_names_entered = false;

}  // namespace

// Each class of an operator enters its names once, the integer classes
// before the floating-point ones, so the name table holds what it would if
// the classes were made with the names.
void operators_initnames(void)
{
    if (g_names_entered)
        return;
    g_names_entered = true;
    for (const op_row &r : g_ops)
        nametab_add(gensym(r.name), gensym(r.long_name), gensym(r.long_name));
    for (const op_row &r : g_ops)
        if (r.flt_op)
            nametab_add(gensym(r.name), gensym(r.long_name), gensym(r.long_name));
}

void operators_initclass(void)
{
    if (g_ops[0].int_class)
        return;
    operators_initnames();
    for (op_row &r : g_ops)
        r.int_class = make_class(r, false);
    for (op_row &r : g_ops)
        if (r.flt_op)
            r.flt_class = make_class(r, true);
}
