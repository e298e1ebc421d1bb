// The clue store: the clue file read into the table (odd members skipped, a
// repeated class replacing the earlier one, missing texts empty), lookups
// that leave the caller's values alone when nothing is found, the texts the
// shipped file must supply, and the last text and kind kept for a window
// that may not exist yet (read back through the window object's "headline"
// and "text" and its background colour).

#include "jpatcherlib/clue/clue_support.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Found {
    bool found;
    std::string headline, text;
};

Found find(const char *cls, const char *id)
{
    char sentinel[] = "untouched";
    char *headline = sentinel, *text = sentinel;
    jclue_getmessage(cls, id, &headline, &text);
    bool found = headline != sentinel;
    EXPECT_EQ(found, text != sentinel) << "both outs or neither";
    return {found, found ? headline : "", found ? text : ""};
}

struct Shown {
    std::string headline, text;
    bool operator==(const Shown &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Shown &s)
{
    return o << '"' << s.headline << "\" / \"" << s.text << '"';
}

// What the window shows; made (not shown) when there is none.
Shown shown()
{
    object *clue = jclue_getinstance();
    EXPECT_NE(clue, nullptr);
    return {object_attr_getsym(clue, gensym("headline"))->name,
            object_attr_getsym(clue, gensym("text"))->name};
}

class ClueStore : public ::testing::Test
{
protected:
    void TearDown() override
    {
        jclue_writetext(0, "", "");
        // Shown, the window would come back at every later start.
        preferences_setchar("cluewindow_startup", 0);
    }
    long read(const std::string &json)
    {
        folder.file("clues.json", json);
        return jclue_interface_fromfile("clues.json", folder.id());
    }
    kivtest::TempTree folder;
};

TEST_F(ClueStore, TheFileFillsTheTableAndSkipsWhatIsNotAClue)
{
    ASSERT_EQ(read(R"({"clues": [
        "not a class",
        {"class": "one", "elements": [{"id": "gone", "head": "Old", "text": "old"}]},
        {"class": "two", "elements": [
            7, {"head": "no id"},
            {"id": "full", "head": "Head", "text": "Body"},
            {"id": "headonly", "head": "Only"},
            {"id": "bare"}]},
        {"elements": [{"id": "noclass", "head": "x", "text": "y"}]},
        {"class": "one", "elements": [{"id": "kept", "head": "New", "text": "new"}]}
    ]})"),
              0);
    struct Case {
        const char *cls, *id;
        Found expected;
    } const cases[] = {
        {"one", "kept", {true, "New", "new"}},
        {"one", "gone", {false, "", ""}},  // the second "one" replaced the first
        {"two", "full", {true, "Head", "Body"}},
        {"two", "headonly", {true, "Only", ""}},
        {"two", "bare", {true, "", ""}},
        {"two", "missing", {false, "", ""}},
        {"three", "full", {false, "", ""}},
        {nullptr, "full", {false, "", ""}},
        {"two", nullptr, {false, "", ""}},
    };
    for (const Case &c : cases) {
        Found f = find(c.cls, c.id);
        EXPECT_EQ(f.found, c.expected.found)
            << (c.cls ? c.cls : "null") << "/" << (c.id ? c.id : "null");
        EXPECT_EQ(f.headline, c.expected.headline) << c.id;
        EXPECT_EQ(f.text, c.expected.text) << c.id;
    }
}

// A start that puts the shipped file off reads it at the table's first need,
// before any other file: a later file's class still replaces the shipped one.
TEST_F(ClueStore, AFilePutOffIsReadBeforeTheNextFileWhateverAsksFirst)
{
    kivtest::in_fresh_process([&] {
        jclue_parsejsonstrings_atfirstneed();
        ASSERT_EQ(read(R"({"clues": [{"class": "commands", "elements": [
            {"id": "mine", "head": "Mine", "text": "m"}]}]})"),
                  0);
        EXPECT_TRUE(find("commands", "mine").found);
        EXPECT_FALSE(find("commands", "save").found);
    });
    kivtest::in_fresh_process([] {
        jclue_parsejsonstrings_atfirstneed();
        EXPECT_TRUE(find("commands", "save").found);
    });
}

TEST_F(ClueStore, AMissingOrBrokenFileLeavesTheTableAsItWas)
{
    ASSERT_EQ(
        read(R"({"clues": [{"class": "c", "elements": [{"id": "i", "head": "H", "text": "T"}]}]})"),
        0);
    kivtest::ConsoleCapture console;
    EXPECT_EQ(jclue_interface_fromfile("absent.json", folder.id()), -1);
    EXPECT_TRUE(console.texts().empty()) << "a missing file is no error";
    EXPECT_NE(read("{\"clues\": [{\"class\": "), 0);
    EXPECT_NE(read("[1, 2]"), 0);
    EXPECT_EQ(read(R"({"elsewhere": []})"), 0);
    EXPECT_EQ(read(R"({"clues": "c"})"), 0);
    EXPECT_EQ(find("c", "i").headline, "H");
}

// What the program asks for by name must be in the file it ships.
TEST_F(ClueStore, TheShippedFileHasEveryClueTheProgramAsksFor)
{
    short folder_id = 0;
    ASSERT_EQ(path_sysnameinpath("interfaces", &folder_id), 0);
    const char *const wanted[][2] = {
        {"jpatcher", "growbox"},           {"jpatcher", "objectlistbutton"},
        {"jpatcher", "inspectorbutton"},   {"jpatcher", "allowmodwarning"},
        {"objectpalette", "protobutton"},  {"jdataview", "columnheader"},
        {"explorer", "default"},           {"inspector", "attrnameheader"},
        {"inspector", "nameheader"},       {"inspector", "valueheader"},
        {"commands", "newpatcher"},        {"commands", "save"},
        {"filepreferenceswindow", "path"}, {"filepreferenceswindow", "recursive"},
        {"tapwindow", "action"},           {"tapwindow", "history"},
    };
    for (const auto &w : wanted) {
        Found f = find(w[0], w[1]);
        EXPECT_TRUE(f.found && !f.headline.empty() && !f.text.empty()) << w[0] << "/" << w[1];
    }
}

// The window's boxes show each text as it is written; written while there
// was no window, it appears when the window is first shown.
TEST_F(ClueStore, TheWindowShowsWhatWasWrittenBeforeItExisted)
{
    jclue_shutdown();
    jclue_writetext(1, "early", "written before the window");
    EXPECT_EQ(shown(), (Shown{"", ""})) << "made, not yet shown";
    jclue_show();
    EXPECT_EQ(shown(), (Shown{"early", "written before the window"}));
    ASSERT_EQ(
        read(R"({"clues": [{"class": "c", "elements": [{"id": "i", "head": "H", "text": "T"}]}]})"),
        0);
    struct Step {
        const char *what;
        void (*run)();
        Shown expected;
    } const steps[] = {
        {"clear", [] { jclue_clear(); }, {"", ""}},
        {"a named clue", [] { jclue_writemessage("c", "i"); }, {"H", "T"}},
        {"no such clue writes nothing", [] { jclue_writemessage("c", "nope"); }, {"H", "T"}},
        {"null texts are empty", [] { jclue_writetext(2, nullptr, "t"); }, {"", "t"}},
        {"extra arguments are ignored", [] { jclue_writetext(0, "x", "y", 1, "z"); }, {"x", "y"}},
        {"a symbol writes nothing",
         [] { jclue_writesym(0, gensym("s"), gensym("t")); },
         {"x", "y"}},
    };
    for (const Step &s : steps) {
        s.run();
        EXPECT_EQ(shown(), s.expected) << s.what;
    }
    object *clue = jclue_getinstance();
    EXPECT_NE(object_attr_setsym(clue, gensym("headline"), gensym("forced")), 0);
    EXPECT_EQ(shown(), (Shown{"x", "y"})) << "the texts cannot be set from outside";
    jclue_shutdown();
}

using Last = kivtest::LastClue;
using kivtest::last_clue;
Last last() { return last_clue(); }

// The kind picks the window's background: -1 (and so clearing) keeps the
// last one, a named clue is the system's text.
TEST_F(ClueStore, TheKindOfTheLastTextIsKeptUntilAnotherIsGiven)
{
    ASSERT_EQ(
        read(R"({"clues": [{"class": "k", "elements": [{"id": "i", "head": "H", "text": "T"}]}]})"),
        0);
    struct Step {
        const char *what;
        void (*run)();
        Last expected;
    } const steps[] = {
        {"user text", [] { jclue_writetext(1, "mine", "typed"); }, {"mine", "typed", 1}},
        {"clear", [] { jclue_clear(); }, {"", "", 1}},
        {"kind -1", [] { jclue_writetext(-1, "a", "b"); }, {"a", "b", 1}},
        {"a named clue", [] { jclue_writemessage("k", "i"); }, {"H", "T", 0}},
        {"another kind", [] { jclue_writetext(3, "c", "d"); }, {"c", "d", 3}},
    };
    for (const Step &s : steps) {
        s.run();
        EXPECT_EQ(last(), s.expected) << s.what;
    }
}

// A writer may pass the stored text, or a part of it, back in (showing
// does): the new copy is made before the old one goes.
TEST_F(ClueStore, WritingPartOfTheStoredTextBackKeepsIt)
{
    jclue_writetext(0, "headline", "body text");
    const char *headline = nullptr, *text = nullptr;
    jclue_getlast(&headline, &text);
    jclue_writetext(0, headline, text + 5);
    EXPECT_EQ(last(), (Last{"headline", "text", 0}));
}

// The window's place is a preference of four numbers; it never becomes
// smaller than 50 on a side.
TEST_F(ClueStore, TheWindowsPlaceKeepsAUsableSize)
{
    jclue_shutdown();
    struct Case {
        double in[4], out[4];
    } const cases[] = {
        {{10, 20, 300, 400}, {10, 20, 300, 400}},
        {{10, 20, 20, 400}, {10, 20, 50, 400}},
        {{10, 20, 300, -5}, {10, 20, 300, 50}},
    };
    for (const Case &c : cases) {
        atom a[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, c.in[i]);
        ASSERT_EQ(preferences_setatoms("cluewindow_rect", 4, a), 0);
        long count = 0;
        atom *out = nullptr;
        ASSERT_EQ(preferences_getatoms("cluewindow_rect", &count, &out), 0);
        ASSERT_EQ(count, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(atom_getfloat(out + i), c.out[i]) << i;
        sysmem_freeptr(out);
    }
    atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, i < 2 ? 200 : i == 2 ? 140 : 300);
    preferences_setatoms("cluewindow_rect", 4, a);
}

}  // namespace
