// The functions of the expression language: the one table of their names,
// entries and argument counts, and their bodies (maths, tables, storing).
// Called by the evaluator on the thread that evaluates.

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

// Holds the bodies behind the function cells of a compiled expression, reached through kFunctions
// by row number. The evaluator fills the argument array and calls the row's entry, which writes
// its result to r and returns nothing. Bodies do not look at the argument count, so they depend on
// the row stating it correctly. The table functions set r to 0 before checking their arguments, so
// a refused call posts an error and still yields a value; this needs r to be separate from the
// arguments.
template <double (*F)(double)> void fn_float1(long, exvalue *a, exvalue *r, object *)
{
    set_float(r, F(as_float(a[0])));
}

// These wrappers give fn_float1 one plain double function each to take as its template argument,
// as the std names are overloaded. Arguments outside a function's domain are not caught: sqrt(-1)
// passes a NaN on as a float.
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
    // Two ints are compared as ints, since doubles cannot tell all values above 2^53 apart. The
    // winner is copied with its own kind, so min(2, 2.5) is the int 2. On a tie the second
    // argument is taken: min(2, 2.0) is the float 2.0.
    bool first = (a[0].kind == EX_INT && a[1].kind == EX_INT) ? a[0].v.i < a[1].v.i
                                                              : as_float(a[0]) < as_float(a[1]);
    *r = first ? a[0] : a[1];
}
void fn_max(long, exvalue *a, exvalue *r, object *)
{
    // Same rules as fn_min: ints compared exactly, kind kept, second argument on a tie.
    bool first = (a[0].kind == EX_INT && a[1].kind == EX_INT) ? a[0].v.i > a[1].v.i
                                                              : as_float(a[0]) > as_float(a[1]);
    *r = first ? a[0] : a[1];
}
void fn_int(long, exvalue *a, exvalue *r, object *) { set_int(r, as_int(a[0])); }
void fn_float(long, exvalue *a, exvalue *r, object *) { set_float(r, as_float(a[0])); }
void fn_pow(long, exvalue *a, exvalue *r, object *)
{
    double p = std::pow(as_float(a[0]), as_float(a[1]));
    // The result type follows the arguments: pow(2, -1) is truncated to the int 0, while pow(2.0,
    // -1) is 0.5.
    if (a[0].kind == EX_INT && a[1].kind == EX_INT)
        set_int(r, ctl::trunc_int(p));
    else
        set_float(r, p);
}
void fn_atan2(long, exvalue *a, exvalue *r, object *)
{
    // The first argument is y and the second x, as in the C library.
    set_float(r, std::atan2(as_float(a[0]), as_float(a[1])));
}
// n!, with 0 (and any negative n) giving 0; from 66 on the low 64 bits are 0.
void fn_fact(long, exvalue *a, exvalue *r, object *)
{
    int64_t n = as_int(a[0]);
    // 66! contains the factor 2 sixty-four times (33+16+8+4+2+1), so its low 64 bits, and those of
    // larger factorials, are 0. The limit also keeps the loop short for huge n.
    if (n <= 0 || n >= 66) {
        set_int(r, 0);
        return;
    }
    int64_t f = 1;
    // 20! is the last factorial that fits in 64 bits; from 21 on the product wraps.
    for (int64_t k = 2; k <= n; k++)
        f = ctl::wrap_mul(f, k);
    set_int(r, f);
}
void fn_random(long, exvalue *a, exvalue *r, object *)
{
    // The bounds keep only their low 16 bits, so 40000 becomes -25536.
    int64_t lo = (int16_t)as_int(a[0]), hi = (int16_t)as_int(a[1]);
    int64_t x = rerand() & 0x7fff;
    // Scales the 15-bit x to the width of the range; the upper bound is not reached when hi > lo.
    // For random(0, 10) the largest x gives (10 * 32767) >> 15 = 9.
    set_int(r, lo + (((hi - lo) * x) >> 15));
}
void fn_abs(long, exvalue *a, exvalue *r, object *)
{
    if (a[0].kind == EX_FLOAT)
        set_float(r, std::fabs(a[0].v.f));
    else {
        int64_t n = as_int(a[0]);
        // Negates as unsigned because -INT64_MIN would overflow; that one value comes back
        // unchanged.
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
    // A name without a table still counts as a name, with null entries and size 0. Callers must
    // therefore test the size before touching the entries.
    return true;
}

int64_t table_sum(const int64_t *e, long lo, long hi)
{
    // Covers lo up to but not including hi, wrapping on overflow. The bounds are not checked, so
    // callers clip them to the table first.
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
    // An empty or missing table keeps the 0 set above instead of dividing by zero. The division is
    // in ints: entries 1, 2 and 4 average to 7 / 3 = 2.
    if (n > 0)
        set_int(r, ctl::div_int(table_sum(e, 0, n), n));
}
// The clipped sum of entries lo up to hi; false when the bounds are no ints.
bool range_sum(exvalue *a, int64_t *sum, int64_t *width)
{
    const int64_t *e;
    long n;
    // The return value can be ignored: both callers have checked for EX_SYM, and in the remaining
    // false case the size is 0, so nothing is read.
    table_arg(a[0], &e, &n);
    if (a[1].kind != EX_INT || a[2].kind != EX_INT)
        return false;
    int64_t lo = (int16_t)a[1].v.i, hi = a[2].v.i;
    *width = ctl::wrap_sub(hi, lo);
    if (lo < 0)
        lo = 0;
    // An upper bound of -1 means the end of the table: Sum(t, 2, -1) on five entries adds entries
    // 2, 3 and 4. A bound past the end is cut to the size, which keeps table_sum inside the table.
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
    // The width is not positive when the bounds are equal or reversed; the result then stays 0 and
    // no division takes place.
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
    // Must come before the remainder below, which would divide by zero. The result is already
    // a[2], so storing into an empty table still yields the value.
    if (n <= 0)
        return;
    // Negative indexes are treated differently from reading: with 4 entries, 6 writes entry 2 in
    // the same way, but -3 writes entry 0 where a read would take entry 1.
    int64_t i = a[1].v.i < 0 ? 0 : a[1].v.i % n;
    // table_arg hands out read-only entries for the summing functions; this is the one place that
    // writes through them, and table_dirty then marks the table as changed.
    const_cast<int64_t *>(e)[i] = a[2].v.i;
    table_dirty(a[0].v.s);
}
void fn_checksum(long, exvalue *a, exvalue *r, object *)
{
    static symbol *target = gensym("__sxformat__");
    set_int(r, 0);
    // The object to ask is whatever is bound to the symbol at the moment of the call. With nothing
    // bound, the result is 0 and the message goes to the console, not to the owner.
    if (!target->thing) {
        post("checksum: no current object");
        return;
    }
    // Starts at 0 so that the result is defined even if the method does not write to it.
    unsigned char byte = 0;
    object_method(target->thing, gensym("checksum"), (void *)(intptr_t)as_int(a[0]),
                  (void *)(intptr_t)as_int(a[1]), (void *)(intptr_t)as_int(a[2]), &byte);
    set_int(r, byte);
}
void fn_bitfill(long, exvalue *a, exvalue *r, object *)
{
    // Only the lowest bit counts: bitfill(5) is 127 and bitfill(4) is 0.
    set_int(r, (as_int(a[0]) & 1) ? 127 : 0);
}

// A function cell holds its row number here, so rows and numbers must stay in step. Names
// differing only in case are separate functions: sum takes a table, Sum a table and two bounds.
// The last column tells the evaluator how many subtrees to consume, so a wrong count would shift
// everything after the call.
const fn_row kFunctions[kFunctionCount] = {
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
// A new function needs its row, kFunctionCount and this number changed together.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 31, "the language has 31 functions");

}  // namespace exlang
