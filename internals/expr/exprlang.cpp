// The expression language: compiling a line of text (lexer, group matcher,
// parser into prefix order) and running the compiled program; the operator
// texts, the error texts users see and the diagnostic listing. Any thread
// may compile; evaluating reads and writes only the program and the named
// tables.

#include "internals/expr/exprlang_internal.h"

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

// Compiles a line of text into a program and can run that program by walking its prefix list.
// ex_new passes one token vector through the lexer, the group matcher and the parser, copies the
// parser's output into memory the program owns, then has ex_build make the tree from that copy.
// ex_free undoes this and is also the first step of a new compile, so a failed compile leaves no
// older program behind. Errors go through ex_error; a failure in matching or parsing also dumps
// the tokens with ex_print.
struct op_text {
    int64_t code;
    const char *text;
};
const op_text kOpTexts[] = {
    {OP_SEMI, ";"}, {OP_COMMA, ","}, {OP_LOR, "||"}, {OP_LAND, "&&"}, {OP_BOR, "|"},
    {OP_BXOR, "^"}, {OP_BAND, "&"},  {OP_NE, "!="},  {OP_EQ, "=="},   {OP_GE, ">="},
    {OP_GT, ">"},   {OP_LE, "<="},   {OP_LT, "<"},   {OP_SR, ">>"},   {OP_SL, "<<"},
    {OP_SUB, "-"},  {OP_ADD, "+"},   {OP_MOD, "%"},  {OP_DIV, "/"},   {OP_MUL, "*"},
    {OP_NEG, "-"},  {OP_NOT, "~"},   {OP_LNOT, "!"}, {OP_RB, "]"},    {OP_LB, "["},
    {OP_RP, ")"},   {OP_LP, "("},
};

const char *op_name(int64_t code)
{
    // The whole code is compared, precedence included, so the two "-" rows stay apart: OP_SUB is
    // (11 << 16) | 16 and OP_NEG is (13 << 16) | 21.
    for (const op_text &t : kOpTexts)
        if (t.code == code)
            return t.text;
    return nullptr;
}

// ---- errors ----

void ex_error(object *owner, const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut to 511 characters plus the terminating zero. The finished text is
    // then passed on as an argument of "%s", so a percent sign inside a table name is not taken
    // for a format.
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (owner)
        object_error(owner, "%s", text);
    else
        error("%s", text);
}

void run_err(object *owner, const char *text)
{
    char cut[256];
    snprintf(cut, sizeof cut, "%s", text);
    ex_error(owner, "%s", cut);
}

void ex_print(object *owner, const exvalue *cells, size_t count)
{
    // Stops at the count or at the first EX_END cell, so both a bare token vector and an ended
    // list can be given.
    for (size_t k = 0; k < count && cells[k].kind != EX_END; k++) {
        const exvalue &c = cells[k];
        switch (c.kind) {
        case EX_INT:
            object_post(owner, "%lld ", (long long)c.v.i);
            break;
        case EX_FLOAT:
            object_post(owner, "%f ", c.v.f);
            break;
        case EX_OP:
            if (const char *t = op_name(c.v.op))
                object_post(owner, "%s", t);
            else
                object_post(owner, "ex_print: bad op 0x%lx", (unsigned long)c.v.op);
            break;
        case EX_INLET_INT:
            object_post(owner, "$i%ld ", (long)c.v.index);
            break;
        case EX_INLET_FLOAT:
            object_post(owner, "$f%ld ", (long)c.v.index);
            break;
        case EX_INLET_SYM:
            object_post(owner, "$s%ld ", (long)c.v.index);
            break;
        case EX_INLET_RESERVED:
            object_post(owner, "$~%ld ", (long)c.v.index);
            break;
        case EX_QSYMINLET:
            object_post(owner, "\"$s%ld\" ", (long)c.v.index);
            break;
        case EX_SYM:
            object_post(owner, "\"%s\" ", c.v.s->name);
            break;
        case EX_NAME:
        case EX_TABLE:
            object_post(owner, "%s", c.v.s->name);
            break;
        case EX_FUNC:
            object_post(owner, "%s", kFunctions[c.v.index].name);
            break;
        case EX_PAREN:
            object_post(owner, "(");
            break;
        case EX_BRACKET:
            object_post(owner, "[");
            break;
        default:
            object_post(owner, "ex_print: bad type 0x%lx", (unsigned long)c.kind);
            break;
        }
    }
    object_post(owner, "%s", "");
}

}  // namespace exlang

using namespace exlang;

long ex_new(object *owner, ex_program *p, const char *text)
{
    // Reads p->nodes and p->code, so the program must be zeroed or hold an earlier compile when it
    // gets here. From here until the copy below, nodes is null and evaluating gives EX_FAILED.
    ex_free(p);
    for (exvalue &cell : p->inlets)
        cell = exvalue{};
    lexer lx{owner, p, text ? text : "", {}};
    lx.tokens.reserve(200);
    if (!ex_lex(lx))
        return 1;
    // The parser holds a reference to lx.tokens, not a copy: lx must outlive ps, and the dumps
    // below show the cells as the matcher and parser left them.
    parser ps{owner, lx.tokens, {}};
    long end = ex_match(ps, 0, 0);
    if (end < 0) {
        ex_print(owner, lx.tokens.data(), lx.tokens.size());
        return 1;
    }
    if (!ex_parse(ps, 0, end, nullptr)) {
        ex_print(owner, lx.tokens.data(), lx.tokens.size());
        return 1;
    }
    // A zeroed cell has kind EX_END. The evaluator looks one cell ahead for missing operands and
    // relies on this cell to stop inside the array.
    exvalue stop{};
    ps.out.push_back(stop);
    p->nodes = (exvalue *)sysmem_newptr((t_ptr_size)(ps.out.size() * sizeof(exvalue)));
    if (!p->nodes) {
        ex_error(owner, "out of memory");
        return 1;
    }
    memcpy(p->nodes, ps.out.data(), ps.out.size() * sizeof(exvalue));
    // Comes after the copy because the tree is made from p->nodes, not from the parser's vector.
    ex_build(p);
    return 0;
}

exvalue ex_value_list(object *owner, ex_program *p)
{
    // Covers a program that was never compiled, one whose compile failed and one made from empty
    // output; none of them posts an error here.
    if (!p->nodes || p->nodes[0].kind == EX_END)
        return ex_failed();
    evaluator ev{owner, p};
    exvalue r{};
    // Most expressions are an operator at the top.
    if ((p->nodes[0].kind == EX_OP ? eval_op(ev, 0, &r) : ex_eval(ev, 0, &r)) < 0)
        return ex_failed();
    return r;
}

void ex_free(ex_program *p)
{
    if (p->nodes)
        sysmem_freeptr(p->nodes);
    p->nodes = nullptr;
    ex_free_code(p->code);
    p->code = nullptr;
    // Clearing the root matters as much as freeing: ex_value calls root.fn whenever it is set, and
    // its operands may point into the tree just freed. The inlet cells keep their values.
    p->root = ex_node{};
}
