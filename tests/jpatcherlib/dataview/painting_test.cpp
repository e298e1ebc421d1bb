// A data view's rows painted whole through the probe: the row colour, the
// selection colour (none of its own for a client that colours selected rows
// itself), white lines for row insets, colours per cell, the grid and the
// separators, the stripes of empty rows below the last one, and a last
// column that grows to fill the width.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"
#include "cell_support.h"

#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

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

// The last column takes what the others, the inset and the one-pixel edge
// leave of the width, up to its maximum; when that is below its minimum it
// keeps its width. Column "a" is 100 wide in a view 200 wide, its cells
// yellow; past the last column the row is red.
TEST_F(Painting, TheLastColumnFillsTheWidthWithinItsLimits)
{
    make(true);
    t_jcolumn *a = jdataview_getnamedcolumn(dv, S("a"));
    t_jcolumn *b = jdataview_addcolumn(dv, S("b"), nullptr);
    struct Case {
        long autosize, widthA, minB, maxB;
        int edge;  // the first pixel past column "b"
    };
    const Case cases[] = {
        {0, 100, 30, 500, 140},  // off: "b" keeps its 40
        {1, 100, 30, 500, 199},  // 200 - 1 - 100 = 99
        {1, 100, 30, 70, 170},   // up to its maximum
        {1, 170, 40, 500, 210},  // 29 left is below the minimum: it keeps 40
    };
    for (const Case &k : cases) {
        jdataview_setautosizerightcolumn(dv, k.autosize);
        jcolumn_setwidth(a, k.widthA);
        jcolumn_setminwidth(b, k.minB);
        jcolumn_setmaxwidth(b, k.maxB);
        jcolumn_setwidth(b, 40);
        // The column's last pixel carries the grid line.
        EXPECT_EQ(at(std::min(k.edge - 2, 199), 30), "FFFFFF00") << k.edge;
        if (k.edge < 200) {
            EXPECT_EQ(at(k.edge, 30), "FFFF0000") << k.edge;
        }
    }
}

// The picture: a name column and a wide text column that reaches the right
// edge with the view 300 wide.
TEST_F(Painting, PictureOfAnAutosizedLastColumn)
{
    make(true);
    t_jcolumn *b = jdataview_addcolumn(dv, S("b"), nullptr);
    jcolumn_setlabel(b, S("Autosized"));
    jcolumn_setwidth(b, 60);
    jcolumn_setmaxwidth(b, 1000);
    jdataview_setautosizerightcolumn(dv, 1);
    for (intptr_t r = 2; r <= 4; r++)
        jdataview_addrow(dv, (void *)r);
    const char *keep = std::getenv("KIV_AUTOSIZE_PICTURE");
    const std::string out = keep && *keep ? keep
                                          : (std::filesystem::temp_directory_path() /
                                             ("autosize_" + std::to_string(getpid()) + ".png"))
                                                .string();
    char shown[8] = "";
    const std::string step = "paint:png 300 120 " + out;
    EXPECT_EQ(jdataview_cellprobe(dv, S("a"), row, step.c_str(), shown, sizeof shown), 0);
    EXPECT_GT(std::filesystem::file_size(out), 500u);
    if (!(keep && *keep))
        std::filesystem::remove(out);
}

}  // namespace
