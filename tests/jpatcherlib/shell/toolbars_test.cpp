// Toolbars, controls and groups of the interface definition: how items are
// resolved (command over menu over control), what a click runs, the status
// an item reports, and the command and toolbar groups.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jtoolbar.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/jgraphics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char *kDefinition = R"({ "interface": {
  "commands": [
    { "message": "tb_run", "label": "Run", "target": "tb_receiver" },
    { "message": "tb_other", "label": "Other", "target": "tb_receiver" },
    { "message": "tb_both", "label": "Both as command", "target": "tb_receiver" }
  ],
  "menus": [
    { "id": "tb_menu", "label": "Menu", "commands": ["tb_other", "tb_run"],
      "defaultcommand": "tb_run" },
    { "id": "tb_quiet", "label": "Quiet", "commands": ["tb_run"], "flags": 8 },
    { "id": "tb_both", "label": "Both as menu", "commands": ["tb_other"] }
  ],
  "controls": [
    { "id": "tb_slider", "classname": "slider", "label": "Level", "enabler": "tb_other" },
    { "id": "tb_noclass", "label": "skipped" }
  ],
  "commandgroups": [ { "id": "tb_group", "commands": ["tb_run", "tb_other"] } ],
  "toolbars": [
    { "id": "tb_bar", "commands": ["tb_run", "tb_menu", "tb_slider", "tb_nothing", "tb_both",
                                   "tb_quiet"], "flags": 4 },
    { "id": "tb_empty", "commands": [] }
  ],
  "toolbargroups": [ { "id": "tb_patcher", "toolbar": "tb_bar", "lefttoolbar": "tb_bar" } ]
} })";

std::vector<std::string> g_runs;
long g_enable = 1;

struct Receiver {
    object ob;
};

void *receiver_anything(Receiver *, symbol *s, long, atom *)
{
    g_runs.push_back(s->name);
    return nullptr;
}

long receiver_updatecommand(Receiver *, symbol *, long *) { return g_enable; }

struct Toolbars : testing::Test {
    void SetUp() override
    {
        kivclass *c = class_new(kivtest::unique_name("tbreceiver").c_str(), nullptr, nullptr,
                                sizeof(Receiver), nullptr, 0);
        class_addmethod(c, kivtest::as_method(receiver_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(c, kivtest::as_method(receiver_updatecommand), "updatecommand", ATOM_CANT,
                        0);
        class_register(gensym("nobox"), c);
        receiver = object_alloc(c);
        gensym("tb_receiver")->thing = receiver;
        tree.file("ui/tb.json", kDefinition);
        ASSERT_EQ(jmenu_interface_fromfile("tb.json", tree.id("ui")), 0);
        bar = jtoolbar_lookup(gensym("tb_bar"));
        ASSERT_NE(bar, nullptr);
        g_runs.clear();
    }
    void TearDown() override
    {
        gensym("tb_receiver")->thing = nullptr;
        object_free(receiver);
    }
    t_jtoolbaritem *item(long i) { return jtoolbar_getitem(bar, i); }
    kivtest::TempTree tree;
    object *receiver = nullptr;
    t_jtoolbar *bar = nullptr;
};

TEST_F(Toolbars, ItemsResolveToACommandAMenuOrAControl)
{
    EXPECT_EQ(jtoolbar_getitemcount(bar), 6);
    EXPECT_EQ(jtoolbar_getflags(bar), 4);
    struct Case {
        long index;
        const char *name, *label;
        bool command, menu, control;
    } cases[] = {
        {0, "tb_run", "Run", true, false, false},
        // A menu item is named by its default command and labelled by its title.
        {1, "tb_run", "Menu", true, true, false},
        {2, "tb_slider", "Level", false, false, true},
        {3, "tb_nothing", "", false, false, false},
        // A command of the same name as a menu wins.
        {4, "tb_both", "Both as command", true, false, false},
    };
    for (const Case &c : cases) {
        t_jtoolbaritem *it = item(c.index);
        EXPECT_STREQ(jtoolbaritem_getname(it)->name, c.name) << c.index;
        EXPECT_STREQ(jtoolbaritem_getlabel(it)->name, c.label) << c.index;
        EXPECT_EQ(jtoolbaritem_getcommand(it) != nullptr, c.command) << c.index;
        EXPECT_EQ(jtoolbaritem_getmenu(it) != nullptr, c.menu) << c.index;
        EXPECT_EQ(jtoolbaritem_getcontrol(it) != nullptr, c.control) << c.index;
    }
    // Skipped entries: a control without a class, a toolbar without items.
    EXPECT_EQ(jcontrol_lookup(gensym("tb_noclass")), nullptr);
    EXPECT_EQ(jtoolbar_lookup(gensym("tb_empty")), nullptr);
}

TEST_F(Toolbars, ClicksRunTheCommandOrReportThatThereIsNone)
{
    jtoolbaritem_processclick(item(0), nullptr, nullptr, 0, 0, 0);
    // A plain click on a menu item runs the menu's default command; a menu
    // click on a menu whose flags have bit 3 only refreshes it.
    jtoolbaritem_processclick(item(1), nullptr, nullptr, 0, 0, 0);
    jtoolbaritem_processclick(item(5), nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"tb_run", "tb_run"}));
    kivtest::ConsoleCapture console;
    jtoolbaritem_processclick(item(3), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"click, but no command object!"});
}

TEST_F(Toolbars, StatusComesFromTheCommandOrTheControlsEnabler)
{
    long state = 7, enable = 7;
    g_enable = 0;
    jtoolbaritem_getstatus(item(2), nullptr, &state, &enable);
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(state, 0);
    g_enable = 1;
    jtoolbaritem_getstatus(item(0), nullptr, nullptr, &enable);
    EXPECT_EQ(enable, 1);
    state = enable = 7;
    jtoolbaritem_getstatus(item(3), nullptr, &state, &enable);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(enable, 7);
}

TEST_F(Toolbars, GroupsNameTheirCommandsAndToolbars)
{
    EXPECT_EQ(jcommandgroup_contains(gensym("tb_group"), gensym("tb_other")), 1);
    EXPECT_EQ(jcommandgroup_contains(gensym("tb_group"), gensym("tb_both")), 0);
    EXPECT_EQ(jcommandgroup_contains(gensym("tb_nogroup"), gensym("tb_run")), 0);
    t_jtoolbargroup *g = jtoolbargroup_lookup(gensym("tb_patcher"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(jtoolbargroup_gettoolbar(g, gensym("lefttoolbar")), gensym("tb_bar"));
    EXPECT_EQ(jtoolbargroup_gettoolbar(g, gensym("toptoolbar")), nullptr);
}

// Every picture the shipped interface definition names for a toolbar button
// ships beside it and reads as a drawing (a missing or broken one would
// leave the button with its label's first letters).
TEST(ToolbarIcons, TheShippedDefinitionsPicturesExistAndRead)
{
    const std::string folder = std::string(KIV_SOURCE_DIR) + "/resources/";
    std::ifstream in(folder + "interfaces/kivinterface.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    // The definition writes each as "icon": "name" or "downicon": "name".
    std::vector<std::string> pictures;
    for (size_t at = text.find("icon\": \""); at != std::string::npos;
         at = text.find("icon\": \"", at + 1)) {
        const size_t from = at + 8;
        pictures.push_back(text.substr(from, text.find('"', from) - from));
    }
    ASSERT_GE(pictures.size(), 7u);
    for (const std::string &name : pictures) {
        std::ifstream file(folder + name);
        const std::string svg((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        ASSERT_FALSE(svg.empty()) << name;
        t_jsvg *drawing = jsvg_create_from_xmlstring(svg.c_str());
        EXPECT_NE(drawing, nullptr) << name;
        double w = 0, h = 0;
        jsvg_get_size(drawing, &w, &h);
        // Something is drawn, within the 16-pixel square the toolbar fits.
        EXPECT_GT(w, 4) << name;
        EXPECT_GT(h, 4) << name;
        EXPECT_LE(w, 16) << name;
        EXPECT_LE(h, 16) << name;
        jsvg_destroy(drawing);
    }
}

}  // namespace
