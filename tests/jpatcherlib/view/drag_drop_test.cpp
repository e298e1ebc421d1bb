// Drops: where jdrag_createobject puts a box (the drop point, the index's
// step, a box named as the location, a rectangle of its own) and that undo
// takes it back; which action a drop runs and to whom it goes; the patcher
// view as a drop target, driven stage by stage as the toolkit would, with
// toolkit and desktop-file drags, refusals and the hover timer.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/test_classes.h"
#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/headless_view.h"
#include "support/temp_tree.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kivtest::as_method;

template <typename F> F as_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(m));
}

const char *kFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [{"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a",
                     "patching_rect": [50.0, 60.0, 80.0, 22.0]}}]}})";

// The object a drag carries: it logs what the drag tells it and answers
// "selectdropped" with its own choice.
struct Carried {
    object ob;
    symbol *dragrole;
    long select;
};

std::vector<std::string> &carried_log()
{
    static std::vector<std::string> log;
    return log;
}

void carried_getname(Carried *, symbol **out) { *out = gensym("carried"); }
void carried_selectdropped(Carried *x, long *flag)
{
    carried_log().push_back("selectdropped");
    *flag = x->select;
}
void carried_created(Carried *, object *box)
{
    carried_log().push_back(std::string("created ") + (box ? "box" : "null"));
}

object *make_carried(long select)
{
    static kivclass *c = [] {
        kivclass *k = class_new("dragtest_carried", nullptr, nullptr, sizeof(Carried), nullptr, 0);
        class_addmethod(k, as_method(carried_getname), "getname", ATOM_CANT, 0);
        class_addmethod(k, as_method(carried_selectdropped), "selectdropped", ATOM_CANT, 0);
        class_addmethod(k, as_method(carried_created), "dragobjectcreated", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("dragrole", gensym("symbol"), 0, nullptr,
                                                   nullptr, offsetof(Carried, dragrole)));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = (Carried *)object_alloc(c);
    x->dragrole = S("object");
    x->select = select;
    return &x->ob;
}

// A receiver whose two actions log their arguments and answer their name.
std::vector<std::string> &receiver_log()
{
    static std::vector<std::string> log;
    return log;
}

void *receiver_action(object *, t_jdrag *, void *nothing, object *view, void *argument,
                      const char *name)
{
    receiver_log().push_back(std::string(name) + (nothing ? " +" : " 0") + (view ? " view" : "") +
                             " " + (argument ? ((symbol *)argument)->name : "-"));
    return (void *)name;
}
void *receiver_a(object *x, t_jdrag *d, void *n, object *v, void *arg)
{
    return receiver_action(x, d, n, v, arg, "a");
}
void *receiver_b(object *x, t_jdrag *d, void *n, object *v, void *arg)
{
    return receiver_action(x, d, n, v, arg, "b");
}

object *make_receiver()
{
    static kivclass *c = [] {
        kivclass *k = class_new("dragtest_receiver", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(receiver_a), "drag_a", ATOM_CANT, 0);
        class_addmethod(k, as_method(receiver_b), "drag_b", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

class DragDropTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override { open(kFixture); }
    // The newest box's class and position, "kivclass x y".
    std::string last_box()
    {
        object *last = nullptr;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            last = b;
        if (!last || jpatcher_get_count(patcher) < 2)
            return "(none)";
        t_rect r{};
        jbox_get_patching_rect(last, &r);
        // The box's own class: an object box is "newobj" whatever it holds.
        return std::string(object_classname(last)->name) + " " + std::to_string((int)r.x) + " " +
               std::to_string((int)r.y);
    }
    long probe(const char *stage, const std::string &text, double x = 0, double y = 0)
    {
        return patcherview_dragprobe(view, stage, text.c_str(), x, y);
    }
};

t_dictionary *newobj_box(const char *text)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("newobj"));
    dictionary_appendstring(d, S("text"), text);
    return d;
}

}  // namespace

TEST_F(DragDropTest, CreateObjectPlacesBoxesAndUndoTakesThemBack)
{
    struct Case {
        const char *name;
        double x, y;
        long index;
        bool besideBox;
        bool ownRect;
        std::string placed;
    } cases[] = {
        {"drop point, index 2", 100, 200, 2, false, false, "newobj 130 230"},
        {"drop point, index 0", 12.4, 7.6, 0, false, false, "newobj 12 8"},
        {"beside obj-1", 100, 200, 2, true, false, "newobj 80 50"},
        {"own rectangle", 100, 200, 1, false, true, "newobj 300 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t_jdrag *drag = jdrag_new();
        jdrag_setlocation(drag, c.x, c.y);
        if (c.besideBox)
            jdrag_setboxlocation(drag, box("obj-1"));
        t_dictionary *d = newobj_box("print dropped");
        if (c.ownRect) {
            atom r[4];
            atom_setfloat(r, 300);
            atom_setfloat(r + 1, 10);
            atom_setfloat(r + 2, 60);
            atom_setfloat(r + 3, 22);
            dictionary_appendatoms(d, S("patching_rect"), 4, r);
        }
        object *made = jdrag_createobject(drag, view, d, c.index);
        object_free(d);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(last_box(), c.placed);
        EXPECT_EQ(jdrag_takeboxlocation(drag), nullptr) << "a box location serves once";
        jpatchercontroller_undo(jpatcher_get_controller(patcher));
        EXPECT_EQ(jpatcher_get_count(patcher), 1) << "one undo step";
    }
    // Without a view there is no patcher to make the box in.
    t_dictionary *d = newobj_box("print nowhere");
    EXPECT_EQ(jdrag_createobject(jdrag_new(), nullptr, d, 0), nullptr);
    object_free(d);
}

TEST_F(DragDropTest, ProcessDropRunsOneActionOnTheGivenReceiver)
{
    object *receiver = make_receiver();
    object *other = make_receiver();
    t_jdrag *drag = jdrag_new();
    object *carried = make_carried(1);
    jdrag_addsource(drag, carried);
    EXPECT_EQ(jdrag_process_drop(drag, receiver, view, S("dropaction"), nullptr, 0, 0), nullptr)
        << "no action collected";
    EXPECT_TRUE(receiver_log().empty());
    jdrag_add(drag, other, S("drag_a"), "First %s", S("one"));
    jdrag_add(drag, other, S("drag_b"), "Second %s", S("two"));
    jdrag_add(drag, other, S("drag_b"), "Third", S("three"));
    // A drop from outside the program (no source component) never asks
    // which action, even when the menu is forced.
    object_attr_setlong(drag, S("forcemenu"), 1);
    carried_log().clear();
    void *result = jdrag_process_drop(drag, receiver, view, S("dropaction"), nullptr, 10.5, 3.5);
    EXPECT_STREQ((const char *)result, "a");
    EXPECT_EQ(receiver_log(), std::vector<std::string>{"a 0 view one"});
    EXPECT_EQ(carried_log(), std::vector<std::string>{"selectdropped"});
    // The drop location is rounded to whole units.
    double x = 0, y = 0;
    jdrag_getlocation(drag, view, &x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(jdrag_getselectdropped(drag), 1);

    object_free(carried);
    object_free(receiver);
    object_free(other);
}

TEST_F(DragDropTest, SelectDroppedAndCreatedNoticeReachTheItem)
{
    for (long select : {1L, 0L}) {
        SCOPED_TRACE(select);
        object *carried = make_carried(select);
        t_jdrag *drag = jdrag_new();
        jdrag_addsource(drag, carried);
        carried_log().clear();
        // The patcher's own drop message runs the first action it offers
        // for an object drag: a box of that name at the drop point.
        EXPECT_EQ(jpatcher_acceptsdrag(patcher, drag, view), 1);
        ASSERT_GT(jdrag_getactioncount(drag), 0);
        object_method(patcher, S("dragdrop"), drag, view, (void *)view, (void *)(long)140,
                      (void *)(long)90);
        EXPECT_EQ(carried_log().front(), "selectdropped");
        EXPECT_EQ(carried_log().back(), "created box");
        EXPECT_EQ(last_box(), "newobj 140 90");
        jpatchercontroller_undo(jpatcher_get_controller(patcher));
        object_free(carried);
    }
}

TEST_F(DragDropTest, ViewTakesToolkitDragsAtTheCanvasPoint)
{
    const std::string own = jdrag_url_tostring("object:print");
    EXPECT_EQ(probe("interested", own), 1);
    t_jdrag *drag = jdrag_fromstring(own.c_str());
    EXPECT_GT(jdrag_getactioncount(drag), 0);
    probe("enter", own, 130, 70);
    EXPECT_EQ(probe("hovering", own), 0) << "actions were offered";
    probe("move", own, 135, 75);
    probe("drop", own, 140, 80);
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
    EXPECT_EQ(last_box(), "newobj 140 80");

    // Hostile descriptions reach nothing: no interest, no drop.
    for (const char *text : {"", "0x1234", "object:print", "(nil)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(probe("interested", text), 0);
        probe("drop", text, 10, 10);
    }
    EXPECT_EQ(jpatcher_get_count(patcher), 2);

    // A drag that offers nothing waits on a hover timer, which leaving stops;
    // its drop fails and makes nothing.
    drag = jdrag_new();
    const std::string empty = jdrag_tostring(drag);
    EXPECT_EQ(probe("interested", empty), 0);
    probe("enter", empty, 10, 10);
    EXPECT_EQ(probe("hovering", empty), 1);
    probe("exit", empty);
    EXPECT_EQ(probe("hovering", empty), 0);
    probe("enter", empty, 10, 10);
    probe("drop", empty, 10, 10);
    EXPECT_EQ(probe("hovering", empty), 0);
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
}

TEST_F(DragDropTest, DesktopFilesBuiltOnceAndARefusalKeepsTheOffer)
{
    kivtest::TempTree tree;
    const std::string one = tree.file("notes one.txt", "hello").string();
    const std::string two = tree.file("two.txt", "again").string();
    const std::string files = one + "\n" + two;
    ASSERT_EQ(probe("fileinterested", files), 1);
    long isnew = 1;
    t_jdrag *drag = jdrag_getkeyeddrag(S((one + two).c_str()), &isnew);
    EXPECT_EQ(isnew, 0) << "the drag of this file list";
    ASSERT_EQ(jdrag_itemcount(drag), 2);
    object *first = jdrag_getobject(drag, 0);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("textfile"), 0), 1);
    const long offered = jdrag_getactioncount(drag);
    ASSERT_GT(offered, 0);

    // A locked patcher that may not be edited refuses text files: the
    // unlocked one's offer stays.
    t_dictionary *locked_doc = dictionary_fromjson(R"({"locked": 1})");
    object *locked = jpatcher_new_fromdictionary(locked_doc);
    object_free(locked_doc);
    others.push_back(locked);
    object *locked_view = make_view(locked);
    object_attr_setlong(locked, S("noedit"), 1);
    EXPECT_EQ(patcherview_dragprobe(locked_view, "fileinterested", files.c_str(), 0, 0), 0);
    EXPECT_EQ(jdrag_getactioncount(drag), offered);
    EXPECT_EQ(jdrag_getobject(drag, 0), first) << "the same file list keeps its items";

    // One that could take them unlocked claims the drag with nothing to
    // offer while locked, and stays locked; the unlocked view, reached
    // again, asks its own patcher before it takes the drop.
    object_attr_setlong(locked, S("noedit"), 0);
    EXPECT_EQ(patcherview_dragprobe(locked_view, "fileinterested", files.c_str(), 0, 0), 1);
    EXPECT_EQ(jdrag_getactioncount(drag), 0);
    EXPECT_EQ(jpatcher_get_locked(locked), 1);
    patcherview_dragprobe(locked_view, "filedrop", files.c_str(), 10, 10);
    EXPECT_EQ(jpatcher_get_count(locked), 0);

    probe("fileenter", files, 20, 20);
    EXPECT_EQ(jdrag_getactioncount(drag), offered);
    probe("filemove", files, 30, 30);
    probe("filedrop", files, 30, 30);
    EXPECT_EQ(probe("hovering", files), 0);
    ASSERT_EQ(jpatcher_get_count(patcher), 2);
    // Files outside the search path keep their full path.
    const std::string document = kivtest::write_document(patcher);
    EXPECT_NE(document.find(tree.root.filename().string()), std::string::npos) << document;
    EXPECT_NE(document.find("notes one.txt"), std::string::npos) << document;
}

// A drop offered from outside a drag gesture, to the patcher or to its
// view, lands at the middle of what the view shows, with this patcher's own
// actions; a locked view takes nothing.
TEST_F(DragDropTest, InsertedDragsLandAtTheMiddleOfTheView)
{
    const std::string own = jdrag_url_tostring("object:print");
    t_jdrag *drag = jdrag_fromstring(own.c_str());
    ASSERT_NE(drag, nullptr);
    t_rect shown = {0, 0, 0, 0};
    object_method(view, S("getvisiblecanvasrect"), &shown);
    ASSERT_GT(shown.width, 0);
    const std::string middle = "newobj " + std::to_string((int)(shown.x + shown.width / 2)) + " " +
                               std::to_string((int)(shown.y + shown.height / 2));
    struct Way {
        const char *name;
        object *receiver;
        const char *message;
    } const ways[] = {{"the patcher's insertdrag", patcher, "insertdrag"},
                      {"the view's dragincenter", view, "dragincenter"}};
    long count = jpatcher_get_count(patcher);
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // An action another target offered is not run here.
        jdrag_add(drag, patcher, S("drag_nosuchaction"), "stale", nullptr);
        if (way.receiver == view)
            object_method(view, S(way.message), drag);
        else
            object_method(patcher, S(way.message), drag, view);
        ASSERT_EQ(jpatcher_get_count(patcher), ++count);
        EXPECT_EQ(last_box(), middle);
    }

    object_method(view, S("lock"));
    ASSERT_EQ(patcherview_get_locked(view), 1);
    object_method(patcher, S("insertdrag"), drag, view);
    object_method(view, S("dragincenter"), drag);
    EXPECT_EQ(jpatcher_get_count(patcher), count);
}
