// The expression language: lexer, matcher of groups, parser into prefix
// order, and the evaluator with its function table. Tokens and nodes are the
// same value cells; a group's opening cell holds the index of its closing
// cell while parsing. Errors are posted against the owner with the texts
// users see. Compiling uses no shared state, so any thread may compile;
// evaluating reads and writes only the program and the named tables.

#include "internals/expr/exprlang.h"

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

namespace {

// ---- operators ----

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

int64_t prec_of(int64_t code) { return code >> 16; }
bool is_unary(int64_t code) { return code == OP_NEG || code == OP_NOT || code == OP_LNOT; }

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
    for (const op_text &t : kOpTexts)
        if (t.code == code)
            return t.text;
    return nullptr;
}

// ---- errors ----

void ex_error(object *owner, const char *fmt, ...) KIV_PRINTF(2, 3);
void ex_error(object *owner, const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (owner)
        object_error(owner, "%s", text);
    else
        error("%s", text);
}

// Errors of the table functions: formatted into at most 256 characters.
void run_err(object *owner, const char *text)
{
    char cut[256];
    snprintf(cut, sizeof cut, "%s", text);
    ex_error(owner, "%s", cut);
}

// ---- functions ----

using ex_fn = void (*)(long argc, exvalue *argv, exvalue *result, object *owner);

struct fn_row {
    const char *name;
    ex_fn fn;
    long argc;
};

void set_int(exvalue *r, int64_t n) { r->kind = EX_INT, r->v.i = n; }
void set_float(exvalue *r, double f) { r->kind = EX_FLOAT, r->v.f = f; }

// Operands: symbols count as integers (their identity).
bool is_float(const exvalue &a) { return a.kind == EX_FLOAT; }
int64_t as_int(const exvalue &a)
{
    if (a.kind == EX_FLOAT)
        return ctl::trunc_int(a.v.f);
    if (a.kind == EX_SYM)
        return (int64_t)(intptr_t)a.v.s;
    return a.v.i;
}
double as_float(const exvalue &a) { return a.kind == EX_FLOAT ? a.v.f : (double)as_int(a); }

template <double (*F)(double)> void fn_float1(long, exvalue *a, exvalue *r, object *)
{
    set_float(r, F(as_float(a[0])));
}

double d_sqrt(double x) { return std::sqrt(x); }
double d_exp(double x) { return std::exp(x); }
double d_log10(double x) { return std::log10(x); }
double d_log(double x) { return std::log(x); }
double d_sin(double x) { return std::sin(x); }
double d_cos(double x) { return std::cos(x); }
double d_tan(double x) { return std::tan(x); }
double d_asin(double x) { return std::asin(x); }
double d_acos(double x) { return std::acos(x); }
double d_atan(double x) { return std::atan(x); }
double d_sinh(double x) { return std::sinh(x); }
double d_cosh(double x) { return std::cosh(x); }
double d_tanh(double x) { return std::tanh(x); }

void fn_min(long, exvalue *a, exvalue *r, object *)
{
    bool first = (a[0].kind == EX_INT && a[1].kind == EX_INT) ? a[0].v.i < a[1].v.i
                                                              : as_float(a[0]) < as_float(a[1]);
    *r = first ? a[0] : a[1];
}
void fn_max(long, exvalue *a, exvalue *r, object *)
{
    bool first = (a[0].kind == EX_INT && a[1].kind == EX_INT) ? a[0].v.i > a[1].v.i
                                                              : as_float(a[0]) > as_float(a[1]);
    *r = first ? a[0] : a[1];
}
void fn_int(long, exvalue *a, exvalue *r, object *) { set_int(r, as_int(a[0])); }
void fn_float(long, exvalue *a, exvalue *r, object *) { set_float(r, as_float(a[0])); }
void fn_pow(long, exvalue *a, exvalue *r, object *)
{
    double p = std::pow(as_float(a[0]), as_float(a[1]));
    if (a[0].kind == EX_INT && a[1].kind == EX_INT)
        set_int(r, ctl::trunc_int(p));
    else
        set_float(r, p);
}
void fn_atan2(long, exvalue *a, exvalue *r, object *)
{
    set_float(r, std::atan2(as_float(a[0]), as_float(a[1])));
}
// n!, with 0 (and any negative n) giving 0; from 66 on the low 64 bits are 0.
void fn_fact(long, exvalue *a, exvalue *r, object *)
{
    int64_t n = as_int(a[0]);
    if (n <= 0 || n >= 66) {
        set_int(r, 0);
        return;
    }
    int64_t f = 1;
    for (int64_t k = 2; k <= n; k++)
        f = ctl::wrap_mul(f, k);
    set_int(r, f);
}
void fn_random(long, exvalue *a, exvalue *r, object *)
{
    int64_t lo = (int16_t)as_int(a[0]), hi = (int16_t)as_int(a[1]);
    int64_t x = rerand() & 0x7fff;
    set_int(r, lo + (((hi - lo) * x) >> 15));
}
void fn_abs(long, exvalue *a, exvalue *r, object *)
{
    if (a[0].kind == EX_FLOAT)
        set_float(r, std::fabs(a[0].v.f));
    else {
        int64_t n = as_int(a[0]);
        set_int(r, n < 0 ? (int64_t)(0 - (uint64_t)n) : n);
    }
}

// The entries of the table named by a symbol argument; false when the
// argument is no name. A missing table has no entries.
bool table_arg(const exvalue &a, const int64_t **entries, long *size)
{
    *entries = nullptr;
    *size = 0;
    if (a.kind != EX_SYM || !a.v.s)
        return false;
    int64_t **handle = nullptr;
    long n = 0;
    table_get(a.v.s, &handle, &n);
    if (handle && *handle && n > 0) {
        *entries = *handle;
        *size = n;
    }
    return true;
}

int64_t table_sum(const int64_t *e, long lo, long hi)
{
    int64_t s = 0;
    for (long k = lo; k < hi; k++)
        s = ctl::wrap_add(s, e[k]);
    return s;
}

void fn_size(long, exvalue *a, exvalue *r, object *o)
{
    const int64_t *e;
    long n;
    set_int(r, 0);
    if (!table_arg(a[0], &e, &n))
        return run_err(o, "size: need a table name");
    set_int(r, n);
}
void fn_sum(long, exvalue *a, exvalue *r, object *o)
{
    const int64_t *e;
    long n;
    set_int(r, 0);
    if (!table_arg(a[0], &e, &n))
        return run_err(o, "sum: need a table name");
    set_int(r, table_sum(e, 0, n));
}
void fn_avg(long, exvalue *a, exvalue *r, object *o)
{
    const int64_t *e;
    long n;
    set_int(r, 0);
    if (!table_arg(a[0], &e, &n))
        return run_err(o, "avg: need a table name");
    if (n > 0)
        set_int(r, ctl::div_int(table_sum(e, 0, n), n));
}
// The clipped sum of entries lo up to hi; false when the bounds are no ints.
bool range_sum(exvalue *a, int64_t *sum, int64_t *width)
{
    const int64_t *e;
    long n;
    table_arg(a[0], &e, &n);
    if (a[1].kind != EX_INT || a[2].kind != EX_INT)
        return false;
    int64_t lo = (int16_t)a[1].v.i, hi = a[2].v.i;
    *width = ctl::wrap_sub(hi, lo);
    if (lo < 0)
        lo = 0;
    if (hi == -1 || hi > n)
        hi = n;
    *sum = lo < hi ? table_sum(e, (long)lo, (long)hi) : 0;
    return true;
}
void fn_Sum(long, exvalue *a, exvalue *r, object *o)
{
    set_int(r, 0);
    if (a[0].kind != EX_SYM)
        return run_err(o, "Sum: need a table name");
    int64_t s, w;
    if (!range_sum(a, &s, &w))
        return run_err(o, "Sum: boundries have to be int values");
    set_int(r, s);
}
void fn_Avg(long, exvalue *a, exvalue *r, object *o)
{
    set_int(r, 0);
    if (a[0].kind != EX_SYM)
        return run_err(o, "Avg: need a table name");
    int64_t s, w;
    if (!range_sum(a, &s, &w))
        return run_err(o, "Avg: boundries have to be int values");
    if (w > 0)
        set_int(r, ctl::div_int(s, w));
}
// Writes into the table; an index wraps into the table, a negative one
// writes entry 0, and an empty table takes nothing.
void fn_store(long, exvalue *a, exvalue *r, object *o)
{
    set_int(r, 0);
    const int64_t *e;
    long n;
    if (!table_arg(a[0], &e, &n))
        return run_err(o, "store: need a table name");
    if (a[1].kind != EX_INT || a[2].kind != EX_INT)
        return run_err(o, "store: arguments have to be integer");
    *r = a[2];
    if (n <= 0)
        return;
    int64_t i = a[1].v.i < 0 ? 0 : a[1].v.i % n;
    const_cast<int64_t *>(e)[i] = a[2].v.i;
    table_dirty(a[0].v.s);
}
void fn_checksum(long, exvalue *a, exvalue *r, object *)
{
    static symbol *target = gensym("__sxformat__");
    set_int(r, 0);
    if (!target->thing) {
        post("checksum: no current object");
        return;
    }
    unsigned char byte = 0;
    object_method(target->thing, gensym("checksum"), (void *)(intptr_t)as_int(a[0]),
                  (void *)(intptr_t)as_int(a[1]), (void *)(intptr_t)as_int(a[2]), &byte);
    set_int(r, byte);
}
void fn_bitfill(long, exvalue *a, exvalue *r, object *)
{
    set_int(r, (as_int(a[0]) & 1) ? 127 : 0);
}

const fn_row kFunctions[] = {
    {"min", fn_min, 2},
    {"vav", fn_max, 2},
    {"int", fn_int, 1},
    {"float", fn_float, 1},
    {"pow", fn_pow, 2},
    {"sqrt", fn_float1<d_sqrt>, 1},
    {"exp", fn_float1<d_exp>, 1},
    {"log10", fn_float1<d_log10>, 1},
    {"ln", fn_float1<d_log>, 1},
    {"log", fn_float1<d_log>, 1},
    {"sin", fn_float1<d_sin>, 1},
    {"cos", fn_float1<d_cos>, 1},
    {"tan", fn_float1<d_tan>, 1},
    {"asin", fn_float1<d_asin>, 1},
    {"acos", fn_float1<d_acos>, 1},
    {"atan", fn_float1<d_atan>, 1},
    {"atan2", fn_atan2, 2},
    {"sinh", fn_float1<d_sinh>, 1},
    {"cosh", fn_float1<d_cosh>, 1},
    {"tanh", fn_float1<d_tanh>, 1},
    {"fact", fn_fact, 1},
    {"random", fn_random, 2},
    {"abs", fn_abs, 1},
    {"size", fn_size, 1},
    {"sum", fn_sum, 1},
    {"Sum", fn_Sum, 3},
    {"avg", fn_avg, 1},
    {"Avg", fn_Avg, 3},
    {"store", fn_store, 3},
    {"checksum", fn_checksum, 3},
    {"bitfill", fn_bitfill, 1},
};
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 31, "the language has 31 functions");

// Posts a token list for diagnosis, one line per cell, then an empty line.
void ex_print(object *owner, const exvalue *cells, size_t count)
{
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

// ---- lexer ----

struct lexer {
    object *owner;
    ex_program *p;
    const char *at;
    std::vector<exvalue> tokens;
};

bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_' || c == '#'; }

exvalue make_op(int64_t code)
{
    exvalue t;
    t.kind = EX_OP;
    t.v.op = code;
    return t;
}

// A number: decimal or 0x hexadecimal integer, or a decimal with one ".".
bool lex_number(lexer &lx, exvalue *t)
{
    const char *start = lx.at;
    const char *s = lx.at;
    bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex)
        s += 2;
    uint64_t whole = 0;
    bool dot = false;
    double fraction = 0.0;
    double scale = 1.0;
    for (;; s++) {
        char c = *s;
        if (c == '.') {
            if (hex || dot) {
                ex_error(lx.owner, "expr: syntax error %s", start);
                return false;
            }
            dot = true;
        } else if (isdigit((unsigned char)c)) {
            if (dot) {
                scale *= 10.0;
                fraction += (float)((c - '0') / scale);
            } else {
                whole = whole * (hex ? 16 : 10) + (uint64_t)(c - '0');
            }
        } else if (isxdigit((unsigned char)c)) {
            if (!hex) {
                ex_error(lx.owner, "expr: syntax error %s", start);
                return false;
            }
            whole =
                whole * 16 + (uint64_t)(isupper((unsigned char)c) ? c - 'A' + 10 : c - 'a' + 10);
        } else {
            break;
        }
    }
    lx.at = s;
    if (dot) {
        t->kind = EX_FLOAT;
        t->v.f = (double)whole + fraction;
    } else {
        t->kind = EX_INT;
        t->v.i = (int64_t)whole;
    }
    return true;
}

// "$" forms: $i1 ... $f9, $s1 ..., $~1 ...; fixes the inlet's kind.
bool lex_inlet(lexer &lx, exvalue *t)
{
    const char *start = lx.at;
    char c = lx.at[1];
    int64_t kind;
    if (c == 'i' || c == 'I')
        kind = EX_INLET_INT;
    else if (c == 'f' || c == 'F')
        kind = EX_INLET_FLOAT;
    else if (c == 's' || c == 'S')
        kind = EX_INLET_SYM;
    else if (c == '~')
        kind = EX_INLET_RESERVED;
    else {
        ex_error(lx.owner, "syntax error %s", start);
        return false;
    }
    const char *s = lx.at + 2;
    if (!isdigit((unsigned char)*s)) {
        ex_error(lx.owner, "syntax error %s", start);
        return false;
    }
    long n = 0;
    while (isdigit((unsigned char)*s)) {
        if (n < 1000)
            n = n * 10 + (*s - '0');
        s++;
    }
    if (*s == '.' || isalpha((unsigned char)*s)) {
        ex_error(lx.owner, "syntax error %s", start);
        return false;
    }
    if (n < 1 || n > EX_INLETS) {
        ex_error(lx.owner, "inlet out of range: %s", start);
        return false;
    }
    exvalue &cell = lx.p->inlets[n - 1];
    if (cell.kind == EX_END)
        cell.kind = kind;
    else if (cell.kind != kind) {
        ex_error(lx.owner, "inlets can only have one type: %s", start);
        return false;
    }
    t->kind = kind;
    t->v.index = n - 1;
    lx.at = s;
    return true;
}

bool lex_name(lexer &lx, exvalue *t)
{
    const char *s = lx.at;
    while (is_name_char(*s))
        s++;
    if (s == lx.at) {
        ex_error(lx.owner, "syntax error %s", lx.at);
        return false;
    }
    t->kind = EX_NAME;
    t->v.s = gensym(std::string(lx.at, s).c_str());
    lx.at = s;
    return true;
}

// One token; false after an error. The end of the text gives EX_END.
bool getoken(lexer &lx, exvalue *t)
{
    while (*lx.at == ' ' || *lx.at == '\t')
        lx.at++;
    const char *s = lx.at;
    char c = *s;
    if (c == 0) {
        t->kind = EX_END;
        t->v.i = 0;
        return true;
    }
    if ((unsigned char)c < 0x20 || c == 0x7f) {
        ex_error(lx.owner, "syntax error %s", s);
        return false;
    }
    if (isdigit((unsigned char)c) || c == '.')
        return lex_number(lx, t);
    if (c == '$')
        return lex_inlet(lx, t);
    if (c == '"') {
        lx.at++;
        while (*lx.at == ' ' || *lx.at == '\t')
            lx.at++;
        if (*lx.at == 0 || *lx.at == '"') {
            ex_error(lx.owner, "empty symbol: %s", s);
            return false;
        }
        exvalue inner;
        if (*lx.at == '$') {
            if (!lex_inlet(lx, &inner))
                return false;
            if (inner.kind != EX_INLET_SYM) {
                ex_error(lx.owner, "bad symbol name: %s", s);
                return false;
            }
            t->kind = EX_QSYMINLET;
            t->v.index = inner.v.index;
        } else if (is_name_char(*lx.at)) {
            lex_name(lx, &inner);
            t->kind = EX_SYM;
            t->v.s = inner.v.s;
        } else {
            ex_error(lx.owner, "bad symbol name: %s", s);
            return false;
        }
        if (*lx.at != '"') {
            ex_error(lx.owner, "missing '\"'");
            return false;
        }
        lx.at++;
        return true;
    }
    char d = s[1];
    int64_t code = 0;
    int width = 1;
    switch (c) {
    case '!':
        code = d == '=' ? (width = 2, OP_NE) : OP_LNOT;
        break;
    case '&':
        code = d == '&' ? (width = 2, OP_LAND) : OP_BAND;
        break;
    case '|':
        code = d == '|' ? (width = 2, OP_LOR) : OP_BOR;
        break;
    case '<':
        code = d == '<' ? (width = 2, OP_SL) : d == '=' ? (width = 2, OP_LE) : OP_LT;
        break;
    case '>':
        code = d == '>' ? (width = 2, OP_SR) : d == '=' ? (width = 2, OP_GE) : OP_GT;
        break;
    case '=':
        if (d == '=') {
            code = OP_EQ;
            width = 2;
            break;
        }
        ex_error(lx.owner, " =");
        return false;
    case ';':
        ex_error(lx.owner, "expr: ';' not implemented\n");
        return false;
    case '%':
        code = OP_MOD;
        break;
    case '(':
        code = OP_LP;
        break;
    case ')':
        code = OP_RP;
        break;
    case '*':
        code = OP_MUL;
        break;
    case '+':
        code = OP_ADD;
        break;
    case ',':
        code = OP_COMMA;
        break;
    case '-':
        code = OP_SUB;
        break;
    case '/':
        code = OP_DIV;
        break;
    case '[':
        code = OP_LB;
        break;
    case ']':
        code = OP_RB;
        break;
    case '^':
        code = OP_BXOR;
        break;
    case '~':
        code = OP_NOT;
        break;
    default:
        return lex_name(lx, t);
    }
    *t = make_op(code);
    lx.at += width;
    return true;
}

bool ex_lex(lexer &lx)
{
    for (;;) {
        exvalue t;
        if (!getoken(lx, &t))
            return false;
        lx.tokens.push_back(t);
        if (t.kind == EX_END)
            return true;
    }
}

// ---- matching ----

bool is_op(const exvalue &t, int64_t code) { return t.kind == EX_OP && t.v.op == code; }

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
long ex_match(parser &ps, long k, int64_t closing)
{
    std::vector<exvalue> &t = ps.t;
    depth_guard guard(ps.depth);
    if (ps.depth > kMaxDepth) {
        ex_error(ps.owner, "expression too complex");
        return -1;
    }
    long first = k;
    for (; t[k].kind != EX_END; k++) {
        exvalue &c = t[k];
        if (c.kind == EX_OP) {
            if (c.v.op == OP_RP || c.v.op == OP_RB) {
                if (c.v.op == closing)
                    return k;
                ex_error(ps.owner, "parenthesis or brackets not matched");
                return -1;
            }
            if (c.v.op == OP_LP || c.v.op == OP_LB) {
                bool paren = c.v.op == OP_LP;
                long end = ex_match(ps, k + 1, paren ? OP_RP : OP_RB);
                if (end < 0)
                    return -1;
                c.kind = paren ? EX_PAREN : EX_BRACKET;
                c.v.index = end;
                k = end;
                continue;
            }
            if (c.v.op == OP_SUB) {
                const exvalue *before = k > first ? &t[k - 1] : nullptr;
                if (!before ||
                    (before->kind == EX_OP && before->v.op != OP_RP && before->v.op != OP_RB))
                    c.v.op = OP_NEG;
            }
            continue;
        }
        if (c.kind == EX_NAME) {
            const exvalue &next = t[k + 1];
            if (is_op(next, OP_LB)) {
                c.kind = EX_TABLE;
            } else if (is_op(next, OP_LP)) {
                long row = -1;
                for (size_t r = 0; r < sizeof kFunctions / sizeof kFunctions[0]; r++)
                    if (strcmp(kFunctions[r].name, c.v.s->name) == 0) {
                        row = (long)r;
                        break;
                    }
                if (row < 0) {
                    ex_error(ps.owner, "function %s not found", c.v.s->name);
                    return -1;
                }
                c.kind = EX_FUNC;
                c.v.index = row;
            } else {
                ex_error(ps.owner, "bad string \"%s\"", c.v.s->name);
                return -1;
            }
        }
    }
    if (closing) {
        ex_error(ps.owner, "open %s not matched", closing == OP_RP ? "parenthesis" : "bracket");
        return -1;
    }
    return k;
}

// ---- parsing ----

bool parse_fail(parser &ps, const char *fmt, ...) KIV_PRINTF(2, 3);
bool parse_fail(parser &ps, const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    ex_error(ps.owner, "%s", text);
    ps.failed = true;
    return false;
}

bool ex_parse(parser &ps, long lo, long hi, long *argc);

// The end of the item starting at k (one past it).
long item_end(parser &ps, long k)
{
    const exvalue &c = ps.t[k];
    if (c.kind == EX_PAREN || c.kind == EX_BRACKET)
        return c.v.index + 1;
    return k + 1;
}

// Parses the inside of the group whose opening token is at k.
bool parse_group(parser &ps, long k, long *argc, const char *empty_text)
{
    long end = ps.t[k].v.index;
    if (end == k + 1)
        return parse_fail(ps, "empty \"%s\"", empty_text);
    return ex_parse(ps, k + 1, end, argc);
}

// Emits the prefix nodes of the tokens lo..hi (hi excluded).
bool ex_parse(parser &ps, long lo, long hi, long *argc)
{
    std::vector<exvalue> &t = ps.t;
    depth_guard guard(ps.depth);
    if (ps.depth > kMaxDepth)
        return parse_fail(ps, "expression too complex");
    long items = 0;
    long lowest = -1;       // position of the operator of lowest precedence
    long lowest_item = -1;  // its item number
    for (long k = lo; k < hi;) {
        const exvalue &c = t[k];
        long next = item_end(ps, k);
        switch (c.kind) {
        case EX_OP:
            if (next >= hi)
                return parse_fail(ps, "missing operand");
            if (c.v.op == OP_COMMA && (!argc || k == lo))
                return parse_fail(ps, "illegal comma");
            if (lowest < 0 || prec_of(c.v.op) <= prec_of(t[lowest].v.op)) {
                lowest = k;
                lowest_item = items;
            }
            break;
        case EX_SYM:
        case EX_QSYMINLET:
            if (!argc)
                return parse_fail(ps, "symbols allowed for functions only");
            break;
        case EX_TABLE:
        case EX_INLET_SYM:
            if (next >= hi || t[next].kind != EX_BRACKET)
                return parse_fail(ps, "tables need left bracket");
            next = item_end(ps, next);
            break;
        case EX_FUNC:
            if (next >= hi || t[next].kind != EX_PAREN)
                return parse_fail(ps, "ex_parse: no parenthesis\n");
            next = item_end(ps, next);
            break;
        case EX_INT:
        case EX_FLOAT:
        case EX_INLET_INT:
        case EX_INLET_FLOAT:
        case EX_INLET_RESERVED:
        case EX_PAREN:
        case EX_BRACKET:
            break;
        default:
            return parse_fail(ps, "ex_parse: type = 0x%lx\n", (unsigned long)c.kind);
        }
        items++;
        k = next;
    }
    if (items == 0)
        return parse_fail(ps, "missing operation");
    if (items == 1) {
        const exvalue &c = t[lo];
        switch (c.kind) {
        case EX_PAREN:
            return parse_group(ps, lo, nullptr, "()");
        case EX_BRACKET:
            return parse_group(ps, lo, nullptr, "[]");
        case EX_TABLE:
        case EX_INLET_SYM:
            ps.out.push_back(c);
            return parse_group(ps, lo + 1, nullptr, "[]");
        case EX_FUNC: {
            ps.out.push_back(c);
            long group = lo + 1;
            if (t[group].v.index == group + 1)
                return parse_fail(ps, "missing argument");
            long count = 1;
            if (!ex_parse(ps, group + 1, t[group].v.index, &count))
                return false;
            const fn_row &row = kFunctions[c.v.index];
            if (count != row.argc)
                return parse_fail(ps, "function \"%s\" needs %ld arguments", row.name, row.argc);
            return true;
        }
        case EX_OP:
            return parse_fail(ps, "missing operand");
        case EX_QSYMINLET: {
            exvalue n = c;
            ps.out.push_back(n);
            return true;
        }
        default:
            ps.out.push_back(c);
            return true;
        }
    }
    if (lowest < 0)
        return parse_fail(ps, "missing operation");
    if (items == 2) {
        if (lowest_item != 0)
            return parse_fail(ps, "ex_parse: unary operator should be first");
        if (!is_unary(t[lowest].v.op))
            return parse_fail(ps, "not a uniary operator");
        ps.out.push_back(t[lowest]);
        return ex_parse(ps, lowest + 1, hi, argc);
    }
    if (lowest_item == 0)
        return parse_fail(ps, "missing operand");
    if (t[lowest].v.op == OP_COMMA)
        ++*argc;
    else
        ps.out.push_back(t[lowest]);
    return ex_parse(ps, lo, lowest, argc) && ex_parse(ps, lowest + 1, hi, argc);
}

// ---- evaluation ----

struct evaluator {
    object *owner;
    ex_program *p;
};

long ex_eval(evaluator &ev, long k, exvalue *r);

// Table access by a name and an index cell.
bool table_read(evaluator &ev, symbol *name, const exvalue &index, exvalue *r)
{
    int64_t **handle = nullptr;
    long size = 0;
    table_get(name, &handle, &size);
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
    auto wrap = [size](int64_t i) {
        int64_t m = i % size;
        return m < 0 ? m + size : m;
    };
    if (index.kind == EX_INT) {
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
        int64_t i = wrap(ctl::trunc_int(index.v.f) == INT64_MIN ? 0 : ctl::trunc_int(index.v.f));
        int64_t v = e[i];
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

bool eval_binary(evaluator &ev, int64_t code, const exvalue &a, const exvalue &b, exvalue *r)
{
    bool both_int = !is_float(a) && !is_float(b);
    switch (code) {
    case OP_ADD:
        return both_int ? (set_int(r, ctl::wrap_add(as_int(a), as_int(b))), true)
                        : (set_float(r, as_float(a) + as_float(b)), true);
    case OP_SUB:
        return both_int ? (set_int(r, ctl::wrap_sub(as_int(a), as_int(b))), true)
                        : (set_float(r, as_float(a) - as_float(b)), true);
    case OP_MUL:
        return both_int ? (set_int(r, ctl::wrap_mul(as_int(a), as_int(b))), true)
                        : (set_float(r, as_float(a) * as_float(b)), true);
    case OP_DIV:
        if (both_int) {
            int64_t d = as_int(b);
            if (d == 0) {
                ex_error(ev.owner, "divide by zero detected");
                d = 1;
            }
            set_int(r, ctl::div_int(as_int(a), d));
        } else {
            double d = as_float(b);
            if (d == 0.0) {
                if (!is_float(a))
                    ex_error(ev.owner, "divide by zero detected");
                d = 1.0;
            }
            set_float(r, as_float(a) / d);
        }
        return true;
    case OP_MOD: {
        int64_t d = as_int(b);
        if (d == 0) {
            ex_error(ev.owner, "divide by zero detected");
            d = 1;
        }
        set_int(r, ctl::mod_int(as_int(a), d));
        return true;
    }
    case OP_BAND:
        set_int(r, as_int(a) & as_int(b));
        return true;
    case OP_BOR:
        set_int(r, as_int(a) | as_int(b));
        return true;
    case OP_BXOR:
        set_int(r, as_int(a) ^ as_int(b));
        return true;
    case OP_SL:
        set_int(r, ctl::shift_left(as_int(a), as_int(b)));
        return true;
    case OP_SR:
        set_int(r, ctl::shift_right(as_int(a), as_int(b)));
        return true;
    case OP_LAND:
        set_int(r, as_int(a) && as_int(b));
        return true;
    case OP_LOR:
        set_int(r, as_int(a) || as_int(b));
        return true;
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
        bool v;
        if (both_int) {
            int64_t x = as_int(a), y = as_int(b);
            v = code == OP_EQ   ? x == y
                : code == OP_NE ? x != y
                : code == OP_LT ? x < y
                : code == OP_LE ? x <= y
                : code == OP_GT ? x > y
                                : x >= y;
            set_int(r, v);
        } else {
            double x = as_float(a), y = as_float(b);
            v = code == OP_EQ   ? x == y
                : code == OP_NE ? x != y
                : code == OP_LT ? x < y
                : code == OP_LE ? x <= y
                : code == OP_GT ? x > y
                                : x >= y;
            set_float(r, v ? 1.0 : 0.0);
        }
        return true;
    }
    default:
        ex_error(ev.owner, "ex_print: bad op 0x%p", (void *)(intptr_t)code);
        return false;
    }
}

bool operand_ok(const exvalue &a)
{
    return a.kind == EX_INT || a.kind == EX_FLOAT || a.kind == EX_SYM;
}

long eval_op(evaluator &ev, long k, exvalue *r)
{
    exvalue *nodes = ev.p->nodes;
    int64_t code = nodes[k].v.op;
    if (nodes[k + 1].kind == EX_END) {
        ex_error(ev.owner, "ex_eval: not enough nodes 1\n");
        return -1;
    }
    exvalue a{}, b{};
    long next = ex_eval(ev, k + 1, &a);
    if (next < 0)
        return -1;
    if (!operand_ok(a)) {
        ex_error(ev.owner, "ex_eval(%d): bad left type %ld", 1, (long)a.kind);
        return -1;
    }
    if (is_unary(code)) {
        if (code == OP_NEG) {
            if (a.kind == EX_FLOAT)
                set_float(r, -a.v.f);
            else
                set_int(r, (int64_t)(0 - (uint64_t)as_int(a)));
        } else if (code == OP_NOT) {
            set_int(r, ~as_int(a));
        } else {
            set_int(r, a.kind == EX_FLOAT ? a.v.f == 0.0 : !as_int(a));
        }
        return next;
    }
    if (nodes[next].kind == EX_END) {
        ex_error(ev.owner, "ex_eval: not enough nodes 2\n");
        return -1;
    }
    next = ex_eval(ev, next, &b);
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
    switch (c.kind) {
    case EX_INT:
    case EX_FLOAT:
    case EX_SYM:
        *r = c;
        return k + 1;
    case EX_INLET_INT: {
        const exvalue &in = ev.p->inlets[c.v.index];
        set_int(r,
                in.kind == EX_FLOAT || in.kind == EX_INLET_FLOAT ? ctl::trunc_int(in.v.f) : in.v.i);
        return k + 1;
    }
    case EX_INLET_FLOAT: {
        const exvalue &in = ev.p->inlets[c.v.index];
        set_float(r, in.kind == EX_INLET_FLOAT || in.kind == EX_FLOAT ? in.v.f : (double)in.v.i);
        return k + 1;
    }
    case EX_QSYMINLET: {
        const exvalue &in = ev.p->inlets[c.v.index];
        r->kind = EX_SYM;
        r->v.s = (in.kind == EX_INLET_SYM || in.kind == EX_SYM) ? in.v.s : nullptr;
        if (!r->v.s)
            r->v.s = gensym("");
        return k + 1;
    }
    case EX_TABLE:
    case EX_INLET_SYM: {
        symbol *name = c.v.s;
        if (c.kind == EX_INLET_SYM) {
            const exvalue &in = ev.p->inlets[c.v.index];
            name = (in.kind == EX_INLET_SYM || in.kind == EX_SYM) ? in.v.s : nullptr;
            if (!name) {
                ex_error(ev.owner, "no string for inlet %ld", (long)c.v.index);
                return -1;
            }
        }
        exvalue index{};
        long next = ex_eval(ev, k + 1, &index);
        if (next < 0)
            return -1;
        return table_read(ev, name, index, r) ? next : -1;
    }
    case EX_FUNC: {
        const fn_row &row = kFunctions[c.v.index];
        exvalue args[10];
        long next = k + 1;
        if (row.argc > 10) {
            ex_error(ev.owner, "eval_func: asking too many arguments");
            return -1;
        }
        for (long a = 0; a < row.argc; a++) {
            args[a] = exvalue{};
            next = ex_eval(ev, next, &args[a]);
            if (next < 0)
                return -1;
        }
        row.fn(row.argc, args, r, ev.owner);
        return next;
    }
    case EX_OP:
        return eval_op(ev, k, r);
    default:
        ex_error(ev.owner, "ex_eval: unexpected type %d", (int)c.kind);
        return -1;
    }
}

}  // namespace

long ex_new(object *owner, ex_program *p, const char *text)
{
    ex_free(p);
    for (exvalue &cell : p->inlets)
        cell = exvalue{};
    p->result = exvalue{};
    lexer lx{owner, p, text ? text : "", {}};
    lx.tokens.reserve(200);
    if (!ex_lex(lx))
        return 1;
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
    exvalue stop{};
    ps.out.push_back(stop);
    p->nodes = (exvalue *)sysmem_newptr((t_ptr_size)(ps.out.size() * sizeof(exvalue)));
    if (!p->nodes) {
        ex_error(owner, "out of memory");
        return 1;
    }
    memcpy(p->nodes, ps.out.data(), ps.out.size() * sizeof(exvalue));
    return 0;
}

bool ex_run(object *owner, ex_program *p, exvalue *result)
{
    if (!p->nodes || p->nodes[0].kind == EX_END)
        return false;
    evaluator ev{owner, p};
    exvalue r{};
    if (ex_eval(ev, 0, &r) < 0)
        return false;
    *result = r;
    return true;
}

void ex_free(ex_program *p)
{
    if (p->nodes)
        sysmem_freeptr(p->nodes);
    p->nodes = nullptr;
}
