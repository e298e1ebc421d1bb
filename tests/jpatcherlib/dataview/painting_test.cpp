// A data view's rows painted whole through the probe: the row colour, the
// selection colour (none of its own for a client that colours selected rows
// itself), white lines for row insets, colours per cell, the grid and the
// separators, and the stripes of empty rows below the last one.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"
#include "cell_support.h"

#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

symbol *S(const char *s) { return gensym(s); }

struct Client {
    object ob;
};
void client_getcellcolor(Client *, symbol *, void *, long, t_jrgba *c) { *c = {1, 1, 0, 1}; }

object *new_client(bool colours)
{
    static kivclass *plain = kivtest::nobox_class("dvtest.paintclient", sizeof(Client), {});
    static kivclass *coloured =
        kivtest::nobox_class("dvtest.paintclient.colours", sizeof(Client),
                             {{"getcellcolor", kivtest::as_method(client_getcellcolor)}});
    return object_alloc(colours ? coloured : plain);
}

// Red rows and green ones, a blue selection; a header and rows 20 high, so
// the one row lies from y 20 to 40 of the view, its one column 100 wide.
struct Painting : ::testing::Test {
    object *client = nullptr;
    t_jdataview *dv = jdataview_new();
    void *row = (void *)1;
    void make(bool colours)
    {
        client = new_client(colours);
        jdataview_setclient(dv, client);
        t_jcolumn *c = jdataview_addcolumn(dv, S("a"), nullptr);
        jcolumn_setwidth(c, 100);
        jdataview_setcolumnheaderheight(dv, 20);
        jdataview_setheight(dv, 20);
        t_jrgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
        jdataview_setrowcolor1(dv, &red);
        jdataview_setrowcolor2(dv, &green);
        jdataview_setselectcolor(dv, &blue);
        jdataview_addrow(dv, row);
    }
    ~Painting() override
    {
        object_free(dv);
        if (client)
            object_free(client);
        sched_dequeue();
    }
    std::string at(int x, int y, bool selected = false)
    {
        char out[64] = "";
        const std::string step = "paint:pixel 200 100 " + std::to_string(x) + " " +
                                 std::to_string(y) + (selected ? " selected" : "");
        long n = jdataview_cellprobe(dv, S("a"), row, step.c_str(), out, sizeof out);
        return n < 0 ? "(refused)" : out;
    }
};

TEST_F(Painting, RowsSelectionAndTheStripesBelow)
{
    make(false);
    EXPECT_EQ(at(50, 30), "FFFF0000");
    EXPECT_EQ(at(150, 30), "FFFF0000") << "the row reaches past its last column";
    EXPECT_EQ(at(50, 30, true), "FF0000FF");
    // Below the one row: an empty row of the second colour, then the first.
    EXPECT_EQ(at(50, 50), "FF00FF00");
    EXPECT_EQ(at(50, 70), "FFFF0000");
    EXPECT_EQ(at(50, 90), "FF00FF00");
    jdataview_setcustomselectcolor(dv, 1);
    EXPECT_EQ(at(50, 30, true), "FFFF0000") << "the client shows its selection itself";
}

TEST_F(Painting, InsetsDrawWhiteLinesAndCellsTheirGridAndSeparators)
{
    make(false);
    EXPECT_EQ(at(50, 20), "FFFF0000");
    EXPECT_EQ(at(50, 39), "FFFF0000");
    jdataview_setrowinset(dv, 3, 5);
    EXPECT_EQ(at(50, 20), "FFFFFFFF") << "one white line, whatever the inset";
    EXPECT_EQ(at(50, 39), "FFFFFFFF");
    EXPECT_EQ(at(50, 30), "FFFF0000");
    jdataview_setrowinset(dv, 0, 0);
    jdataview_setdrawgrid(dv, 1);
    jdataview_setpaintcellseparator(dv, 1);
    EXPECT_EQ(at(99, 30), "FFFF3333") << "the grid: white at 0.2 over the row";
    EXPECT_EQ(at(50, 39), "FFCC0000") << "the separator: black at 0.2";
}

TEST_F(Painting, ColoursByCellStopAtTheLastColumn)
{
    make(true);
    EXPECT_EQ(at(50, 30), "FFFFFF00");
    EXPECT_EQ(at(150, 30), "FFFF0000");
}

TEST_F(Painting, TheInsetShowsWhatIsBehindAndPaintingLogsNoFault)
{
    make(false);
    jdataview_setinset(dv, 4);
    kivtest::SystemLogCapture log;  // the toolkit reports painting faults there
    EXPECT_EQ(at(1, 1), "00000000") << "the inset";
    EXPECT_EQ(at(50, 34), "FFFF0000") << "the row, moved by the inset";
    EXPECT_EQ(log.text().find("Assertion"), std::string::npos) << log.text();
}

}  // namespace
