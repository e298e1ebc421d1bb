// The object palette's layout and item order (kiv/objectpalette.h): pure
// functions over numbers and item dictionaries, any thread.

#include "kiv/commonsyms.h"
#include "kiv/objectpalette.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Computes the palette grid and ranks two items for sorting. The grid search shrinks a square cell
// until the rows and columns hold the item count, adding a row whenever one fits. Ranking reads
// both dictionaries into the same small record, then compares group, number and action name in
// that order.
struct Order {
    int group;  // 0 "first", 1 the rest, 2 "last"
    bool numbered;
    int64_t number;
    std::string action;
};

Order order_of(t_dictionary *d)
{
    Order o{1, false, 0, {}};
    symbol *s = nullptr;
    if (dictionary_getsym(d, _sym_palette_order, &s) == 0 && s)
        o.group = std::strcmp(s->name, "first") == 0  ? 0
                  : std::strcmp(s->name, "last") == 0 ? 2
                                                      : 1;
    o.numbered = dictionary_getlong(d, _sym_palette_numerical_order, &o.number) == 0;
    // s may still hold the symbol from the first lookup, so the return code has to be tested along
    // with the pointer.
    if (dictionary_getsym(d, _sym_palette_action, &s) == 0 && s)
        o.action = s->name;
    return o;
}

}  // namespace

KIV_EXPORT void objectpalette_calcspacing(double width, double height, double leftmargin,
                                          double topmargin, long n, t_palette_grid *grid)
{
    if (!grid)
        return;
    const double W = std::max(10.0, width - leftmargin);
    const double H = std::max(10.0, height - topmargin - 20.0);
    long rows = 1;
    double cell = 0;
    // Each added row restarts the search from the largest cell that row count allows. With W 200,
    // H 100 and n 10, the cell drops from 64 to 50, a second row fits, and shrinking goes on to
    // 40, where 5 columns by 2 rows hold all 10.
    for (bool again = true; again;) {
        again = false;
        cell = std::min(64.0, H / (double)rows);
        while (std::floor(W / cell) * (double)rows < (double)n && cell > 1.0) {
            cell -= 1.0;
            if (H / (double)(rows + 1) >= cell) {
                rows++;
                again = true;
                break;
            }
        }
    }
    grid->rows = rows;
    grid->columns = (long)std::floor(W / cell);
    grid->vstep = cell;
    grid->hstep = cell;
    // Two rows with more room than items: the items share one row, spread out.
    if (rows == 2 && grid->columns > n && n > 0) {
        grid->columns = n;
        grid->hstep = std::min(H, W / (double)n);
    }
    grid->iconsize = grid->hstep - leftmargin;
}

// Items with a number come before those without in the same group. Equal numbers give -1 whichever
// way round the items are passed, so a must be the item being inserted.
KIV_EXPORT long objectpalette_compareitems(t_dictionary *a, t_dictionary *b)
{
    if (!a || !b)
        return 0;
    const Order x = order_of(a), y = order_of(b);
    if (x.group != y.group)
        return x.group < y.group ? -1 : 1;
    if (x.numbered != y.numbered)
        return x.numbered ? -1 : 1;
    if (x.numbered && x.number != y.number)
        return x.number < y.number ? -1 : 1;
    if (x.numbered)
        return -1;  // a new item goes before one with the same number
    int c = x.action.compare(y.action);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
