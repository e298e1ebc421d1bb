// The parser of the expression language: matches the groups of the token
// list (each opening cell learns its closing cell) and then rewrites the
// tokens into prefix order by precedence; nesting is bounded. No shared
// state: any thread may parse.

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

// Turns the token list into a prefix list in two passes over ps.t. ex_match must run first: it
// stores in each opening cell the position of its closing one, tells negation from subtraction and
// resolves names to tables or functions. ex_parse then takes a range of those cells, steps over
// groups by the stored positions, splits the range at its loosest operator and appends to ps.out,
// calling itself for the parts. ps.t keeps its size throughout, so references into it stay valid
// across the recursion.
bool is_op(const exvalue &t, int64_t code) { return t.kind == EX_OP && t.v.op == code; }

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
                // The opening cell changes kind only after its group has matched, while the
                // closing cell stays an operator. In "(1+2)*3" cell 0 becomes EX_PAREN with index
                // 4, and the scan resumes at the "*" in cell 5.
                c.kind = paren ? EX_PAREN : EX_BRACKET;
                c.v.index = end;
                k = end;
                continue;
            }
            if (c.v.op == OP_SUB) {
                // A minus negates at the start of a group or after an operator other than a
                // closing one. So "3-2" and "(1)-2" subtract, while in "3*-2" it becomes OP_NEG.
                // Testing k against first also avoids reading before the list.
                const exvalue *before = k > first ? &t[k - 1] : nullptr;
                if (!before ||
                    (before->kind == EX_OP && before->v.op != OP_RP && before->v.op != OP_RB))
                    c.v.op = OP_NEG;
            }
            continue;
        }
        if (c.kind == EX_NAME) {
            // The end cell makes this read valid. The opening token is still a plain operator
            // here, because the scan reaches it only on the next step.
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

bool parse_fail(parser &ps, const char *fmt, ...) KIV_PRINTF(2, 3);
bool parse_fail(parser &ps, const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    ex_error(ps.owner, "%s", text);
    // Errors found by ex_match do not set this flag; they show only in its -1.
    ps.failed = true;
    return false;
}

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
    // The splits below recurse as well, so a long flat sum nests like parentheses: 1+1+1+1 goes
    // into its left part once per "+".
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
            // argc is set only directly inside a function's parentheses. Plain parentheses and
            // brackets pass null, so a comma there is refused.
            if (c.v.op == OP_COMMA && (!argc || k == lo))
                return parse_fail(ps, "illegal comma");
            // Taking the last of equals makes operators group from the left: "8-3-2" splits at the
            // second minus and gives - - 8 3 2, which is 3.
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
            // ex_match has checked what follows a plain name, but not what follows a symbol inlet.
            // Name and bracket count as one item.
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
            // Starts at one because n arguments have n-1 commas: "pow($f1, 2)" has one comma and
            // ends at 2.
            long count = 1;
            if (!ex_parse(ps, group + 1, t[group].v.index, &count))
                return false;
            const fn_row &row = kFunctions[c.v.index];
            // The prefix list does not store the count, and its readers take exactly row.argc
            // subtrees, so a mismatch must stop here.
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
    // Commas leave no cell; the arguments simply follow one another in ps.out. The scan has
    // refused commas without argc, so the pointer is valid here.
    if (t[lowest].v.op == OP_COMMA)
        ++*argc;
    else
        ps.out.push_back(t[lowest]);
    // The operator is already out, so left before right completes prefix order: "1+2*3" gives + 1
    // * 2 3. Both halves share argc, so commas in either are counted.
    return ex_parse(ps, lo, lowest, argc) && ex_parse(ps, lowest + 1, hi, argc);
}

}  // namespace exlang
