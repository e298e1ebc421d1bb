// Filling device paths, the step every fill and stroke of the drawing layer
// ends in, and drawing positioned glyphs. Solid fills on the toolkit's
// software renderer are built and written here, the same pixels the renderer
// would write, without its per-call state copies and with colour runs
// blended four pixels at a time.
// One thread at a time per graphics, as for the toolkit's own calls.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using ListRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

// The renderer keeps its current state in a protected stack; a pointer to
// that member, formed through a subclass, reads it from any renderer.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer {
    static SavedState &of(juce::LowLevelGraphicsSoftwareRenderer &r)
    {
        return *(r.*(&RendererState::stack));
    }
};

// dest[i] = colour over dest[i], per byte: colour + dest * (256 - alpha) / 256,
// held to 255, exactly as the toolkit's pixel blend computes it.
void blend_run(juce::PixelARGB *dest, juce::PixelARGB colour, int width)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32((int)colour.getNativeARGB()), zero);
    const __m128i inverse = _mm_set1_epi16((short)(0x100 - colour.getAlpha()));
    for (; i + 4 <= width; i += 4) {
        __m128i *p = reinterpret_cast<__m128i *>(dest + i);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = _mm_add_epi16(
            source, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse), 8));
        const __m128i hi = _mm_add_epi16(
            source, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse), 8));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < width; ++i)
        dest[i].blend(colour);
}

}  // namespace

void jg::solid_run(juce::PixelARGB *dest, juce::PixelARGB colour, int width)
{
    if (colour.getAlpha() >= 0xff)
        std::fill(dest, dest + width, colour);
    else
        blend_run(dest, colour, width);
}

namespace {

// The edge table walk's callback for one premultiplied colour on 32-bit
// pixels, following the toolkit's solid-colour filler case for case.
struct SolidArgbFill {
    const juce::Image::BitmapData &data;
    juce::PixelARGB colour;
    juce::PixelARGB *line = nullptr;

    static void run(juce::PixelARGB *dest, juce::PixelARGB c, int width)
    {
        jg::solid_run(dest, c, width);
    }

    void setEdgeTableYPos(int y) { line = (juce::PixelARGB *)data.getLinePointer(y); }
    void handleEdgeTablePixel(int x, int alpha) const
    {
        line[x].blend(colour, (juce::uint32)alpha);
    }
    void handleEdgeTablePixelFull(int x) const { line[x].blend(colour); }
    void handleEdgeTableLine(int x, int width, int alpha) const
    {
        juce::PixelARGB c = colour;
        c.multiplyAlpha(alpha);
        run(line + x, c, width);
    }
    void handleEdgeTableLineFull(int x, int width) const { run(line + x, colour, width); }
};

// A glyph's walk blends its colour at a partial level into most of the
// pixels it meets, the colour's share of each blend the same for each level
// through a draw: worked out once per level, as PixelARGB::blend(colour,
// level) works it out, the rest of each blend is the same arithmetic.
struct LevelBlends {
    juce::uint32 even[256], odd[256], inverse[256];

    explicit LevelBlends(juce::PixelARGB colour)
    {
        for (juce::uint32 level = 0; level < 256; ++level) {
            even[level] = juce::maskPixelComponents(level * colour.getEvenBytes());
            odd[level] = juce::maskPixelComponents(level * colour.getOddBytes());
            inverse[level] = 0x100 - (odd[level] >> 16);
        }
    }

    void blend(juce::PixelARGB &dest, int level) const
    {
        const juce::uint32 rb =
            even[level] + juce::maskPixelComponents(dest.getEvenBytes() * inverse[level]);
        const juce::uint32 ag =
            odd[level] + juce::maskPixelComponents(dest.getOddBytes() * inverse[level]);
        const juce::uint32 pixel =
            juce::clampPixelComponents(rb) | (juce::clampPixelComponents(ag) << 8);
        std::memcpy(static_cast<void *>(&dest), &pixel, sizeof pixel);
    }
};

struct GlyphArgbFill : SolidArgbFill {
    const LevelBlends &levels;

    void handleEdgeTablePixel(int x, int alpha) const { levels.blend(line[x], alpha); }
};

// The table filled with the state's colour on its 32-bit image.
void fill_table(const SavedState &st, const juce::EdgeTable &table)
{
    const juce::Image::BitmapData data(st.image, juce::Image::BitmapData::readWrite);
    if (data.pixelStride != (int)sizeof(juce::PixelARGB)) {
        juce::RenderingHelpers::EdgeTableFillers::renderSolidFill(
            table, data, st.fillType.colour.getPixelARGB(), false, (juce::PixelARGB *)nullptr);
        return;
    }
    SolidArgbFill fill{data, st.fillType.colour.getPixelARGB()};
    table.iterate(fill);
}

// A cached glyph's table is read in place rather than copied, moved and
// reweighted for each draw (a copy is an allocation per glyph). Its lines
// are private to the toolkit; an explicit instantiation, which may name
// private members, hands out pointers to the three that the walk reads.
template <typename Tag, typename Tag::type Member> struct Expose {
    friend typename Tag::type member_of(Tag) { return Member; }
};
struct TableTag {
    using type = juce::HeapBlock<int> juce::EdgeTable::*;
    friend type member_of(TableTag);
};
struct StrideTag {
    using type = int juce::EdgeTable::*;
    friend type member_of(StrideTag);
};
template struct Expose<TableTag, &juce::EdgeTable::table>;
template struct Expose<StrideTag, &juce::EdgeTable::lineStrideElements>;

// A table's levels as they are (0 to 255).
struct SameLevels {
    int operator()(int level) const { return level; }
};

// A table's levels as multiplyLevels(amount) leaves them: scaled by
// (int)(amount * 256) / 256 and held to 255, looked up rather than worked
// out for each of a glyph's many points.
struct ScaledLevels {
    juce::uint8 scaled[256];
    explicit ScaledLevels(float amount)
    {
        const int multiplier = (int)(amount * 256.0f);
        for (int level = 0; level < 256; ++level)
            scaled[level] = (juce::uint8)std::min(255, (level * multiplier) / 256);
    }
    int operator()(int level) const { return scaled[level & 255]; }
};

// One line of the toolkit's EdgeTable::iterate: numPoints points (x in
// 1/256 pixel, level), every x moved by shift and every level but the last
// mapped by levels. Same arithmetic, same calls. Every line walked here
// lies in an image once moved, so no x is negative (the toolkit asserts as
// much of its own), nor is the running level: its divisions by 256 are
// shifts, which a signed division is not.
template <class Levels, class Callback>
void iterate_line(const int *line, int numPoints, int shift, const Levels &levels,
                  Callback &callback)
{
    int x = *line + shift;
    int levelAccumulator = 0;
    while (--numPoints > 0) {
        const int level = levels(*++line);
        const int endX = *++line + shift;
        const int endOfRun = endX >> 8;
        if (endOfRun == x >> 8) {
            levelAccumulator += (endX - x) * level;
        } else {
            levelAccumulator += (0x100 - (x & 0xff)) * level;
            levelAccumulator >>= 8;
            x >>= 8;
            if (levelAccumulator > 0) {
                if (levelAccumulator >= 255)
                    callback.handleEdgeTablePixelFull(x);
                else
                    callback.handleEdgeTablePixel(x, levelAccumulator);
            }
            if (level > 0) {
                const int numPix = endOfRun - ++x;
                if (numPix > 0)
                    callback.handleEdgeTableLine(x, numPix, level);
            }
            levelAccumulator = (endX & 0xff) * level;
        }
        x = endX;
    }
    levelAccumulator >>= 8;
    if (levelAccumulator > 0) {
        x >>= 8;
        if (levelAccumulator >= 255)
            callback.handleEdgeTablePixelFull(x);
        else
            callback.handleEdgeTablePixel(x, levelAccumulator);
    }
}

// The toolkit's EdgeTable::iterate over a table as translate(dx, dy) and
// multiplyLevels would leave a copy of it, the lines starting at top.
template <class Levels, class Callback>
void iterate_moved(const juce::EdgeTable &et, int shift, int top, const Levels &levels,
                   Callback &callback)
{
    const int *lineStart = et.*member_of(TableTag{});
    const int stride = et.*member_of(StrideTag{});
    const int height = et.getMaximumBounds().getHeight();
    for (int y = 0; y < height; ++y, lineStart += stride)
        if (lineStart[0] > 1) {
            callback.setEdgeTableYPos(top + y);
            iterate_line(lineStart + 1, lineStart[0], shift, levels, callback);
        }
}

// Calls edge(x1, y1, x2, y2) for each straight edge of the path under t in
// the order the toolkit's flattening iterator gives them (a sub-path is
// closed only where the path closes it); false when edge does or the path
// holds a curve.
template <class Edge>
bool for_each_edge(const juce::Path &path, const juce::AffineTransform &t, Edge &&edge)
{
    const bool identity = t.isIdentity();
    float x = 0, y = 0, startx = 0, starty = 0;
    juce::Path::Iterator it(path);
    while (it.next()) {
        using Type = juce::Path::Iterator::PathElementType;
        float nx = it.x1, ny = it.y1;
        switch (it.elementType) {
        case Type::startNewSubPath:
            if (!identity)
                t.transformPoint(nx, ny);
            x = startx = nx;
            y = starty = ny;
            break;
        case Type::lineTo:
            if (!identity)
                t.transformPoint(nx, ny);
            if (!edge(x, y, nx, ny))
                return false;
            x = nx;
            y = ny;
            break;
        case Type::closePath:
            if ((x != startx || y != starty) && !edge(x, y, startx, starty))
                return false;
            x = startx;
            y = starty;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A running level made absolute and held to the winding rule, as the
// table's sanitiseLevels holds it.
int held_level(int level, bool nonzero)
{
    int corrected = std::abs(level);
    if (corrected / 256) {
        if (nonzero) {
            corrected = 255;
        } else {
            corrected &= 511;
            if (corrected / 256)
                corrected = 511 - corrected;
        }
    }
    return corrected;
}

// A path of straight edges that are all level or upright once transformed
// (rectangles, their mitred outlines) needs no edge table: an upright edge
// adds one point to each line it crosses, its crossing in 1/256 of the line
// as the level, and the lines' few points are summed, sorted and held as
// the table's constructor and sanitiseLevels do, then walked as iterate
// does. Up to kMaxUpright upright edges; false, having drawn nothing, for
// any other path.
constexpr int kMaxUpright = 8;

struct Upright {
    int x, top, bottom, direction;  // 1/256 pixel, relative to the clip's top
};

bool upright_edges(const juce::Path &path, const juce::AffineTransform &t,
                   juce::Rectangle<int> clip, Upright *edges, int &count)
{
    const int left = 256 * clip.getX(), right = 256 * clip.getRight();
    const int top = 256 * clip.getY(), height = 256 * clip.getHeight();
    count = 0;
    auto edge = [&](float x1, float y1, float x2, float y2) {
        int a = juce::roundToInt(y1 * 256.0f), b = juce::roundToInt(y2 * 256.0f);
        if (a == b)
            return true;
        if (x1 != x2 || count == kMaxUpright)
            return false;
        a -= top;
        b -= top;
        int direction = -1;
        if (a > b) {
            std::swap(a, b);
            direction = 1;
        }
        a = std::max(a, 0);
        b = std::min(b, height);
        if (a >= b)
            return true;
        int ex = juce::roundToInt((double)(256.0f * x1));
        ex = ex < left ? left : ex >= right ? right - 1 : ex;
        edges[count++] = {ex, a, b, direction};
        return true;
    };
    return for_each_edge(path, t, edge);
}

bool fill_upright(const SavedState &st, const juce::Path &path, const juce::AffineTransform &t,
                  juce::Rectangle<int> clip)
{
    Upright edges[kMaxUpright];
    int count = 0;
    if (!upright_edges(path, t, clip, edges, count))
        return false;
    const juce::Image::BitmapData data(st.image, juce::Image::BitmapData::readWrite);
    if (data.pixelStride != (int)sizeof(juce::PixelARGB))
        return false;
    SolidArgbFill fill{data, st.fillType.colour.getPixelARGB()};
    const bool nonzero = path.isUsingNonZeroWinding();
    int line[2 * kMaxUpright];
    for (int row = 0; row < clip.getHeight(); ++row) {
        const int from = 256 * row, to = from + 256;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const int level = std::min(edges[i].bottom, to) - std::max(edges[i].top, from);
            if (level <= 0)
                continue;
            // Insert in order of x, summing points at the same x.
            int j = n;
            while (j > 0 && line[2 * j - 2] > edges[i].x)
                --j;
            if (j > 0 && line[2 * j - 2] == edges[i].x) {
                line[2 * j - 1] += edges[i].direction * level;
                continue;
            }
            for (int k = n; k > j; --k) {
                line[2 * k] = line[2 * k - 2];
                line[2 * k + 1] = line[2 * k - 1];
            }
            line[2 * j] = edges[i].x;
            line[2 * j + 1] = edges[i].direction * level;
            ++n;
        }
        if (n < 2)
            continue;
        int level = 0;
        for (int k = 0; k < n; ++k) {
            level += line[2 * k + 1];
            line[2 * k + 1] = held_level(level, nonzero);
        }
        fill.setEdgeTableYPos(clip.getY() + row);
        iterate_line(line, n, 0, SameLevels{}, fill);
    }
    return true;
}

// The points of a path of straight edges, line by line, as the toolkit's
// EdgeTable constructor samples them (each edge stepped down in at most 1/256
// of a pixel's width across, x taken at each step's middle), kept by the
// thread so that a fill makes no allocation once its rows are as wide as the
// widest drawn. The constructor reaches each edge through a flattening
// iterator and leaves each line sorted for a later walk; here the edges come
// straight from the path and each line is sorted as it is walked.
class EdgeRows
{
public:
    // The edges of the path under t within clip; false, with none kept, for
    // a path holding a curve.
    bool build(const juce::Path &path, const juce::AffineTransform &t, juce::Rectangle<int> clip)
    {
        rows = clip.getHeight();
        if (stride == 0)
            stride = 2 * 16 + 1;
        // Grown only: a shrunk vector would clear its rows again as it grew.
        if (cells.size() < (size_t)(rows * stride))
            cells.resize((size_t)(rows * stride));
        for (int row = 0; row < rows; ++row)
            cells[(size_t)(row * stride)] = 0;
        left = 256 * clip.getX();
        right = 256 * clip.getRight();
        top = 256 * clip.getY();
        return for_each_edge(path, t, [this](float x1, float y1, float x2, float y2) {
            edge(x1, y1, x2, y2);
            return true;
        });
    }

    // Each line's points in order of x, those at one x summed, the running
    // level made absolute and held to the winding rule as the table's
    // sanitiseLevels does, then walked as its iterate does.
    template <class Callback> void walk(int firstRow, bool nonzero, Callback &callback)
    {
        for (int row = 0; row < rows; ++row) {
            int *line = &cells[(size_t)(row * stride)];
            const int count = line[0];
            if (count < 2)
                continue;
            Point *points = reinterpret_cast<Point *>(line + 1);
            sort(points, count);
            int n = 0, level = 0;
            for (int i = 0; i < count;) {
                const int x = points[i].x;
                level += points[i++].level;
                while (i < count && points[i].x == x)
                    level += points[i++].level;
                points[n++] = {x, held_level(level, nonzero)};
            }
            if (n < 2)
                continue;
            points[n - 1].level = 0;
            callback.setEdgeTableYPos(firstRow + row);
            iterate_line(line + 1, n, 0, SameLevels{}, callback);
        }
    }

    // The room let go once a fill has needed more than kKeptCells, so that
    // one huge or many-crossed shape does not stay held by the thread.
    void trim()
    {
        if (cells.size() <= kKeptCells)
            return;
        std::vector<int>().swap(cells);
        stride = 0;
    }

private:
    struct Point {
        int x, level;
    };

    static void sort(Point *points, int count)
    {
        if (count > 24) {
            std::sort(points, points + count,
                      [](const Point &a, const Point &b) { return a.x < b.x; });
            return;
        }
        for (int i = 1; i < count; ++i) {
            const Point p = points[i];
            int j = i;
            while (j > 0 && points[j - 1].x > p.x) {
                points[j] = points[j - 1];
                --j;
            }
            points[j] = p;
        }
    }

    void edge(float x1, float y1, float x2, float y2)
    {
        int a = juce::roundToInt(y1 * 256.0f), b = juce::roundToInt(y2 * 256.0f);
        if (a == b)
            return;
        a -= top;
        b -= top;
        const int startY = a;
        int direction = -1;
        if (a > b) {
            std::swap(a, b);
            direction = 1;
        }
        a = std::max(a, 0);
        b = std::min(b, 256 * rows);
        if (a >= b)
            return;
        const double startX = 256.0f * x1;
        const double multiplier = (x2 - x1) / (y2 - y1);
        const int stepSize = juce::jlimit(1, 256, 256 / (1 + (int)std::abs(multiplier)));
        // The bounds and the row in locals: the points written through the
        // row's pointer could otherwise be the members, read again each step.
        const int lo = left, hi = right - 1;
        int room = stride / 2;
        size_t rowStride = (size_t)stride;
        int *line = cells.data() + (size_t)(a / 256) * rowStride;
        do {
            const int step = std::min(std::min(stepSize, b - a), 256 - (a & 255));
            int x = juce::roundToInt(startX + multiplier * ((a + (step >> 1)) - startY));
            x = x < lo ? lo : x > hi ? hi : x;
            const int n = line[0];
            if (n == room) {
                const size_t row = (size_t)(line - cells.data()) / rowStride;
                widen();
                room = stride / 2;
                rowStride = (size_t)stride;
                line = cells.data() + row * rowStride;
            }
            line[1 + 2 * n] = x;
            line[2 + 2 * n] = direction * step;
            line[0] = n + 1;
            a += step;
            if ((a & 255) == 0)
                line += rowStride;
        } while (a < b);
    }

    static constexpr size_t kKeptCells = 1 << 18;

    // Every row given twice the room, its points kept.
    void widen()
    {
        const int wider = 2 * stride - 1;
        std::vector<int> moved(std::max(cells.size(), (size_t)(rows * wider)));
        for (int row = 0; row < rows; ++row) {
            const int *from = &cells[(size_t)(row * stride)];
            std::copy(from, from + 1 + 2 * from[0], &moved[(size_t)(row * wider)]);
        }
        cells.swap(moved);
        stride = wider;
    }

    std::vector<int> cells;  // per row: a count, then that many (x, level)
    int stride = 0, rows = 0;
    int left = 0, right = 0, top = 0;  // 1/256 pixel
};

// Found once per fill: a thread's own variable costs a call each time it is
// named in a shared library.
__attribute__((noinline)) EdgeRows &thread_rows()
{
    thread_local EdgeRows rows;
    return rows;
}

// The path's edge table filled with the state's colour on its 32-bit image,
// built and walked here; false, having drawn nothing, for a path with curves.
bool fill_lines(const SavedState &st, const juce::Path &path, const juce::AffineTransform &t,
                juce::Rectangle<int> clip)
{
    const juce::Image::BitmapData data(st.image, juce::Image::BitmapData::readWrite);
    EdgeRows &rows = thread_rows();
    if (data.pixelStride != (int)sizeof(juce::PixelARGB) || !rows.build(path, t, clip))
        return false;
    SolidArgbFill fill{data, st.fillType.colour.getPixelARGB()};
    rows.walk(clip.getY(), path.isUsingNonZeroWinding(), fill);
    rows.trim();
    return true;
}

// The renderer's state when it fills a solid colour on a 32-bit image
// clipped to one rectangle, given in clip; null for any other target.
SavedState *solid_state(juce::LowLevelGraphicsContext &c, juce::Rectangle<int> &clip)
{
    auto *renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&c);
    if (!renderer)
        return nullptr;
    SavedState &st = RendererState::of(*renderer);
    if (st.transform.isRotated || !st.fillType.isColour() || !st.image.isARGB())
        return nullptr;
    const auto *list = dynamic_cast<const ListRegion *>(st.clip.get());
    if (!list || list->clip.getNumRectangles() != 1)
        return nullptr;
    clip = list->clip.getRectangle(0);
    return &st;
}

// What the renderer does for saveState, clipToRectangle(around), fillPath
// and restoreState with a solid colour on a 32-bit image clipped to one
// rectangle; false, having drawn nothing, for any other target or state.
bool fill_solid_in_place(juce::LowLevelGraphicsContext &c, const juce::Path &path,
                         const juce::AffineTransform &t, juce::Rectangle<int> around)
{
    juce::Rectangle<int> only;
    SavedState *state = solid_state(c, only);
    if (!state)
        return false;
    SavedState &st = *state;
    const juce::Rectangle<int> device = st.transform.isOnlyTranslated
                                            ? st.transform.translated(around)
                                            : st.transform.transformed(around);
    const juce::Rectangle<int> clip = only.getIntersection(device);
    if (clip.isEmpty())
        return true;
    const juce::AffineTransform trans = st.transform.getTransformWith(t);
    if (!path.getBoundsTransformed(trans).getSmallestIntegerContainer().intersects(clip))
        return true;
    if (fill_upright(st, path, trans, clip) || fill_lines(st, path, trans, clip))
        return true;
    juce::EdgeTable table(clip, path, trans);
    if (table.isEmpty())
        return true;
    fill_table(st, table);
    return true;
}

// The target's state when glyphs can be filled here: a solid colour on a
// 32-bit image under a clip of rectangles, the state only translated.
SavedState *glyph_target(juce::LowLevelGraphicsContext &c)
{
    auto *renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&c);
    if (!renderer)
        return nullptr;
    SavedState &st = RendererState::of(*renderer);
    if (!st.transform.isOnlyTranslated || !st.fillType.isColour() || !st.image.isARGB() ||
        !dynamic_cast<const ListRegion *>(st.clip.get()))
        return nullptr;
    return &st;
}

using CachedGlyph = decltype(SavedState::GlyphCacheType::getInstance().findOrCreateGlyph(
    std::declval<const juce::Font &>(), 0));

// The renderer's glyph cache finds a glyph by a search of all its entries
// under a lock, for every glyph drawn. The glyphs drawn here are looked up
// once each and held, per font by glyph number, under one lock per draw of
// a run of glyphs. A held entry is never reused by the renderer's cache for
// another glyph (it reuses only entries that no one else holds), so it stays
// that font's glyph; one the cache has let go (it was cleared) is looked up
// again. At most kHeldGlyphs glyphs of kHeldFonts fonts are held, so that
// the renderer's cache, which grows when all its entries are held, stays
// small; past that all are let go and held afresh. Glyphs that are not held
// are aged by a count of their own draws, so that they stay as recently used
// as the renderer's own. Deleted with the toolkit's other singletons.
class HeldGlyphs final : private juce::DeletedAtShutdown
{
public:
    static constexpr int kHeldGlyphs = 256, kMaxGlyphNumber = 4096;
    static constexpr size_t kHeldFonts = 16;

    // The renderer's entries for the draws, in order, under one lock; each
    // draw's font is fonts[draw.font].
    template <class Draws>
    static void find(const Draws &draws, const std::vector<juce::Font> &fonts,
                     std::vector<CachedGlyph> &out)
    {
        const std::lock_guard<std::mutex> hold(s_lock);
        // Made after the renderer's cache, so deleted before it.
        if (!s_instance) {
            SavedState::GlyphCacheType::getInstance();
            s_instance = new HeldGlyphs();
        }
        s_instance->lastFound = nullptr;
        for (const auto &d : draws)
            out.push_back(s_instance->glyph(fonts[d.font], d.glyph));
    }

    ~HeldGlyphs() override
    {
        const std::lock_guard<std::mutex> hold(s_lock);
        s_instance = nullptr;
    }

private:
    struct FontGlyphs {
        juce::Font font;
        std::vector<CachedGlyph> glyphs;  // by glyph number
    };

    CachedGlyph glyph(const juce::Font &font, int number)
    {
        auto &cache = SavedState::GlyphCacheType::getInstance();
        if (number < 0 || number >= kMaxGlyphNumber) {
            CachedGlyph found = cache.findOrCreateGlyph(font, number);
            if (found)
                found->lastAccessCount = ++draws;
            return found;
        }
        // A font compares its names; the one just found for this very font
        // object is taken as it is.
        if (&font != lastFound && (last >= fonts.size() || !(fonts[last].font == font))) {
            last = 0;
            while (last < fonts.size() && !(fonts[last].font == font))
                ++last;
            if (last == fonts.size()) {
                if (fonts.size() == kHeldFonts) {
                    fonts.clear();
                    count = 0;
                    last = 0;
                }
                fonts.push_back({font, {}});
            }
        }
        lastFound = &font;
        std::vector<CachedGlyph> &glyphs = fonts[last].glyphs;
        if ((int)glyphs.size() <= number)
            glyphs.resize((size_t)number + 1);
        CachedGlyph &held = glyphs[(size_t)number];
        if (held && held->getReferenceCount() > 1)
            return held;
        if (!held && ++count > kHeldGlyphs) {
            fonts.clear();
            count = 0;
            lastFound = nullptr;
            return glyph(font, number);
        }
        held = cache.findOrCreateGlyph(font, number);
        return held;
    }

    std::vector<FontGlyphs> fonts;
    size_t last = 0;
    const juce::Font *lastFound = nullptr;  // within one find, the font fonts[last] holds
    int count = 0, draws = 0;
    static std::mutex s_lock;
    static HeldGlyphs *s_instance;
};

std::mutex HeldGlyphs::s_lock;
HeldGlyphs *HeldGlyphs::s_instance = nullptr;

// Cached glyphs filled at device positions as the renderer's fillEdgeTable
// fills each: moved there, lightened for light colours, cut to the clip.
// What every glyph of one draw shares is found once: the colour, its
// lightening, the clip and the image's pixels (opened when a first glyph
// is written in place).
class GlyphFill
{
public:
    explicit GlyphFill(SavedState &state)
        : st(state), clip(static_cast<const ListRegion *>(state.clip.get())->clip),
          colour(state.fillType.colour.getPixelARGB()),
          brightness(state.fillType.colour.getBrightness() - 0.5f)
    {
        // Light colours are drawn heavier, by the renderer's own measure.
        if (brightness > 0.0f)
            lighter.emplace(1.0f + 1.6f * brightness);
        if (clip.getNumRectangles() == 1)
            only = clip.getRectangle(0);
        reach = clip.getBounds();
    }

    void fill(const CachedGlyph &cached, juce::Point<float> pos)
    {
        if (!cached)
            return;
        if (cached->snapToIntegerCoordinate)
            pos.x = std::floor(pos.x + 0.5f);
        if (!cached->edgeTable)
            return;
        const int dy = juce::roundToInt(pos.y);
        const juce::Rectangle<int> moved =
            cached->edgeTable->getMaximumBounds().translated((int)std::floor(pos.x), dy);
        // A glyph wholly inside one clip rectangle (a pixel to spare either
        // side for the rounding of its move) loses nothing to the clip, so
        // its table is walked where it lies.
        if (!only.isEmpty() && only.contains(moved.expanded(1, 0)) && open()) {
            if (!blends)
                blends.emplace(colour);
            GlyphArgbFill fill{{*data, colour}, *blends};
            const int shift = (int)(pos.x * 256.0f);
            if (lighter)
                iterate_moved(*cached->edgeTable, shift, moved.getY(), *lighter, fill);
            else
                iterate_moved(*cached->edgeTable, shift, moved.getY(), SameLevels{}, fill);
            return;
        }
        // A glyph wholly outside the clip, by more than the two pixels its
        // move may round to, would be cut away whole.
        if (!reach.intersects(moved.expanded(2, 0)))
            return;
        table = *cached->edgeTable;
        table.translate(pos.x, dy);
        if (brightness > 0.0f)
            table.multiplyLevels(1.0f + 1.6f * brightness);
        juce::RectangleList<int> outside(table.getMaximumBounds());
        if (outside.subtract(clip))
            for (const auto &r : outside)
                table.excludeRectangle(r);
        if (table.isEmpty())
            return;
        // One view of the pixels at a time, as each glyph had its own: an
        // image whose view is a copy gets this glyph's pixels written back
        // before the next view is taken.
        data.reset();
        fill_table(st, table);
    }

private:
    // The image's pixels, open from the first glyph written in place until a
    // glyph cut to the clip is filled; false where they are not 32-bit pixels.
    bool open()
    {
        if (!data)
            data.emplace(st.image, juce::Image::BitmapData::readWrite);
        return data->pixelStride == (int)sizeof(juce::PixelARGB);
    }

    SavedState &st;
    const juce::RectangleList<int> &clip;
    juce::Rectangle<int> only;   // the clip's one rectangle, or empty
    juce::Rectangle<int> reach;  // around the whole clip
    const juce::PixelARGB colour;
    const float brightness;
    std::optional<ScaledLevels> lighter;
    std::optional<juce::Image::BitmapData> data;
    std::optional<LevelBlends> blends;  // made with the first glyph written in place
    juce::EdgeTable table{juce::Rectangle<int>(0, 0, 1, 1)};
};

// Takes the glyph draws of the toolkit's GlyphArrangement::draw, the font,
// glyph and transform of each exactly as it would send them to the target,
// and notes whether it asked for anything else (an underline's fill, a
// glyph under more than a translation).
struct GlyphRecorder final : juce::LowLevelGraphicsContext {
    // A draw names its font by its place in fonts, each font set kept
    // once: a copy of a font per glyph costs two atomic counts.
    struct Draw {
        size_t font;
        int glyph;
        juce::AffineTransform t;
    };
    std::vector<Draw> draws;
    std::vector<juce::Font> fonts;  // in the order they were set
    std::vector<size_t> current;    // the font of each saved state, then the current one
    bool other = false;

    explicit GlyphRecorder(const juce::Font &font) : fonts{font}, current{0} {}

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int>) override { other = true; }
    void addTransform(const juce::AffineTransform &) override { other = true; }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle(const juce::Rectangle<int> &) override { return other = true; }
    bool clipToRectangleList(const juce::RectangleList<int> &) override { return other = true; }
    void excludeClipRectangle(const juce::Rectangle<int> &) override { other = true; }
    void clipToPath(const juce::Path &, const juce::AffineTransform &) override { other = true; }
    void clipToImageAlpha(const juce::Image &, const juce::AffineTransform &) override
    {
        other = true;
    }
    bool clipRegionIntersects(const juce::Rectangle<int> &) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return {0, 0, 1 << 24, 1 << 24}; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { current.push_back(current.back()); }
    void restoreState() override
    {
        if (current.size() > 1)
            current.pop_back();
    }
    void beginTransparencyLayer(float) override { other = true; }
    void endTransparencyLayer() override { other = true; }
    void setFill(const juce::FillType &) override { other = true; }
    void setOpacity(float) override { other = true; }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    void fillRect(const juce::Rectangle<int> &, bool) override { other = true; }
    void fillRect(const juce::Rectangle<float> &) override { other = true; }
    void fillRectList(const juce::RectangleList<float> &) override { other = true; }
    void fillPath(const juce::Path &, const juce::AffineTransform &) override { other = true; }
    void drawImage(const juce::Image &, const juce::AffineTransform &) override { other = true; }
    void drawLine(const juce::Line<float> &) override { other = true; }
    void setFont(const juce::Font &f) override
    {
        fonts.push_back(f);
        current.back() = fonts.size() - 1;
    }
    const juce::Font &getFont() override { return fonts[current.back()]; }
    void drawGlyph(int glyph, const juce::AffineTransform &t) override
    {
        other = other || !t.isOnlyTranslation();
        draws.push_back({current.back(), glyph, t});
    }
};

// The glyph draws in order, each draw's font fonts[draw.font], on the
// target's state.
void fill_draws(SavedState &st, const std::vector<GlyphRecorder::Draw> &draws,
                const std::vector<juce::Font> &fonts)
{
    const juce::Point<float> offset = st.transform.offset.toFloat();
    std::vector<CachedGlyph> cached;
    cached.reserve(draws.size());
    HeldGlyphs::find(draws, fonts, cached);
    GlyphFill fill(st);
    for (size_t i = 0; i < cached.size(); ++i) {
        const juce::AffineTransform &at = draws[i].t;
        fill.fill(cached[i],
                  juce::Point<float>(at.getTranslationX(), at.getTranslationY()) + offset);
    }
}

}  // namespace

namespace jg {

void draw_glyphs(juce::Graphics &out, const juce::GlyphArrangement &glyphs,
                 const juce::AffineTransform &t)
{
    juce::LowLevelGraphicsContext &c = out.getInternalContext();
    SavedState *st = t.isOnlyTranslation() ? glyph_target(c) : nullptr;
    if (!st) {
        glyphs.draw(out, t);
        return;
    }
    GlyphRecorder recorder(c.getFont());
    recorder.draws.reserve((size_t)glyphs.getNumGlyphs());
    glyphs.draw(juce::Graphics(recorder), t);
    if (recorder.other) {
        glyphs.draw(out, t);
        return;
    }
    if (c.isClipEmpty())
        return;
    fill_draws(*st, recorder.draws, recorder.fonts);
}

bool draw_glyph_line(juce::Graphics &out, const juce::Font &font, const std::vector<int> &glyphs,
                     const std::vector<float> &lefts, float y, const juce::AffineTransform &t)
{
    juce::LowLevelGraphicsContext &c = out.getInternalContext();
    SavedState *st = t.isOnlyTranslation() ? glyph_target(c) : nullptr;
    if (!st)
        return false;
    if (c.isClipEmpty())
        return true;
    // The draws GlyphArrangement::draw would give the recorder: one font,
    // each glyph moved as it moves a glyph.
    std::vector<GlyphRecorder::Draw> draws;
    draws.reserve(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        draws.push_back(
            {0, glyphs[i], juce::AffineTransform::translation(lefts[i], y).followedBy(t)});
    fill_draws(*st, draws, {font});
    return true;
}

bool solid_target(juce::Graphics &out, SolidTarget &target)
{
    const SavedState *st = solid_state(out.getInternalContext(), target.clip);
    if (!st)
        return false;
    target.image = st->image;
    target.colour = st->fillType.colour.getPixelARGB();
    target.transform = st->transform.getTransform();
    return true;
}

void fill_device_path(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t)
{
    if (path.isEmpty())
        return;
    juce::LowLevelGraphicsContext &c = out.getInternalContext();
    if (c.isClipEmpty())
        return;
    const juce::Rectangle<int> around =
        path.getBoundsTransformed(t).getSmallestIntegerContainer().expanded(1);
    if (fill_solid_in_place(c, path, t, around))
        return;
    c.saveState();
    if (c.clipToRectangle(around))
        c.fillPath(path, t);
    c.restoreState();
}

}  // namespace jg
