// Spline curves: a list of points of several values each, evaluated one
// dimension at a time as a clamped B-spline of that dimension's degree (open
// curves) or a uniform periodic one (closed curves). The sketch's strokes keep
// their points here and interpolate coordinates, colours and widths alike.
// No lock: a curve belongs to the one stroke that made it.

#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/sketch.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Degrees above this evaluate as this one: the work array lives on the stack.
constexpr long kMaxOrder = 64;
// Evaluated values per dimension beyond which an evaluation is refused: a
// stroke asking for more would take the process's memory without drawing
// anything a screen could show.
constexpr long kMaxEvaluated = 1L << 20;

double *new_doubles(long n) { return (double *)sysmem_newptr((t_ptr_size)n * sizeof(double)); }

// The points of a curve as an array, read once per evaluation.
struct point_array {
    t_spline_point **at;
    long n;
};

// One dimension of an open curve: the points' values, then k - 1 copies of the
// last; knots 0 (k times), 1 .. N - 2, N - 1 (k times).
// One of a closed curve: the points' values wrapped k times; knots 0, 1, ...
// Both give spans + k controls and spans + 2k - 1 knots.
void fill_dimension(const point_array &pts, long d, long k, bool closed, double *controls,
                    double *knots, long spans)
{
    const long n = pts.n;
    for (long i = 0; i < spans + k; ++i)
        controls[i] = pts.at[closed ? i % n : std::min(i, n - 1)]->values[d];
    for (long i = 0; i < spans + 2 * k - 1; ++i)
        knots[i] = closed ? (double)i : (double)std::clamp(i - k + 1, 0L, n - 1);
}

bool evaluate_dimension(const t_spline_curve *curve, const point_array &pts, long d, long segments,
                        t_spline_dim *out)
{
    const long n = pts.n;
    const long k = std::min<long>((long)curve->orders[d], kMaxOrder);
    if (k <= 0) {
        out->values = new_doubles(1);
        if (!out->values)
            return false;
        out->values[0] = pts.at[0]->values[d];
        out->capacity = out->count = 1;
        return true;
    }
    const bool closed = (curve->flags & SPLINE_CURVE_CLOSED) != 0;
    const long spans = n < 2 ? 0 : closed ? n : n - 1;
    if (spans == 0)
        return true;
    if (segments >= kMaxEvaluated || spans > kMaxEvaluated / (segments + 1))
        return false;
    const long total = spans * (segments + 1);
    out->values = new_doubles(total);
    double *controls = new_doubles(spans + k);
    double *knots = new_doubles(spans + 2 * k - 1);
    const bool ok = out->values && controls && knots;
    if (ok) {
        fill_dimension(pts, d, k, closed, controls, knots, spans);
        out->capacity = total;
        bspl_to_points(k, spans, controls, knots, segments, out->values, &out->count);
    }
    sysmem_freeptr(controls);
    sysmem_freeptr(knots);
    return ok;
}

}  // namespace

KIV_EXPORT t_spline_curve *spline_curve_new(long dimcount, const int64_t *orders)
{
    if (dimcount < 1)
        return nullptr;
    auto *c = (t_spline_curve *)sysmem_newptrclear(sizeof(t_spline_curve));
    if (!c)
        return nullptr;
    c->dimcount = dimcount;
    c->orders = (int64_t *)sysmem_newptrclear((t_ptr_size)dimcount * sizeof(int64_t));
    c->points = linklist_new();
    if (!c->orders || !c->points) {
        spline_curve_free(c);
        return nullptr;
    }
    linklist_flags(c->points, CONTAINER_FLAG_MEMORY);
    if (orders)
        std::memcpy(c->orders, orders, (size_t)dimcount * sizeof(int64_t));
    return c;
}

KIV_EXPORT void spline_curve_free(t_spline_curve *curve)
{
    if (!curve)
        return;
    if (curve->points)
        object_free(curve->points);
    sysmem_freeptr(curve->orders);
    sysmem_freeptr(curve);
}

KIV_EXPORT t_spline_point *spline_curve_point_new(long count, const t_spline_point *from)
{
    if (count < 1 || (from && from->count < count))
        return nullptr;
    const size_t bytes = sizeof(t_spline_point) + (size_t)count * sizeof(double);
    auto *p = (t_spline_point *)sysmem_newptrclear((t_ptr_size)bytes);
    if (!p)
        return nullptr;
    p->count = count;
    p->values = (double *)(p + 1);
    if (from)
        std::memcpy(p->values, from->values, (size_t)count * sizeof(double));
    return p;
}

KIV_EXPORT void spline_curve_point_free(t_spline_point *point) { sysmem_freeptr(point); }

KIV_EXPORT long spline_curve_append(t_spline_curve *curve, t_spline_point *point)
{
    if (!curve || !point || point->count < curve->dimcount) {
        spline_curve_point_free(point);
        return -1;
    }
    linklist_append(curve->points, point);
    return 0;
}

KIV_EXPORT long spline_curve_getpointcount(const t_spline_curve *curve)
{
    return curve && curve->points ? linklist_getsize(curve->points) : 0;
}

KIV_EXPORT long spline_curve_evaluate(const t_spline_curve *curve, long segments,
                                      t_spline_eval **result)
{
    if (!result)
        return -1;
    *result = nullptr;
    point_array pts{nullptr, spline_curve_getpointcount(curve)};
    if (pts.n < 1)
        return -1;
    segments = std::max(segments, 1L);
    pts.at = (t_spline_point **)sysmem_newptr((t_ptr_size)pts.n * sizeof(t_spline_point *));
    auto *e = (t_spline_eval *)sysmem_newptrclear(sizeof(t_spline_eval));
    bool ok = pts.at && e && linklist_makearray(curve->points, (void **)pts.at, pts.n) == pts.n;
    if (ok) {
        e->dimcount = (long)curve->dimcount;
        e->dims =
            (t_spline_dim *)sysmem_newptrclear((t_ptr_size)e->dimcount * sizeof(t_spline_dim));
        ok = e->dims != nullptr;
    }
    for (long d = 0; ok && d < e->dimcount; ++d)
        ok = evaluate_dimension(curve, pts, d, segments, e->dims + d);
    sysmem_freeptr(pts.at);
    if (!ok) {
        spline_curve_eval_free(e);
        return -1;
    }
    *result = e;
    return 0;
}

KIV_EXPORT void spline_curve_eval_free(t_spline_eval *eval)
{
    if (!eval)
        return;
    for (long d = 0; eval->dims && d < eval->dimcount; ++d)
        sysmem_freeptr(eval->dims[d].values);
    sysmem_freeptr(eval->dims);
    sysmem_freeptr(eval);
}

// De Boor's algorithm on each span: span s runs from knots[k + s - 1] to
// knots[k + s] and blends controls s .. s + k.
KIV_EXPORT void bspl_to_points(long k, long spans, const double *controls, const double *knots,
                               long segments, double *out, long *count)
{
    long written = 0;
    if (k >= 1 && k <= kMaxOrder && segments >= 1 && controls && knots && out) {
        double a[kMaxOrder + 1];
        for (long s = 0; s < spans; ++s) {
            const double lo = knots[k + s - 1], hi = knots[k + s];
            if (!(hi > lo))
                continue;
            for (long i = 0; i <= segments; ++i) {
                const double t = lo + (double)i * (hi - lo) / (double)segments;
                std::memcpy(a, controls + s, (size_t)(k + 1) * sizeof(double));
                for (long r = 0; r < k; ++r)
                    for (long j = k; j > r; --j) {
                        const double left = knots[s + j - 1], right = knots[s + j + k - 1 - r];
                        const double w = (right - t) / (right - left);
                        a[j] = (1.0 - w) * a[j] + w * a[j - 1];
                    }
                out[written++] = a[k];
            }
        }
    }
    if (count)
        *count = written;
}
