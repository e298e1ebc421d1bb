// The tab row and line boxes of the inspector windows: the row selects by
// index, by name and by a press, reports every choice to its clients (and
// nothing for a choice it cannot make), calls its drag function; the window's
// controller lays the row, the line and its box out and turns a pressed tab
// into the box's view.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/dictionary.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "kivtest.tabclient": logs the attribute changes a tab row reports.
struct TabClient {
    object ob;
    std::vector<std::string> *log;
};

void *client_notify(TabClient *x, symbol *, symbol *msg, object *, void *data)
{
    if (msg == S("attr_modified") && data)
        x->log->push_back(((symbol *)object_method(data, S("getname")))->name);
    return nullptr;
}

void client_free(TabClient *x) { delete x->log; }

TabClient *make_client()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.tabclient", nullptr, as_method(client_free),
                                sizeof(TabClient), nullptr, 0, 0);
        class_addmethod(k, as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = (TabClient *)object_alloc(c);
    x->log = new std::vector<std::string>;
    return x;
}

struct Press {
    object *obj = nullptr, *tab = nullptr;
    symbol *name = nullptr;
    double offset = -1;
    int calls = 0;
};

void on_press(object *obj, object *tab, symbol *name, double offset)
{
    auto *p = (Press *)obj;
    *p = {obj, tab, name, offset, p->calls + 1};
}

// A press in the box as the patcher view gives it (no view: the box's own
// rectangle), answering the tab now selected.
long press_at(object *tab, double x)
{
    using Fn = void (*)(object *, object *, t_pt, long);
    method m = object_getmethod(tab, S("mousedown"));
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
    if (!m)
        return -2;
    fn(tab, nullptr, t_pt{x, 10}, 0);
    return (long)object_attr_getlong(tab, S("activetab"));
}

class TabBox : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        jinspector_initclass();
        tab = newobject_sprintf(patcher, "@kivclass tab @patching_rect 0. 0. 400. 30. "
                                         "@tabs Basic Layout Recent \"All more\" @mode 1");
        client = make_client();
        if (tab)
            object_attach_byptr_register(client, tab, S("box"));
    }
    void TearDown() override
    {
        if (tab)
            object_detach_byptr(client, tab);
        object_free(client);
        OnePatcherTest::TearDown();
    }
    long active() { return (long)object_attr_getlong(tab, S("activetab")); }
    std::string activename() { return object_attr_getsym(tab, S("activetabname"))->name; }
    object *tab = nullptr;
    TabClient *client = nullptr;
};

TEST_F(TabBox, SelectsByIndexAndByNameAndReportsEveryChoice)
{
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(active(), 0);
    object_method(tab, S("int"), (void *)2);
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(activename(), "Recent");
    EXPECT_EQ(*client->log, (std::vector<std::string>{"activetab", "activetabname"}));
    // A name with a space is one tab.
    object_method(tab, S("symbol"), S("All more"));
    EXPECT_EQ(active(), 3);
    // The same tab again is reported again: a new inspector learns its
    // first view from it.
    client->log->clear();
    object_method(tab, S("int"), (void *)3);
    EXPECT_EQ(client->log->size(), 2u);
    // What names no tab changes nothing and reports nothing.
    client->log->clear();
    for (long bad : {-1L, 4L, 99L})
        object_method(tab, S("int"), (void *)bad);
    object_method(tab, S("symbol"), S("Color"));
    EXPECT_EQ(active(), 3);
    EXPECT_TRUE(client->log->empty());
    // New tabs keep the selected name where it is still a tab.
    atom t[2];
    atom_setsym(t, S("All more"));
    atom_setsym(t + 1, S("Basic"));
    object_attr_setvalueof(tab, S("tabs"), 2, t);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(activename(), "All more");
}

TEST_F(TabBox, APressSelectsTheTabUnderItAndCallsTheDragFunction)
{
    ASSERT_NE(tab, nullptr);
    Press press;
    object_method(tab, S("setdragcallback"), (void *)on_press, (void *)&press);
    struct Case {
        double x;
        long index;        // the tab selected after the press
        const char *name;  // null: no tab
        double offset;
    };
    const Case cases[] = {
        {0, 0, "Basic", 0},  {150, 1, "Layout", 100}, {399, 3, "All more", 300},
        {-5, 3, nullptr, 0}, {400, 3, nullptr, 0},    {120, 1, "Layout", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        const int calls = press.calls;
        // A press beside the tabs keeps the selection.
        EXPECT_EQ(press_at(tab, c.x), c.index);
        EXPECT_EQ(press.calls, calls + 1);
        EXPECT_EQ(press.tab, tab);
        EXPECT_EQ(press.name, c.name ? S(c.name) : nullptr);
        EXPECT_DOUBLE_EQ(press.offset, c.offset);
    }
}

TEST_F(TabBox, LineTakesItsRectangleAndColour)
{
    object *line = newobject_sprintf(
        patcher, "@kivclass tarsk.line @patching_rect 0. %.2f %.2f 2. @linecolor 0.5 0.5 0.5 1.0",
        29., 300.);
    ASSERT_NE(line, nullptr);
    t_rect r{};
    jbox_get_patching_rect(line, &r);
    EXPECT_EQ(r.y, 29.);
    EXPECT_EQ(r.width, 300.);
    double c[4] = {};
    object_attr_getdouble_array(line, S("linecolor"), 4, c);
    EXPECT_EQ(c[0], 0.5);
    EXPECT_EQ(c[3], 1.);
}

// "kivtest.tabview": the patcher view as the window's controller sees it.
struct TabView {
    object ob;
    object *patcher;
    object *selected;
};

long tabview_selection(TabView *v, void *, long *count, atom **atoms)
{
    *count = v->selected ? 1 : 0;
    *atoms = (atom *)sysmem_newptr(sizeof(atom));
    atom_setobj(*atoms, v->selected);
    return 0;
}

object *find_box(object *patcher, const char *cls)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S(cls))
            return b;
    return nullptr;
}

int count_boxes(object *patcher, const char *cls)
{
    int n = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n += object_classname(jbox_get_object(b)) == S(cls);
    return n;
}

TEST_F(TabBox, TheWindowsTabRowChoosesTheInspectorsView)
{
    static kivclass *vc = [] {
        kivclass *k =
            class_new("kivtest.tabview", nullptr, nullptr, sizeof(TabView), nullptr, 0, 0);
        class_addattr(k, (object *)attr_offset_new("patcher", S("object"), 0, nullptr, nullptr,
                                                   offsetof(TabView, patcher)));
        class_addattr(k, (object *)attr_offset_new("selectedboxes", S("object"), 0,
                                                   as_method(tabview_selection), nullptr, 0));
        class_register(S("nobox"), k);
        return k;
    }();
    object *a = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-1",
        "patching_rect": [10, 10, 40, 20]}})");
    object *b = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-2",
        "patching_rect": [80, 10, 40, 20]}})");
    auto *view = (TabView *)object_alloc(vc);
    view->patcher = patcher;
    ConsoleCapture console;
    object *controller = inspectorcontroller_setup((object *)view, 0, nullptr, 0);
    ASSERT_NE(controller, nullptr);
    view->selected = a;
    object_attr_touch(view, S("selectedboxes"));
    auto *box = (object *)object_method(controller, S("getinspector"));
    ASSERT_NE(box, nullptr);
    object *inspatcher = jbox_get_patcher(box);
    object *row = find_box(inspatcher, "tab");
    object *line = find_box(inspatcher, "tarsk.line");
    ASSERT_TRUE(row && line);
    // The row is bold, and building it posts nothing.
    EXPECT_EQ(object_attr_getlong(row, S("fontface")), 1);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    // The row over the line over the box.
    t_rect rr{}, lr{}, br{};
    jbox_get_patching_rect(row, &rr);
    jbox_get_patching_rect(line, &lr);
    jbox_get_patching_rect(box, &br);
    EXPECT_EQ(rr.height, 30.);
    EXPECT_EQ(lr.y, 29.);
    EXPECT_EQ(br.y, 30.);
    long n = 0;
    atom *tabs = nullptr;
    object_attr_getvalueof(row, S("tabs"), &n, &tabs);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getsym(tabs + 1), jinspector_viewname(1));
    EXPECT_EQ(atom_getsym(tabs + 3), jinspector_viewname(3));
    sysmem_freeptr(tabs);

    // A pressed tab is the box's view, which the window keeps as its last.
    const double recent = rr.width * 2.5 / 4;
    EXPECT_EQ(press_at(row, recent), 2);
    EXPECT_EQ(preferences_getlong("inspector_tab"), 2);
    object_method(row, S("int"), (void *)0);
    EXPECT_EQ(preferences_getlong("inspector_tab"), 0);
    preferences_setlong("inspector_tab", -1);

    // Another selection rebuilds the row: one row and one line, never more.
    view->selected = b;
    object_attr_touch(view, S("selectedboxes"));
    inspatcher = jbox_get_patcher((object *)object_method(controller, S("getinspector")));
    EXPECT_EQ(count_boxes(inspatcher, "tab"), 1);
    EXPECT_EQ(count_boxes(inspatcher, "tarsk.line"), 1);
    object_free(view);
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
}

}  // namespace
