// The expression language of "expr", "if" and expr_new/expr_eval: a line of
// C-like text compiled once into a prefix list of value cells, evaluated by
// walking that list. Compiling runs on one thread at a time (object creation,
// main thread); evaluating touches only the program it is given.
#pragma once

#include "kiv/types.h"

#include <cstdint>

// Kinds of a value cell.
enum : int64_t {
    EX_END = 0,
    EX_INT = 1,
    EX_FLOAT = 2,
    EX_OP = 3,
    EX_NAME = 4,
    EX_TABLE = 5,
    EX_FUNC = 6,
    EX_SYM = 7,
    EX_QSYMINLET = 8,
    EX_PAREN = 9,
    EX_BRACKET = 16,
    EX_INLET_INT = 17,
    EX_INLET_FLOAT = 18,
    EX_INLET_SYM = 19,
    EX_INLET_RESERVED = 20,
};

// A value cell: token, compiled node, inlet value and result alike.
struct exvalue {
    union {
        int64_t i;
        double f;
        symbol *s;
        int64_t op;     // (precedence << 16) | number
        int64_t index;  // inlet number, function row, or a group's closing cell
    } v;
    int64_t kind;
};
static_assert(sizeof(exvalue) == 16, "a value cell is two words");

enum { EX_INLETS = 9 };

// A compiled expression with its inlet cells.
struct ex_program {
    exvalue *nodes;  // prefix order, ended by a cell of kind EX_END; null before compiling
    exvalue inlets[EX_INLETS];
    exvalue result;
};

// Compiles the text for the owner; 0 on success, 1 after posting the reason
// against the owner. On success the program holds its nodes and the kinds of
// its inlet cells (values start at 0).
long ex_new(object *owner, ex_program *p, const char *text);
// Evaluates the whole expression into the result; false after posting an
// error (the result is then not to be used).
bool ex_run(object *owner, ex_program *p, exvalue *result);
// Frees the node list.
void ex_free(ex_program *p);
