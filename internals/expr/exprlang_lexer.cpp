// The lexer of the expression language: numbers, inlet references ($i1,
// $f2, $s3 ...), names, functions and operators, from one line of text into
// value cells. No shared state: any thread may lex.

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

// Splits one line of text into cells: ex_lex calls getoken until it yields the end cell, and
// getoken chooses by the first character between a number, an inlet, a quoted symbol, an operator
// and, failing those, a name. The helpers share the cursor lx.at and move it past their token on
// success, so the next call starts there. An error posts a message and stops the run, leaving the
// earlier tokens in the list. Lexing also writes to the program, because the first use of an inlet
// fixes the kind of its cell in lx.p->inlets.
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
    // Unsigned, so that too many digits wrap instead of being undefined; the cast at the end then
    // makes 0xFFFFFFFFFFFFFFFF the integer -1.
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
                // For 3.25 the scale is 10 and then 100, adding 2/10 and 5/100. Each share is
                // rounded to single precision before it joins the double sum, so removing the cast
                // would change the value of constants.
                scale *= 10.0;
                fraction += (float)((c - '0') / scale);
            } else {
                whole = whole * (hex ? 16 : 10) + (uint64_t)(c - '0');
            }
        } else if (isxdigit((unsigned char)c)) {
            // Letters a to f belong only to hexadecimal, so 12a is an error, and so is 1e5, as
            // there is no exponent form. Other letters just end the number: 12g gives the integer
            // 12 and then the name g.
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
        // Further digits are consumed but no longer added, so a long run cannot overflow n:
        // $i12345 stops at 1234 and goes on to the range test.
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
    // A cell of kind EX_END is one no reference has claimed yet. The first reference sets its kind
    // and later ones must agree, so "$i1 + $f1" fails at the second.
    exvalue &cell = lx.p->inlets[n - 1];
    if (cell.kind == EX_END)
        cell.kind = kind;
    else if (cell.kind != kind) {
        ex_error(lx.owner, "inlets can only have one type: %s", start);
        return false;
    }
    t->kind = kind;
    // The text counts inlets from 1 and the cells from 0, so $i3 stores index 2.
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
        // Blanks are skipped only after the opening quote. One before the closing quote ends the
        // name early and gives the missing quote error.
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
            // A kind of its own lets the parser tell a quoted inlet, allowed only as a function
            // argument, from a bare $s1, which names a table and needs a bracket after it.
            t->kind = EX_QSYMINLET;
            t->v.index = inner.v.index;
        } else if (is_name_char(*lx.at)) {
            // The result can be ignored because the test above guarantees at least one name
            // character. A quoted name may also start with a digit, since lex_number is not
            // consulted here.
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
        // The lexer does not tell minus from negation; ex_match changes this code to OP_NEG
        // according to the token before it.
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
        // The end cell is stored too: ex_match stops on it and relies on it when looking one token
        // ahead.
        lx.tokens.push_back(t);
        if (t.kind == EX_END)
            return true;
    }
}

}  // namespace exlang
