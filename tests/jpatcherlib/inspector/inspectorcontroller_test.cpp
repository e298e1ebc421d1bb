// The inspector window's controller over a stand-in patcher view: it
// follows the view's first selection (a click brackets no drag), waits for
// the end of a transaction, names its box's font as one value, forwards
// "undo" only to a view that still exists, and hands the column widths of a
// hidden inspector view on to the next inspector box.

#include "jpatcherlib/clue/clue_support.h"
#include "kiv/jclue.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "kivtest.inspview": the patcher view as the controller sees it: its
// selection, its patcher and the commands forwarded to it.
struct InspView {
    object ob;
    object *patcher;
    std::vector<object *> *selection;
};

long view_getselection(InspView *v, void *, long *count, atom **atoms)
{
    *count = (long)v->selection->size();
    *atoms = (atom *)sysmem_newptr((t_ptr_size)((*count + 1) * sizeof(atom)));
    for (long i = 0; i < *count; i++)
        atom_setobj(*atoms + i, (*v->selection)[(size_t)i]);
    return 0;
}

void view_free(InspView *v) { delete v->selection; }

kivclass *view_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.inspview", nullptr, as_method(view_free), sizeof(InspView),
                                nullptr, 0, 0);
        class_addattr(k, (object *)attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                                   offsetof(InspView, patcher)));
        class_addattr(k, (object *)attr_offset_new("selectedboxes", gensym("object"), 0,
                                                   as_method(view_getselection), nullptr, 0));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

InspView *make_view(object *patcher)
{
    InspView *v = (InspView *)object_alloc(view_class());
    v->patcher = patcher;
    v->selection = new std::vector<object *>;
    return v;
}

object *box_of(object *controller)
{
    return (object *)object_method(controller, gensym("getinspector"));
}

// The first object the inspector shows.
object *inspectee(object *controller)
{
    object *box = box_of(controller), *r = nullptr, *first = nullptr;
    if (!box || jinspector_lookupattr(box, gensym("patching_rect"), &r) != 0)
        return nullptr;
    object_method(r, gensym("getfirstobject"), &first);
    return first;
}

class InspectorWindow : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        jinspector_initclass();
        a = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-1",
            "patching_rect": [10, 10, 40, 20]}})");
        b = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-2",
            "patching_rect": [80, 10, 40, 20]}})");
        view = make_view(patcher);
        controller = inspectorcontroller_setup((object *)view, 0, nullptr, 0);
    }
    void TearDown() override
    {
        if (view)
            object_free(view);
        inspectorcontroller_setup(nullptr, 0, nullptr, 0);
        OnePatcherTest::TearDown();
    }
    void select(std::vector<object *> boxes)
    {
        *view->selection = boxes;
        object_attr_touch(view, gensym("selectedboxes"));
    }
    object *a = nullptr, *b = nullptr, *controller = nullptr;
    InspView *view = nullptr;
};

TEST_F(InspectorWindow, FollowsTheFirstSelectionAndTransactions)
{
    ASSERT_NE(controller, nullptr);
    // No drag ever began: the first click's selection is shown at once.
    select({a});
    ASSERT_NE(box_of(controller), nullptr);
    EXPECT_EQ(inspectee(controller), a);
    // Inside a transaction the inspector waits for its end.
    object_notify(view, gensym("begintransaction"), nullptr);
    select({b});
    EXPECT_EQ(inspectee(controller), a);
    object_notify(view, gensym("endtransaction"), nullptr);
    EXPECT_EQ(inspectee(controller), b);
    // During a drag, selection changes wait for its end as well.
    object_notify(view, gensym("startdrag"), nullptr);
    select({a, b});
    EXPECT_EQ(inspectee(controller), b);
    object_notify(view, gensym("enddrag"), nullptr);
    EXPECT_EQ(inspectee(controller), a);
}

// With nothing left to inspect, the hover help of its rows goes too.
TEST_F(InspectorWindow, NothingToInspectClearsTheClue)
{
    select({a});
    jclue_writetext(0, "value", "a row's help");
    inspectorcontroller_setup((object *)view, 0, nullptr, 0);
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"", "", 0}));
}

TEST_F(InspectorWindow, BoxFontNameWithASpaceStaysOneValue)
{
    select({a});
    object *box = box_of(controller);
    ASSERT_NE(box, nullptr);
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(box, gensym("fontname"), &count, &atoms);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(atoms), preferences_defaultsystemfontname());
    EXPECT_NE(std::string(atom_getsym(atoms)->name).find(' '), std::string::npos);
    sysmem_freeptr(atoms);
}

TEST_F(InspectorWindow, UndoReachesOnlyAViewThatStillExists)
{
    select({a});
    object *box = box_of(controller), *r = nullptr;
    ASSERT_EQ(jinspector_lookupattr(box, gensym("value"), &r), 0);
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(box, gensym("dv"));
    atom v;
    atom_setlong(&v, 4);
    jdataview_begincellchange(dv, gensym("value"), r);
    jdataview_setcellvalue(dv, gensym("value"), r, 1, &v);
    jdataview_endcellchange(dv, gensym("value"), r);
    ASSERT_EQ(object_attr_getlong(a, gensym("value")), 4);
    atom result{};
    object_method_typed(controller, gensym("undo"), 0, nullptr, &result);
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 0);
    object_method_typed(controller, gensym("redo"), 0, nullptr, &result);
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 4);
    object_free(view);
    view = nullptr;
    // The view told the controller it went; nothing reads it afterwards,
    // and the command has nowhere to go.
    EXPECT_EQ(box_of(controller), nullptr);
    object_method_typed(controller, gensym("undo"), 0, nullptr, &result);
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 4);
}

object *tab_of(object *controller)
{
    object *box = box_of(controller);
    object *p = box ? jbox_get_patcher(box) : nullptr;
    for (object *b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("tab"))
            return b;
    return nullptr;
}

// The widths the inspector's view was left with come back in the next
// inspector box, and a new look gives the tab row the system font again.
TEST_F(InspectorWindow, ColumnWidthsOfAHiddenViewGoToTheNextBox)
{
    select({a});
    object *box = box_of(controller);
    ASSERT_NE(box, nullptr);
    // The box in a view, as in the window, with its value column widened.
    atom args[2];
    atom_setobj(args, jbox_get_patcher(box));
    atom_setsym(args + 1, gensym(""));
    object *shown = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(shown, nullptr);
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(box, gensym("dv"));
    t_jcolumn *value = jdataview_getnamedcolumn(dv, gensym("value"));
    ASSERT_NE(value, nullptr);
    const long before = jcolumn_getwidth(value);
    jcolumn_setwidth(value, before + 57);
    t_dictionary *left = nullptr;
    jdataview_savecolumnwidths(dv, &left);
    ASSERT_NE(left, nullptr);
    int64_t widened = 0;
    ASSERT_EQ(dictionary_getlong(left, gensym("value"), &widened), 0);
    ASSERT_NE(widened, before);

    object_method(controller, gensym("patcherview_invis"), shown);
    object_free(shown);
    select({b});
    box = box_of(controller);
    ASSERT_NE(box, nullptr);
    dv = (t_jdataview *)object_attr_getobj(box, gensym("dv"));
    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(left, &count, &keys), 0);
    EXPECT_GT(count, 1);
    for (long i = 0; i < count; i++) {
        int64_t width = 0;
        dictionary_getlong(left, keys[i], &width);
        t_jcolumn *c = jdataview_getnamedcolumn(dv, keys[i]);
        ASSERT_NE(c, nullptr) << keys[i]->name;
        EXPECT_EQ(jcolumn_getvisible(c), width != 0) << keys[i]->name;
        if (width) {
            EXPECT_EQ(jcolumn_getwidth(c), width) << keys[i]->name;
        }
    }
    dictionary_freekeys(left, count, keys);
    object_free(left);

    // Hidden again while shown nowhere: the widths kept stay.
    object_method(controller, gensym("patcherview_invis"), nullptr);
    select({a});
    dv = (t_jdataview *)object_attr_getobj(box_of(controller), gensym("dv"));
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dv, gensym("value"))), widened);

    object *tab = tab_of(controller);
    ASSERT_NE(tab, nullptr);
    object_attr_setsym(tab, gensym("fontname"), gensym("Courier"));
    object_method(controller, gensym("updatelookandfeel"));
    EXPECT_EQ(object_attr_getsym(tab, gensym("fontname")), preferences_defaultsystemfontname());
}

}  // namespace

namespace {

// "kivtest.prefs": an object inspected on its own, which logs what its
// inspector window tells it.
struct Prefs {
    object ob;
    int64_t level;
};

std::vector<std::string> &prefs_log()
{
    static std::vector<std::string> log;
    return log;
}

void prefs_notify(Prefs *, symbol *, symbol *msg, object *, void *data)
{
    if (msg == gensym("inspectorchange"))
        prefs_log().push_back(std::string("inspectorchange ") + ((symbol *)data)->name);
}

Prefs *make_prefs()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.prefs", nullptr, nullptr, sizeof(Prefs), nullptr, 0, 0);
        class_addmethod(k, as_method(prefs_notify), "notify", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(Prefs, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (Prefs *)object_alloc(c);
}

TEST(SingleInspector, OneWindowPerObjectWhoseEditsItHears)
{
    jinspector_initclass();
    Prefs *p = make_prefs();
    object *w = singleinspector_new((object *)p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(singleinspector_new((object *)p), w);
    object *box = (object *)object_method(w, gensym("getinspector"));
    ASSERT_NE(box, nullptr);
    object *r = nullptr;
    ASSERT_EQ(jinspector_lookupattr(box, gensym("level"), &r), 0);
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(box, gensym("dv"));
    atom v;
    atom_setlong(&v, 3);
    prefs_log().clear();
    jdataview_begincellchange(dv, gensym("value"), r);
    jdataview_setcellvalue(dv, gensym("value"), r, 1, &v);
    jdataview_endcellchange(dv, gensym("value"), r);
    EXPECT_EQ(p->level, 3);
    EXPECT_EQ(prefs_log(), std::vector<std::string>{"inspectorchange level"});
    // The object going takes its window with it; a new object gets its own.
    object_free(p);
    Prefs *q = make_prefs();
    object *w2 = singleinspector_new((object *)q);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ((object *)object_attr_getobj(w2, gensym("inspectee")), (object *)q);
    object_free(q);
}

}  // namespace
