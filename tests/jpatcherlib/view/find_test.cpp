// The find bar on a patcher view: the labels after a search (singular,
// plural, subpatcher texts), the options' case rule, Next and Prev wrapping
// around the matches, Select All, Done, the narrow field, and going to a
// subpatcher with matches, which searches there for the same text.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

// Adjacent string literals are joined by the compiler, so id, text and y must themselves be
// literals. y is pasted in as a bare JSON number and text goes in unescaped: NEWOBJ("obj-2",
// "print world", "60.0") gives a box with patching_rect [20.0,60.0,100.0,22.0].
#define NEWOBJ(id, text, y)                                                                        \
    R"({"box":{"kivclass":"newobj","id":")" id R"(","text":")" text                                \
    R"(","patching_rect":[20.0,)" y R"(,100.0,22.0]}})"

// Two boxes of the patcher match "hello" in any case; two subpatchers hold
// one and two more.
const std::string kFixture =
    std::string(R"({"patcher":{"locked":0,"boxes":[)") + NEWOBJ("obj-1", "print hello", "20.0") +
    "," + NEWOBJ("obj-2", "print world", "60.0") + "," +
    NEWOBJ("obj-3", "print Hello again", "100.0") +
    R"(,{"box":{"kivclass":"kivtest.holder","id":"obj-4","patching_rect":[200.0,20.0,40.0,22.0],
      "patcher":{"title":"inner one","locked":0,"boxes":[)" +
    NEWOBJ("obj-1", "print hello", "20.0") +
    R"(],"lines":[]}}},
     {"box":{"kivclass":"kivtest.holder","id":"obj-5","patching_rect":[200.0,60.0,40.0,22.0],
      "patcher":{"title":"inner two","locked":0,"boxes":[)" +
    NEWOBJ("obj-1", "print hello", "20.0") + "," + NEWOBJ("obj-2", "print hello too", "60.0") +
    R"(],"lines":[]}}}],"lines":[]}})";

// Makes the view through the typed constructor, with the patcher as the first of two atoms. The
// caller owns the result and frees it before the patcher it shows.
object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// Sends newline-separated steps to the bar and returns what they wrote. The buffer starts zeroed,
// so a step that writes nothing gives an empty string. A negative result is recorded as a failure
// without stopping, since a fatal assertion cannot be used in a function that returns a value.
std::string drive(object *view, const std::string &steps)
{
    std::vector<char> out(4096);
    EXPECT_GE(patcherview_find_drive(view, steps.c_str(), out.data(), (long)out.size()), 0);
    return out.data();
}

// Returns the ids in the order the attribute lists the boxes, which the callers compare as well.
// If the attribute cannot be read the list stays empty, the same as for an empty selection.
std::vector<std::string> selected_ids(object *view)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<std::string> ids;
    if (object_attr_getvalueof(view, S("selectedboxes"), &n, &v) == 0)
        for (long i = 0; i < n; i++)
            ids.push_back(jbox_get_id((object *)atom_getobj(v + i))->name);
    // The getter hands over an array of atoms that belongs to the caller. The ids are copied into
    // strings before it goes.
    sysmem_freeptr(v);
    return ids;
}

// Looks the holder up by id in this patcher alone. Ids repeat between patchers of the fixture:
// "obj-1" is in the outer one and in both inner ones. An unknown id gives nullptr, which the
// caller must test for.
object *subpatcher(object *patcher, const char *holderId)
{
    object *holder = jpatcher_getboxfromid(patcher, S(holderId));
    long index = 0;
    return holder ? object_subpatcher(jbox_get_object(holder), &index, nullptr) : nullptr;
}

class FindBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window classes come first because headless_view creates a "patcherview", and the
        // test boxes come before the load because the fixture contains "kivtest.holder" boxes.
        patcherwindow_init();
        kivtest::register_test_boxes();
        patcher = kivtest::load_document(kFixture);
        ASSERT_NE(patcher, nullptr);
        view = headless_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The hook's context is a MenuChoice on the stack of the test that set it, so the hook
        // must not outlive that test.
        jpopupmenu_setshowhook(nullptr, nullptr);
        // Views go before the patcher. The inner patchers sit in holder boxes of the outer one, so
        // their views have to be gone before it is freed.
        for (object *v : extraViews)
            object_free(v);
        object_free(view);
        object_free(patcher);
    }
    // Types the text into the bar and lets the deferred search run.
    std::string search(const char *text, object *in = nullptr)
    {
        object *v = in ? in : view;
        drive(v, std::string("text ") + text);
        // Typing only queues the search. Without this call "show" would still report the labels
        // from before the text was typed.
        sched_dequeue();
        return drive(v, "show");
    }

    object *patcher = nullptr;
    object *view = nullptr;
    // Views a test opens on other patchers. Adding them here gets them freed even when a later
    // assertion ends the test early.
    std::vector<object *> extraViews;
};

// The subpatcher label counts patchers, not matches: "HELLO" is found three times inside, once in
// "inner one" and twice in "inner two", and the label says 2. "too" is only in "inner two", so
// there are 0 matches here and the buttons are off even though a subpatcher has one.
TEST_F(FindBar, LabelsCountMatchesHereAndInSubpatchers)
{
    EXPECT_EQ(drive(view, "find\nshow"), "shown=1 master=1 [] [] enabled=111\n");
    struct Case {
        const char *text;
        unsigned long flags;
        const char *shown;
    };
    const Case cases[] = {
        {"HELLO", 0xFFFF,
         "shown=1 master=1 [2 matches] [(2 subpatchers have matches)] enabled=111\n"},
        {"world", 0xFFFF, "shown=1 master=1 [1 match] [] enabled=111\n"},
        {"too", 0xFFFF, "shown=1 master=1 [0 matches] [(1 in a subpatcher)] enabled=000\n"},
        // Case-sensitive: the upper-case text finds nothing.
        {"HELLO", 0x10000 | 7, "shown=1 master=1 [0 matches] [] enabled=000\n"},
        // The whole text must be equal.
        {"print hello", 0x20000 | 2,
         "shown=1 master=1 [1 match] [(2 subpatchers have matches)] enabled=111\n"},
    };
    for (const Case &c : cases) {
        // The options are set before the text because they decide what the search finds. They are
        // sent in decimal, so 0xFFFF goes out as "65535".
        drive(view, "flags " + std::to_string(c.flags));
        EXPECT_EQ(search(c.text), c.shown) << c.text;
    }
}

TEST_F(FindBar, NextAndPrevWrapAroundSelectAllAndDone)
{
    drive(view, "find");
    search("hello");
    struct Step {
        const char *click;
        std::vector<std::string> selected;
    };
    // The steps build on each other, as a click starts from the selection the previous one left.
    // The first "next" starts with nothing selected and takes the first match. obj-2 reads "print
    // world" and is passed over.
    const Step steps[] = {
        {"next", {"obj-1"}}, {"next", {"obj-3"}},
        {"next", {"obj-1"}},  // past the last
        {"prev", {"obj-3"}},  // before the first
        {"prev", {"obj-1"}}, {"selectall", {"obj-1", "obj-3"}},
    };
    for (const Step &s : steps) {
        drive(view, std::string("click ") + s.click);
        EXPECT_EQ(selected_ids(view), s.selected) << s.click;
    }
    // Without matches nothing is selected.
    search("nothing like it");
    // Select All left both matches selected, so the selection is emptied first. Whatever is
    // selected after the click would then come from the click itself.
    object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
    drive(view, "click next");
    EXPECT_TRUE(selected_ids(view).empty());

    EXPECT_EQ((long)(intptr_t)object_method(view, S("find_active")), 1);
    EXPECT_EQ(drive(view, "escape\nshow").substr(0, 7), "shown=0");
    EXPECT_EQ((long)(intptr_t)object_method(view, S("find_active")), 0);
}

// Return tinges each match in this patcher on its own.
TEST_F(FindBar, ReturnTingesEveryMatchHere)
{
    drive(view, "find");
    search("hello");
    // The first count shows that searching alone tinges nothing. After Return it is 2, for obj-1
    // and obj-3, and the three matches inside the subpatchers are not included.
    double out[1] = {0};
    ASSERT_EQ(patcherview_tingeprobe(view, "count", out, 1), 1);
    EXPECT_EQ(out[0], 0);
    drive(view, "return");
    ASSERT_EQ(patcherview_tingeprobe(view, "count", out, 1), 1);
    EXPECT_EQ(out[0], 2);
}

// The bar after a search with matches here and in subpatchers, written to
// find_bar.png beside this file.
TEST_F(FindBar, PictureAfterASearch)
{
    drive(view, "find\nwidth 640");
    search("hello");
    const std::string path = std::string(KIV_TEST_DATA) + "/../jpatcherlib/view/find_bar.png";
    // Only the empty reply is checked; the picture is not compared with anything.
    EXPECT_EQ(drive(view, "picture " + path), "");
}

TEST_F(FindBar, FieldWidthFollowsTheRoom)
{
    std::string widths = drive(view, "width 300\nwidth 700\nwidth 1200");
    // Below 300 pixels of room 100; from 753 on 250; between, a third.
    ASSERT_EQ(widths.substr(0, 10), "field=100\n");
    EXPECT_EQ(widths.substr(widths.size() - 10), "field=250\n");
    // The first reply is exactly 10 characters, as asserted above, and "field=" takes 6 more, so
    // the second number starts at 16. stoi stops at the line break after it.
    const int middle = std::stoi(widths.substr(16));
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 250);
}

// The subpatcher menu's items, and the choice the user makes.
struct MenuChoice {
    std::vector<std::pair<long, std::string>> items;
    // The item id to answer with; 0 stands for a menu dismissed without a choice.
    long choose = 0;
};

// Called in place of showing the menu, so no user is needed. It walks the items until
// jpopupmenu_getitem reports that there are no more, copies their texts into strings, and returns
// the prepared choice.
long answer_menu(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto *m = (MenuChoice *)ctx;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++)
        m->items.emplace_back(info.itemid, info.text);
    return m->choose;
}

TEST_F(FindBar, GoingToASubpatcherSearchesThereForTheSameText)
{
    object *inner2 = subpatcher(patcher, "obj-5");
    ASSERT_NE(inner2, nullptr);
    object *innerView = headless_view(inner2);
    ASSERT_NE(innerView, nullptr);
    extraViews.push_back(innerView);
    drive(innerView, "");  // its frame's bar

    drive(view, "find");
    search("hello");
    MenuChoice menu;
    menu.choose = 2;
    jpopupmenu_setshowhook(answer_menu, &menu);
    drive(view, "results2");
    const std::vector<std::pair<long, std::string>> items = {{1, "inner one (1 match)"},
                                                             {2, "inner two (2 matches)"}};
    EXPECT_EQ(menu.items, items);
    // The move to the subpatcher and its search are deferred too, so they have to run before the
    // inner bar is read.
    sched_dequeue();
    EXPECT_EQ(drive(innerView, "show"), "shown=1 master=1 [2 matches] [] enabled=111\n");

    // A dismissed menu goes nowhere.
    MenuChoice dismissed;
    jpopupmenu_setshowhook(answer_menu, &dismissed);
    // No text in "inner two" contains an "x", so its bar shows 0 matches. Had the dismissed menu
    // gone there all the same, the search for "hello" would have brought back 2.
    drive(innerView, "text x");
    drive(view, "results2");
    sched_dequeue();
    EXPECT_EQ(drive(innerView, "show").substr(0, 28), "shown=1 master=1 [0 matches]");
}

std::vector<std::string> g_referenced;

// Notes the id of the box that was asked, so the test can compare both which boxes were reached
// and in what order.
void *node_reference(object *box)
{
    g_referenced.push_back(jbox_get_id(box)->name);
    return nullptr;
}

TEST_F(FindBar, ReferenceGoesToEverySelectedBoxOnly)
{
    kivclass *node = class_findbyname(S("box"), S("kivtest.node"));
    ASSERT_NE(node, nullptr);
    // The method is added to the shared registered class, not to a copy, and stays there after
    // this test.
    class_addmethod(node, (method)node_reference, "reference", 0);
    object *a = kivtest::make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-10"})");
    object *b = kivtest::make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-11"})");
    ASSERT_TRUE(a && b);
    atom sel[2];
    atom_setobj(sel, a);
    atom_setobj(sel + 1, b);
    object_attr_setvalueof(view, S("selectedboxes"), 2, sel);
    g_referenced.clear();
    // A box being edited at the same time is not asked.
    drive(view, "reference print hello");
    EXPECT_EQ(g_referenced, (std::vector<std::string>{"obj-10", "obj-11"}));
    object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
    g_referenced.clear();
    // With the selection emptied, neither form of the step may reach a box. The list was cleared
    // just before, so the ids of the first round do not count.
    drive(view, "reference print hello\nreference");
    EXPECT_TRUE(g_referenced.empty());
}

}  // namespace
