// Placing new boxes against a patcher view (a small stand-in that answers
// what the controller asks of a view): boxes pasted far from what the view
// shows come to its visible corner, are selected (not in a locked view) and
// scrolled to; in presentation mode they join the presentation; with the
// mouse preference a box connected to the selection goes above or below it
// after where the mouse is.

#include "jpatcherlib/patcher_support.h"

#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/jedit.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Checks where the controller puts new boxes by giving it a view that only answers and records.
// The controller reads the visible rectangle, the presentation mode and the lock as attributes of
// the view, and the selection, scroll and edit requests it sends end up in the selected and log
// lists. Tests set the view's fields, add a box through the fixture with flags that choose how it
// is placed, then compare the box's rectangle with what was recorded. Both lists are pointers
// because object_alloc runs no C++ constructors: make_view creates them and TearDown deletes them.
struct PlaceView {
    object ob;
    double visible[4];
    long presentation;
    long locked;
    double mouse[2];  // where "screentocanvas" puts the mouse
    std::vector<object *> *selected;
    std::vector<std::string> *log;
};

long view_set_selected(PlaceView *v, void *, long argc, atom *argv)
{
    // A write replaces the whole list, so it holds the last selection sent, and a write without
    // atoms empties it.
    v->selected->clear();
    for (long i = 0; i < argc; i++)
        v->selected->push_back((object *)atom_getobj(argv + i));
    return 0;
}

void view_scroll(PlaceView *v, symbol *, long argc, atom *argv)
{
    std::string line = "scrollviewtoshow";
    for (long i = 0; i < argc; i++)
        line += " " + std::to_string((long)atom_getfloat(argv + i));
    v->log->push_back(line);
}

void view_begineditbox(PlaceView *v, symbol *, long argc, atom *argv)
{
    object *box = argc > 0 ? (object *)atom_getobj(argv) : nullptr;
    v->log->push_back(std::string("begineditbox ") + (box ? jbox_get_id(box)->name : "?"));
}

void view_screentocanvas(PlaceView *v, long, long, double *x, double *y)
{
    *x = v->mouse[0];
    *y = v->mouse[1];
}

PlaceView *make_view()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.placeview", nullptr, nullptr, sizeof(PlaceView), nullptr, 0);
        class_addmethod(k, as_method(view_scroll), "scrollviewtoshow", ATOM_GIMME, 0);
        class_addmethod(k, as_method(view_screentocanvas), "screentocanvas", ATOM_CANT, 0);
        class_addmethod(k, as_method(view_begineditbox), "begineditbox", ATOM_GIMME, 0);
        class_addattr(k, (object *)attr_offset_array_new("visiblecanvasrect", gensym("float64"), 4,
                                                         0, nullptr, nullptr, 0,
                                                         offsetof(PlaceView, visible)));
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(PlaceView, presentation)));
        class_addattr(k, (object *)attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(PlaceView, locked)));
        // Writes go to the setter, which fills the selected list, so the offsets stay at 0 and
        // name no field.
        class_addattr(k,
                      (object *)attr_offset_array_new("selectedboxes", gensym("atom"), 256, 0,
                                                      nullptr, as_method(view_set_selected), 0, 0));
        class_register(gensym("nobox"), k);
        return k;
    }();
    PlaceView *v = (PlaceView *)object_alloc(c);
    v->selected = new std::vector<object *>();
    v->log = new std::vector<std::string>();
    return v;
}

class PlaceViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        view = make_view();
        jpatchercontroller_setpatcherview(ctl, &view->ob);
    }
    void TearDown() override
    {
        // The controller lets go of the view first, so closing the patcher does not reach it. The
        // vectors are deleted before the view because they are found through it.
        jpatchercontroller_setpatcherview(ctl, nullptr);
        object_free(patcher);
        delete view->selected;
        delete view->log;
        object_free(view);
        // The preference is shared by the whole program, so it is put back for the tests that
        // follow.
        preferences_setlong("autoconnectusesmouseposition", 0);
    }
    // Makes a 40 by 20 box with the same corner in both rectangles and finds it again by id. The
    // id has to be new to the patcher, or the lookup could give an earlier box.
    object *add(const char *id, double x, double y, long flags, const char *cls = "kivtest.node")
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "{\"box\":{\"kivclass\":\"%s\",\"patching_rect\":[%g,%g,40.0,20.0],"
                      "\"presentation_rect\":[%g,%g,40.0,20.0],"
                      "\"id\":\"%s\",\"numinlets\":2,\"numoutlets\":2,\"outlettype\":[\"\",\"\"]}}",
                      cls, x, y, x, y, id);
        t_dictionary *d = dictionary_fromjson(text);
        atom a;
        atom_setobj(&a, d);
        jpatchercontroller_newobjects(ctl, flags, 1, &a);
        object_free(d);
        return jpatcher_getboxfromid(patcher, gensym(id));
    }
    t_rect rect(object *b, const char *which = "patching_rect")
    {
        t_rect r{};
        jbox_getrect(b, gensym(which), &r);
        return r;
    }
    object *patcher = nullptr;
    object *ctl = nullptr;
    PlaceView *view = nullptr;
};

TEST_F(PlaceViewTest, PastedFarAwayComesToTheVisibleCornerSelectedAndShown)
{
    const double V[4] = {1000, 2000, 400, 300};
    // The view shows x from 1000 to 1400 and y from 2000 to 2300, so a box at 100, 100 is out of
    // sight.
    std::copy(V, V + 4, view->visible);
    object *far = add("obj-1", 100, 100, 83);
    const t_rect r = rect(far);
    EXPECT_GE(r.x, 1000);
    EXPECT_LT(r.x, 1050);
    EXPECT_EQ(r.x - 1000, r.y - 2000) << "the same paste offset both ways";
    EXPECT_EQ(*view->selected, std::vector<object *>{far});
    ASSERT_FALSE(view->log->empty());
    EXPECT_EQ(view->log->back(), "scrollviewtoshow " + std::to_string((long)r.x) + " " +
                                     std::to_string((long)r.y) + " 40 20 1");

    // Boxes already in sight stay; a locked view selects nothing.
    view->locked = 1;
    object *near = add("obj-2", 1100, 2100, 83);
    EXPECT_EQ(rect(near).x, 1100);
    EXPECT_EQ(rect(near).y, 2100);
    EXPECT_EQ(*view->selected, std::vector<object *>{far});

    // Without the flags nothing is selected, moved or scrolled.
    view->locked = 0;
    // The boxes above have already logged, so the check is that the count does not grow.
    const size_t logged = view->log->size();
    object *plain = add("obj-3", 5, 5, 0);
    EXPECT_EQ(rect(plain).x, 5);
    EXPECT_EQ(view->log->size(), logged);
    EXPECT_EQ(*view->selected, std::vector<object *>{far});
}

// A setting is used up by the first box added after it, even one that has no use for it. In each
// group a later box with the same flags shows that nothing is left.
TEST_F(PlaceViewTest, OneShotSettingsApplyToTheNextBoxesOnly)
{
    // The text editor opens on a single new message box, which is then not
    // selected; a node box gets no editor.
    jpatchercontroller_setautoeditnextbox(ctl);
    object *m = add("obj-1", 10, 10, 16, "message");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*view->log, std::vector<std::string>{"begineditbox obj-1"});
    EXPECT_TRUE(view->selected->empty());
    jpatchercontroller_setautoeditnextbox(ctl);
    add("obj-2", 10, 40, 16);
    EXPECT_EQ(view->log->size(), 1u);
    add("obj-3", 10, 70, 16, "message");  // used up by the node box
    EXPECT_EQ(view->log->size(), 1u);

    jpatchercontroller_setprotoname(ctl, gensym("big"));
    object *p = add("obj-4", 10, 100, 128);
    EXPECT_STREQ(object_attr_getsym(p, gensym("prototypename"))->name, "big");
    object *q = add("obj-5", 10, 130, 128);
    EXPECT_STRNE(object_attr_getsym(q, gensym("prototypename"))->name, "big");

    jpatchercontroller_setposition(ctl, 250, 260);
    object *r = add("obj-6", 10, 160, 256);
    EXPECT_EQ(rect(r).x, 250);
    EXPECT_EQ(rect(r).y, 260);
    object *t = add("obj-7", 10, 190, 256);
    EXPECT_EQ(rect(t).x, 10);
}

TEST_F(PlaceViewTest, BoxesMadeInPresentationJoinIt)
{
    // The mode is read when a box is added, so changing the field between two adds gives one box
    // in the presentation and one outside it.
    view->presentation = 1;
    object *b = add("obj-1", 30, 40, 16);
    EXPECT_EQ(jbox_get_presentation(b), 1);
    view->presentation = 0;
    object *c = add("obj-2", 30, 80, 16);
    EXPECT_EQ(jbox_get_presentation(c), 0);
}

TEST_F(PlaceViewTest, AutoConnectionFollowsTheMouse)
{
    preferences_setlong("autoconnectusesmouseposition", 1);
    object *a = add("obj-1", 100, 100, 0);
    struct Case {
        double mx, my;
        bool above;
        long io;  // the inlet or outlet of A nearest the mouse
    };
    // A covers x 100 to 140 and y 100 to 120. A mouse at 135, 80 is above it and near its right
    // end, so inlet 1 is expected; at 100, 150 it is below and at the left end, so outlet 0 is.
    const Case cases[] = {
        {135, 80, true, 1}, {102, 95, true, 0}, {135, 130, false, 1}, {100, 150, false, 0}};
    int n = 0;
    for (const Case &c : cases) {
        view->mouse[0] = c.mx, view->mouse[1] = c.my;
        // Selecting A on each pass makes it the box to connect to, whatever the previous add left
        // selected.
        jpatchercontroller_setselection(ctl, 1, &a, 0, nullptr);
        const std::string id = "new-" + std::to_string(++n);
        object *b = add(id.c_str(), 300, 300, 1024);
        const t_rect rb = rect(b);
        // The new box is 20 high and keeps a gap of 10. Above A its top is at 70 and its bottom at
        // 90; below A, which ends at 120, its top is at 130. The y of 300 it was given is dropped.
        EXPECT_EQ(rb.y, c.above ? 100 - 20 - 10 : 100 + 20 + 10) << id;
        object *line = nullptr;
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == b || jpatchline_get_box2(l) == b)
                line = l;
        ASSERT_NE(line, nullptr) << id;
        // A new box above A feeds one of A's inlets, so A is the cord's second box; below A it is
        // fed by one of A's outlets.
        if (c.above) {
            EXPECT_EQ(jpatchline_get_box2(line), a);
            EXPECT_EQ(jpatchline_get_inletnum(line), c.io);
        } else {
            EXPECT_EQ(jpatchline_get_box1(line), a);
            EXPECT_EQ(jpatchline_get_outletnum(line), c.io);
        }
        // The cord runs straight up or down.
        double sx, sy, ex, ey;
        // Equal x at both ends means the new box also moved sideways from its given x of 300,
        // since A's own inlets and outlets lie between 100 and 140.
        jpatchline_getstartpoint(line, &sx, &sy);
        jpatchline_getendpoint(line, &ex, &ey);
        EXPECT_EQ(sx, ex) << id;
    }
}

}  // namespace
