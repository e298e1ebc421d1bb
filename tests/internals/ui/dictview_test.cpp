// The "dict.view" box: it shows a named dictionary as a tree and rebuilds it
// when a dict box changes the dictionary, reports names with no dictionary,
// warns for values it cannot show, alternates its row colours, and drops its
// tree component when its patcher view goes; its window box opens a window
// that it fills and that reopens where it stood. The picture of a nested
// dictionary is written to dictview_sample.png beside this file by
// KIV_DICTVIEW_PICTURE=<path>.

#include "internals/ctl_harness.h"
#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/binbuf.h"
#include "kiv/dictobj.h"
#include "kiv/jgraphics.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/attribute_access.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/patcherview.h"
#include "kiv/stringobj.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using ctltest::Box;
using ctltest::send;

const char *const kNested =
    "{\"orphan\": \"billy\", \"height\": 45, \"food\": {\"breakfast\": \"eggs\", "
    "\"calories\": 100, \"lunch\": {\"special\": \"waffles\", \"hockey\": {\"slapshot\": 100, "
    "\"exciting\": [{\"battleship\": \"fever\"}, 38]}, \"bruno\": [1, \"foo\", 66.5, -1]}, "
    "\"dinner\": \"rice\"}, \"sports\": 19}";

struct View {
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *box = nullptr;
    explicit View(const char *cls = "dict.view")
    {
        std::string json = std::string("{\"box\": {\"kivclass\": \"") + cls +
                           "\", \"patching_rect\": [0, 0, 300, 400], "
                           "\"bgcolor\": [1, 1, 1, 1], \"stripecolor\": [0.8, 0.9, 1, 1], "
                           "\"textcolor\": [0, 0, 0, 1]}}";
        t_dictionary *d = dictionary_fromjson(json.c_str());
        atom arg, rv{};
        atom_setobj(&arg, d);
        jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
        object_free(d);
        box = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    }
    ~View() { object_free(patcher); }
    std::string picture(const std::filesystem::path &file, long w = 300, long h = 400)
    {
        long r = (long)(intptr_t)object_method(box, gensym("snapshot"), file.c_str(),
                                               (void *)(intptr_t)w, (void *)(intptr_t)h);
        EXPECT_EQ(r, 0);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

t_dictionary *register_json(const char *json, const char *name)
{
    symbol *s = gensym(name);
    return dictobj_register(dictionary_fromjson(json), &s);
}

// The pixel as 8-bit red, green, blue and alpha.
std::string pixel(const std::string &png, int x, int y)
{
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(png.data(), png.size());
    if (!s)
        return "no image";
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    jgraphics_surface_destroy(s);
    char text[64];
    snprintf(text, sizeof text, "%d %d %d %d", (int)(c.red * 255 + .5), (int)(c.green * 255 + .5),
             (int)(c.blue * 255 + .5), (int)(c.alpha * 255 + .5));
    return text;
}

TEST(DictView, ShowsANestedDictionaryWithAlternatingRows)
{
    View v;
    ASSERT_NE(v.box, nullptr);
    t_dictionary *d = register_json(kNested, "dictview_test_nested");
    send(v.box, "dictionary dictview_test_nested");
    std::filesystem::path dir = kivtest::make_temp_folder("dictview");
    const char *keep = std::getenv("KIV_DICTVIEW_PICTURE");
    std::string png = v.picture(keep && *keep ? std::filesystem::path(keep) : dir / "tree.png");
    ASSERT_GT(png.size(), 1000u);
    // Row 0 in the stripe colour, row 1 in the background colour, across the
    // left margin too.
    EXPECT_EQ(pixel(png, 2, 10), "204 230 255 255");
    EXPECT_EQ(pixel(png, 2, 30), "255 255 255 255");
    dictobj_release(d);
}

TEST(DictView, TheRunOnlyProgramsRowsHaveFixedColours)
{
    // The box's own colours are ignored: white and pale blue-grey rows, and
    // a dark grey open/close mark on a branch row.
    kiv_setrunonly(1);
    View v;
    ASSERT_NE(v.box, nullptr);
    t_dictionary *d = register_json(kNested, "dictview_test_runonly");
    send(v.box, "dictionary dictview_test_runonly");
    std::filesystem::path dir = kivtest::make_temp_folder("dictview");
    std::string png = v.picture(dir / "runonly.png");
    kiv_setrunonly(0);
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(pixel(png, 2, 10), "255 255 255 255");
    EXPECT_EQ(pixel(png, 2, 30), "243 246 250 255");
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(png.data(), png.size());
    ASSERT_NE(s, nullptr);
    bool mark = false;
    for (int y = 0; y < 200 && !mark; y++)
        for (int x = 0; x < 40 && !mark; x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            mark = (int)(c.red * 255 + .5) == 60 && (int)(c.green * 255 + .5) == 60 &&
                   (int)(c.blue * 255 + .5) == 60;
        }
    jgraphics_surface_destroy(s);
    EXPECT_TRUE(mark) << "no open/close mark in RGB 60 60 60";
    dictobj_release(d);
}

TEST(DictView, FollowsTheDictionaryOfADictBox)
{
    Box dict("dict", "dictview_test_shared");
    send(dict.x, "set a 1");
    View v;
    send(v.box, "dictionary dictview_test_shared");
    object_method(v.box, gensym("newpatcherview"), nullptr);
    std::filesystem::path dir = kivtest::make_temp_folder("dictview");
    std::string before = v.picture(dir / "a.png");
    send(dict.x, "set b 2");
    std::string after = v.picture(dir / "b.png");
    EXPECT_TRUE(before != after) << "the second key shows at once";
    // The view's component goes with its view: later changes must not reach
    // it (the sanitizers see any use of the freed component).
    object_method(v.box, gensym("freepatcherview"), nullptr);
    send(dict.x, "set c 3");
    EXPECT_GT(v.picture(dir / "c.png").size(), 100u);
}

TEST(DictView, NamesWithoutADictionaryAndValuesItCannotShow)
{
    View v;
    kivtest::ConsoleCapture console;
    send(v.box, "dictionary dictview_test_nothing_here");
    EXPECT_TRUE(console.contains("no dictionary named dictview_test_nothing_here"));
    console.clear();
    atom empty;
    atom_setsym(&empty, gensym(""));
    typedmess(v.box, gensym("dictionary"), 1, &empty);
    EXPECT_TRUE(console.texts().empty());

    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("n"), 1);
    dictionary_appendobject(d, gensym("s"), (object *)string_new("text"));
    dictionary_appendobject(d, gensym("b"), (object *)binbuf_new());
    symbol *name = gensym("dictview_test_string");
    d = dictobj_register(d, &name);
    send(v.box, "dictionary dictview_test_string");
    object_method(v.box, gensym("newpatcherview"), nullptr);
    // Text shows as its text (JSON text arrives as string objects); an
    // object the tree cannot show is named and left out.
    EXPECT_FALSE(console.contains("unknown dictionary element type string"));
    EXPECT_TRUE(console.contains("unknown dictionary element type binbuf"));
    dictobj_release(d);
}

TEST(DictView, TheAliasAndTheWindowBoxAreMade)
{
    View alias("dictionaryview");
    EXPECT_NE(alias.box, nullptr);
    View window("dvwindow");
    ASSERT_NE(window.box, nullptr);
    kivtest::ConsoleCapture console;
    send(window.box, "read dictview_test_no_such_file.json");
    EXPECT_TRUE(console.contains("file not found: dictview_test_no_such_file.json"));
    // Opening makes the window's patcher with a dict.view of the sample;
    // opening again only brings it to the front. Freeing the box frees both.
    console.clear();
    object_method(window.box, gensym("dblclick"));
    object_method(window.box, gensym("dblclick"));
    for (const std::string &line : console.texts())
        ADD_FAILURE() << line;
}

}  // namespace

namespace {

TEST(DictView, ADictionaryGivenDirectlyIsShownButNotHeld)
{
    t_dictionary *mine = dictionary_fromjson("{\"only\": 1}");
    {
        View v;
        object_method(v.box, gensym("setdictionary"), mine);
        std::filesystem::path dir = kivtest::make_temp_folder("dictview");
        EXPECT_GT(v.picture(dir / "mine.png").size(), 100u);
    }
    // Still the caller's: the box neither released nor freed it.
    EXPECT_EQ(dictionary_hasentry(mine, gensym("only")), 1);
    object_free(mine);
}

}  // namespace

namespace {

// The window's dict.view fills its view, follows it when the window changes
// size, and the next window opens where the last one stood (the test runs
// itself again under Xvfb).
TEST(DictView, TheWindowIsFilledAndReopensWhereItStood)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    View window("dvwindow");
    ASSERT_NE(window.box, nullptr);
    const long before = jwind_getcount();
    object_method(window.box, gensym("dblclick"));
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), before + 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    object *owner = (object *)object_method(w, gensym("getowner"));
    ASSERT_NE(owner, nullptr);
    object *patcher = (object *)object_attr_getobj(owner, gensym("patcher"));
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    object *shown = jpatcher_get_firstobject(patcher);
    ASSERT_NE(shown, nullptr);
    t_rect r{}, b{};
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    jbox_get_patching_rect(shown, &b);
    EXPECT_EQ(b.width, r.width);
    EXPECT_EQ(b.height, r.height);
    const t_rect moved = {260, 240, 420, 330};
    patcherview_set_rect(view, &moved);
    kivtest::run_for(300);
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    jbox_get_patching_rect(shown, &b);
    EXPECT_EQ(b.width, r.width) << "the box follows the window's new size";
    EXPECT_EQ(b.height, r.height);
    double kept[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(view, gensym("windowrect"), 4, kept), 4);
    object_method(owner, gensym("close"));
    kivtest::run_for(200);
    ASSERT_EQ(jwind_getcount(), before);
    object_method(window.box, gensym("dblclick"));
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), before + 1);
    owner = (object *)object_method(jwind_getat(jwind_getcount() - 1), gensym("getowner"));
    patcher = (object *)object_attr_getobj(owner, gensym("patcher"));
    double again[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(jpatcher_get_firstview(patcher), gensym("windowrect"), 4,
                                          again),
              4);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(again[i], kept[i], 1) << "the window opens where it last stood, " << i;
    object_method(owner, gensym("close"));
    kivtest::run_for(200);
}

}  // namespace
