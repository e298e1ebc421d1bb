// The icon palette in a real, locked patcher window (the tests run
// themselves again under Xvfb): a filtering lists the categories with
// "Basic" first and keeps each header's openness by name across filterings
// and views, "disclosecategory" opens one or all, clicks select an icon and
// set "selectedname", a double-click on it asks for one, and the selected
// icon drags as the palette itself.

#include "jpatcherlib/browser/browser_shots.h"
#include "support/object_lookup.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/test_classes.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/objdata.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const char *kLookup = R"({
  "newobj": {"category": ["Basic"], "digest": "Make an object",
             "palette": {"category": ["Basic"], "caption": "Object"}},
  "message": {"category": ["Basic"], "palette": {"category": ["Basic"], "caption": "Message"}},
  "slider": {"category": ["Interface"], "palette": {"category": ["Interface"], "caption": "Slider"}},
  "flonum": {"category": ["Interface"], "palette": {"category": ["Interface"], "action": "flonum"}},
  "panel": {"category": ["Interface"], "palette": {"category": ["Interface"]}},
  "metro": {"category": ["Timing"]}
})";

// 300 wide: three 68-pixel cells a row beside the tree's indent.
const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 300.0, 400.0],
  "boxes": [
    {"box": {"kivclass": "iconpalette", "patching_rect": [0.0, 0.0, 300.0, 400.0], "id": "obj-1"}}
  ], "lines": []}})";

long keep_all(void *, symbol *, symbol *, long, symbol *) { return 1; }
long palette_only(void *, symbol *, symbol *, long flags, symbol *)
{
    return flags & OBJDATA_PALETTE;
}

void filter(object *box, objdata_filterfn fn)
{
    object_method(box, gensym("performfilter"), (void *)fn, nullptr, (void *)0, (void *)0, nullptr);
}

std::vector<std::string> categories(object *box)
{
    long n = 0;
    symbol **names = nullptr;
    object_method(box, gensym("getcategories"), &n, &names);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    return out;
}

long count(object *box) { return (long)(intptr_t)object_method(box, gensym("count")); }

// A client of the box writing down what it is told.
struct Listener {
    object ob;
    object *box;
    std::vector<std::string> *heard;
};
long listener_notify(Listener *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->box || msg == gensym("attr_modified"))
        return 0;
    std::string text = msg->name;
    if (msg == gensym("action") && data)
        text += std::string(" ") + ((symbol *)data)->name;
    x->heard->push_back(text);
    return 0;
}
Listener *listen_to(object *box)
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.iconpalettelistener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(k, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (Listener *)object_alloc(c);
    x->box = box;
    x->heard = new std::vector<std::string>;
    object_attach_byptr_register(x, box, gensym("nobox"));
    return x;
}

struct IconPaletteWindow : ::testing::Test {
    void SetUp() override
    {
        if (!kivtest::with_display())
            GTEST_SKIP() << "needs a display";
        ASSERT_EQ(kivtest::load_object_lookup(tree, kLookup), 0);
        window = std::make_unique<kivtest::LockedWindow>(kPatch);
        ASSERT_NE(window->view, nullptr);
        box = jbox_get_object(jpatcher_get_firstobject(window->patcher));
        ASSERT_EQ(object_classname(box), gensym("iconpalette"));
    }
    void TearDown() override
    {
        if (window)
            window->close();
    }
    kivtest::TempTree tree;
    std::unique_ptr<kivtest::LockedWindow> window;
    object *box = nullptr;
};

TEST_F(IconPaletteWindow, FilteringListsCategoriesAndKeepsOpennessByName)
{
    filter(box, keep_all);
    kivtest::run_for(200);
    EXPECT_EQ(categories(box), (std::vector<std::string>{"Basic", "Interface", "Timing"}));
    EXPECT_EQ(count(box), 6);
    kivtest::save_view_png(window->view, {0, 0, 300, 400}, "iconpalette.png");

    object_method(box, gensym("disclosecategory"), gensym("Interface"));
    kivtest::run_for(100);
    EXPECT_EQ(count(box), 3) << "only Interface stays open";
    filter(box, palette_only);
    kivtest::run_for(100);
    EXPECT_EQ(categories(box), (std::vector<std::string>{"Basic", "Interface"}));
    EXPECT_EQ(count(box), 3) << "Basic stays closed across the filtering";
    object_method(box, gensym("disclosecategory"), gensym("Nowhere"));
    EXPECT_EQ(count(box), 0) << "a name no category has closes every one";
    object_method(box, gensym("disclosecategory"), gensym(""));
    EXPECT_EQ(count(box), 5);
}

TEST_F(IconPaletteWindow, ClicksSelectAndADoubleClickAsksForOne)
{
    filter(box, keep_all);
    object_method(box, gensym("disclosecategory"), gensym(""));
    kivtest::run_for(200);
    Listener *listener = listen_to(box);
    // Basic's header is 22 high; its grid starts under it, indented 48 by
    // the tree (three cells of 68 across), its icons in name order. The
    // first cell's icon is near its top middle: 48 + 34 across, 22 + 6 + 15
    // down.
    const double first = 48 + 34;
    EXPECT_EQ(iconpalette_probe(box, "drag", first, 45, 0), 0) << "nothing selected to drag";
    EXPECT_EQ(iconpalette_probe(box, "click", first, 45, 0), 0);
    EXPECT_EQ(object_attr_getsym(box, gensym("selectedname")), gensym("message"));
    EXPECT_EQ(iconpalette_probe(box, "click", first + 68, 45, 1), 1);
    EXPECT_EQ(object_attr_getsym(box, gensym("selectedname")), gensym("newobj"));
    symbol *name = nullptr;
    object_method(box, gensym("getname"), &name);
    EXPECT_EQ(name, gensym("newobj"));
    EXPECT_EQ(iconpalette_probe(box, "drag", first + 68, 45, 0), 1);
    kivtest::run_for(100);
    kivtest::save_view_png(window->view, {0, 0, 300, 200}, "iconpalette_selected.png");

    // Selecting in another category's grid leaves one selection in all.
    EXPECT_EQ(iconpalette_probe(box, "click", first, 22 + 62 + 22 + 20, 0), 0);
    EXPECT_EQ(object_attr_getsym(box, gensym("selectedname")), gensym("flonum"));
    EXPECT_EQ(iconpalette_probe(box, "dblclick", first, 22 + 62 + 22 + 20, 0), 0);
    EXPECT_EQ(iconpalette_probe(box, "dblclick", first + 68, 22 + 62 + 22 + 20, 0), 0)
        << "a double-click on another icon asks for nothing";
    // Past the last column nothing is hit, and the selection goes.
    EXPECT_EQ(iconpalette_probe(box, "click", 48 + 3 * 68 + 20, 22 + 62 + 22 + 20, 0), -1);
    EXPECT_EQ(object_attr_getsym(box, gensym("selectedname")), gensym(""));
    EXPECT_EQ(*listener->heard, (std::vector<std::string>{"iconaltclicked", "action makeone"}));
    object_detach_byptr(listener, box);
    delete listener->heard;
    object_free(listener);
}

}  // namespace
