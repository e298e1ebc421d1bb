// The font panel: a font chosen for selected boxes changes only the boxes
// that differ, as one undoable step named "changefont", and nothing at all
// when every box has it already; targets that are no boxes change directly;
// the targets stay while the window's boxes are dragged; the recent and
// favourite fonts list a name once, read back byte for byte and refuse a
// damaged file.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/file_text.h"

#include "kiv/fileops.h"
#include "kiv/fontpanel.h"
#include "kiv/jedit.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace kivtest;

namespace {

// Gathers the key names in the order dictionary_getkeys_ordered gives them, so a test can check a
// name's place as well as its presence. The names are copied into strings before the key array is
// freed.
std::vector<std::string> names_in(t_dictionary *d)
{
    std::vector<std::string> out;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; ++i)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// Joins the preferences folder and a file name into an absolute system path. The result is copied
// out of the local buffer on return.
std::string prefs_file(const char *name)
{
    short path = 0;
    preferences_path("", 1, &path);
    char full[4096];
    path_toabsolutesystempath(path, name, full);
    return full;
}

// The lists live as long as the program: each test starts them empty.
class FontPanelLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dictionary_clear(fontpanel_getrecent());
        dictionary_clear(fontpanel_getfavorites());
    }
};

TEST_F(FontPanelLists, ANameIsListedOnceAtItsFirstPlace)
{
    // Lato is added before and after Liberation Mono. The expected order shows that the second add
    // neither lists it twice nor moves it to the end; the empty name must leave no entry.
    fontpanel_addrecent(gensym("Lato"));
    fontpanel_addrecent(gensym("Liberation Mono"));
    fontpanel_addrecent(gensym("Lato"));
    fontpanel_addrecent(gensym(""));
    fontpanel_addfavorite(gensym("Liberation Serif"));
    EXPECT_EQ(names_in(fontpanel_getrecent()),
              (std::vector<std::string>{"Lato", "Liberation Mono"}));
    EXPECT_EQ(names_in(fontpanel_getfavorites()), (std::vector<std::string>{"Liberation Serif"}));
}

TEST_F(FontPanelLists, TheReceiversFavoriteFontAddsToTheFavourites)
{
    // The messages below go to the object bound to this symbol, so the test stops here if there is
    // none.
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // The capture starts before the messages, so that a text posted for the repeated name would be
    // seen too.
    ConsoleCapture console;
    for (const char *name : {"Liberation Serif", "Lato", "Liberation Serif"}) {
        atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(kiv, gensym("favoritefont"), 1, &a, nullptr);
    }
    EXPECT_EQ(names_in(fontpanel_getfavorites()),
              (std::vector<std::string>{"Liberation Serif", "Lato"}));
    EXPECT_EQ(names_in(fontpanel_getrecent()), std::vector<std::string>{});
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(FontPanelLists, FilesReadBackByteForByteAndADamagedOneIsRefused)
{
    fontpanel_addrecent(gensym("Lato"));
    fontpanel_addrecent(gensym("Liberation Sans"));
    fontpanel_addfavorite(gensym("Liberation Mono"));
    // Writes both lists to their files but leaves them filled in memory, which the last checks of
    // this test rely on.
    fontpanel_shutdown();
    const std::string recent = read_text(prefs_file("recentfonts.kivfonts"));
    const std::string favorite = read_text(prefs_file("favoritefonts.kivfonts"));
    ASSERT_FALSE(recent.empty());
    // Reads the files over lists that are still filled and writes them again. A name listed twice
    // or a changed order would alter the bytes compared below.
    fontpanel_readlists();
    fontpanel_shutdown();
    EXPECT_EQ(read_text(prefs_file("recentfonts.kivfonts")), recent);
    EXPECT_EQ(read_text(prefs_file("favoritefonts.kivfonts")), favorite);

    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the lists are read again.
    std::ofstream(prefs_file("recentfonts.kivfonts"), std::ios::binary) << "{\"Lato\": ";
    ConsoleCapture console;
    fontpanel_readlists();
    EXPECT_TRUE(console.contains(
        "fontpanel: recentfonts.kivfonts is not a font list; the list is unchanged"));
    // These are the names still in memory from before. Had the damaged text been taken in part, or
    // the list cleared first, Liberation Sans would be gone.
    EXPECT_EQ(names_in(fontpanel_getrecent()),
              (std::vector<std::string>{"Lato", "Liberation Sans"}));
    EXPECT_EQ(names_in(fontpanel_getfavorites()), (std::vector<std::string>{"Liberation Mono"}));
}

// Gives the dictionary text of one box. Place, id and size vary, while the font name is Lato
// throughout, which the test of the unchanged font needs. Ids must be short enough for the
// 320-byte buffer.
std::string text_box(const char *id, double x, double size)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"box\":{\"kivclass\":\"kivtest.text\",\"patching_rect\":[%g,10.0,50.0,22.0],"
                  "\"id\":\"%s\",\"fontname\":\"Lato\",\"fontsize\":%g}}",
                  x, id, size);
    return text;
}

// A patcher with three text boxes of sizes 12, 14 and 12. The font panel is one shared instance
// that outlives a test, so its targets have to be cleared each time.
class FontPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        for (int i = 0; i < 3; ++i) {
            std::string id = "obj-" + std::to_string(i + 1);
            // x runs 10, 70, 130, so boxes 50 wide do not overlap. The middle one gets 14, which
            // leaves two boxes that differ when 14 is chosen.
            boxes.push_back(make_box(patcher, text_box(id.c_str(), 10 + 60 * i, i == 1 ? 14 : 12)));
            ASSERT_NE(boxes.back(), nullptr);
        }
    }
    void TearDown() override
    {
        // Comes before the patcher is freed, so that the panel is not left with targets whose
        // boxes are gone.
        set_targets({});
        object_free(patcher);
    }
    void set_targets(const std::vector<object *> &targets, object *window = nullptr)
    {
        // Packs the targets into atoms for the panel's "set" method, which takes the count, the
        // atoms and the window. The count is widened to pointer size for the untyped call; an
        // empty list passes 0 and clears the targets.
        std::vector<atom> av(targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            atom_setobj(&av[i], targets[i]);
        object_method(fontpanel_getinstance(), gensym("set"), (void *)(intptr_t)av.size(),
                      av.data(), window);
    }
    double size_of(object *b) { return object_attr_getfloat(b, gensym("fontsize")); }
    object *patcher = nullptr, *ctl = nullptr;
    std::vector<object *> boxes;
};

TEST_F(FontPanelTest, OnlyDifferingBoxesChangeInOneStep)
{
    set_targets(boxes);
    // The history is compared with its size at this point, as building the patcher may already
    // have filled it.
    const long before = jpatchercontroller_getundosize(ctl);
    atom a;
    atom_setfloat(&a, 14.0);
    // The result is 1 although two boxes change, so it is not a count of changed boxes.
    EXPECT_EQ(fontpanel_apply(gensym("fontsize"), 1, &a), 1);
    for (object *b : boxes)
        EXPECT_EQ(size_of(b), 14.0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "changefont");
    // One undo must take both changed boxes back to 12 and leave the middle one at the 14 it had
    // from the start.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(size_of(boxes[0]), 12.0);
    EXPECT_EQ(size_of(boxes[1]), 14.0);
    EXPECT_EQ(size_of(boxes[2]), 12.0);
}

TEST_F(FontPanelTest, TheFontEveryBoxHasMakesNoStep)
{
    set_targets(boxes);
    const long before = jpatchercontroller_getundosize(ctl);
    atom a;
    atom_setsym(&a, gensym("Lato"));
    EXPECT_EQ(fontpanel_apply(gensym("fontname"), 1, &a), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before);
    // Through the kiv object's choice, as the panel window makes it: the name
    // also joins the recent fonts.
    object_attr_setsym(gensym("kiv")->thing, gensym("fontpanelfontname"), gensym("Lato"));
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before);
    object_attr_setsym(gensym("kiv")->thing, gensym("fontpanelfontname"),
                       gensym("Liberation Serif"));
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before + 1);
    EXPECT_EQ(object_attr_getsym(boxes[2], gensym("fontname")), gensym("Liberation Serif"));
    // This fixture does not empty the recent list, so just its last entry is compared.
    EXPECT_EQ(names_in(fontpanel_getrecent()).back(), "Liberation Serif");
}

// A font-panel client window whose targets are set from outside.
struct ClientWindow {
    // The object header has to come first, because a pointer to the struct is used as an object
    // pointer.
    object ob;
    long ntargets;
    atom targets[4];
    double fontsize;
};

// Builds the class on the first call and hands out the same one afterwards, so its name is
// registered once however many tests ask for it.
kivclass *client_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.fontclient", nullptr, nullptr, sizeof(ClientWindow), nullptr, 0);
        fontpanel_clientwindow_initclass(k);
        return k;
    }();
    return c;
}

TEST_F(FontPanelTest, ANonBoxTargetChangesDirectly)
{
    object *w = object_alloc(client_class());
    fontpanel_clientwindow_setfontinfo(w, gensym("Lato"), 0, 11.0);
    // The window is both the target and the panel's current window, so freeing it later must clear
    // both.
    set_targets({w}, w);
    EXPECT_EQ(fontpanel_getwindow(), w);
    atom a;
    atom_setfloat(&a, 20.0);
    const long before = jpatchercontroller_getundosize(ctl);
    EXPECT_EQ(fontpanel_apply(gensym("fontsize"), 1, &a), 1);
    symbol *name = nullptr;
    double size = 0;
    // A value the window was not given, so that reading 0 proves the face was written.
    char face = 9;
    fontpanel_clientwindow_getfontinfo(w, &name, &size, &face);
    EXPECT_EQ(size, 20.0);
    EXPECT_EQ(name, gensym("Lato"));
    EXPECT_EQ(face, 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before);
    EXPECT_EQ(object_attr_getchar(w, gensym("fontpanel_isclientwindow")), 1);
    object *target = (object *)object_attr_getobj(w, gensym("fonttarget"));
    EXPECT_EQ(target, w);
    object_free(w);
    EXPECT_EQ(fontpanel_gettargets(nullptr), 0);  // its "free" dropped the targets
    EXPECT_EQ(fontpanel_getwindow(), nullptr);
}

TEST_F(FontPanelTest, TargetsWaitForTheEndOfADrag)
{
    object *w = object_alloc(client_class());
    // Two boxes are set although the window's own fonttarget is itself. A count of 2 or 1
    // therefore tells whether the panel has read the window again.
    set_targets({boxes[0], boxes[1]}, w);
    ASSERT_EQ(fontpanel_gettargets(nullptr), 2);
    object_notify(w, gensym("startdrag"), nullptr);
    object_attr_setsym(w, gensym("fontname"), gensym("Lato"));  // announces attr_modified
    object_notify(w, gensym("attr_modified"), object_attr_get(w, gensym("fonttarget")));
    EXPECT_EQ(fontpanel_gettargets(nullptr), 2);
    object_notify(w, gensym("enddrag"), nullptr);
    object **t = nullptr;
    ASSERT_EQ(fontpanel_gettargets(&t), 1);  // the window itself, read again
    EXPECT_EQ(t[0], w);
    // Clears the targets while the window, now one of them, still exists.
    set_targets({});
    object_free(w);
}

TEST(FontPanelFixedWidth, AProportionalFontGivesTheDefaultFixedWidthName)
{
    // Symbols of equal name are one pointer, so == on them compares the names.
    EXPECT_EQ(fontpanel_enforce_fixedwidth(gensym("Liberation Mono")), gensym("Liberation Mono"));
    EXPECT_EQ(fontpanel_enforce_fixedwidth(gensym("Lato")),
              gensym(jfont_get_default_fixedwidth_name()));
}

}  // namespace
