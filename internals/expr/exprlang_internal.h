// The parts of the expression language its lexer, parser, evaluator and
// function table share (exprlang*.cpp): operator codes, the value helpers,
// the pass records and the passes' entries. Compiling uses no shared state;
// evaluating touches only the program and the named tables.
#pragma once

#include "internals/expr/exprlang.h"

#include "internals/control/ctlsupport.h"
#include "kiv/console.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace exlang {

constexpr int64_t op(int64_t prec, int64_t n) { return (prec << 16) | n; }
enum : int64_t {
    OP_SEMI = op(1, 1),
    OP_COMMA = op(2, 2),
    OP_LOR = op(3, 3),
    OP_LAND = op(4, 4),
    OP_BOR = op(5, 5),
    OP_BXOR = op(6, 6),
    OP_BAND = op(7, 7),
    OP_NE = op(8, 8),
    OP_EQ = op(8, 9),
    OP_GE = op(9, 10),
    OP_GT = op(9, 11),
    OP_LE = op(9, 12),
    OP_LT = op(9, 13),
    OP_SR = op(10, 14),
    OP_SL = op(10, 15),
    OP_SUB = op(11, 16),
    OP_ADD = op(11, 17),
    OP_MOD = op(12, 18),
    OP_DIV = op(12, 19),
    OP_MUL = op(12, 20),
    OP_NEG = op(13, 21),
    OP_NOT = op(13, 22),
    OP_LNOT = op(13, 23),
    OP_RB = op(14, 24),
    OP_LB = op(14, 25),
    OP_RP = op(14, 26),
    OP_LP = op(14, 27),
};

inline int64_t prec_of(int64_t code) { return code >> 16; }
inline bool is_unary(int64_t code) { return code == OP_NEG || code == OP_NOT || code == OP_LNOT; }

// The text of an operator code, or null.
const char *op_name(int64_t code);

// Posts an error against the owner (or to the console without one).
void ex_error(object *owner, const char *fmt, ...) KIV_PRINTF(2, 3);
// Errors of the table functions: formatted into at most 256 characters.
void run_err(object *owner, const char *text);
// Posts a token list for diagnosis, one line per cell, then an empty line.
void ex_print(object *owner, const exvalue *cells, size_t count);

using ex_fn = void (*)(long argc, exvalue *argv, exvalue *result, object *owner);

struct fn_row {
    const char *name;
    ex_fn fn;
    long argc;
};
constexpr long kFunctionCount = 31;
// The function table (exprlang_functions.cpp), in the order of their numbers.
extern const fn_row kFunctions[kFunctionCount];

inline void set_int(exvalue *r, int64_t n) { r->kind = EX_INT, r->v.i = n; }
inline void set_float(exvalue *r, double f) { r->kind = EX_FLOAT, r->v.f = f; }

// Operands: symbols count as integers (their identity).
inline bool is_float(const exvalue &a) { return a.kind == EX_FLOAT; }
inline int64_t as_int(const exvalue &a)
{
    if (a.kind == EX_FLOAT)
        return ctl::trunc_int(a.v.f);
    if (a.kind == EX_SYM)
        return (int64_t)(intptr_t)a.v.s;
    return a.v.i;
}
inline double as_float(const exvalue &a) { return a.kind == EX_FLOAT ? a.v.f : (double)as_int(a); }

// ---- the operators: one body each, for the list walk and the compiled form ----

// Every binary operator the parser emits.
// clang-format off
#define EX_BINARY_OPS(X) \
    X(OP_ADD) X(OP_SUB) X(OP_MUL) X(OP_DIV) X(OP_MOD) X(OP_BAND) X(OP_BOR) X(OP_BXOR) X(OP_SL) \
    X(OP_SR) X(OP_LAND) X(OP_LOR) X(OP_EQ) X(OP_NE) X(OP_LT) X(OP_LE) X(OP_GT) X(OP_GE)
// clang-format on

inline bool operand_ok(const exvalue &a)
{
    return a.kind == EX_INT || a.kind == EX_FLOAT || a.kind == EX_SYM;
}

// An inlet cell read as $i and as $f read it.
[[gnu::always_inline]] inline void read_int_inlet(const exvalue &in, exvalue *r)
{
    set_int(r, in.kind == EX_FLOAT || in.kind == EX_INLET_FLOAT ? ctl::trunc_int(in.v.f) : in.v.i);
}
[[gnu::always_inline]] inline void read_float_inlet(const exvalue &in, exvalue *r)
{
    set_float(r, in.kind == EX_INLET_FLOAT || in.kind == EX_FLOAT ? in.v.f : (double)in.v.i);
}

template <int64_t OP> [[gnu::always_inline]] inline void unary(const exvalue &a, exvalue *r)
{
    if constexpr (OP == OP_NEG) {
        if (a.kind == EX_FLOAT)
            set_float(r, -a.v.f);
        else
            set_int(r, (int64_t)(0 - (uint64_t)as_int(a)));
    } else if constexpr (OP == OP_NOT) {
        set_int(r, ~as_int(a));
    } else {
        set_int(r, a.kind == EX_FLOAT ? a.v.f == 0.0 : !as_int(a));
    }
}

// Whether the operator posts an error for these operands (a division by
// zero), so its value may not be worked out once ahead.
template <int64_t OP> inline bool binary_posts(const exvalue &a, const exvalue &b)
{
    if constexpr (OP == OP_DIV)
        return is_float(a) || is_float(b) ? as_float(b) == 0.0 && !is_float(a) : as_int(b) == 0;
    else if constexpr (OP == OP_MOD)
        return as_int(b) == 0;
    else
        return false;
}

template <int64_t OP>
[[gnu::always_inline]] inline void binary(object *owner, const exvalue &a, const exvalue &b,
                                          exvalue *r)
{
    bool both_int = !is_float(a) && !is_float(b);
    if constexpr (OP == OP_ADD || OP == OP_SUB || OP == OP_MUL) {
        if (both_int) {
            int64_t x = as_int(a), y = as_int(b);
            set_int(r, OP == OP_ADD   ? ctl::wrap_add(x, y)
                       : OP == OP_SUB ? ctl::wrap_sub(x, y)
                                      : ctl::wrap_mul(x, y));
        } else {
            double x = as_float(a), y = as_float(b);
            set_float(r, OP == OP_ADD ? x + y : OP == OP_SUB ? x - y : x * y);
        }
    } else if constexpr (OP == OP_DIV) {
        if (both_int) {
            int64_t d = as_int(b);
            if (d == 0) {
                ex_error(owner, "divide by zero detected");
                d = 1;
            }
            set_int(r, ctl::div_int(as_int(a), d));
        } else {
            double d = as_float(b);
            if (d == 0.0) {
                if (!is_float(a))
                    ex_error(owner, "divide by zero detected");
                d = 1.0;
            }
            set_float(r, as_float(a) / d);
        }
    } else if constexpr (OP == OP_MOD) {
        int64_t d = as_int(b);
        if (d == 0) {
            ex_error(owner, "divide by zero detected");
            d = 1;
        }
        set_int(r, ctl::mod_int(as_int(a), d));
    } else if constexpr (OP == OP_BAND) {
        set_int(r, as_int(a) & as_int(b));
    } else if constexpr (OP == OP_BOR) {
        set_int(r, as_int(a) | as_int(b));
    } else if constexpr (OP == OP_BXOR) {
        set_int(r, as_int(a) ^ as_int(b));
    } else if constexpr (OP == OP_SL) {
        set_int(r, ctl::shift_left(as_int(a), as_int(b)));
    } else if constexpr (OP == OP_SR) {
        set_int(r, ctl::shift_right(as_int(a), as_int(b)));
    } else if constexpr (OP == OP_LAND) {
        set_int(r, as_int(a) && as_int(b));
    } else if constexpr (OP == OP_LOR) {
        set_int(r, as_int(a) || as_int(b));
    } else {
        static_assert(OP == OP_EQ || OP == OP_NE || OP == OP_LT || OP == OP_LE || OP == OP_GT ||
                      OP == OP_GE);
        auto test = [](auto x, auto y) {
            return OP == OP_EQ   ? x == y
                   : OP == OP_NE ? x != y
                   : OP == OP_LT ? x < y
                   : OP == OP_LE ? x <= y
                   : OP == OP_GT ? x > y
                                 : x >= y;
        };
        if (both_int)
            set_int(r, test(as_int(a), as_int(b)));
        else
            set_float(r, test(as_float(a), as_float(b)) ? 1.0 : 0.0);
    }
}

// ---- the lexer (exprlang_lexer.cpp) ----

struct lexer {
    object *owner;
    ex_program *p;
    const char *at;
    std::vector<exvalue> tokens;
};

// Turns the text into tokens; false after posting an error.
bool ex_lex(lexer &lx);

// ---- the parser (exprlang_parser.cpp) ----

// Nesting beyond this many groups or operators is refused rather than
// recursing without bound on hostile text.
constexpr int kMaxDepth = 400;

struct parser {
    object *owner;
    std::vector<exvalue> &t;
    std::vector<exvalue> out;
    bool failed = false;
    int depth = 0;
};

struct depth_guard {
    int &depth;
    explicit depth_guard(int &d) : depth(d) { ++depth; }
    ~depth_guard() { --depth; }
};

// Matches groups from position k up to the closing code (0: the end of the
// list); returns the position of the closing token, or -1 after an error.
long ex_match(parser &ps, long k, int64_t closing);
// Parses tokens lo..hi into prefix order; argc counts the items of a list.
bool ex_parse(parser &ps, long lo, long hi, long *argc);

// ---- the evaluator (exprlang_eval.cpp) ----

struct evaluator {
    object *owner;
    ex_program *p;
};

// Evaluates the node at k into r; the position after it, or -1 after an error.
long ex_eval(evaluator &ev, long k, exvalue *r);
// Reads the table of the name at the index into r; false after an error.
bool table_read(evaluator &ev, symbol *name, const exvalue &index, exvalue *r);
// The name an inlet cell holds for "$s" (null when it holds none).
inline symbol *inlet_name(const exvalue &in)
{
    return (in.kind == EX_INLET_SYM || in.kind == EX_SYM) ? in.v.s : nullptr;
}

// ---- the node tree (exprlang_tree.cpp) ----

// Makes the tree of the program's prefix list, or none when the list is not
// one a tree is made of (it is then walked as it stands).
void ex_build(ex_program *p);
void ex_free_code(ex_code *code);
// The same for a node known to be an operator.
long eval_op(evaluator &ev, long k, exvalue *r);

}  // namespace exlang
