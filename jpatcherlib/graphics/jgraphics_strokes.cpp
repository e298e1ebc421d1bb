// Strokes with mitred joins and flat ends in a solid colour on the software
// renderer, drawn from an outline and an area coverage of our own: the
// toolkit's stroker builds a general outline point by point and its fill
// then samples every edge in 1/256 of a pixel, which is most of the cost of
// a drawing's rings, dials and curves. Here each sub-path's outline is its
// two sides offset by half the width, and each pixel gets the exact area of
// the outline over it. A path this cannot follow exactly (a turn too sharp,
// a side that folds back on itself, a closed line of two points) is left to
// the toolkit. Solid fills of paths other than rectangles (a box's rounded
// corners, a knob's disc) take the same coverage of the path's own loops,
// where the toolkit's fill would sample their many short edges in 1/256 of
// a pixel. One thread at a time per graphics; the room is the thread's.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// How far a flattened curve may stray from the curve, and a merged run of
// short steps from the steps, in device pixels.
constexpr double kFlatness = 0.1;
constexpr double kTolerance = 0.04;
// The least cosine, squared, of a turn at a point merged away.
constexpr double kGentle = 0.96;
// Segments shorter than this (squared, device pixels) merge with the next,
// as the toolkit's stroker merges them.
constexpr double kShortest = 1e-4;
constexpr double kFold = 0.01;
// The sharpest turn followed (cosine of the angle between segments): past
// it the toolkit's mitre limit (three widths beyond the corner) or its
// handling of a reversal could apply.
constexpr double kSharpest = -0.9;
// How far from its point a mitre of the sharpest turn reaches, in half
// widths: 1 / cos(half the turn) = 1 / sqrt((1 + kSharpest) / 2) = 4.47.
constexpr double kMitreReach = 4.5;
// Beyond these, a stroke is the toolkit's to draw.
constexpr double kFar = 1e6;
constexpr long kMaxCells = 1L << 22;
constexpr int kMaxCurveSteps = 1024;

struct Point {
    double x, y;
};

// The outline's closed loops of device points, built sub-path by sub-path.
class Outline
{
public:
    // merging: whether short steps merge (a stroke's), or each is kept (a
    // fill's, whose edges cost less to lay down than to merge).
    void clear(bool merging)
    {
        merge = merging;
        points.clear();
        loopEnds.clear();
        line.clear();
    }

    void move_to(Point p)
    {
        line.clear();
        merged.clear();
        line.push_back(p);
    }

    // A point that leaves the points since the one before the last within
    // kTolerance of a straight line, each turning by little, replaces the
    // last: a ring's or a gentle curve's many short steps become fewer
    // longer ones. The first and last segments are kept as they are, since
    // the ends lie square to them.
    void line_to(Point p)
    {
        const Point last = line.back();
        const double dx = p.x - last.x, dy = p.y - last.y;
        if (dx * dx + dy * dy <= kShortest) {
            if (line.size() > 1)
                line.back() = p;
            return;
        }
        if (merge && line.size() > 2 && merged.size() < kMaxMerged) {
            const Point from = line[line.size() - 2];
            const double vx = p.x - from.x, vy = p.y - from.y;
            const double length = vx * vx + vy * vy;
            auto near = [&](Point q) {
                const double wx = q.x - from.x, wy = q.y - from.y;
                const double along = vx * wx + vy * wy, across = vx * wy - vy * wx;
                return along >= 0 && along <= length &&
                       across * across <= kTolerance * kTolerance * length;
            };
            const Point before = line[line.size() - 2];
            const double ax = last.x - before.x, ay = last.y - before.y;
            const double turn = ax * dx + ay * dy;
            const bool gentle =
                turn > 0 && turn * turn >= kGentle * (ax * ax + ay * ay) * (dx * dx + dy * dy);
            if (gentle && near(last) && std::all_of(merged.begin(), merged.end(), near)) {
                merged.push_back(last);
                line.back() = p;
                return;
            }
        }
        merged.clear();
        line.push_back(p);
    }

    // A cubic stepped evenly in its parameter, enough steps that no chord
    // strays more than kFlatness from the curve (an eighth of the largest
    // second difference over the steps squared bounds the stray).
    void curve_to(Point a, Point b, Point c)
    {
        const Point p = line.back();
        const double d1 = std::hypot(p.x - 2 * a.x + b.x, p.y - 2 * a.y + b.y);
        const double d2 = std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y);
        const double steps = std::ceil(std::sqrt(0.75 * std::max(d1, d2) / kFlatness));
        const int n = (int)std::clamp(steps, 1.0, (double)kMaxCurveSteps);
        for (int i = 1; i <= n; ++i) {
            const double t = (double)i / n, u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            line_to({w0 * p.x + w1 * a.x + w2 * b.x + w3 * c.x,
                     w0 * p.y + w1 * a.y + w2 * b.y + w3 * c.y});
        }
    }

    bool started() const { return !line.empty(); }
    Point current() const { return line.back(); }

    // The current sub-path's outline at half width hw added as loops: an
    // open line's two sides joined by its flat ends, a closed line's two
    // sides as two loops the opposite way round. Every piece of the outline
    // between two neighbouring points then winds the same way, so the
    // outline's coverage is the sum of the pieces' (held to one). False
    // where the sides cannot be followed exactly.
    bool finish(bool closed, double hw)
    {
        unmerge();
        if (closed && line.size() > 1) {
            const double dx = line.back().x - line.front().x, dy = line.back().y - line.front().y;
            if (dx * dx + dy * dy <= kShortest)
                line.pop_back();
        }
        const size_t n = line.size();
        if (n < 2) {
            line.clear();
            return !closed;  // a lone point with flat ends draws nothing
        }
        if (closed && n < 3)
            return false;
        const size_t segments = closed ? n : n - 1;
        dir.resize(segments);
        for (size_t i = 0; i < segments; ++i) {
            const Point &a = line[i], &b = line[i + 1 < n ? i + 1 : 0];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double inverse = 1 / std::sqrt(dx * dx + dy * dy);
            dir[i] = {dx * inverse, dy * inverse};
        }
        // Each point's offset to its left side: the segment's normal at an
        // open end, the mitre of the two segments' normals elsewhere.
        offset.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const bool end = !closed && (i == 0 || i == n - 1);
            if (end) {
                const Point d = dir[i == 0 ? 0 : segments - 1];
                offset[i] = {hw * d.y, -hw * d.x};
                continue;
            }
            const Point a = dir[i > 0 ? i - 1 : segments - 1], b = dir[i];
            const double cosine = a.x * b.x + a.y * b.y;
            if (cosine < kSharpest)
                return false;
            const double k = hw / (1 + cosine);
            offset[i] = {k * (a.y + b.y), -k * (a.x + b.x)};
        }
        // A side that runs backwards along a segment folds over itself:
        // the segment is too short for the turns at its ends. A fold of
        // less than kFold (an arc's last short step) covers too little to
        // see.
        for (size_t i = 0; i < segments; ++i) {
            const size_t j = i + 1 < n ? i + 1 : 0;
            const double along =
                dir[i].x * (line[j].x - line[i].x) + dir[i].y * (line[j].y - line[i].y);
            const double drift =
                dir[i].x * (offset[j].x - offset[i].x) + dir[i].y * (offset[j].y - offset[i].y);
            if (std::abs(drift) >= along + kFold)
                return false;
        }
        for (size_t i = 0; i < n; ++i)
            points.push_back({line[i].x + offset[i].x, line[i].y + offset[i].y});
        if (closed)
            loopEnds.push_back(points.size());
        for (size_t i = n; i-- > 0;)
            points.push_back({line[i].x - offset[i].x, line[i].y - offset[i].y});
        loopEnds.push_back(points.size());
        line.clear();
        return true;
    }

    // The current sub-path as a loop of its own, closed whether or not it
    // was, as a fill takes it; a sub-path of fewer than three points
    // covers nothing.
    void close_loop()
    {
        unmerge();
        if (line.size() >= 3) {
            points.insert(points.end(), line.begin(), line.end());
            loopEnds.push_back(points.size());
        }
        line.clear();
    }

    std::vector<Point> points;
    std::vector<size_t> loopEnds;  // one past each loop's last point

private:
    // The last segments as they came, the end square to the last.
    void unmerge()
    {
        if (merged.empty())
            return;
        const Point end = line.back();
        line.pop_back();
        line.insert(line.end(), merged.begin(), merged.end());
        line.push_back(end);
        merged.clear();
    }

    static constexpr size_t kMaxMerged = 8;
    std::vector<Point> line, merged, dir, offset;
    bool merge = true;
};

// Exact area coverage of closed loops over a box of whole pixels: each edge
// leaves in the cells it crosses the signed area between it and the cell's
// left side's line, and a row's running sum of them is the coverage of each
// pixel. The cells are zero between uses.
class Coverage
{
public:
    // A box of w x h pixels with room for one more cell at each row's end.
    void begin(int w, int h)
    {
        width = w + 2;
        height = h;
        if (cells.size() < (size_t)width * (size_t)height)
            cells.resize((size_t)width * (size_t)height, 0.0f);
        low.assign((size_t)height, width);
        high.assign((size_t)height, -1);
    }

    // One edge, in pixels from the box's corner (none negative), downward
    // edges adding.
    void edge(float x0, float y0, float x1, float y1)
    {
        if (y0 == y1)
            return;
        float direction = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            direction = -1;
        }
        const int top = (int)y0, last = std::min(height, ceiling(y1));
        // Most of a ring's or a curve's edges lie within one line.
        if (last == top + 1) {
            cross(top, x0, x1, (y1 - y0) * direction);
            return;
        }
        const float slope = (x1 - x0) / (y1 - y0);
        float x = x0;
        for (int row = top; row < last; ++row) {
            const float dy = std::min((float)row + 1, y1) - std::max((float)row, y0);
            const float next = x + slope * dy;
            cross(row, x, next, dy * direction);
            x = next;
        }
    }

    // The part of an edge within one line, from x to next across, of d
    // of the line's height (negative going up).
    void cross(int row, float x, float next, float d)
    {
        const float left = std::min(x, next), right = std::max(x, next);
        float *line = &cells[(size_t)row * (size_t)width];
        const int first = (int)left;
        const int end = std::min(width - 1, ceiling(right));
        if (end <= first + 1) {
            // Within one column: the part of the cell to the right of the
            // edge's middle, and the rest into the next cell.
            const float mid = 0.5f * (x + next) - (float)first;
            line[first] += d - d * mid;
            line[first + 1] += d * mid;
            grow(row, first, first + 1);
            return;
        }
        const float s = reciprocal(right - left);
        const float leftFrac = left - (float)first;
        const float a0 = 0.5f * s * (1 - leftFrac) * (1 - leftFrac);
        const float rightFrac = right - (float)end + 1;
        const float am = 0.5f * s * rightFrac * rightFrac;
        line[first] += d * a0;
        if (end == first + 2) {
            line[first + 1] += d * (1 - a0 - am);
        } else {
            const float a1 = s * (1.5f - leftFrac);
            line[first + 1] += d * (a1 - a0);
            for (int c = first + 2; c < end - 1; ++c)
                line[c] += d * s;
            const float a2 = a1 + (float)(end - first - 3) * s;
            line[end - 1] += d * (1 - a2 - am);
        }
        line[end] += d * am;
        grow(row, first, end);
    }

    // The first cell from x on (up to stop) that is not zero.
    static int skip_zeros(const float *line, int x, int stop)
    {
#if defined(__SSE__)
        const __m128 zero = _mm_setzero_ps();
        for (; x + 4 <= stop; x += 4) {
            const int nonzero = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(line + x), zero));
            if (nonzero)
                return x + __builtin_ctz((unsigned)nonzero);
        }
#endif
        while (x < stop && line[x] == 0.0f)
            ++x;
        return x;
    }

    // Each row's coverage as the toolkit's 0-255 levels to span(row, x,
    // count, level) for count pixels alike, x and row from the box's
    // corner, within columns [from, to) and rows [top, bottom); the cells
    // are cleared. A cell left at zero leaves the coverage as it was, so a
    // stroke's empty or wholly covered inside costs a test per pixel.
    template <class Span> void sweep(int from, int to, int top, int bottom, Span &&span)
    {
        for (int row = 0; row < height; ++row) {
            const int lo = low[(size_t)row], hi = high[(size_t)row];
            if (hi < lo)
                continue;
            float *line = &cells[(size_t)row * (size_t)width];
            int x = lo;
            if (row >= top && row < bottom) {
                // Each cell read is cleared; the rest are zero already.
                float sum = 0;
                for (; x < from && x <= hi; ++x) {
                    sum += line[x];
                    line[x] = 0;
                }
                const int stop = std::min(hi + 1, to);
                while (x < stop) {
                    sum += line[x];
                    line[x] = 0;
                    const int next = skip_zeros(line, x + 1, stop);
                    const int level = (int)(std::min(1.0f, std::abs(sum)) * 255.0f + 0.5f);
                    if (level > 0)
                        span(row, x, next - x, level);
                    x = next;
                }
            }
            if (x <= hi)
                std::fill(line + x, line + hi + 1, 0.0f);
        }
    }

private:
    // 1 / v to within a few parts in ten million, without a division's
    // wait: the cells' shares of an edge always sum to its whole however
    // near this is, since the last share is what the others leave.
    static float reciprocal(float v)
    {
#if defined(__SSE__)
        const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(v)));
        return r * (2.0f - v * r);
#else
        return 1.0f / v;
#endif
    }

    // The least whole number not below v, for v not negative.
    static int ceiling(float v)
    {
        const int i = (int)v;
        return i + ((float)i < v);
    }

    void grow(int row, int first, int end)
    {
        int &lo = low[(size_t)row], &hi = high[(size_t)row];
        lo = first < lo ? first : lo;
        hi = end > hi ? end : hi;
    }

    std::vector<float> cells;
    std::vector<int> low, high;  // per row, the cells touched
    int width = 0, height = 0;
};

struct Room {
    Outline outline;
    Coverage coverage;
};

// Found once per stroke or fill: a thread's own variable costs a call each time it
// is named in a shared library.
__attribute__((noinline)) Room &thread_room()
{
    thread_local Room room;
    return room;
}

// The path's outline at half width hw under t, into outline, or with hw
// zero the path's own loops to fill; false where it is the toolkit's to
// stroke.
bool build_outline(Outline &outline, const juce::Path &path, const juce::AffineTransform &t,
                   double hw)
{
    outline.clear(hw > 0);
    auto finish = [&](bool closed) {
        if (hw > 0)
            return outline.finish(closed, hw);
        outline.close_loop();
        return true;
    };
    auto device = [&](float x, float y) {
        return Point{(double)t.mat00 * x + (double)t.mat02, (double)t.mat11 * y + (double)t.mat12};
    };
    juce::Path::Iterator it(path);
    while (it.next()) {
        using Type = juce::Path::Iterator::PathElementType;
        switch (it.elementType) {
        case Type::startNewSubPath:
            if (outline.started() && !finish(false))
                return false;
            outline.move_to(device(it.x1, it.y1));
            break;
        case Type::lineTo:
            if (!outline.started())
                return false;
            outline.line_to(device(it.x1, it.y1));
            break;
        case Type::quadraticTo: {
            if (!outline.started())
                return false;
            const Point p = outline.current(), q = device(it.x1, it.y1), e = device(it.x2, it.y2);
            outline.curve_to({p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)},
                             {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)}, e);
            break;
        }
        case Type::cubicTo:
            if (!outline.started())
                return false;
            outline.curve_to(device(it.x1, it.y1), device(it.x2, it.y2), device(it.x3, it.y3));
            break;
        case Type::closePath:
            if (!outline.started() || !finish(true))
                return false;
            break;
        }
    }
    return !outline.started() || finish(false);
}

// A path that is one closed rectangle, upright under t, its box under t in
// box; false for any other path.
bool upright_rectangle(const juce::Path &path, const juce::AffineTransform &t,
                       juce::Rectangle<float> &box)
{
    juce::Point<float> corner[6];
    int n = 0;
    bool closed = false;
    juce::Path::Iterator it(path);
    while (it.next()) {
        using Type = juce::Path::Iterator::PathElementType;
        if (closed || n == 6)
            return false;
        switch (it.elementType) {
        case Type::startNewSubPath:
            if (n != 0)
                return false;
            [[fallthrough]];
        case Type::lineTo:
            corner[n++] = juce::Point<float>(it.x1, it.y1).transformedBy(t);
            break;
        case Type::closePath:
            closed = true;
            break;
        default:
            return false;
        }
    }
    if (!closed || n < 4 || (n == 5 && corner[4] != corner[0]) || n == 6)
        return false;
    for (int i = 0; i < 4; ++i) {
        const juce::Point<float> a = corner[i], c = corner[(i + 1) % 4];
        // Sides alternate level and upright, whichever comes first.
        const bool level = a.y == c.y && a.x != c.x, upright = a.x == c.x && a.y != c.y;
        if (!(level || upright) || (level != ((corner[1].y == corner[0].y) == (i % 2 == 0))))
            return false;
    }
    box = juce::Rectangle<float>::leftTopRightBottom(
        std::min(corner[0].x, corner[2].x), std::min(corner[0].y, corner[2].y),
        std::max(corner[0].x, corner[2].x), std::max(corner[0].y, corner[2].y));
    return true;
}

// Count pixels from x on line y at one coverage level (0 to 255), written
// as the toolkit's solid fill writes a pixel or a run at one level.
inline __attribute__((always_inline)) void write_span(const juce::Image::BitmapData &data,
                                                      juce::PixelARGB colour, int x, int y,
                                                      int count, int level)
{
    auto *dest = (juce::PixelARGB *)data.getPixelPointer(x, y);
    if (level >= 255) {
        jg::solid_run(dest, colour, count);
    } else if (count == 1) {
        dest->blend(colour, (juce::uint32)level);
    } else {
        colour.multiplyAlpha(level);
        jg::solid_run(dest, colour, count);
    }
}

int level_of(double coverage) { return (int)(std::clamp(coverage, 0.0, 1.0) * 255.0 + 0.5); }

// How much of the pixel from i to i + 1 lies between lo and hi.
double overlap(int i, double lo, double hi)
{
    return std::max(0.0, std::min((double)i + 1, hi) - std::max((double)i, lo));
}

// An upright rectangular ring, outer less inner (device pixels), within
// clip: the coverage of a pixel is the part of it under the outer box less
// the part under the inner, each the product of its overlaps across and
// down. Between the columns where either box's sides fall the coverage of
// a line does not change, so each line is a few runs.
void fill_ring(const juce::Image::BitmapData &data, juce::PixelARGB colour,
               const juce::Rectangle<double> &outer, const juce::Rectangle<double> &inner,
               const juce::Rectangle<int> &clip)
{
    const int left = std::max(clip.getX(), (int)std::floor(outer.getX()));
    const int right = std::min(clip.getRight(), (int)std::ceil(outer.getRight()));
    const int top = std::max(clip.getY(), (int)std::floor(outer.getY()));
    const int bottom = std::min(clip.getBottom(), (int)std::ceil(outer.getBottom()));
    int cuts[10];
    int n = 0;
    cuts[n++] = left;
    cuts[n++] = right;
    for (const double side : {outer.getX(), inner.getX(), inner.getRight(), outer.getRight()}) {
        const int column = (int)std::floor(side);
        for (const int c : {column, column + 1})
            if (c > left && c < right)
                cuts[n++] = c;
    }
    // In order, each once.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        int j = kept;
        while (j > 0 && cuts[j - 1] > cuts[i])
            --j;
        if (j > 0 && cuts[j - 1] == cuts[i])
            continue;
        const int cut = cuts[i];
        for (int k = kept; k > j; --k)
            cuts[k] = cuts[k - 1];
        cuts[j] = cut;
        ++kept;
    }
    n = kept;
    for (int y = top; y < bottom; ++y) {
        const double down = overlap(y, outer.getY(), outer.getBottom());
        const double downInside = overlap(y, inner.getY(), inner.getBottom());
        for (int k = 0; k + 1 < n; ++k) {
            const int x = cuts[k];
            const double coverage = overlap(x, outer.getX(), outer.getRight()) * down -
                                    overlap(x, inner.getX(), inner.getRight()) * downInside;
            const int level = level_of(coverage);
            if (level > 0)
                write_span(data, colour, x, y, cuts[k + 1] - x, level);
        }
    }
}

// The outline's loops in the target's colour by their exact area, nonzero
// winding, within bounds (device pixels) widened by reach; false, having
// drawn nothing, where the box is too far out or too large.
bool cover(const jg::SolidTarget &target, const Outline &outline, Coverage &coverage,
           const juce::Rectangle<float> &bounds, double reach)
{
    if (outline.points.empty())
        return true;
    const double left = bounds.getX() - reach, right = bounds.getRight() + reach;
    const double top = bounds.getY() - reach, bottom = bounds.getBottom() + reach;
    if (!(std::abs(left) < kFar && std::abs(right) < kFar && std::abs(top) < kFar &&
          std::abs(bottom) < kFar))
        return false;
    const int bx = (int)std::floor(left), by = (int)std::floor(top);
    const int w = (int)std::ceil(right) - bx + 1, h = (int)std::ceil(bottom) - by + 1;
    const juce::Rectangle<int> clip = target.clip.getIntersection({bx, by, w, h});
    if (clip.isEmpty())
        return true;
    if ((long)w * h > kMaxCells)
        return false;
    const juce::Image::BitmapData data(target.image, juce::Image::BitmapData::readWrite);
    if (data.pixelStride != (int)sizeof(juce::PixelARGB))
        return false;
    coverage.begin(w, h);
    size_t start = 0;
    for (const size_t end : outline.loopEnds) {
        for (size_t i = start; i < end; ++i) {
            const Point &a = outline.points[i];
            const Point &b = outline.points[i + 1 < end ? i + 1 : start];
            coverage.edge((float)(a.x - bx), (float)(a.y - by), (float)(b.x - bx),
                          (float)(b.y - by));
        }
        start = end;
    }
    coverage.sweep(clip.getX() - bx, clip.getRight() - bx, clip.getY() - by, clip.getBottom() - by,
                   [&](int row, int x, int count, int level) {
                       write_span(data, target.colour, bx + x, by + row, count, level);
                   });
    return true;
}

// Upright, a scale alike both ways.
bool upright_and_even(const juce::AffineTransform &t, const juce::AffineTransform &r)
{
    return t.mat01 == 0 && t.mat10 == 0 && r.mat01 == 0 && r.mat10 == 0 && r.mat00 == r.mat11 &&
           r.mat00 > 0;
}

}  // namespace

namespace jg {

bool stroke_solid(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t,
                  float thickness)
{
    SolidTarget target;
    if (!solid_target(out, target))
        return false;
    const juce::AffineTransform &r = target.transform;
    // The pen stays round in device pixels.
    if (!upright_and_even(t, r))
        return false;
    const double hw = 0.5 * (double)thickness * (double)r.mat00;
    if (!(hw > 0 && hw < kFar))
        return false;
    // A rectangle's mitred outline is two rectangles, one inside the other.
    juce::Rectangle<float> box;
    if (upright_rectangle(path, t.followedBy(r), box) && box.getWidth() > 2 * hw &&
        box.getHeight() > 2 * hw) {
        const juce::Rectangle<double> outer = box.toDouble().expanded(hw);
        if (!(std::abs(outer.getX()) < kFar && std::abs(outer.getY()) < kFar &&
              std::abs(outer.getRight()) < kFar && std::abs(outer.getBottom()) < kFar))
            return false;
        const juce::Image::BitmapData data(target.image, juce::Image::BitmapData::readWrite);
        if (data.pixelStride != (int)sizeof(juce::PixelARGB))
            return false;
        fill_ring(data, target.colour, outer, box.toDouble().reduced(hw), target.clip);
        return true;
    }
    Room &room = thread_room();
    if (!build_outline(room.outline, path, t.followedBy(r), hw))
        return false;
    // The outline lies within the path's bounds (its curves' control
    // points included) widened by the longest mitre followed.
    return cover(target, room.outline, room.coverage,
                 path.getBounds().transformedBy(t.followedBy(r)), kMitreReach * hw + 1);
}

bool fill_solid(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t)
{
    if (path.isEmpty() || !path.isUsingNonZeroWinding())
        return false;
    SolidTarget target;
    if (!solid_target(out, target) || !upright_and_even(t, target.transform))
        return false;
    const juce::AffineTransform device = t.followedBy(target.transform);
    // A rectangle keeps the toolkit's own fill, which covers it exactly.
    juce::Rectangle<float> box;
    if (upright_rectangle(path, device, box))
        return false;
    Room &room = thread_room();
    if (!build_outline(room.outline, path, device, 0))
        return false;
    return cover(target, room.outline, room.coverage, path.getBounds().transformedBy(device), 1);
}

}  // namespace jg
