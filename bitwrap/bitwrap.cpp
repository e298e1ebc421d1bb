// The bitmap resampler: filtered rescaling with contributor lists. Each
// filter is read through a table sampled 16384 times per unit of its
// support; a built-in filter's table is made by its first use (or by
// bitwrap_init, all seven) under the table lock and kept until bitwrap_quit,
// and a caller's own filter gets a table for one call.
// Every index that reaches a bitmap is clamped into it, so tiny images and
// filters wider than the image read nothing outside the two bitmaps.

#include "kiv/bitwrap.h"
#include "core/internal/layerhooks.h"

#include "kiv/console.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kSamplesPerUnit = 16384;
constexpr int32_t kMaxSide = 32768;
// No single block of one call may exceed this; larger requests fail as an
// allocation would, before any memory is touched.
constexpr size_t kMaxBlock = size_t(1) << 30;

double sinc(double t)
{
    if (t == 0)
        return 1;
    return std::sin(kPi * t) / (kPi * t);
}

// A filter sampled from 0 to its support inclusive: count = steps + 1.
struct filter_table {
    t_bitwrap_filter fn;
    double support;
    size_t steps;
    double *values;
};

struct builtin_filter {
    t_bitwrap_filter fn;
    double support;
    filter_table table;
};

std::mutex g_tables_lock;  // guards the built-in tables' making and freeing
builtin_filter g_builtin[] = {
    {bitwrap_filter_filter, 1.0, {}},   {bitwrap_box_filter, 0.5, {}},
    {bitwrap_triangle_filter, 1.0, {}}, {bitwrap_bell_filter, 1.5, {}},
    {bitwrap_bspline_filter, 2.0, {}},  {bitwrap_mitchell_filter, 2.0, {}},
    {bitwrap_lanczos3_filter, 3.0, {}},
};

void *checked_block(size_t count, size_t size)
{
    size_t bytes = 0;
    if (count == 0 || __builtin_mul_overflow(count, size, &bytes) || bytes > kMaxBlock)
        return nullptr;
    return sysmem_newptr((t_ptr_size)bytes);
}

// Samples the filter over its support; a table with null values when the
// support is not a positive finite number or the block cannot be had.
filter_table kernelgen(t_bitwrap_filter fn, double support)
{
    filter_table t{fn, support, 0, nullptr};
    if (!(support > 0) || !std::isfinite(support) || support * kSamplesPerUnit > (double)kMaxBlock)
        return t;
    t.steps = (size_t)std::ceil(support * kSamplesPerUnit);
    t.values = (double *)checked_block(t.steps + 1, sizeof(double));
    if (t.values)
        for (size_t i = 0; i <= t.steps; ++i)
            t.values[i] = fn(support * (double)i / (double)t.steps);
    return t;
}

// The table holds f(|x|); only the edge itself may differ between the two
// sides (the box is 1 at +0.5 and 0 at -0.5), so there the filter answers.
double weight_at(const filter_table &t, double x)
{
    double ax = std::fabs(x);
    if (!(ax < t.support))
        return ax == t.support ? t.fn(x) : 0;
    size_t i = (size_t)(ax / t.support * (double)t.steps + 0.5);
    return t.values[i < t.steps ? i : t.steps];
}

struct contributor {
    int32_t index;
    double weight;
};

// The contributors of every destination index along one axis, in one block:
// list i holds counts[i] entries from items + i * capacity.
struct contributor_lists {
    size_t capacity;
    size_t *counts;
    contributor *items;
};

void release(contributor_lists &c)
{
    sysmem_freeptr(c.counts);
    sysmem_freeptr(c.items);
    c.counts = nullptr;
    c.items = nullptr;
}

// A 1-pixel side has no first-to-last span, so it scales by the plain size
// ratio; otherwise the first and last pixels of both line up.
double axis_scale(int32_t source, int32_t dest)
{
    if (source == 1 || dest == 1)
        return (double)dest / source;
    return (double)(dest - 1) / (source - 1);
}

// Mirrors j at the edges of 0..n-1, then clamps what a filter wider than the
// image would still leave outside.
int32_t source_index(int64_t j, int32_t n)
{
    if (j < 0)
        j = -j;
    if (j >= n)
        j = 2 * (int64_t)n - j - 1;
    if (j < 0)
        return 0;
    return j >= n ? n - 1 : (int32_t)j;
}

bool make_contributors(contributor_lists &c, int32_t source, int32_t dest, const filter_table &t)
{
    double scale = axis_scale(source, dest);
    bool shrinking = scale < 1;
    double w = shrinking ? t.support / scale : t.support;
    c = {0, nullptr, nullptr};
    double cap = std::trunc(2 * w + 1);
    if (!(cap >= 1) || cap > (double)kMaxBlock)
        return false;
    c.capacity = (size_t)cap;
    size_t total = 0;
    if (__builtin_mul_overflow(c.capacity, (size_t)dest, &total))
        return false;
    c.counts = (size_t *)checked_block((size_t)dest, sizeof(size_t));
    c.items = (contributor *)checked_block(total, sizeof(contributor));
    if (!c.counts || !c.items) {
        release(c);
        return false;
    }
    for (int32_t i = 0; i < dest; ++i) {
        double u = i / scale;
        contributor *list = c.items + (size_t)i * c.capacity;
        size_t n = 0;
        int64_t last = (int64_t)std::floor(u + w);
        for (int64_t j = (int64_t)std::ceil(u - w); j <= last && n < c.capacity; ++j) {
            double weight = shrinking ? weight_at(t, (u - (double)j) * scale) * scale
                                      : weight_at(t, u - (double)j);
            list[n++] = {source_index(j, source), weight};
        }
        c.counts[i] = n;
    }
    return true;
}

bool usable(const t_bitwrap *b)
{
    return b && b->data && b->width >= 1 && b->height >= 1 && b->width <= kMaxSide &&
           b->height <= kMaxSide && (int64_t)b->rowbytes >= (int64_t)b->width * b->planecount;
}

unsigned char to_byte(double v)
{
    if (!(v >= 0))
        return 0;
    return v >= 255 ? 255 : (unsigned char)v;
}

long resample(const t_bitwrap *src, const t_bitwrap *dst, const filter_table &t)
{
    const int32_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    size_t cells = 0;
    if (__builtin_mul_overflow((size_t)dw * 4, (size_t)sh, &cells))
        return -1;
    contributor_lists cols{}, rows{};
    float *buffer = (float *)checked_block(cells, sizeof(float));
    bool ok = buffer && make_contributors(cols, sw, dw, t) && make_contributors(rows, sh, dh, t);
    if (ok) {
        for (int32_t y = 0; y < sh; ++y) {
            const unsigned char *line = src->data + (ptrdiff_t)y * src->rowbytes;
            float *out = buffer + (size_t)y * dw * 4;
            for (int32_t x = 0; x < dw; ++x) {
                const contributor *list = cols.items + (size_t)x * cols.capacity;
                for (int p = 0; p < 4; ++p) {
                    double sum = 0;
                    for (size_t k = 0; k < cols.counts[x]; ++k)
                        sum += line[(size_t)list[k].index * 4 + p] * list[k].weight;
                    out[(size_t)x * 4 + p] = (float)sum;
                }
            }
        }
        for (int32_t x = 0; x < dw; ++x) {
            for (int32_t y = 0; y < dh; ++y) {
                const contributor *list = rows.items + (size_t)y * rows.capacity;
                unsigned char *px = dst->data + (ptrdiff_t)y * dst->rowbytes + (size_t)x * 4;
                for (int p = 0; p < 4; ++p) {
                    double sum = 0;
                    for (size_t k = 0; k < rows.counts[y]; ++k)
                        sum += buffer[((size_t)list[k].index * dw + x) * 4 + p] * list[k].weight;
                    px[p] = rows.counts[y] ? to_byte(sum + 0.5) : 0;
                }
            }
        }
    }
    release(cols);
    release(rows);
    sysmem_freeptr(buffer);
    return ok ? 0 : -1;
}

}  // namespace

KIV_EXPORT double bitwrap_filter_filter(double x)
{
    double a = std::fabs(x);
    return a < 1 ? 2 * a * a * a - 3 * x * x + 1 : 0;
}

KIV_EXPORT double bitwrap_box_filter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

KIV_EXPORT double bitwrap_triangle_filter(double x)
{
    double a = std::fabs(x);
    return a < 1 ? 1 - a : 0;
}

KIV_EXPORT double bitwrap_bell_filter(double x)
{
    double a = std::fabs(x);
    if (a < 0.5)
        return 0.75 - x * x;
    if (a < 1.5)
        return 0.5 * (a - 1.5) * (a - 1.5);
    return 0;
}

KIV_EXPORT double bitwrap_bspline_filter(double x)
{
    double a = std::fabs(x);
    if (a < 1)
        return 0.5 * a * a * a - x * x + 2.0 / 3.0;
    if (a < 2)
        return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0;
}

KIV_EXPORT double bitwrap_mitchell_filter(double x)
{
    double a = std::fabs(x);
    if (a < 1)
        return (7 * a * a * a - 12 * x * x + 16.0 / 3.0) / 6;
    if (a < 2)
        return (-7.0 / 3.0 * a * a * a + 12 * x * x - 20 * a + 32.0 / 3.0) / 6;
    return 0;
}

KIV_EXPORT double bitwrap_lanczos3_filter(double x)
{
    return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
}

KIV_EXPORT t_bitwrap_filter bitwrap_filter_default(t_bitwrap *, t_bitwrap *)
{
    return bitwrap_mitchell_filter;
}

KIV_EXPORT long bitwrap_interp(t_bitwrap *src, t_bitwrap *dst, t_bitwrap_filter filter,
                               double support)
{
    if (!src || !dst || !filter || src->planecount != dst->planecount ||
        src->bitdepth != dst->bitdepth || src->planecount != 4 || !usable(src) || !usable(dst))
        return -1;
    for (builtin_filter &b : g_builtin)
        if (b.fn == filter) {
            std::lock_guard<std::mutex> guard(g_tables_lock);
            if (!b.table.values)
                b.table = kernelgen(b.fn, b.support);
            return b.table.values ? resample(src, dst, b.table) : -1;
        }
    filter_table own = kernelgen(filter, support);
    long result = own.values ? resample(src, dst, own) : -1;
    sysmem_freeptr(own.values);
    return result;
}

KIV_EXPORT long bitwrap_wrap_gworld(void *, t_bitwrap *)
{
    bug("bitwrap_wrap_gworld: not yet supported on x64");
    return -1;
}

KIV_EXPORT void bitwrap_init(void)
{
    std::lock_guard<std::mutex> guard(g_tables_lock);
    for (builtin_filter &b : g_builtin)
        if (!b.table.values)
            b.table = kernelgen(b.fn, b.support);
}

KIV_EXPORT void bitwrap_quit(void)
{
    std::lock_guard<std::mutex> guard(g_tables_lock);
    for (builtin_filter &b : g_builtin) {
        sysmem_freeptr(b.table.values);
        b.table = {};
    }
}

// The kernel's shutdown frees the filter tables through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.resampler_shutdown = bitwrap_quit;
    return true;
}();
}  // namespace
