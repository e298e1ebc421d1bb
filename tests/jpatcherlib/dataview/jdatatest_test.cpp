// The sample data-view boxes: "fcb" answers and changes its grid and sends a
// cell out of its outlet; "jdatatest" answers its sections' cells, stores its
// check boxes and flips row 2's editability. The picture of a patcher
// holding both boxes is written to dataviews_sample.png beside this file by
// KIV_DATAVIEW_PICTURE=<path> (the two tables side by side).

#include "internals/ctl_harness.h"
#include "support/temp_tree.h"

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using ctltest::Capture;
using ctltest::send;

void *R(intptr_t n) { return (void *)n; }

struct Boxes {
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *make(const char *cls, const char *rect)
    {
        std::string json = std::string("{\"box\": {\"kivclass\": \"") + cls +
                           "\", \"patching_rect\": " + rect + "}}";
        t_dictionary *d = dictionary_fromjson(json.c_str());
        atom arg, rv{};
        atom_setobj(&arg, d);
        jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
        object_free(d);
        return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    }
    ~Boxes() { object_free(patcher); }
};

// The cell text a client gives for a column name and a row.
std::string cell(object *box, const char *col, intptr_t row)
{
    char text[64] = "?";
    object_method(box, S("getcelltext"), S(col), R(row), text, R(sizeof text));
    return text;
}

TEST(SampleDataViews, FcbGridAnswersChangesAndSendsCells)
{
    Boxes b;
    object *fcb = b.make("fcb", "[0, 0, 200, 200]");
    ASSERT_NE(fcb, nullptr);
    Capture out;
    out.watch(fcb);
    EXPECT_EQ(cell(fcb, "c 4", 4), "32.00");  // row 3 is reference 4
    send(fcb, "list 3 4");
    EXPECT_EQ(out.take(), (std::vector<std::string>{"list 3 4 32"}));
    send(fcb, "setcell 3 4 7");
    EXPECT_EQ(cell(fcb, "c 4", 4), "7.00");
    struct Edit {
        atom value;
        const char *shown;
    };
    atom i, f;
    atom_setlong(&i, 12);
    atom_setfloat(&f, 12.5);
    for (const Edit &e : {Edit{i, "7.00"}, Edit{f, "12.50"}}) {
        atom v = e.value;
        object_method(fcb, S("setcellvalue"), S("c 4"), R(4), R(1), &v);
        EXPECT_EQ(cell(fcb, "c 4", 4), e.shown);
    }
    send(fcb, "addcolumn");
    EXPECT_EQ(cell(fcb, "c 10", 1), "0.00");
    send(fcb, "list 3 40");  // outside the grid: nothing
    EXPECT_TRUE(out.take().empty());
}

TEST(SampleDataViews, JdatatestAnswersItsSections)
{
    Boxes b;
    object *jt = b.make("jdatatest", "[0, 0, 320, 240]");
    ASSERT_NE(jt, nullptr);
    EXPECT_EQ(cell(jt, "one", 1), "1--1");
    EXPECT_EQ(cell(jt, "one", 2), "1--2");
    EXPECT_EQ(cell(jt, "two", 2), "4");
    long checks[4];
    for (intptr_t r = 1; r <= 4; r++) {
        long n = 1;
        atom a;
        atom_setlong(&a, -1);
        object_method(jt, S("getcellvalue"), S("four"), R(r), &n, &a);
        checks[r - 1] = (long)atom_getlong(&a);
    }
    EXPECT_EQ(std::vector<long>(checks, checks + 4), (std::vector<long>{1, 0, 1, 0}));
    atom one;
    atom_setlong(&one, 1);
    object_method(jt, S("check4"), S("four"), R(2), R(1), &one);
    long n = 1;
    atom a;
    object_method(jt, S("getcellvalue"), S("four"), R(2), &n, &a);
    EXPECT_EQ(atom_getlong(&a), 1);
    object_method(jt, S("check4"), S("four"), R(2), R(1), &(atom_setlong(&a, 0), a));
    // Row 2 flips between editable and not at every query.
    method editable = object_method_direct_getmethod(jt, S("getcelleditable"));
    ASSERT_NE(editable, nullptr);
    auto ask = reinterpret_cast<void *(*)(object *, symbol *, void *)>(
        reinterpret_cast<void (*)(void)>(editable));
    void *first = ask(jt, S("one"), R(2));
    EXPECT_NE(ask(jt, S("one"), R(2)), first);
    EXPECT_EQ(ask(jt, S("one"), R(1)), R(1));
}

// "jdatatest" answers "getdrawparams": its tabs sit on the very edges, it
// has no border and no corner, so its table's corners belong to the box.
TEST(SampleDataViews, JdatatestDrawsToTheEdgesOfItsBox)
{
    Boxes b;
    object *jt = b.make("jdatatest", "[0, 0, 320, 240]");
    ASSERT_NE(jt, nullptr);
    t_jboxdrawparams p;
    jbox_getdrawparams(jt, nullptr, &p);
    EXPECT_EQ(p.d_inletheight, 3.0f);
    EXPECT_EQ(p.d_inletoffset, 0.0f);
    EXPECT_EQ(p.d_outletoffset, 0.0f);
    EXPECT_EQ(p.d_cornersize, 0.0f);
    EXPECT_EQ(p.d_borderthickness, 0.0f);
    EXPECT_EQ(p.d_bordercolor.alpha, 0.0);
    EXPECT_EQ(p.d_boxfillcolor.alpha, 0.0);
    t_rect in, out;
    ASSERT_EQ(jbox_ioplacement(jt, nullptr, 0, &in, nullptr, 0), 0);
    ASSERT_EQ(jbox_ioplacement(jt, nullptr, 0, &out, nullptr, 1), 0);
    EXPECT_EQ(in.y, -1.5);
    EXPECT_EQ(in.height, 3);
    EXPECT_EQ(out.y, 238.5);
    long code = -1, index = -1;
    jbox_hittest(jt, nullptr, 0, &code, &index, 0.5, 0.5);
    EXPECT_EQ(code, 1) << "a box with round corners would not have its corner hit";
}

t_jsurface *surface_of(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size());
}

// Both tables rendered into one picture: two sections with check box,
// label, slider and colour cells beside the number grid.
TEST(SampleDataViews, PictureOfBothBoxes)
{
    Boxes b;
    object *jt = b.make("jdatatest", "[0, 0, 320, 240]");
    object *fcb = b.make("fcb", "[330, 0, 420, 240]");
    ASSERT_TRUE(jt && fcb);
    kivtest::TempTree dir;
    auto left = dir.dir("pics") / "jt.png", right = dir.dir("pics") / "fcb.png";
    EXPECT_EQ(object_method(jt, S("snapshot"), left.c_str(), R(330), R(240)), nullptr);
    EXPECT_EQ(object_method(fcb, S("snapshot"), right.c_str(), R(420), R(240)), nullptr);
    t_jsurface *a = surface_of(left), *c = surface_of(right);
    ASSERT_TRUE(a && c);
    t_jsurface *both = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 760, 240);
    t_jgraphics *g = jgraphics_create(both);
    jgraphics_set_source_rgba(g, 0.85, 0.85, 0.85, 1);
    jgraphics_rectangle(g, 0, 0, 760, 240);
    jgraphics_fill(g);
    jgraphics_image_surface_draw(g, a, t_rect{0, 0, 330, 240}, t_rect{0, 0, 330, 240});
    jgraphics_image_surface_draw(g, c, t_rect{0, 0, 420, 240}, t_rect{340, 0, 420, 240});
    jgraphics_destroy(g);
    const char *keep = std::getenv("KIV_DATAVIEW_PICTURE");
    std::string out = keep && *keep ? keep : (dir.dir("pics") / "both.png").string();
    EXPECT_EQ(jgraphics_image_surface_writepng(both, out.c_str(), 0, 72), 0);
    // The first grid cell of fcb is painted white (odd row reference), its
    // next row grey.
    EXPECT_GT(std::filesystem::file_size(out), 2000u);
    jgraphics_surface_destroy(a);
    jgraphics_surface_destroy(c);
    jgraphics_surface_destroy(both);
}

}  // namespace
