// Styles end to end: the chain an inheriting attribute walks (the box's
// style and its parents, the patcher's style chain, the default style),
// choosing and overriding styles, multi-class styles and parent cycles; the
// style tables, the style dictionary and style files; safe file names for
// library styles and "dumpcolors"; a patcher's local styles leaving with it
// and coming back byte for byte from its document.

#include "jpatcherlib/styles/style_support.h"

#include "kiv/attrtable.h"
#include "kiv/fileops.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jsonfile.h"
#include "kiv/path.h"
#include "support/temp_tree.h"
#include "kiv/registry.h"
#include "kiv/style.h"
#include "kiv/styleattr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

using namespace styletest;

TEST_F(StyleTest, InheritingAttributesWalkBoxStylePatcherStyleThenDefault)
{
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 1);
    EXPECT_EQ(colour_of(b, "color"), default_color());
    // The default style has no border colour: no holder, an error.
    EXPECT_NE(read_error(b, "bordercolor"), 0);

    // The patcher's style serves every inheriting box of it.
    add_style(patcher, "pstyle", "", "color", kGreen);
    object_attr_setsym(patcher, S("style"), S("pstyle"));
    EXPECT_EQ(colour_of(b, "color"), kGreen);
    // "tricolor" is served under "color".
    EXPECT_EQ(colour_of(b, "tricolor"), kGreen);

    // A box's own style chain comes first, three levels deep.
    add_style(patcher, "top", "", "color", kRed);
    add_style(patcher, "mid", "top", nullptr, {});
    add_style(patcher, "low", "mid", nullptr, {});
    object_attr_setsym(b, S("style"), S("low"));
    EXPECT_EQ(colour_of(b, "color"), kRed);
    EXPECT_EQ(object_attr_getsym(b, S("parentstyle")), S("mid"));

    // The box's own "color", not inherited, serves its "tricolor".
    set_colour(b, "color", kBlue);
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 0);
    EXPECT_EQ(colour_of(b, "tricolor"), kBlue);
}

// A box's inheritance flags, made when first asked for, are those made at
// once for an object of its class, whichever question comes first.
TEST_F(StyleTest, ABoxFirstAskedLaterInheritsAsOneAskedAtOnce)
{
    auto inheriting = [](object *x) {
        long n = 0;
        symbol **names = nullptr;
        object_style_getinheritedattrs(x, &n, &names);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(names[i]->name);
        sysmem_freeptr(names);
        return out;
    };
    object *eager = box("obj-1");
    ASSERT_NE(eager, nullptr);
    object_style_initinheritance(eager);
    const std::vector<std::string> all = inheriting(eager);
    ASSERT_FALSE(all.empty());
    // The first question: the list, whether there is a table, a read, a set.
    object *listed = box("obj-2");
    EXPECT_EQ(inheriting(listed), all);
    object *asked = box("obj-3");
    EXPECT_EQ(object_style_hasinheritab(asked), 1);
    EXPECT_EQ(inheriting(asked), all);
    object *read = box("obj-4");
    EXPECT_EQ(colour_of(read, "color"), default_color());
    EXPECT_EQ(inheriting(read), all);
    object *set = box("obj-5");
    set_colour(set, "color", kBlue);
    EXPECT_EQ(object_attr_getinherited(set, S("color")), 0);
    EXPECT_EQ(colour_of(set, "color"), kBlue);
    for (const std::string &name : all) {
        if (name != "color") {
            EXPECT_EQ(object_attr_getinherited(set, S(name.c_str())), 1) << name;
        }
    }
}

TEST_F(StyleTest, ChangesAlongTheChainAreSeenAtTheNextRead)
{
    t_style *top = add_style(patcher, "top", "", "color", kRed);
    add_style(patcher, "other", "", "color", kBlue);
    add_style(patcher, "low", "top", nullptr, {});
    object *b = box("obj-1", ",\"style\":\"low\"");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(colour_of(b, "color"), kRed);
    // A new value in the style that holds it.
    atom v[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(v + i, kGreen[i]);
    style_setvalue(top, S("color"), S("default"), 4, v);
    EXPECT_EQ(colour_of(b, "color"), kGreen);
    // Another parent for the style in between.
    object_attr_setsym(style_lookup(patcher, S("low")), S("parentstyle"), S("other"));
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    // The style replaced in its table by one that holds nothing: the
    // patcher's style answers.
    add_style(patcher, "pstyle", "", "color", kRed);
    object_attr_setsym(patcher, S("style"), S("pstyle"));
    add_style(patcher, "low", "", nullptr, {});
    EXPECT_EQ(colour_of(b, "color"), kRed);
    object_attr_setsym(patcher, S("style"), S(""));
    EXPECT_EQ(colour_of(b, "color"), default_color());
}

TEST_F(StyleTest, WritingTheInheritedValueKeepsInheritingAndStylesResetOverrides)
{
    add_style(patcher, "red", "", "color", kRed);
    object *b = box("obj-1", ",\"style\":\"red\"");
    ASSERT_NE(b, nullptr);
    set_colour(b, "color", kRed);
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 1);
    set_colour(b, "color", kBlue);
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 0);
    EXPECT_EQ(object_style_hasoverrides(b), 1);
    EXPECT_EQ(object_attr_equalsstyle(b, S("color")), 0);

    // A style no table knows keeps the override; the walk falls through.
    object_attr_setsym(b, S("style"), S("nosuch"));
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    EXPECT_EQ(object_attr_getsym(b, S("parentstyle")), S("nosuch"));
    // One that exists drops it.
    object_attr_setsym(b, S("style"), S("red"));
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 1);
    EXPECT_EQ(colour_of(b, "color"), kRed);
    EXPECT_EQ(object_style_allinherited(b), 1);
}

TEST_F(StyleTest, LoadingAppliesTheStyleBeforeSavedValues)
{
    add_style(patcher, "red", "", "color", kRed);
    // The saved colour equals the style's: it stays inheriting. The other
    // differs and becomes the box's own.
    object *same = box("obj-1", ",\"color\":[1.0,0.0,0.0,1.0],\"style\":\"red\"");
    object *other = box("obj-2", ",\"color\":[0.0,0.0,1.0,1.0],\"style\":\"red\"");
    ASSERT_TRUE(same && other);
    EXPECT_EQ(object_attr_getinherited(same, S("color")), 1);
    EXPECT_EQ(object_attr_getinherited(other, S("color")), 0);
    object *both[] = {same, other};
    EXPECT_EQ(style_objects_agree(2, both), 0);
    object *twice[] = {same, same};
    EXPECT_EQ(style_objects_agree(2, twice), 1);
}

TEST_F(StyleTest, MultiClassStylePassesOverOtherClassesToItsParent)
{
    add_style(patcher, "base", "", "color", kBlue);
    add_style(patcher, "multi", "base", "color", kRed, "kivtest.stylebox", 1);
    object *a = box("obj-1", ",\"style\":\"multi\"");
    object *b = box("obj-2", ",\"style\":\"multi\"", "kivtest.stylebox2");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(colour_of(a, "color"), kRed);
    EXPECT_EQ(colour_of(b, "color"), kBlue);
}

TEST_F(StyleTest, ParentCyclesEndTheWalk)
{
    // Neither style of the cycle holds a colour: the walk must end and the
    // default style answer.
    add_style(patcher, "ping", "pong", nullptr, {});
    add_style(patcher, "pong", "ping", nullptr, {});
    object_attr_setsym(patcher, S("style"), S("pong"));
    object *b = box("obj-1", ",\"style\":\"ping\"");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(colour_of(b, "color"), default_color());
    // A style reading its own colour through the cycle ends too.
    t_style *ping = style_lookup(patcher, S("ping"));
    ASSERT_NE(ping, nullptr);
    EXPECT_NE(read_error((object *)ping, "accentcolor"), 0);
}

TEST_F(StyleTest, DefaultStyleAnswersEveryKeyItHolds)
{
    t_style *g = style_getdefault();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(style_getname(g), S("global"));
    long n = 0;
    atom *v = nullptr;
    ASSERT_EQ(style_getvalue(g, S("fontname"), S("fontname"), S("anything"), &n, &v, nullptr), 0);
    EXPECT_EQ(atom_getsym(v), S("Arial"));
    sysmem_freeptr(v);
    for (const char *missing : {"gradientcolor", "bordercolor", "stripecolor"}) {
        n = 0;
        v = nullptr;
        EXPECT_EQ(style_getvalue(g, S(missing), S(missing), S("default"), &n, &v, nullptr), -1)
            << missing;
    }
    t_jrgba c{};
    // A fill answers its solid colour.
    ASSERT_EQ(style_defaultcolor("bgfillcolor", &c), 0);
    EXPECT_NEAR(c.red, 74 / 255.0, 1e-9);
    EXPECT_NE(style_defaultcolor("stripecolor", &c), 0);
}

TEST_F(StyleTest, StyleDictionaryReadsDefaultsAndAnswersEveryClass)
{
    t_dictionary *d =
        dictionary_fromjson("{\"toggle\":{\"color\":[0.5,0.5,0.5,1.0]},\"parentstyle\":\"p\"}");
    t_style *s = style_fromdictionary(d);
    object_free(d);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(style_getname(s), nullptr);
    EXPECT_STRNE(style_getname(s)->name, "");
    EXPECT_EQ(style_getmulti(s), 0);
    EXPECT_EQ(style_getparentname(s), S("p"));
    long n = 0;
    atom *v = nullptr;
    ASSERT_EQ(style_getvalue(s, S("color"), S("color"), S("slider"), &n, &v, nullptr), 0);
    EXPECT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(v), 0.5);
    sysmem_freeptr(v);

    // Written and read again, it is the same style.
    t_dictionary *out = dictionary_new();
    style_todictionary(s, out);
    t_style *again = style_fromdictionary(out);
    EXPECT_EQ(style_equal(s, again), 1);
    object_free(out);
    object_free(again);
    object_free(s);
}

// A damaged document can give a style values that hold dictionaries: the
// style keeps copies, so the document and the style each free their own.
TEST_F(StyleTest, AStyleKeepsItsOwnCopiesOfValuesThatHoldDictionaries)
{
    t_dictionary *d = dictionary_fromjson(
        "{\"patcher\":{\"boxes\":[{\"box\":{\"id\":\"a\"}},{\"box\":{\"id\":\"b\"}}],"
        "\"one\":{\"x\":1},\"lines\":[]}}");
    ASSERT_NE(d, nullptr);
    t_style *s = style_fromdictionary(d);
    ASSERT_NE(s, nullptr);
    object_free(d);
    long n = 0;
    atom *v = nullptr;
    ASSERT_EQ(style_getvalue(s, S("boxes"), S("boxes"), S("patcher"), &n, &v, nullptr), 0);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(atom_gettype(v), ATOM_OBJ);
    symbol *id = nullptr;
    EXPECT_EQ(object_classname(atom_getobj(v)), S("dictionary"));
    t_dictionary *box = nullptr;
    ASSERT_EQ(dictionary_getdictionary((t_dictionary *)atom_getobj(v), S("box"), (object **)&box),
              0);
    ASSERT_EQ(dictionary_getsym(box, S("id"), &id), 0);
    EXPECT_EQ(id, S("a"));
    sysmem_freeptr(v);
    object_free(s);
}

TEST_F(StyleTest, StylesEqualAtEightBitsPerChannel)
{
    struct Case {
        double a, b;
        bool equal;
    } cases[] = {{0.5, 0.5 + 0.0001, true}, {0.5, 0.5 + 1 / 255.0, false}};
    for (const Case &c : cases) {
        t_style *x = add_style(nullptr, "eqx", "", "color", {c.a, 0, 0, 1});
        t_style *y = style_new(S("eqy"));
        atom v[4];
        atom_setfloat(v, c.b);
        atom_setfloat(v + 1, 0);
        atom_setfloat(v + 2, 0);
        atom_setfloat(v + 3, 1);
        style_setvalue(y, S("color"), S("default"), 4, v);
        EXPECT_EQ(style_equal(x, y), c.equal ? 1 : 0) << c.b;
        object_free(y);
    }
}

// A folder tree of style files under the test's HOME.
fs::path write_style(const fs::path &folder, const char *name)
{
    fs::create_directories(folder);
    fs::path file = folder / (std::string(name) + ".kivstyle");
    std::ofstream(file) << "{\"name\":\"" << name
                        << "\",\"default\":{\"color\":[0.1,0.2,0.3,1.0]}}";
    return file;
}

TEST_F(StyleTest, ScanningPutsAmbergateFilesInTheirOwnTable)
{
    const std::vector<std::string> shipped = factory_names();
    fs::path root = fs::path(std::getenv("HOME")) / "factorystyles";
    write_style(root, "plain");
    write_style(root / "ambergate", "amber");
    write_style(root / "ambergate" / "deeper", "deep");
    std::ofstream(root / "broken.kivstyle") << "{not json";
    short id = 0;
    ASSERT_EQ(path_fromnativefolder(root.c_str(), &id), 0);
    style_scanfolder(id, 1, 0);
    long n = 0;
    symbol **names = nullptr;
    style_getambergatenames(&n, &names);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(names[0], S("amber"));
    sysmem_freeptr(names);
    EXPECT_EQ(factory_names(), with_shipped({"deep", "plain"}, shipped));
    EXPECT_EQ(style_isfactory(S("amber")), 1);
    EXPECT_NE(style_lookup(nullptr, S("deep")), nullptr);
}

TEST_F(StyleTest, NamesFromDocumentsNeverWriteOutsideTheirFolder)
{
    struct Case {
        const char *name;
        bool safe;
    } cases[] = {{"dark", true}, {"dark.v2", true},    {"../up", false},
                 {"a/b", false}, {"a\\b", false},      {".hidden", false},
                 {"", false},    {"tab\there", false}, {"x..y", false}};
    for (const Case &c : cases)
        EXPECT_EQ(style_safefilename(c.name), c.safe ? 1 : 0) << c.name;

    short folder = style_getlibraryfolder();
    ASSERT_NE(folder, 0);
    char native[1024];
    ASSERT_EQ(path_tonativefolder(folder, native, sizeof native), 0);
    const fs::path lib = native;
    t_style *good = add_style(nullptr, "good", "", "color", kRed);
    t_style *evil = add_style(nullptr, "../evil", "", "color", kRed);
    style_setmodified(good, 1);
    style_setmodified(evil, 1);
    style_savelibrary();
    EXPECT_TRUE(fs::exists(lib / "good.kivstyle"));
    EXPECT_FALSE(fs::exists(lib.parent_path() / "evil.kivstyle"));

    // "dumpcolors" from a patcher of no folder writes into the default
    // folder only, and never into the program's own (the default folder
    // before the test's own).
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    short dflt = path_getdefault();
    ASSERT_EQ(path_tonativefolder(dflt, native, sizeof native), 0);
    object_method(b, S("dumpcolors"), S("colors.txt"));
    EXPECT_FALSE(fs::exists(fs::path(native) / "colors.txt"));
    kivtest::TempTree tree;
    tree.dir("default");
    path_setdefault(tree.id("default"), 0);
    const fs::path here = tree.root / "default";
    object_method(b, S("dumpcolors"), S("../escaped.txt"));
    EXPECT_FALSE(fs::exists(here.parent_path() / "escaped.txt"));
    object_method(b, S("dumpcolors"), S("colors.txt"));
    std::ifstream in(here / "colors.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kivtest.stylebox,bgfillcolor,bordercolor,color,tricolor");
    path_setdefault(dflt, 0);
}

TEST_F(StyleTest, FreedPatcherTakesItsLocalStyles)
{
    object *gone = jpatcher_new_fromdictionary(nullptr);
    add_style(gone, "mine", "", "color", kRed);
    long n = 0;
    symbol **names = nullptr;
    style_getlocalnames(gone, &n, &names);
    EXPECT_EQ(n, 1);
    if (names)
        sysmem_freeptr(names);
    object_free(gone);
    // A box that claims the freed patcher's address sees no styles there.
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    t_jbox *jb = (t_jbox *)b;
    object *own = jb->b_patcher;
    jb->b_patcher = gone;
    style_getlocalnames(b, &n, &names);
    jb->b_patcher = own;
    EXPECT_EQ(n, 0);
    if (names)
        sysmem_freeptr(names);
}

TEST_F(StyleTest, PatcherWithLibraryAndLocalStylesReadsBackByteForByte)
{
    add_style(nullptr, "shared", "", "color", kGreen);
    add_style(patcher, "mine", "shared", "color", kRed);
    ASSERT_TRUE(box("obj-1", ",\"style\":\"shared\""));
    ASSERT_TRUE(box("obj-2", ",\"style\":\"mine\",\"tricolor\":[0.0,0.0,1.0,1.0]"));
    object *filled = box("obj-3");
    ASSERT_NE(filled, nullptr);
    atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 3 ? 1.0 : 0.25);
    object_attr_setvalueof(filled, S("bgfillcolor_color1"), 4, c);

    const std::string first = document_text(patcher);
    EXPECT_NE(first.find("\"styles\""), std::string::npos);
    EXPECT_NE(first.find("\"bgfillcolor_color1\""), std::string::npos);
    t_dictionary *doc = dictionary_fromjson(first.c_str());
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, S("patcher"), &inner), 0);
    object *copy = jpatcher_new_fromdictionary((t_dictionary *)inner);
    object_free(doc);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(document_text(copy), first);

    // The copy's boxes see the copy's own local style and the library one.
    long n = 0;
    symbol **names = nullptr;
    style_getlocalnames(copy, &n, &names);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(names[0], S("mine"));
    sysmem_freeptr(names);
    object_free(copy);
}

}  // namespace
