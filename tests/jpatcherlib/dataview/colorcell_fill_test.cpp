// Colour cells fed a colour or a fill: what the popup's changes write (four
// numbers or one fill dictionary, each inside one begin and end), that a
// fill does not drag out, and how the swatch paints a colour, a translucent
// colour and a gradient.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jfill.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Client {
    object ob;
};
std::vector<std::string> g_heard;
double g_alpha = 1;              // of the "colour" column's value
t_dictionary *g_fill = nullptr;  // the "fill" column's value, a red to blue gradient

void client_component(Client *, symbol *, void *, long *kind, long *, symbol **)
{
    *kind = JCOLUMN_COMPONENT_COLOR;
}
void client_getcellvalue(Client *, symbol *col, void *, long *argc, atom *argv)
{
    if (col == S("fill")) {
        atom_setobj(argv, g_fill);
        *argc = 1;
        return;
    }
    const double c[4] = {0.2, 0.4, 0.6, g_alpha};
    for (int i = 0; i < 4; i++)
        atom_setfloat(argv + i, c[i]);
    *argc = 4;
}
void client_setvalue(Client *, symbol *, void *, long argc, atom *argv)
{
    char line[128];
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ) {
        t_jfill f{};
        fill_fromdictionary((t_dictionary *)atom_getobj(argv), &f);
        std::snprintf(line, sizeof line, "fill %s %.1f %.1f %.1f %.1f",
                      f.type ? "gradient" : "solid", f.color1.red, f.color1.green, f.color1.blue,
                      f.color1.alpha);
    } else {
        std::snprintf(line, sizeof line, "color %ld %.1f %.1f %.1f %.1f", argc, atom_getfloat(argv),
                      atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    }
    g_heard.push_back(line);
}
void client_begin(Client *, symbol *, void *) { g_heard.push_back("begin"); }
void client_end(Client *, symbol *, void *) { g_heard.push_back("end"); }

object *new_client()
{
    static kivclass *c = [] {
        kivclass *k = class_new("dvtest.fillclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        auto add = [k](auto f, const char *name) {
            class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f)), name,
                            ATOM_CANT, 0);
        };
        add(client_component, "component");
        add(client_getcellvalue, "getcellvalue");
        add(client_setvalue, "setvalue");
        add(client_begin, "begin");
        add(client_end, "end");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

struct ColourCells : ::testing::Test {
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    void *row = (void *)1;
    ColourCells()
    {
        g_heard.clear();
        g_alpha = 1;
        g_fill = dictionary_new();
        t_jfill f{};
        f.type = 1;
        f.color1 = {1, 0, 0, 1};
        f.color2 = {0, 0, 1, 1};
        f.angle = 270;
        f.proportion = 0.5;
        fill_todictionary(&f, g_fill);
        jdataview_setclient(dv, client);
        for (const char *name : {"colour", "fill"}) {
            t_jcolumn *c = jdataview_addcolumn(dv, S(name), nullptr);
            jcolumn_setrowcomponentmsg(c, S("component"));
            jcolumn_setvaluemsg(c, S("setvalue"), S("begin"), S("end"));
        }
        jdataview_addrow(dv, row);
    }
    ~ColourCells() override
    {
        object_free(dv);
        object_free(client);
        object_free(g_fill);
        g_fill = nullptr;
        sched_dequeue();
    }
    std::string probe(const char *column, const std::string &step)
    {
        char out[512] = "";
        long n = jdataview_cellprobe(dv, S(column), row, step.c_str(), out, sizeof out);
        return n < 0 ? "(refused)" : out;
    }
    std::vector<unsigned> pixels(const char *column, const std::string &points)
    {
        std::vector<unsigned> out;
        const std::string text = probe(column, "swatchpixels " + points);
        for (size_t at = 0; at < text.size(); at += 9)
            out.push_back((unsigned)std::strtoul(text.substr(at, 8).c_str(), nullptr, 16));
        return out;
    }
};

// Outside a transaction each change is bracketed by itself; inside one the
// transaction's brackets hold both changes. A fill is written back as one
// dictionary atom, a colour as four numbers.
TEST_F(ColourCells, PopupChangesWriteTheValueInOneChangeEach)
{
    struct Case {
        const char *column, *step;
        std::vector<std::string> heard;
    } cases[] = {
        {"colour", "popupchange 0.2 0.4 1 1", {"begin", "color 4 0.2 0.4 1.0 1.0", "end"}},
        {"colour",
         "popuptransaction 0.2 0.4 1 1",
         {"begin", "color 4 0.2 0.4 1.0 1.0", "color 4 0.1 0.2 0.5 1.0", "end"}},
        {"fill", "popupchange 0 1 0 1", {"begin", "fill gradient 0.0 1.0 0.0 1.0", "end"}},
        {"fill",
         "popuptransaction 0 1 0 1",
         {"begin", "fill gradient 0.0 1.0 0.0 1.0", "fill gradient 0.0 0.5 0.0 1.0", "end"}},
    };
    for (const Case &c : cases) {
        g_heard.clear();
        EXPECT_EQ(probe(c.column, c.step), "") << c.step;
        EXPECT_EQ(g_heard, c.heard) << c.column << ": " << c.step;
    }
}

TEST_F(ColourCells, AFillDoesNotDragOut)
{
    EXPECT_NE(probe("colour", "dragout"), "(refused)");
    EXPECT_EQ(probe("fill", "dragout"), "(refused)");
}

// The swatch is 100 pixels wide, or the cell less 8 when the cell is
// narrower than 108; it starts 4 pixels in.
TEST_F(ColourCells, SwatchWidthFollowsTheCellWidth)
{
    const unsigned blue = 0xFF336699;
    struct Case {
        int width, inside, outside;
    } cases[] = {{60, 50, 58}, {200, 100, 106}};
    for (const Case &c : cases) {
        const auto p = pixels("colour", std::to_string(c.width) + " " + std::to_string(c.inside) +
                                            " 9 " + std::to_string(c.outside) + " 9");
        ASSERT_EQ(p.size(), 2u) << c.width;
        EXPECT_EQ(p[0], blue) << c.width;
        EXPECT_NE(p[1], blue) << c.width;
    }
}

// Opaque: one flat colour. Translucent: the colour over transparency on one
// side of the swatch's diagonal and over white on the other. A fill: its
// gradient, red at the top running to blue at the bottom.
TEST_F(ColourCells, SwatchPaintsAColourFlatSplitWhenTranslucentAndAFillAsItsGradient)
{
    auto p = pixels("colour", "120 30 9 80 9");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], 0xFF336699u);
    EXPECT_EQ(p[1], 0xFF336699u);

    g_alpha = 0.5;
    p = pixels("colour", "120 54 5 54 13");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NE(p[0], p[1]) << "the two sides of the diagonal";
    // Below: the colour over white, 0.6 0.7 0.8.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR((int)((p[1] >> shift) & 0xff), (int)((0xFF99B3CCu >> shift) & 0xff), 2);

    p = pixels("fill", "120 54 4 54 14");
    ASSERT_EQ(p.size(), 2u);
    const unsigned topRed = (p[0] >> 16) & 0xff, topBlue = p[0] & 0xff;
    const unsigned bottomRed = (p[1] >> 16) & 0xff, bottomBlue = p[1] & 0xff;
    EXPECT_GT(topRed, bottomRed);
    EXPECT_LT(topBlue, bottomBlue);
}

}  // namespace
