// The numeric value model of a parameter: its range, clipping, steps, the
// exponent curve between the linear value (what the host automates) and the
// real value (what the owner shows), and the normalised position in 0..1.
// Pure arithmetic on the parameter's fields; callable from any thread.
//
// A range without width (equal bounds, or an Enum of one item) has no curve
// and no steps: every value is lo and every position 0, so no caller ever
// sees the NaN that dividing by the width would give.

#include "parameter/paramobject.h"

#include "core/internal/callcast.h"

#include <cmath>

double param_round(double v) { return std::trunc(v < 0 ? v - 0.5 : v + 0.5); }

int64_t param_round_int(double v) { return int64_truncated(param_round(v)); }

double param_object_lo(const t_param_object *p) { return p->type == PARAM_TYPE_ENUM ? 0 : p->mmin; }

double param_object_hi(const t_param_object *p)
{
    if (p->type == PARAM_TYPE_ENUM)
        return p->enum_count > 0 ? (double)(p->enum_count - 1) : 0;
    return p->mmax;
}

double param_object_clip(const t_param_object *p, double v)
{
    double lo = param_object_lo(p), hi = param_object_hi(p);
    if (!(v > lo))  // NaN too
        return lo;
    return v < hi ? v : hi;
}

double param_object_clip_and_step(const t_param_object *p, double v)
{
    if (p->type > PARAM_TYPE_ENUM)
        return v;
    v = param_object_clip(p, v);
    if (p->type == PARAM_TYPE_ENUM || p->steps < 2)
        return v;
    double lo = param_object_lo(p), hi = param_object_hi(p);
    if (!(hi > lo))
        return lo;
    double span = (hi - lo) / (double)(p->steps - 1);
    return lo + span * param_round((v - lo) / span);
}

// The curve is applied only across a range with width; a flat range maps
// everything to lo.
static double curve(const t_param_object *p, double v, double power)
{
    v = param_object_clip(p, v);
    if (p->exponent == 1.0)
        return v;
    double lo = param_object_lo(p), hi = param_object_hi(p);
    if (!(hi > lo))
        return lo;
    return std::pow((v - lo) / (hi - lo), power) * (hi - lo) + lo;
}

double param_object_linear2real(const t_param_object *p, double linear)
{
    return curve(p, linear, p->exponent);
}

double param_object_real2linear(const t_param_object *p, double real)
{
    return curve(p, real, 1.0 / p->exponent);
}

double param_object_real2distance(const t_param_object *p, double real)
{
    double lo = param_object_lo(p), hi = param_object_hi(p);
    if (!(hi > lo))
        return 0;
    return (param_object_real2linear(p, param_object_clip(p, real)) - lo) / (hi - lo);
}

double param_object_distance2real(const t_param_object *p, double distance)
{
    double lo = param_object_lo(p), hi = param_object_hi(p);
    if (!(distance > 0))
        distance = 0;
    else if (distance > 1)
        distance = 1;
    double real = param_object_linear2real(p, lo + distance * (hi - lo));
    if (p->type == PARAM_TYPE_INT || p->type == PARAM_TYPE_ENUM)
        real = param_round(real);
    return real;
}

double param_object_parameter_do_lval_set(t_param_object *p, double v)
{
    if (p->type > PARAM_TYPE_ENUM)
        return p->lval;
    v = param_object_clip_and_step(p, v);
    if (p->type == PARAM_TYPE_INT || p->type == PARAM_TYPE_ENUM)
        v = param_round(v);
    p->lval = v;
    return v;
}
