// The interface definition loader: sections built in their fixed order, the
// platform rule for keys, the colour rule, forward references, damaged and
// foreign files (a clear line and nothing built), and the program's own
// definition as start-up loads it.

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/fresh_process.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::ConsoleCapture;
using kivtest::SystemLogCapture;
using kivtest::TempTree;

namespace {

// Several tests load this text, and its odd entries are deliberate: t_both is both a command and a
// menu, t_main names t_later before that menu is defined, t_self names itself, and some entries
// lack their name or have the wrong type. The counts and messages expected below depend on them,
// so an added or removed entry means new numbers there.
const char *kDefinition = R"({ "interface": {
  "colors": [
    { "id": "t_orange", "oncolor": [255, 128, 0] },
    { "id": "t_short", "oncolor": [0.5, 0.5], "offcolor": [0.1, 0.2, 0.3] },
    { "id": "t_long", "oncolor": [10, 20, 30, 40, 50] },
    { "id": "t_single", "oncolor": [0.25, 0.5, 0.75, 0.5], "offcolor": [1, 1, 1], "flags": 1 },
    { "oncolor": [1, 2, 3] },
    "not a dictionary"
  ],
  "commands": [
    { "message": "t_open", "label": "Open", "label_mac": "Mac Open", "shortcut": "shift-O" },
    { "message": "t_maconly", "label_mac": "Only Mac", "flags_mac": 16 },
    { "message": "t_both", "label": "Both" },
    { "label": "no message" },
    { "message": "t_enum", "enummsg": "t_list" }
  ],
  "menus": [
    { "id": "t_sub", "label": "Sub", "commands": ["t_both"] },
    { "id": "t_main", "label": "Main",
      "commands_runtime": ["t_open", "-", "t_sub", "t_later", "t_nothing", 7, "t_both"],
      "commands": ["t_both"] },
    { "id": "t_later", "label": "Later", "commands": ["t_open"] },
    { "id": "t_both", "label": "Menu named like a command" },
    { "id": "t_holder", "commands": ["t_both"], "defaultcommand": "t_open" },
    { "id": "t_self", "commands": ["t_self", "t_both"] }
  ],
  "menubar": { "id": "t_bar", "menus_runtime": ["t_main", "t_absent", "t_later", 3] }
} })";

// The loader takes a file name and a folder id rather than text, so each definition is first
// written to a temporary tree.
struct Files {
    TempTree tree;
    short folder() const { return tree.id("ui"); }
    long load(const char *name, const std::string &text)
    {
        // The file goes in before folder() is asked for the id of "ui", so the folder already has
        // something in it when the loader looks there.
        tree.file(std::string("ui/") + name, text);
        return jmenu_interface_fromfile(name, folder());
    }
};

TEST(Interface, BuildsEverySectionInOrderWithItsForwardReferences)
{
    Files files;
    ConsoleCapture console;
    ASSERT_EQ(files.load("t.json", kDefinition), 0);

    // Commands: the plain key wins over its "_mac" form, which serves alone.
    EXPECT_STREQ(jcommand_getlabel(jcommand_lookup(gensym("t_open")))->name, "Open");
    t_jcommand *maconly = jcommand_lookup(gensym("t_maconly"));
    ASSERT_NE(maconly, nullptr);
    EXPECT_STREQ(jcommand_getlabel(maconly)->name, "Only Mac");
    EXPECT_EQ(jcommand_getflags(maconly), 16);
    // The definition gives t_maconly no target, so "kiv" here is the default.
    EXPECT_STREQ(jcommand_gettarget(maconly)->name, "kiv");

    // The menu: "_runtime" list first; the submenu defined later, an unknown
    // name and a number are left out; a name that is both command and menu
    // is the command.
    t_jmenu *main = jmenu_lookup(gensym("t_main"));
    ASSERT_NE(main, nullptr);
    // Of the seven runtime entries, t_later, t_nothing and the number 7 drop out, leaving t_open,
    // the separator, t_sub and t_both. Had the plain "commands" list been taken instead, the count
    // would be 1.
    ASSERT_EQ(jmenu_getitemcount(main), 4);
    // Menu items are counted from 1, while the menus of a bar further down are counted from 0.
    EXPECT_EQ(jmenuitem_getkind(jmenu_getitem(main, 1)), JMENUITEM_COMMAND);
    EXPECT_EQ(jmenuitem_getkind(jmenu_getitem(main, 2)), JMENUITEM_SEPARATOR);
    // t_sub resolves because it stands before t_main in the "menus" list. Its item takes its text
    // from the submenu's own label.
    EXPECT_EQ(jmenuitem_getsubmenu(jmenu_getitem(main, 3)), jmenu_lookup(gensym("t_sub")));
    EXPECT_STREQ(jmenuitem_gettext(jmenu_getitem(main, 3))->name, "Sub");
    EXPECT_EQ(jmenuitem_getcommand(jmenu_getitem(main, 4)), jcommand_lookup(gensym("t_both")));
    // t_main names no default command and answers with its first item. t_holder names t_open,
    // which is not among its items, and that explicit key wins over its first item t_both.
    EXPECT_STREQ(jmenu_getdefaultcommand(main)->name, "t_open");
    EXPECT_STREQ(jmenu_getdefaultcommand(jmenu_lookup(gensym("t_holder")))->name, "t_open");
    EXPECT_TRUE(console.contains("jmenu: t_later: reference to undefined command or submenu"));
    EXPECT_TRUE(console.contains("jmenu: t_nothing: reference to undefined command or submenu"));
    // A menu naming itself is refused like an undefined name.
    EXPECT_EQ(jmenu_getitemcount(jmenu_lookup(gensym("t_self"))), 1);
    EXPECT_TRUE(console.contains("jmenu: t_self: reference to undefined command or submenu"));
    // Entries that cannot be made say so.
    EXPECT_TRUE(console.contains("jmenu: a command without a \"message\" is left out"));
    EXPECT_TRUE(console.contains(
        "jmenu: t_enum: enumerated command without \"enumtarget\" is taken as a plain command"));

    // The bar keeps the menus it found, in order.
    t_jmenubar *bar = jmenubar_get();
    // Two of the four entries remain, since t_absent names no menu and 3 is not a name. t_later
    // counts here although t_main could not use it, because the bar is built after all the menus
    // exist.
    ASSERT_EQ(jmenubar_getmenucount(bar), 2);
    EXPECT_EQ(jmenubar_getmenu(bar, 0), main);
    EXPECT_EQ(jmenubar_getmenu(bar, 1), jmenu_lookup(gensym("t_later")));
    // An index one past the last menu gives null.
    EXPECT_EQ(jmenubar_getmenu(bar, 2), nullptr);

    // The "interface" dictionary is kept for the menu-bar object.
    t_dictionary *kept = jmenu_interface_getdictionary();
    ASSERT_NE(kept, nullptr);
    // The kept dictionary is the content of "interface", not the whole file, so "menubar" is found
    // directly in it.
    EXPECT_TRUE(dictionary_hasentry(kept, gensym("menubar")));
}

TEST(Interface, ColoursFollowTheColourRule)
{
    Files files;
    ASSERT_EQ(files.load("t.json", kDefinition), 0);
    struct Case {
        const char *name;
        t_jrgba color, second;
    };
    // Whole numbers are divided by 255 and fractions are taken as they are, so 128 becomes 128 /
    // 255 but 0.25 stays 0.25. Three components get alpha 1, a fifth is ignored, and two are too
    // few and give opaque black. Without an "offcolor" the second colour equals the first.
    const Case cases[] = {
        {"t_orange", {1.0, 128 / 255.0, 0.0, 1.0}, {1.0, 128 / 255.0, 0.0, 1.0}},
        {"t_short", {0, 0, 0, 1}, {0.1, 0.2, 0.3, 1.0}},
        {"t_long",
         {10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0},
         {10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0}},
        // a single colour leaves the second one untouched
        {"t_single", {0.25, 0.5, 0.75, 0.5}, {9, 9, 9, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 9 lies outside the 0 to 1 range of a component, so a value that was never written is
        // easy to tell from a real one.
        t_jrgba color = {9, 9, 9, 9}, second = {9, 9, 9, 9};
        ASSERT_EQ(jcolor_getcolor(gensym(c.name), &color, &second), 0);
        EXPECT_DOUBLE_EQ(color.red, c.color.red);
        EXPECT_DOUBLE_EQ(color.green, c.color.green);
        EXPECT_DOUBLE_EQ(color.blue, c.color.blue);
        EXPECT_DOUBLE_EQ(color.alpha, c.color.alpha);
        EXPECT_DOUBLE_EQ(second.red, c.second.red);
        EXPECT_DOUBLE_EQ(second.alpha, c.second.alpha);
    }
    t_jrgba untouched = {9, 9, 9, 9};
    // An unknown name returns -1 and leaves the caller's colour as it was.
    EXPECT_EQ(jcolor_getcolor(gensym("t_nocolour"), &untouched, nullptr), -1);
    EXPECT_EQ(untouched.red, 9);
    t_jrgba white = {1, 1, 1, 1};
    // Either colour pointer may be null. The call succeeds for t_single, yet the read after it
    // still leaves the second colour at 9, because the flag in its definition makes it a single
    // colour.
    EXPECT_NE(jcolor_setcolor(gensym("t_single"), nullptr, &white), nullptr);
    t_jrgba second = {9, 9, 9, 9};
    jcolor_getcolor(gensym("t_single"), nullptr, &second);
    EXPECT_EQ(second.red, 9);
    // Setting a name that was never defined gives null instead of making a new colour.
    EXPECT_EQ(jcolor_setcolor(gensym("t_nocolour"), &white, nullptr), nullptr);
}

TEST(Interface, DamagedAndForeignFilesBuildNothing)
{
    Files files;
    struct Case {
        const char *name, *text;
        bool error;  // a console error line names the file
    };
    // Each text mentions t_half, except the empty one, so a loader that built anything before
    // noticing the damage would leave that command behind. In broken.json the command is complete
    // and only the text after it is cut off.
    const Case cases[] = {
        {"broken.json", R"({ "interface": { "commands": [ { "message": "t_half" }, )", true},
        {"nointerface.json", R"({ "commands": [ { "message": "t_half" } ] })", true},
        {"array.json", R"([ { "interface": { "commands": [ { "message": "t_half" } ] } } ])", true},
        {"notjson.txt", "interface: commands t_half", true},
        {"empty.json", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an error line about one file from counting for the
        // next.
        ConsoleCapture console;
        EXPECT_NE(files.load(c.name, c.text), 0);
        bool named = false;
        for (const std::string &line : console.texts(CONSOLE_ERROR))
            named = named || line.find(c.name) != std::string::npos;
        EXPECT_EQ(named, c.error);
        EXPECT_EQ(jcommand_lookup(gensym("t_half")), nullptr);
    }
    // A file of another type is passed over quietly, and a missing one fails
    // without a line.
    ConsoleCapture console;
    // The explicit length 8 covers exactly the PNG signature. Valid interface text follows it, so
    // t_half would appear if the loader read on past those bytes. Being passed over counts as
    // success, hence 0, unlike the damaged files above.
    EXPECT_EQ(files.load("picture.png",
                         std::string("\x89PNG\r\n\x1a\n", 8) +
                             R"({ "interface": { "commands": [ { "message": "t_half" } ] } })"),
              0);
    EXPECT_EQ(jmenu_interface_fromfile("absent.json", files.folder()), -1);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(jcommand_lookup(gensym("t_half")), nullptr);
}

TEST(Interface, ADuplicateCommandIsLoggedAndTheNewerOneWins)
{
    Files files;
    // The duplicate is reported in the system log, so this test captures that and not the console.
    SystemLogCapture log;
    ASSERT_EQ(files.load("dup.json", R"({ "interface": { "commands": [
        { "message": "t_dup", "label": "First" }, { "message": "t_dup", "label": "Second" } ],
        "menus": [ { "id": "t_m", "commands": ["t_dup"] } ] } })"),
              0);
    EXPECT_NE(log.text().find("jcommand_new: duplicate command for t_dup\n"), std::string::npos);
    EXPECT_STREQ(jcommand_getlabel(jcommand_lookup(gensym("t_dup")))->name, "Second");
    // The menu is built after both commands, so its item shows the newer label too.
    EXPECT_STREQ(jmenuitem_gettext(jmenu_getitem(jmenu_lookup(gensym("t_m")), 1))->name, "Second");
}

TEST(Interface, PlatformKeysTakeTheFirstPresentName)
{
    t_dictionary *d = dictionary_new();
    atom a[2];
    atom_setsym(a, gensym("x"));
    atom_setsym(a + 1, gensym("y"));
    // The two lists differ in length, so the count alone tells which key was read: 2 means the
    // plain "list" won over "list_mac".
    dictionary_appendatoms(d, gensym("list_mac"), 1, a);
    dictionary_appendatoms(d, gensym("list"), 2, a);
    dictionary_appendsym(d, gensym("name_mac"), gensym("mac"));
    dictionary_appendlong(d, gensym("n"), 5);
    dictionary_appendlong(d, gensym("n_mac"), 6);
    long count = 0, n = -1;
    atom *atoms = nullptr;
    symbol *s = nullptr;
    EXPECT_EQ(jmenu_platform_getatoms(d, gensym("list"), &count, &atoms), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(jmenu_platform_getsym(d, gensym("name"), &s), 0);
    EXPECT_STREQ(s->name, "mac");
    EXPECT_NE(jmenu_platform_getsym(d, gensym("absent"), &s), 0);
    // A failed lookup still writes its result, here the empty symbol and below 0 in place of 5. A
    // caller that wants to keep a default has to check the return value.
    EXPECT_EQ(s, gensym(""));
    EXPECT_EQ(jmenu_platform_getlong(d, gensym("n"), &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_NE(jmenu_platform_getlong(d, gensym("absent"), &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(jmenu_sym_append_platform(gensym("menus_runtime")), gensym("menus_runtime_mac"));
    atom *copy = nullptr;
    ASSERT_EQ(jmenu_stringstosymbols(2, a, &copy), 0);
    EXPECT_EQ(atom_getsym(copy + 1), gensym("y"));
    // The converted array is a separate allocation that belongs to the caller.
    sysmem_freeptr(copy);
    object_free(d);
}

TEST(Interface, AMenuBarHoldsAnyNumberOfMenus)
{
    t_dictionary *d = dictionary_new();
    // The count is a compile-time constant because it also sizes the atom array below.
    constexpr long kMenus = 300;
    atom names[kMenus];
    for (long i = 0; i < kMenus; ++i) {
        symbol *name = gensym(("t_bar_" + std::to_string(i)).c_str());
        // The menus must exist before the bar is built, since the bar looks them up by name and
        // leaves out those it cannot find.
        jmenu_new(name, name, nullptr, nullptr, 0, 0, 0, nullptr);
        atom_setsym(names + i, name);
    }
    dictionary_appendatoms(d, gensym("menus"), kMenus, names);
    t_jmenubar *bar = jmenubar_fromdictionary(d, gensym("t_big"), gensym("menus"));
    ASSERT_EQ(jmenubar_getmenucount(bar), kMenus);
    // Bar indexes start at 0, so the last of the 300 menus, t_bar_299, is at 299.
    EXPECT_EQ(jmenubar_getmenu(bar, kMenus - 1), jmenu_lookup(gensym("t_bar_299")));
    object_free(d);
}

// In a fresh process: the tests above load definitions of their own, which
// replace the menu bar start-up made.
TEST(Interface, StartUpLoadsTheProgramsOwnDefinition)
{
    kivtest::in_fresh_process([] {
        t_jmenubar *bar = jmenubar_get();
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(jmenubar_getmenucount(bar), 6);
        EXPECT_STREQ(jmenu_gettitle(jmenubar_getmenu(bar, 0))->name, "Kiv");
        // The application menu reaches these through fixed ids.
        EXPECT_EQ(jcommand_getid(jcommand_lookup(gensym("quit"))),
                  (long)FOUR_CHAR_CODE('q', 'u', 'i', 't'));
        // These lookups go the other way, from id to command, and must give the same object as the
        // lookup by name.
        EXPECT_EQ(jcommand_fromid(FOUR_CHAR_CODE('p', 'r', 'e', 'f')),
                  jcommand_lookup(gensym("preferences")));
        EXPECT_EQ(jcommand_fromid(FOUR_CHAR_CODE('a', 'b', 'o', 'u')),
                  jcommand_lookup(gensym("about")));
        t_jshortcut key;
        jcommand_getshortcut(jcommand_lookup(gensym("newpatcher")), &key);
        EXPECT_EQ(key.kind, JSHORTCUT_COMMANDKEY);
        EXPECT_EQ(key.key, 'N');
    });
}

}  // namespace
