// The view's toolbar and menu services without a window: which toolbar
// commands it shows by the command groups and the patcher's own included
// and excluded items, the parents menu of a nested patcher (chosen items
// carry their distance from the parent), the palette's target marker, the
// key command that the shipped start-up files define, and what the view
// hands the shell for a popup menu.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/nametab.h"
#include "kiv/jtoolbar.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/keys_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kivtest;

long visible(object *view, const char *command, long flag)
{
    return (long)(intptr_t)object_method(view, S("toolbarcommandvisible"), S(command),
                                         (void *)(intptr_t)flag);
}

void define_group(const char *name, const char *commands)
{
    t_dictionary *d = dictionary_sprintf("@id %s @commands %s", name, commands);
    ASSERT_NE(d, nullptr);
    jcommandgroup_fromdictionary(d);
    object_free(d);
}

using ToolbarCommands = KeysFixture;

TEST_F(ToolbarCommands, GroupsAndThePatchersOwnItemsDecideWhatIsShown)
{
    define_group("patchereditor_hidden", "kt_hidden kt_included");
    define_group("default_excluded", "kt_excluded");
    define_group("readonlypatcher_hidden", "kt_readonlyhidden");
    object_method(patcher, S("includetoolbaritem"), S("kt_included"));
    object_method(patcher, S("excludetoolbaritem"), S("kt_dropped"));
    struct Case {
        const char *command;
        long flag, shown;
    };
    const Case editable[] = {
        {"kt_plain", 1, 1},
        {"kt_plain", 0, 1},
        {"kt_hidden", 1, 0},
        {"kt_hidden", 0, 0},
        // Included by the patcher: shown, yet reported hidden without flag.
        {"kt_included", 1, 1},
        {"kt_included", 0, 0},
        {"kt_excluded", 1, 0},
        {"kt_excluded", 0, 1},
        {"kt_dropped", 1, 0},
        {"kt_dropped", 0, 1},
        {"kt_readonlyhidden", 1, 1},
    };
    for (const Case &c : editable)
        EXPECT_EQ(visible(view, c.command, c.flag), c.shown) << c.command << " " << c.flag;
    object_attr_setlong(patcher, S("noedit"), 1);
    EXPECT_EQ(visible(view, "kt_readonlyhidden", 1), 0);
    EXPECT_EQ(visible(view, "kt_plain", 1), 1);
}

// A receiver of the parents menu's choices: (text, id, value).
std::vector<std::pair<std::string, long>> g_chosen;

void *chosen_parent(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 3)
        g_chosen.emplace_back(atom_getsym(argv)->name, atom_getlong(argv + 2));
    return nullptr;
}

object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

kivclass *g_parents_class = nullptr;
void *parents_new() { return object_alloc(g_parents_class); }

object *parents_receiver()
{
    static object *receiver = [] {
        g_parents_class = class_new("kivtest.parents", as_method(parents_new), (method) nullptr,
                                    sizeof(object), nullptr, 0);
        class_addmethod(g_parents_class, as_method(chosen_parent), "kt_goparent", ATOM_GIMME, 0);
        class_register(S("nobox"), g_parents_class);
        return (object *)object_new(S("nobox"), S("kivtest.parents"));
    }();
    return receiver;
}

#define HOLDER(id, title, inner)                                                                   \
    R"({"box":{"kivclass":"kivtest.holder","id":")" id                                             \
    R"(","patching_rect":[200.0,20.0,40.0,22.0],"patcher":{"title":")" title                       \
    R"(","locked":0,"boxes":[)" inner R"(],"lines":[]}}})"

TEST(ViewMenus, ParentsAreListedTopLevelFirstWithTheirDistanceFromTheParent)
{
    patcherwindow_init();
    register_test_boxes();
    object *top = load_document(R"({"patcher":{"title":"[top]","locked":0,"boxes":[)" HOLDER(
        "obj-1", "middle", HOLDER("obj-1", "inner", "")) R"(],"lines":[]}})");
    ASSERT_NE(top, nullptr);
    long index = 0;
    object *middle =
        object_subpatcher(jbox_get_object(jpatcher_getboxfromid(top, S("obj-1"))), &index, nullptr);
    ASSERT_NE(middle, nullptr);
    index = 0;
    object *inner = object_subpatcher(jbox_get_object(jpatcher_getboxfromid(middle, S("obj-1"))),
                                      &index, nullptr);
    ASSERT_NE(inner, nullptr);

    S("kivtest_parents")->thing = parents_receiver();
    t_jcommand *command =
        jcommand_new(S("kt_goparent"), S("Parents"), S("kivtest_parents"), S("kivtest_parents"),
                     S("kt_listparents"), nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(command, nullptr);
    // The menu holds the command's place, where the view's items go.
    atom place;
    atom_setsym(&place, S("kt_goparent"));
    auto fill = [&](object *patcher) {
        t_jmenu *menu =
            jmenu_new(S(("kt_parents_" + std::to_string((long)(intptr_t)patcher)).c_str()),
                      S("Parents"), nullptr, nullptr, 0, 0, 1, &place);
        object *view = headless_view(patcher);
        object_method(view, S("listparents"), menu, command);
        object_free(view);
        return menu;
    };

    t_jmenu *menu = fill(inner);
    ASSERT_NE(menu, nullptr);
    // The parents at the command's place, then a separator.
    ASSERT_EQ(jmenu_getenumcount(menu), 1);
    long slot = 0;
    t_jmenuitem **items = nullptr;
    ASSERT_EQ(jmenu_getenumslot(menu, 0, &slot, &items), 2);
    ASSERT_EQ(jmenu_getitemcount(menu), 1);
    EXPECT_EQ(jmenuitem_getkind(jmenu_getitem(menu, 1)), JMENUITEM_SEPARATOR);
    g_chosen.clear();
    for (long i = 0; i < 2; i++)
        jmenu_process(jmenuitem_getid(items[i]), nullptr);
    const std::vector<std::pair<std::string, long>> expected = {{"top", 1}, {"middle", 0}};
    EXPECT_EQ(g_chosen, expected);

    // A top-level patcher adds nothing, not even the separator.
    t_jmenu *none = fill(top);
    EXPECT_EQ(jmenu_getitemcount(none), 0);
    EXPECT_EQ(jmenu_getenumslot(none, 0, &slot, &items), 0);
    S("kivtest_parents")->thing = nullptr;
    object_free(top);
}

// The view's editing aids as the probe writes them.
class EditAidsFixture : public KeysFixture
{
protected:
    std::string probe(const char *what)
    {
        char out[512] = "";
        return patcherview_editaids_probe(view, what, out, sizeof out) >= 0 ? out : "failed";
    }
};

using ViewPaletteTarget = EditAidsFixture;

TEST_F(ViewPaletteTarget, ShowTargetReplacesTheMarkerAndFlagZeroRemovesIt)
{
    object_method(view, S("showtarget"), (void *)1, (void *)40, (void *)60);
    EXPECT_EQ(probe("palettetarget"), "target=40,60,20,20\n");
    object_method(view, S("showtarget"), (void *)1, (void *)100, (void *)10);
    EXPECT_EQ(probe("palettetarget"), "target=100,10,20,20\n");
    object_method(view, S("showtarget"), (void *)0, (void *)0, (void *)0);
    EXPECT_EQ(probe("palettetarget"), "target=none\n");
}

using ViewPopupMenu = KeysFixture;

// "popupmenu" hands the shell the menu and the point as given, for the view
// itself when it has no window, and answers what the shell chose.
TEST_F(ViewPopupMenu, TheShellGetsTheMenuThePointAndTheViewAndItsChoiceIsTheAnswer)
{
    atom place;
    atom_setsym(&place, S("kt_popup_item"));
    t_jmenu *menu = jmenu_new(S("kt_popup"), S("Popup"), nullptr, nullptr, 0, 0, 1, &place);
    ASSERT_NE(menu, nullptr);
    for (long chosen : {0L, 7L}) {
        t_jmenu *shown = nullptr;
        object *window = nullptr;
        long at[2] = {-1, -1};
        EXPECT_EQ(patcherview_popupmenu_probe(view, menu, 120, 45, chosen, &shown, &window, at),
                  chosen);
        EXPECT_EQ(shown, menu);
        EXPECT_EQ(window, view);
        EXPECT_EQ(at[0], 120);
        EXPECT_EQ(at[1], 45);
    }
}

using StartupKeys = EditAidsFixture;

// The shipped start-up files define "n": in a fresh program it puts a new
// object box under the pointer, opened for typing.
TEST_F(StartupKeys, TheShippedStartUpFilesDefineNForANewObjectBox)
{
    startup_load("init");
    atom result;
    atom args[2];
    atom_setsym(args, S("patcher"));
    atom_setsym(args + 1, S("n"));
    object_method_typed(S("kiv")->thing, S("lookupcommand"), 2, args, &result);
    ASSERT_EQ(atom_gettype(&result), ATOM_OBJ);
    const long before = jpatcher_get_count(patcher);
    EXPECT_EQ(type('n', 0, 200, 200), 1);
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1);
    EXPECT_EQ(probe("completion").rfind("text= ", 0), 0u) << probe("completion");
}

}  // namespace

namespace {

// What the modify menu showed, and the item the user picks.
struct ShownMenu {
    std::vector<t_jpopupmenu_iteminfo> items;
    std::string pick;
};

long show_hook(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto &shown = *static_cast<ShownMenu *>(ctx);
    t_jpopupmenu_iteminfo info;
    long chosen = 0;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        shown.items.push_back(info);
        if (shown.pick == info.text)
            chosen = info.itemid;
    }
    return chosen;
}

using ModifyMenu = EditAidsFixture;

// The modify menu: a header with the box's class, each command of the
// definition enabled as the view says, separators kept; the choice runs the
// command on the view with the box selected.
TEST_F(ModifyMenu, ItemsFollowTheDefinitionAndTheChoiceRunsOnTheSelectedBox)
{
    t_jcommand *dup = jcommand_new(S("dup"), S("Duplicate"), S("owner"), nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0, 0);
    t_jcommand *never = jcommand_new(S("kt_never"), S("Never"), S("owner"), nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(dup, nullptr);
    ASSERT_NE(never, nullptr);
    atom items[3];
    atom_setsym(items, S("dup"));
    atom_setsym(items + 1, S("-"));
    atom_setsym(items + 2, S("kt_never"));
    ASSERT_NE(jmenu_new(S("modifymenu"), S("Modify"), nullptr, nullptr, 0, 0, 3, items), nullptr);

    ShownMenu shown;
    shown.pick = "Duplicate";
    jpopupmenu_setshowhook(show_hook, &shown);
    const long before = jpatcher_get_count(patcher);
    EXPECT_EQ(probe("modifymenu obj-3"), "closed\n");
    jpopupmenu_setshowhook(nullptr, nullptr);

    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_TRUE(shown.items[0].header);
    EXPECT_STREQ(shown.items[0].text, "print");
    EXPECT_STREQ(shown.items[1].text, "Duplicate");
    EXPECT_FALSE(shown.items[1].disabled);
    EXPECT_TRUE(shown.items[2].separator);
    EXPECT_STREQ(shown.items[3].text, "Never");
    EXPECT_TRUE(shown.items[3].disabled);
    // The box was selected alone, then duplicated by the choice.
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1);
}

// What the view lists for an enumerated command of the modify menu.
void view_modifyitems(object *, object *, long *count, symbol ***names, void **icons, object **data,
                      long *)
{
    *count = 2;
    *names = (symbol **)sysmem_newptr(2 * (long)sizeof(symbol *));
    (*names)[0] = S("alpha");
    (*names)[1] = S("!beta");
    *icons = nullptr;
    *data = nullptr;
}

// An enumerated command of the definition shows the view's items under its
// label, numbered from the first id the menu gives.
TEST_F(ModifyMenu, AnEnumeratedCommandListsTheViewsItemsUnderItsLabel)
{
    kivclass *views = class_findbyname(S("nobox"), S("patcherview"));
    ASSERT_NE(views, nullptr);
    class_addmethod(views, as_method(view_modifyitems), "kt_modifyitems", ATOM_CANT, 0);
    ASSERT_NE(jcommand_new(S("kt_styles"), S("Styles"), S("owner"), S("owner"), S("kt_modifyitems"),
                           nullptr, nullptr, nullptr, 0, 0),
              nullptr);
    atom items[1];
    atom_setsym(items, S("kt_styles"));
    ASSERT_NE(jmenu_new(S("modifymenu"), S("Modify"), nullptr, nullptr, 0, 0, 1, items), nullptr);

    ShownMenu shown;
    jpopupmenu_setshowhook(show_hook, &shown);
    EXPECT_EQ(probe("modifymenu obj-3"), "closed\n");
    jpopupmenu_setshowhook(nullptr, nullptr);

    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_STREQ(shown.items[0].text, "print");
    EXPECT_TRUE(shown.items[1].header);
    EXPECT_STREQ(shown.items[1].text, "Styles");
    const long first = (100L << 16) | 0x40000000;
    EXPECT_STREQ(shown.items[2].text, "alpha");
    EXPECT_EQ(shown.items[2].itemid, first);
    EXPECT_STREQ(shown.items[3].text, "beta");
    EXPECT_TRUE(shown.items[3].checked);
    EXPECT_EQ(shown.items[3].itemid, first + 1);
}

void begin_edit(object *view, object *box)
{
    atom a;
    atom_setobj(&a, box);
    object_method_typed(view, gensym("begineditbox"), 1, &a, nullptr);
}

std::string clue_headline(const char *id)
{
    char *headline = nullptr, *text = nullptr;
    jclue_getmessage("jpatcher", id, &headline, &text);
    return headline ? headline : "";
}

// The inspector button's clue says what its click does: over an object box
// being typed into it stands for the object list (empty here, with no
// categories, so nothing shows) and not the modify menu; over any other
// box it opens the modify menu. Leaving it clears the clue.
TEST_F(ModifyMenu, TheInspectorButtonsClueSaysWhatItsClickDoes)
{
    ASSERT_NE(jcommand_new(S("dup"), S("Duplicate"), S("owner"), nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0, 0),
              nullptr);
    atom items[1];
    atom_setsym(items, S("dup"));
    ASSERT_NE(jmenu_new(S("modifymenu"), S("Modify"), nullptr, nullptr, 0, 0, 1, items), nullptr);
    const std::string inspector = clue_headline("inspectorbutton"),
                      objectList = clue_headline("objectlistbutton");
    ASSERT_NE(inspector, "");
    ASSERT_NE(objectList, "");
    ASSERT_NE(inspector, objectList);

    ShownMenu shown;
    jpopupmenu_setshowhook(show_hook, &shown);
    EXPECT_EQ(probe("inspectorbutton obj-3"), "enter=" + inspector + " exit=\n");
    EXPECT_FALSE(shown.items.empty()) << "the modify menu opens";

    shown.items.clear();
    object *box = jpatcher_getboxfromid(patcher, S("obj-3"));
    ASSERT_NE(box, nullptr);
    begin_edit(view, box);
    EXPECT_EQ(probe("inspectorbutton obj-3"), "enter=" + objectList + " exit=\n");
    for (const t_jpopupmenu_iteminfo &i : shown.items)
        EXPECT_STRNE(i.text, "Duplicate") << "no modify menu over the box being typed into";
    jpopupmenu_setshowhook(nullptr, nullptr);
    end_edit();
}

// The view's own inspector button, from the pointer as the toolkit hands it.
class InspectorButtonPlacing : public EditAidsFixture
{
protected:
    std::string moveTo(double x, double y, long modifiers = 0)
    {
        if (patcherview_mouseevent(view, "move", x, y, modifiers, 1) != 0)
            return "no target";
        return button();
    }
    // The button's box and what a press opens, without its position.
    std::string button()
    {
        const std::string b = probe("viewbutton");
        return b.substr(0, std::min(b.find(" at="), b.find('\n')));
    }
};

// It shows on a box's menu spot for a plain pointer, and goes once the
// pointer moves off the spot, holds a modifier or leaves the box, when
// more boxes are selected, and when the view shows its presentation.
TEST_F(InspectorButtonPlacing, ItShowsOnAPlainPointerOverTheMenuSpotOfOneBox)
{
    struct Case {
        const char *what;
        double x, y;
        long modifiers;
        std::vector<object *> selected;
        const char *expected;
    };
    // "t b b" sits at 30,30 and is 22 high: its menu spot is the first 6
    // units inside its left edge.
    const Case cases[] = {
        {"on the spot", 32, 41, 0, {}, "button=obj-1 objectlist=0"},
        {"on the box past the spot", 90, 41, 0, {}, "button=none"},
        {"with Shift", 32, 41, 2, {}, "button=none"},
        {"on the empty canvas", 300, 250, 0, {}, "button=none"},
        {"with two boxes selected", 32, 41, 0, {box("obj-1"), box("obj-2")}, "button=none"},
        {"with the box alone selected", 32, 41, 0, {box("obj-1")}, "button=obj-1 objectlist=0"},
    };
    for (const Case &c : cases) {
        select(c.selected);
        moveTo(300, 250);
        EXPECT_EQ(moveTo(c.x, c.y, c.modifiers), c.expected) << c.what;
    }
    select({});
    ASSERT_EQ(moveTo(32, 41), "button=obj-1 objectlist=0");
    object_attr_setlong(view, gensym("presentation"), 1);
    EXPECT_EQ(button(), "button=none") << "presentation removes it";
}

// An object box being typed into has the button beside it; a press opens
// the object list, one submenu per category, and the chosen class goes
// into the box. Ending the edit takes the button away.
TEST_F(InspectorButtonPlacing, OnABoxBeingTypedIntoItOpensTheObjectListAndFillsTheBox)
{
    // A category of the test's own among the program's: its place in the
    // list the object list shows.
    finder_symaddclass(nullptr, S("Viewtest Stuff"), S("abs"), nullptr);
    finder_symaddclass(nullptr, S("Viewtest Stuff"), S("expr"), nullptr);
    long count = 0;
    symbol **categories = nullptr;
    finder_getcategories(&count, &categories);
    std::vector<std::string> listed;
    long mine = -1;
    for (long i = 0; i < count; i++) {
        listed.push_back(categories[i]->name);
        if (categories[i] == S("Viewtest Stuff"))
            mine = i;
    }
    sysmem_freeptr(categories);
    ASSERT_GE(mine, 0);
    object *edited = box("obj-3");
    begin_edit(view, edited);
    atom all[2];
    atom_setlong(all, 0);
    atom_setlong(all + 1, 7);  // all of "print b"
    object_method_typed(view, gensym("seteditboxhighlightedregion"), 2, all, nullptr);
    const std::string shown = probe("viewbutton");
    ASSERT_EQ(shown.substr(0, shown.find(" at=")), "button=obj-3 objectlist=1");
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(shown.c_str() + shown.find(" at=") + 4, "%lf,%lf", &x, &y), 2);

    ShownMenu menu;
    // The test's category, its item 1 ("expr"; the classes sort without case).
    static long s_choice = 0;
    s_choice = 1 + 200 * mine + 1;
    jpopupmenu_setshowhook(
        [](void *ctx, t_jpopupmenu *m, t_rect r, long f) -> long {
            show_hook(ctx, m, r, f);
            return s_choice;
        },
        &menu);
    ASSERT_EQ(patcherview_mouseevent(view, "down", x, y, 0, 1), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "up", x, y, 0, 1), 0);
    jpopupmenu_setshowhook(nullptr, nullptr);

    std::vector<std::string> titles;
    for (const t_jpopupmenu_iteminfo &i : menu.items)
        titles.push_back(i.text);
    EXPECT_EQ(titles, listed);
    EXPECT_EQ(editbox(), edited) << "the box is still being typed into";
    EXPECT_EQ(button(), "button=obj-3 objectlist=1");
    end_edit();
    EXPECT_EQ(button(), "button=none");
    bool found = false;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        found = found || std::string(jbox_get_text(b) ? jbox_get_text(b) : "") == "expr";
    EXPECT_TRUE(found) << "the chosen class replaced the box's text";
}

using MouseHiding = EditAidsFixture;

// Typing into a box hides the pointer; it comes back once the mouse is 4
// whole pixels from where it was hidden, and typing hides it again.
TEST_F(MouseHiding, ThePointerHidesWhileTypingAndComesBackAfterAFourPixelMove)
{
    object *box = jpatcher_getboxfromid(patcher, S("obj-3"));
    ASSERT_NE(box, nullptr);
    begin_edit(view, box);
    EXPECT_EQ(probe("mousehider"), "hidden=1\n");
    struct Case {
        const char *move;
        int hidden;
    };
    for (const Case &c : {Case{"mousehider 3 0", 1}, Case{"mousehider 2 3", 1},
                          Case{"mousehider 0 -3", 1}, Case{"mousehider 4 0", 0}})
        EXPECT_EQ(probe(c.move), "hidden=" + std::to_string(c.hidden) + "\n") << c.move;
    object_method(view, S("insertboxtext"), box, (void *)"pr");
    EXPECT_EQ(probe("mousehider"), "hidden=1\n");
    EXPECT_EQ(probe("mousehider 3 3"), "hidden=0\n") << "4.2 pixels away";
    end_edit();
}

}  // namespace
