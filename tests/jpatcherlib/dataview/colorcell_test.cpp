// A cell played headless through the probe: a colour swatch takes a colour
// dragged onto it as one change (begin, the value, end), refuses texts that
// are not drags, and describes its colour for a drag out; its popup's
// transactions and click screen reach it through its proxy; a column menu
// offers the client's items (separators keep their place in the ids) and
// reports the chosen one.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/patcherview.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Client {
    object ob;
};
std::vector<std::string> g_heard;

void heard(const std::string &line) { g_heard.push_back(line); }
void client_component(Client *, symbol *col, void *, long *kind, long *options, symbol **)
{
    const bool label = col == S("name") || col == S("drawn") || col == S("iconic");
    *kind = label ? JCOLUMN_COMPONENT_TEXTEDITOR : JCOLUMN_COMPONENT_COLOR;
    if (col == S("iconic"))
        *options = 0x4;
}
t_jsurface *g_icon = nullptr;  // a red square of 4 by 4, while a test runs
void client_getcellicon(Client *, symbol *, void *, t_jsurface **icon) { *icon = g_icon; }
void client_paintgreen(Client *, object *pv, symbol *, void *, long, long, double w, double h)
{
    t_jgraphics *g = patcherview_get_jgraphics(pv);
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
}
void client_getcelltext(Client *, symbol *, void *, char *text, long maxlen)
{
    std::snprintf(text, (size_t)maxlen, "warning");
}
void client_textcolor(Client *, symbol *, void *, t_jrgba *c) { *c = {1, 0, 0, 1}; }
void client_textstyle(Client *, symbol *, void *, long *style, long *) { *style = 1; }
void client_getcellvalue(Client *, symbol *, void *, long *argc, atom *argv)
{
    const double white[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; i++)
        atom_setfloat(argv + i, white[i]);
    *argc = 4;
}
void client_setcolor(Client *, symbol *, void *, long argc, atom *argv)
{
    char line[128];
    std::snprintf(line, sizeof line, "color %ld %.1f %.1f %.1f %.1f", argc, atom_getfloat(argv),
                  atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    heard(line);
}
void client_begin(Client *, symbol *, void *) { heard("begin"); }
void client_contextual(Client *, symbol *col, void *)
{
    heard(std::string("contextualclick ") + col->name);
}
void client_end(Client *, symbol *, void *) { heard("end"); }
void client_menuitems(Client *, symbol *, void *, long *argc, atom **argv, char **enabled)
{
    const char *items[] = {"Red", "-", "Green", "Blue"};
    *argc = 4;
    *argv = (atom *)sysmem_newptr(4 * sizeof(atom));
    *enabled = (char *)sysmem_newptr(4);
    for (int i = 0; i < 4; i++) {
        atom_setsym(*argv + i, S(items[i]));
        (*enabled)[i] = i != 3;  // "Blue" is off
    }
}
void client_menuresult(Client *, symbol *, void *, long id)
{
    heard("chose " + std::to_string(id));
}

object *new_client()
{
    static kivclass *c = [] {
        kivclass *k = class_new("dvtest.cellclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        auto add = [k](auto f, const char *name) {
            class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f)), name,
                            ATOM_CANT, 0);
        };
        add(client_component, "component");
        add(client_getcellvalue, "getcellvalue");
        add(client_getcelltext, "getcelltext");
        add(client_textcolor, "textcolor");
        add(client_textstyle, "textstyle");
        add(client_setcolor, "setcolor");
        add(client_begin, "begin");
        add(client_contextual, "contextualclick");
        add(client_end, "end");
        add(client_menuitems, "menuitems");
        add(client_menuresult, "menuresult");
        add(client_paintgreen, "paintgreen");
        add(client_getcellicon, "getcellicon");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

struct Cells : ::testing::Test {
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    void *row = (void *)1;
    Cells()
    {
        g_heard.clear();
        g_icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                jgraphics_image_surface_set_pixel(g_icon, x, y, t_jrgba{1, 0, 0, 1});
        jdataview_setclient(dv, client);
        t_jcolumn *swatch = jdataview_addcolumn(dv, S("swatch"), nullptr);
        jcolumn_setrowcomponentmsg(swatch, S("component"));
        jcolumn_setvaluemsg(swatch, S("setcolor"), S("begin"), S("end"));
        t_jcolumn *menu = jdataview_addcolumn(dv, S("menu"), nullptr);
        jcolumn_setcustommenu(menu, S("menuitems"), S("menuresult"));
        t_jcolumn *name = jdataview_addcolumn(dv, S("name"), nullptr);
        jcolumn_setrowcomponentmsg(name, S("component"));
        jcolumn_setcelltextcolormsg(name, S("textcolor"));
        jcolumn_setcelltextstylemsg(name, S("textstyle"));
        t_jcolumn *drawn = jdataview_addcolumn(dv, S("drawn"), nullptr);
        jcolumn_setrowcomponentmsg(drawn, S("component"));
        jcolumn_setcustompaint(drawn, S("paintgreen"));
        t_jcolumn *iconic = jdataview_addcolumn(dv, S("iconic"), nullptr);
        jcolumn_setrowcomponentmsg(iconic, S("component"));
        jdataview_addrow(dv, row);
    }
    ~Cells() override
    {
        object_free(dv);
        object_free(client);
        jgraphics_surface_destroy(g_icon);
        g_icon = nullptr;
        sched_dequeue();
    }
    std::string probe(const char *column, const std::string &step)
    {
        char out[512] = "";
        long n = jdataview_cellprobe(dv, S(column), row, step.c_str(), out, sizeof out);
        return n < 0 ? "(refused)" : out;
    }
};

TEST_F(Cells, ColourSwatchTakesADroppedColourAsOneChange)
{
    const std::string colour = jdrag_color_tostring(S(""), 0.2, 0.4, 0.6, 1.0);
    EXPECT_EQ(probe("swatch", "drop " + colour), "interested=1");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"begin", "color 4 0.2 0.4 0.6 1.0", "end"}));
    g_heard.clear();
    EXPECT_EQ(probe("swatch", "drop some text"), "interested=0");
    EXPECT_TRUE(g_heard.empty());
    // Out of the swatch: a colour drag of its own colour, which the process
    // turns back into its drag.
    const std::string out = probe("swatch", "dragout");
    t_jdrag *drag = jdrag_fromstring(out.c_str());
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(jdrag_matchdragrole(drag, S("color"), 0));
    EXPECT_EQ(probe("menu", "dragout"), "(refused)") << "not a colour cell";
}

// The run-only program's cell is a well framed by a grey line on a light
// gradient, the colour laid over a checkerboard inside it.
TEST_F(Cells, TheRunOnlyProgramsSwatchIsACheckeredWell)
{
    const std::string main = probe("swatch", "swatchpixels 60 4 9 30 9 1 9");
    kiv_setrunonly(1);
    const std::string runonly = probe("swatch", "swatchpixels 60 4 9 30 9 1 9");
    kiv_setrunonly(0);
    EXPECT_EQ(runonly.substr(0, 17), "FF808080 FFFFFFFF") << runonly;
    int grey = 0;
    ASSERT_EQ(std::sscanf(runonly.c_str() + 18, "FF%2x", &grey), 1) << runonly;
    EXPECT_GT(grey, 0xd0) << "the gradient behind the well: " << runonly;
    EXPECT_NE(runonly, main);
}

// The popup reaches the cell through its proxy: the colour well's
// transaction brackets all its changes with one begin and one end, and a
// click on the screen that covers the view while the popup is open closes
// the popup and takes the screen away.
TEST_F(Cells, PopupTransactionsAndTheClickScreenGoThroughTheProxy)
{
    EXPECT_EQ(probe("swatch", "transaction 0.2 0.4 0.6"), "");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"begin", "color 4 0.2 0.4 0.6 1.0",
                                                 "color 4 0.1 0.2 0.3 1.0", "end"}));
    g_heard.clear();
    EXPECT_EQ(probe("swatch", "clickscreen"), "covers 0 0 400 300 in front, gone");
    EXPECT_TRUE(g_heard.empty());
}

// A unit or size menu opens so that its ticked row lies over the cell: the
// target moves right by the offset and up by the rows above the ticked one
// (and half a height per separator), two pixels more, one pixel high.
TEST_F(Cells, MenusOpenWithTheTickedRowOverTheCell)
{
    EXPECT_EQ(probe("swatch", "menuplace -1 10 12 0"), "100 200 120 18") << "nothing ticked";
    EXPECT_EQ(probe("swatch", "menuplace 0 10 12 0"), "110 198 120 1");
    EXPECT_EQ(probe("swatch", "menuplace 0 0 12 2"), "100 186 120 1");
    int x = 0, y1 = 0, y3 = 0, w = 0, h = 0;
    ASSERT_EQ(
        std::sscanf(probe("swatch", "menuplace 1 0 12 0").c_str(), "%d %d %d %d", &x, &y1, &w, &h),
        4);
    ASSERT_EQ(
        std::sscanf(probe("swatch", "menuplace 3 0 12 0").c_str(), "%d %d %d %d", &x, &y3, &w, &h),
        4);
    const int rowHeight = 198 - y1;
    EXPECT_GT(rowHeight, 12) << "a row is taller than the text";
    EXPECT_EQ(198 - y3, 3 * rowHeight);
}

TEST_F(Cells, ColumnMenuOffersTheClientsItemsAndReportsTheChoice)
{
    EXPECT_EQ(probe("menu", "menu 3"), "1:Red,-,3:Green,4:Blue(off)");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"chose 3"}));
    g_heard.clear();
    EXPECT_EQ(probe("menu", "menu 0"), "1:Red,-,3:Green,4:Blue(off)");
    EXPECT_TRUE(g_heard.empty()) << "dismissed: nothing reported";
    EXPECT_EQ(probe("swatch", "menu 1"), "") << "a column without a menu offers none";
}

// The label shows its text in the client's colour and style, as a plain cell.
TEST_F(Cells, LabelTakesTheClientsTextColourAndStyle)
{
    EXPECT_EQ(probe("name", "label"), "warning ffff0000 bold");
}

// A popup-menu press on a label's text tells the client of a contextual
// click in that cell; a plain press does not.
TEST_F(Cells, LabelTellsTheClientOfContextualClicks)
{
    EXPECT_EQ(probe("name", "click"), "");
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(probe("name", "rightclick"), "");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"contextualclick name"}));
}

// On a column the client paints, the label shows the client's painting and
// no text of its own over it; a label with an icon shows the client's image
// at its top-left corner and keeps its text clear of it.
TEST_F(Cells, LabelShowsTheClientsPaintingOrIconWhereItAsks)
{
    const std::string green = "FF00FF00 FF00FF00 FF00FF00 FF00FF00";
    EXPECT_EQ(probe("drawn", "labelpixels"), green);
    const std::string plain = probe("name", "labelpixels");
    EXPECT_NE(plain, green);
    EXPECT_NE(plain.substr(plain.size() - 8), "FFFF0000") << "no icon where none was asked for";
    const std::string iconic = probe("iconic", "labelpixels");
    EXPECT_EQ(iconic.substr(iconic.size() - 8), "FFFF0000");
    // In a patcher view zoomed by 3 the 4-pixel icon at (1, 1) reaches (10, 9).
    EXPECT_NE(iconic.substr(9, 8), "FFFF0000");
    const std::string zoomed = probe("iconic", "zoom 3:labelpixels");
    EXPECT_EQ(zoomed.substr(9, 8), "FFFF0000") << zoomed;
}

}  // namespace
