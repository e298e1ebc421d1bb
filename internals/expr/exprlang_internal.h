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
// The same for a node known to be an operator.
long eval_op(evaluator &ev, long k, exvalue *r);

}  // namespace exlang
