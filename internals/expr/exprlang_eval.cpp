// The evaluator of the expression language: walks the prefix node list,
// reading inlet cells and named tables and calling the function table.
// Touches only the program it is given and the tables it names.

#include "internals/expr/exprlang_internal.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/console.h"
#include "kiv/method.h"
#include "kiv/random.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/tables.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace exlang {

// Table access by a name and an index cell.
bool table_read(evaluator &ev, symbol *name, const exvalue &index, exvalue *r)
{
    int64_t **handle = nullptr;
    long size = 0;
    table_get(name, &handle, &size);
    // A missing table is an error and ends the evaluation, while a table that exists but has no
    // entries reads as 0 below.
    if (!handle) {
        set_int(r, 0);
        ex_error(ev.owner, "no such table \"%s\"", name->name);
        return false;
    }
    const int64_t *e = *handle;
    if (!e || size <= 0) {
        set_int(r, 0);
        return true;
    }
    // C++ remainders take the sign of the dividend, so negative ones are moved up: with size 4,
    // index 6 reads entry 2 and -3 reads entry 1.
    auto wrap = [size](int64_t i) {
        int64_t m = i % size;
        return m < 0 ? m + size : m;
    };
    if (index.kind == EX_INT) {
        // The int -1 gives the table's name as a symbol, the kind of argument the table functions
        // ask for. The test must come before wrap, which would turn -1 into the last entry.
        if (index.v.i == -1) {
            r->kind = EX_SYM;
            r->v.s = name;
            return true;
        }
        set_int(r, e[wrap(index.v.i)]);
        return true;
    }
    if (index.kind == EX_FLOAT) {
        double whole = std::trunc(index.v.f);
        // A truncation that comes out as INT64_MIN is read as index 0.
        int64_t i = wrap(ctl::trunc_int(index.v.f) == INT64_MIN ? 0 : ctl::trunc_int(index.v.f));
        int64_t v = e[i];
        // Interpolates towards the next entry: with entries 10 and 20 at 2 and 3, index 2.5 gives
        // 10 + trunc(0.5 * 10) = 15. The last entry has no next one and is returned as it is, not
        // blended with entry 0.
        if (i < size - 1) {
            double f = index.v.f - whole;
            float step = (float)(e[i + 1] - e[i]);
            v = ctl::wrap_add(v, ctl::trunc_int(f * step));
        }
        set_int(r, v);
        return true;
    }
    ex_error(ev.owner, "bad argument for table \"%s\"", name->name);
    return false;
}

static bool eval_binary(evaluator &ev, int64_t code, const exvalue &a, const exvalue &b, exvalue *r)
{
    // Turns the run-time code into a call of the matching binary instance, one case per operator
    // in EX_BINARY_OPS. A division by zero still returns true: binary posts the error and divides
    // by 1, so 7/0 yields 7 and evaluation goes on.
    switch (code) {
#define EX_BINARY_CASE(OP)                                                                         \
    case OP:                                                                                       \
        binary<OP>(ev.owner, a, b, r);                                                             \
        return true;
        EX_BINARY_OPS(EX_BINARY_CASE)
#undef EX_BINARY_CASE
    default:
        ex_error(ev.owner, "ex_print: bad op 0x%p", (void *)(intptr_t)code);
        return false;
    }
}

// Reads a leaf (a constant or a number inlet) into r; false for any other
// node. Operators read their operands here first, so the common operand
// costs no call of the evaluator.
inline bool eval_leaf(const evaluator &ev, const exvalue &c, exvalue *r)
{
    // An inlet is converted to the type its reference asks for, whatever kind the cell holds.
    // Table and $s nodes are no leaves, since an index subtree follows them.
    switch (c.kind) {
    case EX_INT:
    case EX_FLOAT:
    case EX_SYM:
        *r = c;
        return true;
    case EX_INLET_INT:
        read_int_inlet(ev.p->inlets[c.v.index], r);
        return true;
    case EX_INLET_FLOAT:
        read_float_inlet(ev.p->inlets[c.v.index], r);
        return true;
    default:
        return false;
    }
}

// The operand at k into r: the node after it, or -1 after an error.
inline long eval_operand(evaluator &ev, long k, exvalue *r)
{
    return eval_leaf(ev, ev.p->nodes[k], r) ? k + 1 : ex_eval(ev, k, r);
}

// The list has no links between nodes, so the returned position is the only way to find what comes
// next. For 2+3*4 the cells are + 2 * 3 4: the left operand at 1 returns 2, the product at 2
// returns 5, and cell 5 is the end.
long eval_op(evaluator &ev, long k, exvalue *r)
{
    exvalue *nodes = ev.p->nodes;
    int64_t code = nodes[k].v.op;
    if (nodes[k + 1].kind == EX_END) {
        ex_error(ev.owner, "ex_eval: not enough nodes 1\n");
        return -1;
    }
    exvalue a{}, b{};
    long next = eval_operand(ev, k + 1, &a);
    if (next < 0)
        return -1;
    // a starts out with kind EX_END, so a result that was never filled in is refused here too.
    if (!operand_ok(a)) {
        ex_error(ev.owner, "ex_eval(%d): bad left type %ld", 1, (long)a.kind);
        return -1;
    }
    // Must be settled before a second operand is looked for: the cell at next belongs to the
    // enclosing node or is the end of the list.
    if (is_unary(code)) {
        if (code == OP_NEG)
            unary<OP_NEG>(a, r);
        else if (code == OP_NOT)
            unary<OP_NOT>(a, r);
        else
            unary<OP_LNOT>(a, r);
        return next;
    }
    if (nodes[next].kind == EX_END) {
        ex_error(ev.owner, "ex_eval: not enough nodes 2\n");
        return -1;
    }
    // Both operands are evaluated before the operator is applied, for && and || as well, so a
    // store() on the right of && runs even when the left side is 0.
    next = eval_operand(ev, next, &b);
    if (next < 0)
        return -1;
    if (!operand_ok(b)) {
        ex_error(ev.owner, "ex_eval(%d): bad right type %ld", 2, (long)b.kind);
        return -1;
    }
    return eval_binary(ev, code, a, b, r) ? next : -1;
}

// Evaluates the subtree at k into r; the node after it, or -1 after an error.
long ex_eval(evaluator &ev, long k, exvalue *r)
{
    exvalue *nodes = ev.p->nodes;
    const exvalue &c = nodes[k];
    if (c.kind == EX_OP)
        return eval_op(ev, k, r);
    if (eval_leaf(ev, c, r))
        return k + 1;
    switch (c.kind) {
    case EX_QSYMINLET: {
        const exvalue &in = ev.p->inlets[c.v.index];
        r->kind = EX_SYM;
        r->v.s = (in.kind == EX_INLET_SYM || in.kind == EX_SYM) ? in.v.s : nullptr;
        // A quoted $s without a name falls back to _sym_nothing, whereas the unquoted form below
        // posts an error, because it needs a name to look up.
        if (!r->v.s)
            r->v.s = _sym_nothing;
        return k + 1;
    }
    case EX_TABLE:
    case EX_INLET_SYM: {
        symbol *name = c.v.s;
        if (c.kind == EX_INLET_SYM) {
            name = inlet_name(ev.p->inlets[c.v.index]);
            if (!name) {
                ex_error(ev.owner, "no string for inlet %ld", (long)c.v.index);
                return -1;
            }
        }
        exvalue index{};
        // The index may be a whole expression. If it is missing, ex_eval meets the EX_END cell and
        // ends in its default case with an error.
        long next = ex_eval(ev, k + 1, &index);
        if (next < 0)
            return -1;
        return table_read(ev, name, index, r) ? next : -1;
    }
    case EX_FUNC: {
        const fn_row &row = kFunctions[c.v.index];
        exvalue args[10];
        long next = k + 1;
        // Guards args, which has room for ten; it has to come before the loop that fills it.
        if (row.argc > 10) {
            ex_error(ev.owner, "eval_func: asking too many arguments");
            return -1;
        }
        // Arguments are evaluated from left to right, each starting where the one before ended.
        // Their kinds are not checked here; that is left to the function.
        for (long a = 0; a < row.argc; a++) {
            args[a] = exvalue{};
            next = ex_eval(ev, next, &args[a]);
            if (next < 0)
                return -1;
        }
        // Functions report no failure to the evaluator: size(3) posts its error, leaves 0 in r,
        // and the rest of the expression is still worked out.
        row.fn(row.argc, args, r, ev.owner);
        return next;
    }
    default:
        ex_error(ev.owner, "ex_eval: unexpected type %d", (int)c.kind);
        return -1;
    }
}

}  // namespace exlang
