// Defining, renaming, copying and pasting styles: a style defined from
// boxes takes what they showed (per class from several classes) and is based
// on their previous style; redefining keeps inherited values; fresh names;
// pasted and loaded styles that collide take a new name and their boxes
// follow, keeping their own values; renames keep overrides and parents;
// copying to the library asks before it replaces.

#include "jpatcherlib/styles/style_support.h"

#include "kiv/jedit.h"
#include "kiv/path.h"
#include "kiv/sysalert.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace styletest;

class StyleEditTest : public StyleTest
{
protected:
    std::vector<std::string> local_names(object *x)
    {
        long n = 0;
        symbol **names = nullptr;
        style_getlocalnames(x, &n, &names);
        std::vector<std::string> out;
        for (long i = 0; names && i < n; i++)
            out.push_back(names[i]->name);
        if (names)
            sysmem_freeptr(names);
        return out;
    }
    // The entries of the style's dictionary that hold values (class names).
    std::vector<std::string> value_classes(t_style *s)
    {
        t_dictionary *d = dictionary_new();
        style_todictionary(s, d);
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &n, &keys);
        std::vector<std::string> out;
        for (long i = 0; keys && i < n; i++) {
            object *sub = nullptr;
            if (dictionary_getdictionary(d, keys[i], &sub) == 0 && sub)
                out.push_back(keys[i]->name);
        }
        if (keys)
            dictionary_freekeys(d, n, keys);
        object_free(d);
        return out;
    }
    fs::path library_folder()
    {
        char native[1024];
        EXPECT_EQ(path_tonativefolder(style_getlibraryfolder(), native, sizeof native), 0);
        return native;
    }
};

std::string file_text(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(StyleEditTest, DefiningTakesWhatTheBoxesShowedAndIsBasedOnTheirStyle)
{
    add_style(patcher, "dark", "", "color", kRed);
    object *b = box("obj-1", ",\"style\":\"dark\"");
    ASSERT_NE(b, nullptr);
    set_colour(b, "color", kBlue);
    object *one[] = {b};
    t_style *mine = style_define(1, one, S("mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(style_getmulti(mine), 0);
    EXPECT_EQ(value_classes(mine), (std::vector<std::string>{"default"}));
    EXPECT_EQ(style_getparentname(mine), S("dark"));
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("mine"));
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 1);
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    EXPECT_EQ(style_lookup(patcher, S("mine")), mine);

    // Two classes: one value per class.
    object *x = box("obj-2");
    object *y = box("obj-3", "", "kivtest.stylebox2");
    ASSERT_TRUE(x && y);
    set_colour(x, "color", kRed);
    set_colour(y, "color", kGreen);
    object *two[] = {x, y};
    t_style *multi = style_define(2, two, S("both"));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(style_getmulti(multi), 1);
    EXPECT_EQ(value_classes(multi),
              (std::vector<std::string>{"kivtest.stylebox", "kivtest.stylebox2"}));
    EXPECT_EQ(style_getparentname(multi), S(""));
    EXPECT_EQ(colour_of(x, "color"), kRed);
    EXPECT_EQ(colour_of(y, "color"), kGreen);

    // Redefining from a box that inherits everything keeps the old values
    // and the old parent.
    object *again[] = {b};
    t_style *redefined = style_define(1, again, S("mine"));
    ASSERT_NE(redefined, nullptr);
    EXPECT_EQ(style_getparentname(redefined), S("dark"));
    EXPECT_EQ(colour_of(b, "color"), kBlue);
    // A redefinition with a new own value takes it.
    set_colour(b, "color", kGreen);
    style_define(1, again, S("mine"));
    EXPECT_EQ(object_attr_getinherited(b, S("color")), 1);
    EXPECT_EQ(colour_of(b, "color"), kGreen);
}

TEST_F(StyleEditTest, FreshNamesCountOnAndAreOfferedAgainUntilUsed)
{
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    symbol *first = style_newname(b, 0);
    EXPECT_EQ(first, S("kivtest.stylebox001"));
    EXPECT_EQ(style_newname(b, 0), first);
    object *one[] = {b};
    style_define(1, one, first);
    EXPECT_EQ(style_newname(b, 0), S("kivtest.stylebox002"));
    EXPECT_EQ(style_newname(b, 1), S("multi002"));
    // Library names come out of the local table for no object.
    add_style(nullptr, "dark", "", "color", kRed);
    EXPECT_EQ(style_uniquename(nullptr, S("dark")), S("dark-1"));
    EXPECT_EQ(style_uniquename(b, S("dark")), S("dark-1"));
}

TEST_F(StyleEditTest, PastedStyleThatCollidesTakesANewNameAndItsBoxesFollow)
{
    add_style(patcher, "dark", "", "color", kRed);
    // The first box's own colour equals the patcher's dark: it must stay
    // its own, since the box will use the pasted style.
    const std::string paste =
        "{\"styles\":[{\"name\":\"dark\",\"parentstyle\":\"\",\"multi\":0,"
        "\"default\":{\"color\":[0.0,0.0,1.0,1.0]}}],\"boxes\":["
        "{\"box\":{\"kivclass\":\"kivtest.stylebox\",\"id\":\"obj-1\",\"style\":\"dark\","
        "\"color\":[1.0,0.0,0.0,1.0],\"patching_rect\":[10.0,10.0,30.0,22.0]}},"
        "{\"box\":{\"kivclass\":\"kivtest.stylebox\",\"id\":\"obj-2\",\"style\":\"dark\","
        "\"patching_rect\":[50.0,10.0,30.0,22.0]}}],\"lines\":[]}";
    t_dictionary *d = dictionary_fromjson(paste.c_str());
    ASSERT_EQ(jpatcher_pastefromdictionary(patcher, d), 0);
    EXPECT_EQ(local_names(patcher), (std::vector<std::string>{"dark", "dark-1"}));
    object *own = jpatcher_getboxfromid(patcher, S("obj-1"));
    object *inheriting = jpatcher_getboxfromid(patcher, S("obj-2"));
    ASSERT_TRUE(own && inheriting);
    EXPECT_EQ(object_attr_getsym(own, S("style")), S("dark-1"));
    EXPECT_EQ(object_attr_getinherited(own, S("color")), 0);
    EXPECT_EQ(colour_of(own, "color"), kRed);
    EXPECT_EQ(object_attr_getsym(inheriting, S("style")), S("dark-1"));
    EXPECT_EQ(colour_of(inheriting, "color"), kBlue);
    // The rename record lasted only for the paste; the pasted dictionary
    // still says what it said.
    symbol *moved = S("none");
    style_pasterenames_lookup(patcher, S("dark"), &moved);
    EXPECT_EQ(moved, S("none"));
    EXPECT_EQ(json_text(d).find("dark-1"), std::string::npos);
    object_free(d);

    // Pasted where an equal dark exists: dark, and nothing added.
    object *other = jpatcher_new_fromdictionary(nullptr);
    add_style(other, "dark", "", "color", kBlue);
    d = dictionary_fromjson(paste.c_str());
    jpatcher_pastefromdictionary(other, d);
    object_free(d);
    EXPECT_EQ(local_names(other), (std::vector<std::string>{"dark"}));
    object *b = jpatcher_getboxfromid(other, S("obj-2"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("dark"));
    object_free(other);
}

// Edit > Copy carries the local styles the copied boxes use (and those they
// are based on), so Edit > Paste into another patcher renames a colliding one.
TEST_F(StyleEditTest, CopiedBoxesCarryTheirLocalStylesToAnotherPatcher)
{
    add_style(patcher, "base", "", "bordercolor", kGreen);
    add_style(patcher, "dark", "base", "color", kBlue);
    add_style(patcher, "unused", "", "color", kGreen);
    object *b = box("obj-1", ",\"style\":\"dark\"");
    ASSERT_EQ(jpatchercontroller_copyboxes(jpatcher_get_controller(patcher), 1, &b, 0), 0);

    object *other = jpatcher_new_fromdictionary(nullptr);
    add_style(other, "dark", "", "color", kRed);
    ASSERT_EQ(jpatchercontroller_paste(jpatcher_get_controller(other)), 0);
    EXPECT_EQ(local_names(other), (std::vector<std::string>{"base", "dark", "dark-1"}));
    object *pasted = jpatcher_get_firstobject(other);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(object_attr_getsym(pasted, S("style")), S("dark-1"));
    EXPECT_EQ(colour_of(pasted, "color"), kBlue);
    EXPECT_EQ(colour_of(pasted, "bordercolor"), kGreen);
    object_free(other);
}

TEST_F(StyleEditTest, LoadedLocalStyleCollidingWithAFactoryStyleIsRenamed)
{
    fs::path root = fs::path(std::getenv("HOME")) / "factory";
    fs::create_directories(root);
    std::ofstream(root / "dark.kivstyle")
        << "{\"name\":\"dark\",\"default\":{\"color\":[0.1,0.2,0.3,1.0]}}";
    short id = 0;
    ASSERT_EQ(path_fromnativefolder(root.c_str(), &id), 0);
    style_scanfolder(id, 1, 0);
    object *loaded = patcher_from_text(
        "{\"patcher\":{\"fileversion\":1,\"style\":\"dark\",\"styles\":[{\"name\":\"dark\","
        "\"parentstyle\":\"\",\"multi\":0,\"default\":{\"color\":[1.0,0.0,0.0,1.0]}}],"
        "\"boxes\":[{\"box\":{\"kivclass\":\"kivtest.stylebox\",\"id\":\"obj-1\",\"style\":"
        "\"dark\",\"patching_rect\":[10.0,10.0,30.0,22.0]}}],\"lines\":[]}}");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(local_names(loaded), (std::vector<std::string>{"dark-1"}));
    object *b = jpatcher_getboxfromid(loaded, S("obj-1"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("dark-1"));
    EXPECT_EQ(colour_of(b, "color"), kRed);
    EXPECT_EQ(object_attr_getsym(loaded, S("style")), S("dark-1"));
    object_free(loaded);
}

TEST_F(StyleEditTest, RenamingKeepsOverridesAndParentsAndTouchesOnlyLocalStyles)
{
    add_style(patcher, "dark", "", "color", kRed);
    add_style(patcher, "night", "dark", nullptr, {});
    add_style(patcher, "taken", "", "color", kGreen);
    object *b = box("obj-1", ",\"style\":\"dark\"");
    object *c = box("obj-2", ",\"style\":\"dark\"");
    ASSERT_TRUE(b && c);
    set_colour(c, "bordercolor", kBlue);
    style_rename(b, S("dark"), S("dusk"), 1);
    EXPECT_EQ(local_names(patcher), (std::vector<std::string>{"dusk", "night", "taken"}));
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("dusk"));
    EXPECT_EQ(object_attr_getsym(c, S("style")), S("dusk"));
    EXPECT_EQ(object_attr_getinherited(c, S("bordercolor")), 0);
    EXPECT_EQ(colour_of(c, "bordercolor"), kBlue);
    EXPECT_EQ(colour_of(c, "color"), kRed);
    EXPECT_EQ(style_getparentname(style_lookup(patcher, S("night"))), S("dusk"));
    EXPECT_EQ(style_derivesfrom(b, S("night"), S("dusk")), 1);
    EXPECT_EQ(style_derivesfrom(b, S("night"), S("taken")), 0);

    // Onto a name in use, or of a style that is not the patcher's: nothing.
    style_rename(b, S("dusk"), S("taken"), 1);
    add_style(nullptr, "libstyle", "", "color", kRed);
    style_rename(b, S("libstyle"), S("other"), 1);
    EXPECT_EQ(local_names(patcher), (std::vector<std::string>{"dusk", "night", "taken"}));
    EXPECT_NE(style_lookup(nullptr, S("libstyle")), nullptr);
    EXPECT_EQ(colour_of(b, "color"), kRed);

    // Parent cycles end the walk.
    add_style(patcher, "ping", "pong", nullptr, {});
    add_style(patcher, "pong", "ping", nullptr, {});
    EXPECT_EQ(style_derivesfrom(b, S("ping"), S("dusk")), 0);
}

TEST_F(StyleEditTest, CopyingToTheLibraryAsksBeforeReplacingAStyleOfThatName)
{
    add_style(patcher, "dark", "", "color", kRed);
    object *b = box("obj-1", ",\"style\":\"dark\"");
    ASSERT_NE(b, nullptr);
    const fs::path lib = library_folder();
    // No library dark yet: written at once.
    style_copytolibrary(patcher, b, S("dark"));
    ASSERT_TRUE(fs::exists(lib / "dark.kivstyle"));
    add_style(patcher, "dark", "", "color", kBlue);
    const std::string red = file_text(lib / "dark.kivstyle");

    struct Case {
        long place;  // the button chosen, from the left
        const char *written;
    } cases[] = {{3, nullptr}, {2, "dark-1.kivstyle"}, {1, "dark.kivstyle"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        sysalert_answerprobe(c.place);
        style_copytolibrary(patcher, b, S("dark"));
        if (c.written) {
            EXPECT_TRUE(fs::exists(lib / c.written));
        }
        const bool replaced = c.written && std::string(c.written) == "dark.kivstyle";
        EXPECT_EQ(file_text(lib / "dark.kivstyle") == red, !replaced);
    }
    EXPECT_FALSE(fs::exists(lib / "dark-2.kivstyle"));
    EXPECT_EQ(style_equal(style_lookup(nullptr, S("dark")), style_lookup(patcher, S("dark"))), 1);

    // A name that would leave the folder is never written.
    add_style(patcher, "../evil", "", "color", kRed);
    style_copytolibrary(patcher, b, S("../evil"));
    EXPECT_FALSE(fs::exists(lib.parent_path() / "evil.kivstyle"));
}

}  // namespace
