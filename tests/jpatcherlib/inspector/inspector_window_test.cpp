// The inspector window on a real patcher window (the test runs itself again
// under Xvfb): a selected box's attributes are listed in category sections;
// a colour changed in the inspector is one step that undo in the patcher
// takes back, and copying it puts it on the clipboard as a dictionary; the
// column widths the window closes with are the next inspector's. The
// All tab is chosen in the tab row. The sidebar inspector in the patcher
// window's drawer shows its tab row, and a click on the All tab lists the
// categories. With KIV_SCREENSHOTS set, the windows are written there as
// inspector_window.png, sidebar_inspector_tabs.png and
// sidebar_inspector_category.png (committed beside this file).

#include "jpatcherlib/patcher_support.h"
#include "kiv/method.h"

#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/commands.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jinspector.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jwind.h"
#include "kiv/patcher.h"
#include "probes/probes.h"
#include "kiv/kivapplication.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "kivtest.swatch": a box with a colour, a level and a name, each in a
// category of its own.
struct Swatch {
    t_jbox box;
    double shade[4];
    double level;
    symbol *label;
};

void *swatch_new(symbol *, long argc, atom *argv);
void swatch_free(Swatch *x) { jbox_free(&x->box); }

kivclass *swatch_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.swatch", as_method(swatch_new), as_method(swatch_free),
                                sizeof(Swatch), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        symbol *sym = gensym("symbol");
        class_addattr(k, (object *)attr_offset_array_new("shade", gensym("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(Swatch, shade)));
        class_addattr(k, (object *)attr_offset_new("level", gensym("float64"), 0, nullptr, nullptr,
                                                   offsetof(Swatch, level)));
        class_addattr(k, (object *)attr_offset_new("label", sym, 0, nullptr, nullptr,
                                                   offsetof(Swatch, label)));
        class_attr_addattr_parse(k, gensym("shade"), "style", sym, 0, "rgba");
        class_attr_addattr_parse(k, gensym("shade"), "category", sym, 0, "Color");
        class_attr_addattr_parse(k, gensym("shade"), "label", sym, 0, "\"Swatch Colour\"");
        class_attr_addattr_parse(k, gensym("level"), "category", sym, 0, "Value");
        class_attr_addattr_parse(k, gensym("level"), "style", sym, 0, "\"\"");
        class_attr_addattr_parse(k, gensym("label"), "category", sym, 0, "Value");
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *swatch_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    Swatch *x = (Swatch *)object_alloc(swatch_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->shade[0] = 0.8;
    x->shade[3] = 1.;
    x->label = gensym("swatch");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

double red_of(object *box)
{
    double c[4] = {};
    object_attr_getdouble_array(box, gensym("shade"), 4, c);
    return c[0];
}

// A patcher window with one swatch box, selected in its view.
struct SelectedSwatch {
    object *patcher = nullptr, *box = nullptr, *view = nullptr;
    atom sel{};
};

void open_selected_swatch(SelectedSwatch &w)
{
    kivapplication_init();
    jinspector_initclass();
    swatch_class();
    w.patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(w.patcher, nullptr);
    w.box = make_box(w.patcher, R"({"box": {"kivclass": "kivtest.swatch", "id": "obj-1",
        "patching_rect": [30, 30, 60, 40]}})");
    ASSERT_NE(w.box, nullptr);
    object_method(w.patcher, gensym("vis"));
    run_for(300);
    w.view = jpatcher_get_firstview(w.patcher);
    ASSERT_NE(w.view, nullptr);
    atom_setobj(&w.sel, w.box);
    object_attr_setvalueof(w.view, gensym("selectedboxes"), 1, &w.sel);
}

object *tab_row_of(object *inspector)
{
    for (object *b = jpatcher_get_firstobject(jbox_get_patcher(inspector)); b;
         b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("tab"))
            return b;
    return nullptr;
}

TEST(InspectorWindowOnScreen, ShowsTheSelectionAndUndoesAColourInThePatcher)
{
    if (!with_display())
        return;
    TempTree dir;
    SelectedSwatch on;
    open_selected_swatch(on);
    if (HasFatalFailure())
        return;
    object *patcher = on.patcher, *box = on.box, *view = on.view;
    atom sel = on.sel;
    long windows = jwind_getcount();
    object *controller = inspectorcontroller_setup(view, 1, &sel, 0);
    ASSERT_NE(controller, nullptr);
    object *inspector = (object *)object_method(controller, gensym("getinspector"));
    ASSERT_NE(inspector, nullptr);
    // The All tab, chosen in the window's tab row.
    object *tabrow = tab_row_of(inspector);
    ASSERT_NE(tabrow, nullptr);
    object_method(tabrow, gensym("int"), (void *)(intptr_t)3);
    inspectorcontroller_vis(controller, 0);
    run_for(600);
    ASSERT_EQ(jwind_getcount(), windows + 1);
    // The window's view asks the controller about commands and tells it
    // when it hides (which keeps the column widths).
    object *insview = jpatcher_get_firstview(jbox_get_patcher(inspector));
    ASSERT_NE(insview, nullptr);
    EXPECT_EQ((object *)object_attr_getobj(insview, gensym("owner")), controller);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "inspector_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 5000u);

    // A colour set in the inspector, then undone in the patcher.
    object *row = nullptr;
    ASSERT_EQ(jinspector_lookupattr(inspector, gensym("shade"), &row), 0);
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(inspector, gensym("dv"));
    atom blue[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(blue + i, i == 2 || i == 3 ? 1. : 0.);
    jdataview_begincellchange(dv, gensym("value"), row);
    jdataview_setcellvalue(dv, gensym("value"), row, 4, blue);
    jdataview_endcellchange(dv, gensym("value"), row);
    EXPECT_EQ(red_of(box), 0.);
    jpatchercontroller_undo(jpatcher_get_controller(patcher));
    run_for(100);
    EXPECT_DOUBLE_EQ(red_of(box), 0.8);
    // Redo from the inspector window reaches the same patcher.
    atom none{};
    object_method_typed(controller, gensym("redo"), 0, nullptr, &none);
    EXPECT_EQ(red_of(box), 0.);

    // The attribute travels through the clipboard as a dictionary.
    jdataview_selectcell(dv, gensym("value"), row);
    run_for(100);
    object_method_typed(controller, gensym("copy"), 0, nullptr, &none);
    object *clip = (object *)object_new(gensym("nobox"), gensym("clipboard"));
    ASSERT_NE(clip, nullptr);
    t_dictionary *copied = nullptr;
    object_method(clip, gensym("todictionary"), &copied);
    object_free(clip);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(compact(copied), R"({"attributes":{"shade":[0.0,0.0,1.0,1.0]}})");
    object_free(copied);

    // The inspector's window closes as a user closes it, its value column
    // widened: the next inspector has the widths it was left with.
    jcolumn_setwidth(jdataview_getnamedcolumn(dv, gensym("value")), 230);
    run_for(50);
    t_dictionary *left = nullptr;
    jdataview_savecolumnwidths(dv, &left);
    ASSERT_NE(left, nullptr);
    int64_t width = 0;
    EXPECT_EQ(dictionary_getlong(left, gensym("value"), &width), 0);
    object_free(left);
    EXPECT_GT(width, 0);
    if (object *owner = (object *)object_method(w, gensym("getowner")))
        object_method(owner, gensym("close"));
    run_for(100);
    inspectorcontroller_setup(view, 0, nullptr, 0);
    inspectorcontroller_setup(view, 1, &sel, 0);
    inspector = (object *)object_method(controller, gensym("getinspector"));
    ASSERT_NE(inspector, nullptr);
    dv = (t_jdataview *)object_attr_getobj(inspector, gensym("dv"));
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dv, gensym("value"))), width);

    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

// What the All tab's category menu listed, and the category to choose.
struct CategoryMenu {
    std::vector<std::string> items;
    std::string pick;
};

long category_menu_hook(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto &shown = *static_cast<CategoryMenu *>(ctx);
    t_jpopupmenu_iteminfo info;
    long chosen = 0;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        shown.items.push_back(info.text);
        if (shown.pick == info.text)
            chosen = info.itemid;
    }
    return chosen;
}

// The sidebar inspector of a selected box has its tab row above the rows;
// a click on the All tab lists the categories, and the one chosen is the
// only section left open.
TEST(InspectorWindowOnScreen, TheSidebarShowsItsTabRowAndTheAllTabsCategories)
{
    if (!with_display())
        return;
    SelectedSwatch on;
    open_selected_swatch(on);
    if (HasFatalFailure())
        return;
    object *patcher = on.patcher, *view = on.view;
    object_method_typed(view, gensym("inspector"), 0, nullptr, nullptr);
    run_for(500);
    object *drawer = (object *)object_attr_getobj(view, gensym("drawercontroller"));
    ASSERT_NE(drawer, nullptr);
    object *shown = (object *)object_attr_getobj(drawer, gensym("activeview"));
    ASSERT_NE(shown, nullptr);
    object *sidebar = (object *)object_attr_getobj(shown, gensym("owner"));
    ASSERT_NE(sidebar, nullptr);
    object *inspector = (object *)object_method(sidebar, gensym("getinspector"));
    ASSERT_NE(inspector, nullptr);
    object *tabrow = tab_row_of(inspector);
    ASSERT_NE(tabrow, nullptr);

    // The row spans the drawer's view at its top; the rows begin under it.
    t_rect view_rect{}, row_rect{}, rows_rect{};
    jbox_get_rect_for_view(tabrow, shown, &row_rect);
    jbox_get_rect_for_view(inspector, shown, &rows_rect);
    long n = 0;
    atom *r = nullptr;
    object_attr_getvalueof(shown, gensym("rect"), &n, &r);
    ASSERT_GE(n, 4);
    view_rect = {atom_getfloat(r), atom_getfloat(r + 1), atom_getfloat(r + 2),
                 atom_getfloat(r + 3)};
    sysmem_freeptr(r);
    EXPECT_GT(view_rect.width, 100.);
    EXPECT_EQ(row_rect.x, 0.);
    EXPECT_EQ(row_rect.y, 0.);
    EXPECT_EQ(row_rect.width, view_rect.width);
    EXPECT_EQ(row_rect.height, 30.);
    EXPECT_EQ(rows_rect.y, 30.);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(jwind_writeimage(w, shot("sidebar_inspector_tabs.png").c_str()), 0);

    // A click on the All tab, the last of four.
    CategoryMenu menu;
    menu.pick = "Value";
    jpopupmenu_setshowhook(category_menu_hook, &menu);
    const double x = row_rect.x + row_rect.width * 3.5 / 4, y = row_rect.y + row_rect.height / 2;
    EXPECT_EQ(patcherview_mouseevent(shown, "down", x, y, 0, 1), 0);
    EXPECT_EQ(patcherview_mouseevent(shown, "up", x, y, 0, 1), 0);
    jpopupmenu_setshowhook(nullptr, nullptr);
    run_for(200);
    EXPECT_EQ(object_attr_getlong(tabrow, gensym("activetab")), 3);
    EXPECT_NE(std::find(menu.items.begin(), menu.items.end(), "Color"), menu.items.end());
    EXPECT_NE(std::find(menu.items.begin(), menu.items.end(), "Value"), menu.items.end());
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(inspector, gensym("dv"));
    ASSERT_NE(dv, nullptr);
    // Of the category sections, only the chosen one is open.
    int categories = 0;
    for (long i = 0; i < jdataview_numsections(dv); i++) {
        t_jdataview_section *section = jdataview_getnthsection(dv, i);
        symbol *name = jdataview_section_getname(dv, section);
        if (!name ||
            std::find(menu.items.begin(), menu.items.end(), name->name) == menu.items.end())
            continue;
        categories++;
        EXPECT_EQ(jdataview_section_isopen(dv, section) != 0, name == gensym("Value"))
            << name->name;
    }
    EXPECT_GE(categories, 2);
    EXPECT_EQ(jwind_writeimage(w, shot("sidebar_inspector_category.png").c_str()), 0);

    object_method(patcher, gensym("wclose"));
    run_for(200);
}

}  // namespace
