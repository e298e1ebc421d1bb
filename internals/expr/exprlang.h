// The expression language of "expr", "if" and expr_new/expr_eval: a line of
// C-like text compiled once into a prefix list of value cells and from that
// into a tree of nodes, each holding the function that evaluates it, its
// leaf operands (constants, inlet cells) read in place and constant operators
// worked out ahead; evaluating runs the tree's root. Compiling runs on one thread at a time (object creation,
// main thread); evaluating touches only the program it is given.
#pragma once

#include "kiv/types.h"

#include <cstdint>

// Kinds of a value cell.
enum : int64_t {
    EX_FAILED = -1,  // the value of an evaluation that posted an error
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

struct ex_code;
struct ex_node;
struct ex_program;
// Evaluates a node of the tree: its value, of kind EX_FAILED after posting
// an error. Values come back in registers, so that a box can end with its
// outlet's call.
using ex_node_fn = exvalue (*)(const ex_node &n, ex_program *p, object *owner);

// An operand of a node: a constant, an inlet cell's number (in k.v.index)
// or the node whose value it is.
struct ex_operand {
    exvalue k;
    const ex_node *node;
};

// A node of the tree: the function that evaluates it, an operator's
// operands (a table's index node in b), a function's arguments and its cell
// in the prefix list.
struct ex_node {
    ex_node_fn fn;
    ex_operand a, b;
    const ex_node *const *kids;
    long at;
};

// A compiled expression with its inlet cells. The tree's root is kept here,
// beside the cells it reads, so that an evaluation reaches the root, its
// operands and the cells in the memory of the object itself.
struct ex_program {
    ex_node root;  // fn null before compiling or when the list is walked
    exvalue inlets[EX_INLETS];
    exvalue *nodes;  // prefix order, ended by a cell of kind EX_END; null before compiling
    ex_code *code;   // the tree's other nodes
};

// Compiles the text for the owner; 0 on success, 1 after posting the reason
// against the owner. On success the program holds its nodes and the kinds of
// its inlet cells (values start at 0).
long ex_new(object *owner, ex_program *p, const char *text);
inline exvalue ex_failed()
{
    exvalue f{};
    f.kind = EX_FAILED;
    return f;
}

// Evaluates the whole expression by walking the prefix list, which the node
// tree must agree with in every result and message: the value, of kind
// EX_FAILED after posting an error (or when nothing was compiled).
exvalue ex_value_list(object *owner, ex_program *p);
// Evaluates the whole expression: the value, of kind EX_FAILED after posting
// an error (or when nothing was compiled).
inline exvalue ex_value(object *owner, ex_program *p)
{
    return p->root.fn ? p->root.fn(p->root, p, owner) : ex_value_list(owner, p);
}
// Frees the node list and tree.
void ex_free(ex_program *p);
