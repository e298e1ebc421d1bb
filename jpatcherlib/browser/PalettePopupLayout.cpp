// The palette popup's arithmetic (PalettePopupLayout.h). One category wraps
// its icons over up to 17 columns, narrowing the columns when the last row
// would be nearly full so the rows come out even; several categories share
// one row as wide as the largest of them.

#include "jpatcherlib/browser/PalettePopupLayout.h"

#include <cstddef>

namespace palettelayout {

namespace {
constexpr long cell = 32;
constexpr long widest = 17;
constexpr double tabDrop = 33;
}  // namespace

Grid grid(long icons, long categories, long largest)
{
    Grid g;
    const long n = icons < 0 ? 0 : icons;
    if (categories >= 2) {
        g.rows = 1;
        g.columns = largest;
    } else {
        g.columns = widest;
        if (n >= widest && n % widest >= 12)
            g.columns = widest - (widest - n % widest) / (n / widest + 1);
        g.rows = n / g.columns + (n % g.columns ? 1 : 0);
        if (g.rows == 1)
            g.columns = n;
    }
    g.width = g.columns < 7 ? 240 : g.columns * cell + 16;
    g.height = g.rows * cell + (categories >= 2 ? 82 : 49);
    return g;
}

Rect icon(long index, const Grid &g, bool tabs)
{
    const long columns = g.columns > 0 ? g.columns : 1;
    const long c = index % columns, r = index / columns;
    return {double(c * cell + 12), double(r * cell + 12) + (tabs ? tabDrop : 0), 24, 24};
}

double textLine(const Grid &g, bool tabs)
{
    return double(g.rows * cell + 17) + (tabs ? tabDrop : 0);
}

std::vector<Rect> tabs(const std::vector<double> &textWidths, long width, double top)
{
    std::vector<Rect> out;
    const size_t n = textWidths.size();
    if (n == 0)
        return out;
    double total = 0;
    for (double t : textWidths)
        total += t + 6;
    const bool several = n >= 2;
    const double gap = several ? ((double(width) - 16) - total) / double(n - 1) + 3 : 3;
    const double y = several ? 5 : top;
    double x = 8;
    for (double t : textWidths) {
        out.push_back({x, y, t + 3, 30});
        x += t + 3 + gap;
    }
    return out;
}

long rememberedTab(long remembered, long categories)
{
    return remembered >= 0 && remembered < categories ? remembered : 0;
}

}  // namespace palettelayout
