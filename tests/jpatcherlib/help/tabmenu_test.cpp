// The tab action menu: plain commands, a command whose enumeration the view
// fills (a header and its records, shown by digest, alias or name), the
// choice sent back to the view with its record, nothing sent when nothing
// is chosen, and at most 200 entries however many records the view gives.
// The operator help popup's file names, height and escaped text.

#include "probes/probes.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jmenu.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char *kDefinition = R"({ "interface": {
  "commands": [
    { "message": "tabtest_plain", "label": "Plain Thing", "target": "owner" },
    { "message": "tabtest_pick", "label": "Pick", "target": "owner", "enumtarget": "owner", "enummsg": "tabtest_list" }
  ],
  "menus": [ { "id": "tab_actionmenu", "commands": ["tabtest_plain", "-", "tabtest_pick"] } ]
} })";

struct View {
    object ob;
};
std::vector<std::string> g_sent;

object *record(const char *name, const char *digest, const char *alias, const char *kind)
{
    atom a;
    atom_setsym(&a, S(name));
    object *r = (object *)object_new_typed(S("nobox"), S("obc_objectinfo"), 1, &a);
    if (digest)
        object_attr_setsym(r, S("digest"), S(digest));
    if (alias)
        object_attr_setsym(r, S("alias"), S(alias));
    object_attr_setsym(r, S("dragrole"), S(kind));
    return r;
}

// How many records past the three the view lists.
long g_more = 0;

void view_list(View *, t_linklist **out, symbol **header)
{
    *out = linklist_new();
    for (long i = 0; i < g_more; i++)
        linklist_append(*out,
                        record(("op" + std::to_string(i)).c_str(), nullptr, nullptr, "object"));
    linklist_append(*out, record("add", "sum of two", nullptr, "object"));
    linklist_append(*out, record("sub", nullptr, "minus", "object"));
    linklist_append(*out, record("intro", "A first look", nullptr, "tutorial"));
    *header = S("Operators");
}

void view_anything(View *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    if (argc > 0 && argv[0].type == ATOM_OBJ)
        line += std::string(" ") + object_attr_getsym(atom_getobj(argv), S("name"))->name;
    g_sent.push_back(line);
}

object *new_view()
{
    static kivclass *c = [] {
        kivclass *k = class_new("tabtest.view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addmethod(k, kivtest::as_method(view_list), "tabtest_list", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(view_anything), "anything", ATOM_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

class Tabmenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.file("ui/tab.json", kDefinition);
        ASSERT_EQ(jmenu_interface_fromfile("tab.json", tree.id("ui")), 0);
        view = new_view();
        g_sent.clear();
        g_more = 0;
    }
    void TearDown() override { object_free(view); }
    // Pops the menu choosing the item of that text; what it showed.
    std::string popup(const char *choose)
    {
        char shown[1024] = "";
        tabmenu_popupprobe(view, choose, shown, sizeof shown);
        return shown;
    }
    kivtest::TempTree tree;
    object *view = nullptr;
};

TEST_F(Tabmenu, ListsCommandsAndTheRecordsTheViewFillsIn)
{
    EXPECT_EQ(popup("none of these"), "Plain Thing\n-\n#Operators\n add - sum of two\nminus\n"
                                      "A first look\n");
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Tabmenu, AMenuStopsAt200Entries)
{
    g_more = 300;
    std::vector<char> shown(100000);
    tabmenu_popupprobe(view, "none of these", shown.data(), (long)shown.size());
    const std::string listing = shown.data();
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 200) << listing.substr(0, 200);
    EXPECT_EQ(listing.rfind("Plain Thing\n-\n#Operators\nop0\n", 0), 0u);
}

TEST_F(Tabmenu, AChoiceSendsItsCommandWithItsRecord)
{
    struct Case {
        const char *item, *sent;
    } cases[] = {
        {"minus", "tabtest_pick sub"},
        {"A first look", "tabtest_pick intro"},
        {"Plain Thing", "tabtest_plain"},
    };
    for (const Case &c : cases) {
        g_sent.clear();
        popup(c.item);
        EXPECT_EQ(g_sent, std::vector<std::string>{c.sent}) << c.item;
    }
}

TEST(HelpOver, OperatorFileNames)
{
    const char *cases[][2] = {{"+", "plus"},   {"-", "minus"}, {"*", "times"}, {"/", "div"},
                              {"%", "mod"},    {">", "gt"},    {"<", "lt"},    {"==", "eq"},
                              {"!=", "noteq"}, {"<=", "lte"},  {">=", "gte"},  {"cycle", "cycle"}};
    for (const auto &c : cases)
        EXPECT_STREQ(helpover_filenameprobe(c[0]), c[1]) << c[0];
}

TEST(HelpOver, HeightAndEscapedText)
{
    EXPECT_DOUBLE_EQ(helpover_heightprobe(1, 13.4), 2 * 13 + 32);
    EXPECT_DOUBLE_EQ(helpover_heightprobe(3, 12.6), 4 * 13 + 32);
    char text[512];
    helpover_textprobe("<", "less <b>than</b> more", text, sizeof text);
    EXPECT_STREQ(text, "<a href=\"doc\" title=\"Open Operator Documentation\">&#0060;</a>"
                       "<br /><br />less than more<br />");
    // A description that is not well-formed is shown as it stands, escaped.
    helpover_textprobe("x", "a < b & c", text, sizeof text);
    EXPECT_NE(std::string(text).find("a &#0060; b &#0038; c"), std::string::npos);
}

// The popup's holder is made from a dictionary naming the owner view; the
// dictionary goes once the holder is made, and the view must not go with it.
TEST(HelpOver, ShowingItLeavesItsOwnerViewAlone)
{
    object *owner = new_view();
    atom a;
    atom_setobj(&a, owner);
    auto *popup = (object *)object_new_typed(_sym_nobox, gensym("helpover"), 1, &a);
    ASSERT_NE(popup, nullptr);
    object_method(popup, gensym("vis"));
    EXPECT_EQ(object_classname(owner), gensym("tabtest.view"));
    object_free(popup);
    object_free(owner);
}

}  // namespace
