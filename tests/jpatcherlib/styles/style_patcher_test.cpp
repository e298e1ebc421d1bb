// A patcher's own style settings and the style menu: the patcher class's
// style attributes, the colours and fill a patcher writes only when they are
// its own and reads back (equal to the chain: inheriting again), documents
// that read back byte for byte, and the menu's rows, ids, check marks and
// the names its choices give.

#include "jpatcherlib/styles/style_support.h"

#include "kiv/jpopupmenu.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace styletest;

class StylePatcherTest : public StyleTest
{
protected:
    // Factory styles from a folder of style files, each with one colour.
    void add_factory(std::vector<std::string> names)
    {
        fs::path root = fs::path(std::getenv("HOME")) / "factory";
        fs::create_directories(root);
        for (const std::string &n : names)
            std::ofstream(root / (n + ".kivstyle"))
                << "{\"name\":\"" << n << "\",\"default\":{\"color\":[0.1,0.2,0.3,1.0]}}";
        short id = 0;
        ASSERT_EQ(path_fromnativefolder(root.c_str(), &id), 0);
        style_scanfolder(id, 1, 0);
    }
    // The marked row and section of the patcher's menu for a current name.
    std::pair<long, long> marked_for(const char *current)
    {
        long marked = -9, section = -9;
        jpopupmenu_destroy(style_getmenu(patcher, S(current), 0, &marked, &section));
        return {marked, section};
    }
};

struct Row {
    std::string text;
    long id;
    long checked, separator, header;
};

std::vector<Row> rows_of(t_jpopupmenu *m)
{
    std::vector<Row> rows;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(m, i, &info) == 0; i++)
        rows.push_back({info.text, info.itemid, info.checked, info.separator, info.header});
    return rows;
}

// Whether the patcher dictionary of a document's text has the entry.
bool has_entry(const std::string &text, const char *entry)
{
    t_dictionary *doc = dictionary_fromjson(text.c_str());
    object *inner = nullptr;
    const bool has = doc && dictionary_getdictionary(doc, S("patcher"), &inner) == 0 && inner &&
                     dictionary_hasentry((t_dictionary *)inner, S(entry));
    if (doc)
        object_free(doc);
    return has;
}

TEST_F(StylePatcherTest, PatcherDeclaresStyleAwareColoursWithLabelsAndPreviews)
{
    struct Case {
        const char *name, *label, *preview;
    } cases[] = {
        {"bgcolor", "Object Background Color", "rect_fill"},
        {"bgfillcolor", "Object Background Gradient", "rect_fill"},
        {"color", "Object Color", nullptr},
        {"elementcolor", "Object Element Color", "circle_frame"},
        {"accentcolor", "Object Accent Color", "horizontal_lines"},
        {"textcolor_inverse", "Object Text Color", "text_letter"},
        {"patchlinecolor", "Patchline Color", "diagonal_line"},
        {"clearcolor", "Comment Background Color", "rect_fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(object_attr_isstyleattr(patcher, S(c.name)), 1);
        EXPECT_EQ(object_attr_getinherited(patcher, S(c.name)), 1);
        object *a = object_attr_get(patcher, S(c.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(object_attr_getsym(a, S("label")), S(c.label));
        EXPECT_EQ(object_attr_getsym(a, S("category")), S("Color"));
        EXPECT_EQ(object_attr_getsym(a, S("style")), S("rgba"));
        if (c.preview) {
            EXPECT_EQ(object_attr_getsym(a, S("preview")), S(c.preview));
        }
    }
    EXPECT_EQ(object_attr_getfill(patcher, S("bgfillcolor")), 1);
    for (const char *name : {"textjustification", "fontname", "fontsize", "fontface"})
        EXPECT_EQ(object_attr_isstyleattr(patcher, S(name)), 1) << name;
    ASSERT_NE(object_attr_get(patcher, S("parentstyle")), nullptr);

    // An inheriting patcher colour reads the default style; its own serves
    // every inheriting box.
    EXPECT_EQ(colour_of(patcher, "color"), default_color());
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    set_colour(patcher, "color", kGreen);
    EXPECT_EQ(object_attr_getinherited(patcher, S("color")), 0);
    EXPECT_EQ(colour_of(b, "color"), kGreen);
}

TEST_F(StylePatcherTest, OwnColoursAreWrittenAndReadBackInheritedOnesAreNot)
{
    const std::string plain = document_text(patcher);
    for (const char *entry : {"default_bgcolor", "color", "accentcolor", "patchlinecolor",
                              "clearcolor", "bgfillcolor_type"})
        EXPECT_FALSE(has_entry(plain, entry)) << entry;

    set_colour(patcher, "bgcolor", kRed);
    // The value the chain already gives keeps inheriting: nothing to write.
    set_colour(patcher, "accentcolor", {125 / 255.0, 127 / 255.0, 132 / 255.0, 1});
    atom v[2];
    atom_setfloat(v, 0.2);
    atom_setfloat(v + 1, 0.3);
    object_attr_setvalueof(patcher, S("bgfillcolor_pt1"), 2, v);
    atom_setfloat(v, 18);
    object_attr_setvalueof(patcher, S("fontsize"), 1, v);
    const std::string first = document_text(patcher);
    EXPECT_TRUE(has_entry(first, "default_bgcolor"));
    EXPECT_FALSE(has_entry(first, "accentcolor"));
    EXPECT_TRUE(has_entry(first, "bgfillcolor_color1"));
    EXPECT_TRUE(has_entry(first, "bgfillcolor_pt1"));

    object *copy = patcher_from_text(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_attr_getinherited(copy, S("bgcolor")), 0);
    EXPECT_EQ(colour_of(copy, "bgcolor"), kRed);
    EXPECT_EQ(object_attr_getinherited(copy, S("accentcolor")), 1);
    EXPECT_EQ(object_attr_getinherited(copy, S("bgfillcolor")), 0);
    EXPECT_EQ(colour_of(copy, "bgfillcolor_pt1"), (std::vector<double>{0.2, 0.3}));
    EXPECT_EQ(object_attr_getinherited(copy, S("fontsize")), 0);
    EXPECT_EQ(object_attr_getinherited(copy, S("fontname")), 1);
    EXPECT_EQ(document_text(copy), first);
    object_free(copy);

    // A saved colour equal to what the chain gives reads back inheriting.
    t_dictionary *d = dictionary_fromjson(
        "{\"patcher\":{\"fileversion\":1,\"color\":[0.0,1.0,0.0,1.0],\"boxes\":[],"
        "\"lines\":[]}}");
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("patcher"), &inner), 0);
    // The chain's own value, exactly as a document written here holds it.
    atom exact[4];
    double dflt[4] = {74 / 255.0, 79 / 255.0, 77 / 255.0, 1};
    for (int i = 0; i < 4; i++)
        atom_setfloat(exact + i, dflt[i]);
    dictionary_appendatoms((t_dictionary *)inner, S("default_bgcolor"), 4, exact);
    object *read = jpatcher_new_fromdictionary((t_dictionary *)inner);
    object_free(d);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(object_attr_getinherited(read, S("bgcolor")), 1);
    EXPECT_EQ(object_attr_getinherited(read, S("color")), 0);
    object_free(read);
}

// Cords take the patch-cord colour of the patcher's style, or of a style
// it is based on; without a style they keep their grey, and a colour the
// patcher was given wins over its style's.
TEST_F(StylePatcherTest, CordsFollowTheirPatchersStyleColour)
{
    auto cord_colour = [&] {
        t_jrgba c{};
        EXPECT_EQ(jpatcher_get_patchlinecolor(patcher, &c), 0);
        return std::vector<double>{c.red, c.green, c.blue, c.alpha};
    };
    const std::vector<double> grey = cord_colour();
    EXPECT_EQ(grey, (std::vector<double>{0.3, 0.3, 0.3, 1.0}));
    add_style(nullptr, "based", "", "patchlinecolor", kGreen);
    add_style(patcher, "cords", "", "patchlinecolor", kRed);
    add_style(patcher, "child", "based", "color", kBlue);
    object_attr_setsym(patcher, S("style"), S("cords"));
    EXPECT_EQ(cord_colour(), kRed);
    object_attr_setsym(patcher, S("style"), S("child"));
    EXPECT_EQ(cord_colour(), kGreen);
    object_attr_setsym(patcher, S("style"), S(""));
    EXPECT_EQ(cord_colour(), grey);
    object_attr_setsym(patcher, S("style"), S("cords"));
    set_colour(patcher, "patchlinecolor", kBlue);
    EXPECT_EQ(cord_colour(), kBlue);
}

TEST_F(StylePatcherTest, PatcherWithLibraryAndLocalStylesSavesLoadsAndSavesTheSameBytes)
{
    add_style(nullptr, "shared", "", "color", kGreen);
    add_style(patcher, "mine", "shared", "color", kRed);
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    // The library style chosen from the menu becomes a local copy.
    long marked = 0, section = 0;
    t_jpopupmenu *m = style_getmenu(b, S(""), 0, &marked, &section);
    ASSERT_NE(m, nullptr);
    jpopupmenu_destroy(m);
    symbol *chosen = nullptr;
    style_handlemenu(b, 4000, &chosen);
    ASSERT_EQ(chosen, S("shared"));
    object_attr_setsym(b, S("style"), chosen);
    ASSERT_TRUE(box("obj-2", ",\"style\":\"mine\",\"tricolor\":[0.0,0.0,1.0,1.0]"));
    object_attr_setsym(patcher, S("style"), S("mine"));
    set_colour(patcher, "selectioncolor", kBlue);

    const std::string first = document_text(patcher);
    object *copy = patcher_from_text(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(document_text(copy), first);
    EXPECT_EQ(object_attr_getsym(copy, S("style")), S("mine"));
    object *shared = jpatcher_getboxfromid(copy, S("obj-1"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(colour_of(shared, "color"), kGreen);
    object_free(copy);
}

TEST_F(StylePatcherTest, MenuWithOnlyFactoryStylesMarksTheCurrentOne)
{
    // The shipped factory styles sort after these two.
    const std::vector<std::string> shipped = factory_names();
    add_factory({"beta", "alpha"});
    const long base = 0x10000;
    long marked = -9, section = -9;
    t_jpopupmenu *m = style_getmenu(patcher, S("beta"), base, &marked, &section);
    ASSERT_NE(m, nullptr);
    const std::vector<Row> rows = rows_of(m);
    jpopupmenu_destroy(m);
    ASSERT_EQ(rows.size(), 5u + shipped.size());
    EXPECT_EQ(rows[0].text, "No Style");
    EXPECT_EQ(rows[0].id, base | 1);
    EXPECT_EQ(rows[1].separator, 1);
    EXPECT_EQ(rows[2].header, 1);
    EXPECT_EQ(rows[2].text, "Factory Styles:");
    EXPECT_EQ(rows[3].text, "alpha");
    EXPECT_EQ(rows[3].id, base | 6000);
    EXPECT_EQ(rows[4].text, "beta");
    EXPECT_EQ(rows[4].checked, 1);
    EXPECT_EQ(marked, 4);
    EXPECT_EQ(section, 1);

    // No style: "No Style" is the marked row.
    EXPECT_EQ(marked_for(""), std::make_pair(0L, 0L));
    // No object: no menu, the outs untouched.
    marked = section = 7;
    EXPECT_EQ(style_getmenu(nullptr, S(""), 0, &marked, &section), nullptr);
    EXPECT_EQ(marked, 7);
    EXPECT_EQ(section, 7);

    struct Case {
        long id;
        const char *name;  // null: no name
    } cases[] = {{6001, "beta"}, {6000, "alpha"}, {6002 + (long)shipped.size(), nullptr},
                 {1, ""},        {2000, nullptr}, {4000, nullptr}};
    for (const Case &c : cases) {
        symbol *name = S("unchanged");
        style_handlemenu(patcher, c.id, &name);
        EXPECT_EQ(name, c.name ? S(c.name) : nullptr) << c.id;
    }
}

TEST_F(StylePatcherTest, MenuListsLocalLibraryAndFactoryStylesAndCopiesLibraryChoices)
{
    const std::vector<std::string> shipped = factory_names();
    add_factory({"alpha"});
    add_style(patcher, "dark", "", "color", kRed);
    add_style(patcher, "mine", "dark", "color", kBlue);
    add_style(patcher, "shared", "", "color", kRed);
    add_style(nullptr, "shared", "", "color", kGreen);
    long marked = 0, section = 0;
    t_jpopupmenu *m = style_getmenu(patcher, S("mine"), 0, &marked, &section);
    const std::vector<Row> rows = rows_of(m);
    jpopupmenu_destroy(m);
    std::vector<std::string> texts;
    for (const Row &r : rows)
        texts.push_back(r.header || !r.separator ? r.text : "-");
    std::vector<std::string> expected = {
        "No Style",        "-",      "Local Styles:",  "dark", "mine (based on dark)", "shared",
        "Library Styles:", "shared", "Factory Styles:"};
    for (const std::string &f : with_shipped({"alpha"}, shipped))
        expected.push_back(f);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(rows[4].id, 2001);
    EXPECT_EQ(rows[4].checked, 1);
    EXPECT_EQ(rows[7].id, 4000);
    EXPECT_EQ(rows[7].checked, 0);
    EXPECT_EQ(marked, 4);
    EXPECT_EQ(section, 1);
    EXPECT_EQ(marked_for("alpha"), std::make_pair(9L, 3L));

    // The library "shared" differs from the local one: the patcher gets a
    // copy under a new name.
    symbol *name = nullptr;
    style_handlemenu(patcher, 4000, &name);
    EXPECT_EQ(name, S("shared-1"));
    t_style *copy = style_lookup(patcher, S("shared-1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(style_equal(copy, style_lookup(nullptr, S("shared"))), 1);
    style_handlemenu(patcher, 2001, &name);
    EXPECT_EQ(name, S("mine"));
}

// Boxes of one class and style share what they read from it; every change
// that decides what a box reads still reaches each box: the style's value,
// the box's style name, its own value, another patcher's style of that name.
TEST_F(StylePatcherTest, BoxesSharingAStyleFollowEveryChange)
{
    t_style *s1 = add_style(patcher, "s1", "", "color", kRed);
    add_style(patcher, "s2", "", "color", kGreen);
    object *a = box("obj-1", ",\"style\":\"s1\"");
    object *b = box("obj-2", ",\"style\":\"s1\"");
    EXPECT_EQ(colour_of(a, "color"), kRed);
    EXPECT_EQ(colour_of(b, "color"), kRed);
    atom blue[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(blue + i, kBlue[i]);
    style_setvalue(s1, S("color"), S("default"), 4, blue);
    EXPECT_EQ(colour_of(a, "color"), kBlue);
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    object_attr_setsym(b, S("style"), S("s2"));
    EXPECT_EQ(colour_of(b, "color"), kGreen);
    EXPECT_EQ(colour_of(a, "color"), kBlue);
    set_colour(a, "color", kGreen);
    EXPECT_EQ(object_attr_getinherited(a, S("color")), 0);
    object_attr_setsym(b, S("style"), S("s1"));
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    EXPECT_EQ(colour_of(a, "color"), kGreen);

    object *other = jpatcher_new_fromdictionary(nullptr);
    add_style(other, "s1", "", "color", kRed);
    object *c = make_box(other, "{\"kivclass\":\"kivtest.stylebox\",\"id\":\"obj-1\","
                                "\"style\":\"s1\",\"patching_rect\":[10.0,10.0,30.0,22.0]}");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(colour_of(c, "color"), kRed);
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    object_free(other);
}

}  // namespace
