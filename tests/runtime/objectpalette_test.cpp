// The run-only object palette's grid and the order of items in a category.

#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/objectpalette.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RunOnlyObjectPalette, LaysIconsOutInTheLargestCellsThatFit)
{
    struct Case {
        double width, height;
        long n;
        t_palette_grid expected;
    } cases[] = {
        // The default palette: one row of 64-pixel cells.
        {554, 256, 5, {8, 1, 64, 64, 52}},
        // Narrower: smaller cells in one row before a second row would pay.
        {197, 120, 5, {5, 1, 37, 37, 25}},
        // Taller: a second row keeps the cells at 64.
        {204, 320, 5, {3, 2, 64, 64, 52}},
        // Too many for one row: a second row of smaller cells.
        {197, 120, 9, {6, 2, 30, 30, 18}},
    };
    for (const Case &c : cases) {
        t_palette_grid g{};
        objectpalette_calcspacing(c.width, c.height, 12, 40, c.n, &g);
        EXPECT_EQ(g.columns, c.expected.columns) << c.width << " " << c.n;
        EXPECT_EQ(g.rows, c.expected.rows) << c.width << " " << c.n;
        EXPECT_DOUBLE_EQ(g.hstep, c.expected.hstep) << c.width << " " << c.n;
        EXPECT_DOUBLE_EQ(g.vstep, c.expected.vstep) << c.width << " " << c.n;
        EXPECT_DOUBLE_EQ(g.iconsize, c.expected.iconsize) << c.width << " " << c.n;
    }
}

TEST(RunOnlyObjectPalette, OrdersItemsFirstNumberedByTextLast)
{
    struct Item {
        const char *action, *order;
        long number;  // -1: none
    } items[] = {{"zmap", nullptr, -1}, {"last1", "last", -1},   {"num2", nullptr, 2},
                 {"amap", nullptr, -1}, {"first1", "first", -1}, {"num1", nullptr, 1},
                 {"num2b", nullptr, 2}};
    std::vector<t_dictionary *> list;
    for (const Item &it : items) {
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("palette_action"), gensym(it.action));
        if (it.order)
            dictionary_appendsym(d, gensym("palette_order"), gensym(it.order));
        if (it.number >= 0)
            dictionary_appendlong(d, gensym("palette_numerical_order"), it.number);
        // Inserted where the order says, as the palette fills a category.
        size_t at = 0;
        while (at < list.size() && objectpalette_compareitems(d, list[at]) > 0)
            at++;
        list.insert(list.begin() + (long)at, d);
    }
    std::vector<std::string> actions;
    for (t_dictionary *d : list) {
        symbol *s = nullptr;
        dictionary_getsym(d, gensym("palette_action"), &s);
        actions.push_back(s->name);
        object_free(d);
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"first1", "num1", "num2b", "num2", "amap", "zmap",
                                                 "last1"}));
}
