// The "expr" box: one expression of the expression language with an inlet
// per inlet number it names and one outlet. The leftmost inlet (and "bang")
// evaluates; the others only store. expr_new / expr_eval make and run the
// same object without a box. Main thread or the scheduler serving the box.

#include "internals/expr/expr.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "internals/expr/exprlang.h"
#include "kiv/atombuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/expr.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <array>
#include <cstdio>
#include <utility>
#include <cstring>
#include <string>

namespace {

// One object layout serves both uses. ob comes first because the code casts freely between t_expr
// pointers and object pointers. prog holds the compiled expression together with its inlet cells,
// so storing to an inlet means writing prog.inlets. Only c_expr_new sets out; an object made
// through expr_new hands its result back in an atom from expr_eval instead.
struct t_expr {
    object ob;
    outlet *out;
    ex_program prog;
};

// Null until expr_initclass has run. It doubles as the "already registered" mark, as the class
// expr_alloc allocates from, and as the identity expr_eval and expr_eval_list check before
// casting.
kivclass *g_expr_class = nullptr;

// The atoms as expression text, cut to 255 characters with a warning.
std::string argstostr(long argc, const atom *argv)
{
    // Each atom is written with a trailing space, so neighbours can't run together: the atoms 3, +
    // and 0.5 become "3 + 0.500000 ".
    std::string text;
    char word[64];
    for (long k = 0; k < argc; k++) {
        const atom *a = argv + k;
        switch (atom_gettype(a)) {
        case ATOM_LONG:
            snprintf(word, sizeof word, "%lld ", (long long)atom_getlong(a));
            text += word;
            break;
        case ATOM_FLOAT:
            snprintf(word, sizeof word, "%f ", atom_getfloat(a));
            text += word;
            break;
        case ATOM_SYM:
            text += atom_getsym(a)->name;
            text += ' ';
            break;
        case ATOM_SEMI:
            text += "; ";
            break;
        case ATOM_COMMA:
            text += ", ";
            break;
        case ATOM_DOLLAR:
            text += "$ ";
            break;
        case ATOM_NONE:
            break;
        // An atom of another type is reported and left out; the rest of the text is still built.
        default:
            error("argstostr: wrong type %ld", (long)atom_gettype(a));
            break;
        }
    }
    // The cut is by character count, so it can fall in the middle of a word or number.
    if (text.size() > 255) {
        text.resize(255);
        error("expr: args truncated");
    }
    return text;
}

// Runs the program on the cells as they stand and sends the number out. EX_FAILED sends nothing
// and adds no message here; a result of some other kind, such as a symbol, is reported rather than
// sent.
void expr_output(t_expr *x)
{
    exvalue r = ex_value((object *)x, &x->prog);
    if (r.kind == EX_INT)
        outlet_int(x->out, r.v.i);
    else if (r.kind == EX_FLOAT)
        outlet_float(x->out, r.v.f);
    else if (r.kind != EX_FAILED)
        object_error((object *)x, "bang: unrecognized result %ld", (long)r.kind);
}

// Stores a number into cell k; false when it was refused.
void store_number(t_expr *x, long k, const atom *a, const char *who)
{
    // k counts from 0 while messages count from 1, so cell 2 is reported as inlet 3.
    if (k >= EX_INLETS) {
        object_error((object *)x, "%s: inlet out of range %ld", who, k + 1);
        return;
    }
    // The kind of the cell, not that of the atom, picks the conversion, and it is left unchanged.
    // A cell that matches no branch ignores the number; a symbol or reserved cell complains only
    // when it isn't the leftmost.
    exvalue &cell = x->prog.inlets[k];
    if (cell.kind == EX_INLET_INT)
        cell.v.i = ctl::atom_int(a);
    else if (cell.kind == EX_INLET_FLOAT)
        cell.v.f = atom_tofloat(a);
    else if (k > 0 && (cell.kind == EX_INLET_SYM || cell.kind == EX_INLET_RESERVED))
        object_error((object *)x, "%s: bad type for inlet %ld", who, k + 1);
}

// A number into a cell of its own kind is stored as it is, as
// store_number would.
void store_int(t_expr *x, long k, int64_t n)
{
    // The range test has to come first, since it guards the read of the cell. An index out of
    // range falls through to store_number, which reports it.
    if (k < EX_INLETS && x->prog.inlets[k].kind == EX_INLET_INT) {
        x->prog.inlets[k].v.i = n;
        return;
    }
    atom a;
    atom_setlong(&a, n);
    store_number(x, k, &a, "expr_integer");
}
void store_float(t_expr *x, long k, double f)
{
    if (k < EX_INLETS && x->prog.inlets[k].kind == EX_INLET_FLOAT) {
        x->prog.inlets[k].v.f = f;
        return;
    }
    atom a;
    atom_setfloat(&a, f);
    store_number(x, k, &a, "expr_flt");
}

// Only the first atom is ever used. A symbol cell takes it at any index, the leftmost cell also
// accepts a number, and the other numeric cells refuse with a message, since their numbers arrive
// through expr_in and expr_ft.
void store_atoms(t_expr *x, long k, long argc, atom *argv)
{
    if (k >= EX_INLETS) {
        object_error((object *)x, "list: inlet out of range %ld", k + 1);
        return;
    }
    exvalue &cell = x->prog.inlets[k];
    if (cell.kind == EX_INLET_SYM) {
        // An empty message keeps the symbol stored earlier.
        if (argc < 1)
            return;
        if (atom_gettype(argv) != ATOM_SYM) {
            object_error((object *)x, "list: inlet %ld expects a symbol", k + 1);
            return;
        }
        cell.v.s = atom_getsym(argv);
        return;
    }
    if (k == 0) {
        if (cell.kind != EX_INLET_INT && cell.kind != EX_INLET_FLOAT)
            return;
        if (argc < 1 || atom_gettype(argv) == ATOM_SYM) {
            object_error((object *)x, "set: bad type for inlet %d", 1);
            return;
        }
        store_number(x, 0, argv, "set");
        return;
    }
    if (cell.kind == EX_INLET_INT || cell.kind == EX_INLET_FLOAT || cell.kind == EX_INLET_RESERVED)
        object_error((object *)x, "list: bad type for inlet %ld", k + 1);
}

// The evaluation follows whether or not the store succeeded; after a refused value the expression
// runs on the old cell contents. expr_float and expr_symbol behave the same way.
void expr_int(t_expr *x, int64_t n)
{
    store_int(x, 0, n);
    expr_output(x);
}
void expr_float(t_expr *x, double f)
{
    store_float(x, 0, f);
    expr_output(x);
}
void expr_symbol(t_expr *x, symbol *, long argc, atom *argv)
{
    store_atoms(x, 0, argc, argv);
    expr_output(x);
}
// Stores into the leftmost cell without evaluating, unlike expr_symbol.
void expr_set(t_expr *x, symbol *, long argc, atom *argv) { store_atoms(x, 0, argc, argv); }
void expr_bang(t_expr *x) { expr_output(x); }

// "in1" ... "in9", "ft1" ... "ft9", "sm1" ... "sm9": one method each, the
// cell fixed by the template argument.
template <long K> void expr_in(t_expr *x, int64_t n) { store_int(x, K, n); }
template <long K> void expr_ft(t_expr *x, double f) { store_float(x, K, f); }
template <long K> void expr_sm(t_expr *x, symbol *, long argc, atom *argv)
{
    store_atoms(x, K, argc, argv);
}

struct cell_methods {
    method in, ft, sm;
};
// The sequence runs from 0 to EX_INLETS - 1 and each entry is shifted by one: entry 0 serves cell
// 1. The last entry names cell EX_INLETS, which the range tests in the store functions turn into
// an error message.
template <long... K> constexpr auto cell_table(std::integer_sequence<long, K...>)
{
    return std::array<cell_methods, sizeof...(K)>{cell_methods{
        as_method(expr_in<K + 1>), as_method(expr_ft<K + 1>), as_method(expr_sm<K + 1>)}...};
}

// out must have room for 512 characters. index counts from 0 and the text from 1, so index 1 reads
// "int $i2, float $f2, table $s2".
void expr_assist(t_expr *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1 && index == 0)
        snprintf(out, 512, " Evaluate Expression, int $i1, float $f1, table $s1");
    else if (kind == 1)
        snprintf(out, 512, "int $i%ld, float $f%ld, table $s%ld", index + 1, index + 1, index + 1);
    else
        snprintf(out, 512, " Expression Result");
}

// Shared by the box and by expr_new. It returns either an object whose program compiled or null,
// with nothing left for the caller to release. g_expr_class must be set beforehand.
t_expr *expr_alloc(long argc, atom *argv)
{
    std::string text = argstostr(argc, argv);
    t_expr *x = (t_expr *)object_alloc(g_expr_class);
    if (!x)
        return nullptr;
    x->prog = ex_program{};
    if (ex_new((object *)x, &x->prog, text.c_str()) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void *c_expr_new(symbol *, long argc, atom *argv)
{
    if (argc < 1) {
        // The message is tied to the box under construction when there is one, as no t_expr exists
        // yet.
        object *box = ctl::box_being_made();
        if (box)
            object_error(box, "missing an expression");
        else
            error("missing an expression");
        return nullptr;
    }
    t_expr *x = expr_alloc(argc, argv);
    if (!x)
        return nullptr;
    bool made_right = false;
    // Inlets are made from right to left, and cell 0 is skipped because the object's own leftmost
    // inlet serves it. Once one has been made, unused cells further left get an int inlet as
    // filler, so positions match inlet numbers. With $i1 and $f3, k = 2 makes "ft2" and k = 1
    // makes the filler "in1"; without it $f3 would sit second. Numbers sent to a filler are
    // dropped by store_number.
    for (long k = EX_INLETS - 1; k >= 1; k--) {
        char name[24];
        int64_t kind = x->prog.inlets[k].kind;
        if (kind == EX_INLET_INT || (kind == EX_END && made_right)) {
            snprintf(name, sizeof name, "in%ld", k);
            inlet4(x, x, "int", name);
        } else if (kind == EX_INLET_FLOAT) {
            snprintf(name, sizeof name, "ft%ld", k);
            inlet4(x, x, "float", name);
        } else if (kind == EX_INLET_SYM) {
            snprintf(name, sizeof name, "sm%ld", k);
            inlet4(x, x, "symbol", name);
        } else if (kind != EX_END) {
            // Such a cell gets no inlet and doesn't set made_right.
            object_error((object *)x, "bad type (%lx) inlet = %ld\n", (unsigned long)kind, k);
            continue;
        } else {
            continue;
        }
        made_right = true;
    }
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

void expr_free(t_expr *x) { ex_free(&x->prog); }

}  // namespace

void expr_initclass(void)
{
    if (g_expr_class)
        return;
    kivclass *c = class_new("expr", as_method(c_expr_new), as_method(expr_free), sizeof(t_expr),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(expr_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(expr_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(expr_symbol), "symbol", ATOM_GIMME, 0);
    class_addmethod(c, as_method(expr_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, as_method(expr_bang), "bang", 0);
    static const auto cells = cell_table(std::make_integer_sequence<long, EX_INLETS>{});
    char name[24];
    // Names start at 1 and table entries at 0, hence k - 1: "in1" is bound to entry 0, which
    // writes cell 1.
    for (int k = 1; k <= EX_INLETS; k++) {
        snprintf(name, sizeof name, "in%d", k);
        class_addmethod(c, cells[k - 1].in, name, ATOM_LONG, 0);
        snprintf(name, sizeof name, "ft%d", k);
        class_addmethod(c, cells[k - 1].ft, name, ATOM_FLOAT, 0);
        snprintf(name, sizeof name, "sm%d", k);
        class_addmethod(c, cells[k - 1].sm, name, ATOM_GIMME, 0);
    }
    class_addmethod(c, as_method(expr_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_expr_class = c;
}

namespace {

// Writes an evaluation's result as an atom: 1, or 0 after an error.
long expr_result(const exvalue &r, atom *result)
{
    if (r.kind == EX_FAILED)
        return 0;
    // A caller may pass null to learn only whether evaluation succeeded.
    if (!result)
        return 1;
    switch (r.kind) {
    case EX_INT:
    case EX_INLET_INT:
        atom_setlong(result, r.v.i);
        break;
    case EX_FLOAT:
    case EX_INLET_FLOAT:
        atom_setfloat(result, r.v.f);
        break;
    case EX_SYM:
    case EX_INLET_SYM:
        atom_setsym(result, r.v.s);
        break;
    case EX_END:
        // The value is set first because atom_setlong also sets the type, which the next line then
        // replaces with ATOM_NONE.
        atom_setlong(result, 0);
        result->type = ATOM_NONE;
        break;
    // An unknown kind is reported, yet counts as success with the value 0.
    default:
        error("extoa: unknown expr type %ld", (long)r.kind);
        atom_setlong(result, 0);
        break;
    }
    return 1;
}

}  // namespace

KIV_EXPORT kivclass *expr_getclass(void)
{
    expr_initclass();
    return g_expr_class;
}

KIV_EXPORT object *expr_new(long argc, atom *argv, atom types[9])
{
    expr_initclass();
    t_expr *x = expr_alloc(argc, argv);
    if (!x) {
        error("bad expression %s", argstostr(argc, argv).c_str());
        return nullptr;
    }
    // The code for each inlet goes into the atom's type field, with the value left at 0; types
    // needs EX_INLETS entries. An expression using $i1 and $f3 yields 1, 0, 2 and then zeros.
    if (types) {
        for (int k = 0; k < EX_INLETS; k++) {
            int64_t kind = x->prog.inlets[k].kind;
            long t = kind == EX_INLET_INT        ? 1
                     : kind == EX_INLET_FLOAT    ? 2
                     : kind == EX_INLET_SYM      ? 3
                     : kind == EX_INLET_RESERVED ? 4
                                                 : 0;
            atom_setlong(&types[k], 0);
            types[k].type = (int16_t)t;
        }
    }
    return (object *)x;
}

KIV_EXPORT long expr_eval(object *ob, long argc, atom *argv, atom *result)
{
    // The class comparison must precede the cast, since ob may be an object of another class.
    if (!ob || !g_expr_class || object_class(ob) != g_expr_class) {
        error("invalid object for expr_eval");
        return 0;
    }
    t_expr *x = (t_expr *)ob;
    for (long k = 0; k < EX_INLETS; k++) {
        exvalue &cell = x->prog.inlets[k];
        // Cells beyond the given arguments become the integer 0. The new kind stays in the object,
        // which is why the tests below accept EX_INT as well as EX_INLET_INT.
        if (k >= argc) {
            cell.kind = EX_INT;
            cell.v.i = 0;
            continue;
        }
        // Types must match exactly, with no conversion: a long given to a float cell leaves its
        // previous value in place.
        long t = atom_gettype(argv + k);
        if (t == ATOM_SYM && (cell.kind == EX_SYM || cell.kind == EX_INLET_SYM))
            cell.v.s = atom_getsym(argv + k);
        else if (t == ATOM_FLOAT && (cell.kind == EX_FLOAT || cell.kind == EX_INLET_FLOAT))
            cell.v.f = atom_getfloat(argv + k);
        else if (t == ATOM_LONG && (cell.kind == EX_INT || cell.kind == EX_INLET_INT))
            cell.v.i = atom_getlong(argv + k);
    }
    return expr_result(ex_value(ob, &x->prog), result);
}

// Takes no arguments and leaves the inlet cells unassigned, so values come from earlier stores or
// an earlier expr_eval. A wrong object gives 0 without a message.
long expr_eval_list(object *ob, atom *result)
{
    if (!ob || !g_expr_class || object_class(ob) != g_expr_class)
        return 0;
    t_expr *x = (t_expr *)ob;
    return expr_result(ex_value_list(ob, &x->prog), result);
}
