// Interface labels: the label of an item of a class, the identifier itself
// when there is none, later entries replacing earlier ones, and files that
// are missing or do not parse.

#include "kiv/localize.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::TempTree;

namespace {

const char *kElements = R"({
  "kivelements": [
    { "class": "patcher",
      "elements": [ { "id": "lock", "label": "Lock" }, { "id": "nolabel" }, 7 ] },
    { "class": "inspector", "elements": [ { "id": "row", "label": "Row" } ] },
    "ignored",
    { "elements": [ { "id": "orphan", "label": "Orphan" } ] },
    { "class": "inspector", "elements": [ { "id": "col", "label": "Column" },
                                          { "id": "col", "label": "Column 2" } ] },
    { "class": "single", "elements": { "id": "only", "label": "Only One" } }
  ],
  "other": 1
})";

struct Case {
    const char *classname, *id;
    long rc;
    const char *text;
};

TEST(Localize, LooksUpLabelsByClassAndItemAndFallsBackToTheIdentifier)
{
    TempTree tree;
    tree.file("ui/kivelements.json", kElements);
    ASSERT_EQ(localize_interface_fromfile("kivelements.json", tree.id("ui")), 0);
    const Case cases[] = {
        {"patcher", "lock", 0, "Lock"},
        {"patcher", "unlock", -1, "unlock"},
        {"patcher", "nolabel", -1, "nolabel"},
        {"nosuchclass", "lock", -1, "lock"},
        // the second "inspector" entry replaced the first, and within it the
        // later "col" wins
        {"inspector", "row", -1, "row"},
        {"inspector", "col", 0, "Column 2"},
        // a one-element array reads as that element
        {"single", "only", 0, "Only One"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.classname) + "/" + c.id);
        const char *text = nullptr;
        EXPECT_EQ(localize_lookupstring(gensym(c.classname), gensym(c.id), &text), c.rc);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Localize, MissingAndBrokenFilesLeaveTheTablesAlone)
{
    TempTree tree;
    tree.file("ui/broken.json", R"({ "kivelements": [ { "class": "patcher", )");
    // The tables are process-wide: compare with what they answered before.
    const char *before = nullptr;
    long rc_before = localize_lookupstring(gensym("patcher"), gensym("lock"), &before);
    std::string text_before = before ? before : "";
    ConsoleCapture console;
    EXPECT_EQ(localize_interface_fromfile("absent.json", tree.id("ui")), -1);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_NE(localize_interface_fromfile("broken.json", tree.id("ui")), 0);
    EXPECT_FALSE(console.texts(CONSOLE_ERROR).empty());
    const char *text = nullptr;
    EXPECT_EQ(localize_lookupstring(gensym("patcher"), gensym("lock"), &text), rc_before);
    EXPECT_EQ(std::string(text ? text : ""), text_before);
    EXPECT_EQ(localize_lookupstring(nullptr, gensym("lock"), &text), -1);
}

// The application's labels are read by the first look-up; look-ups made at
// once on several threads all wait for them, and a file loaded later
// replaces the application's entries of a class as it always did.
TEST(Localize, TheApplicationsLabelsAreReadByTheFirstLookUpOnAnyThread)
{
    kivtest::in_fresh_process([] {
        std::vector<std::string> seen(6);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); i++)
            threads.emplace_back([&seen, i] {
                const char *text = nullptr;
                if (localize_lookupstring(gensym("datenames"), gensym("yesterday"), &text) == 0)
                    seen[i] = text;
            });
        for (std::thread &t : threads)
            t.join();
        for (const std::string &s : seen)
            EXPECT_EQ(s, "Yesterday");
    });
    kivtest::in_fresh_process([] {
        TempTree tree;
        tree.file("ui/kivelements.json", R"({"kivelements": [{"class": "datenames",)"
                                         R"( "elements": [{"id": "today", "label": "Now"}]}]})");
        ASSERT_EQ(localize_interface_fromfile("kivelements.json", tree.id("ui")), 0);
        const char *text = nullptr;
        EXPECT_EQ(localize_lookupstring(gensym("datenames"), gensym("today"), &text), 0);
        EXPECT_STREQ(text, "Now");
        EXPECT_EQ(localize_lookupstring(gensym("datenames"), gensym("yesterday"), &text), -1);
    });
}

TEST(Localize, WithoutATranslationEveryTextIsItsOwn)
{
    symbol *s = gensym("Lock");
    EXPECT_EQ(symbol_tr(s), s);
    EXPECT_EQ(symbol_tr(nullptr), nullptr);
}

}  // namespace
