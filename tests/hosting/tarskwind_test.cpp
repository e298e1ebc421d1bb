// The host device window ("tarskwind"): a patcher view's device shown inside
// a window of a host program. A stand-in view records what the window asks
// of it and answers with a component of the probes'; the host's window is the
// probes' too. Under Xvfb the device shows over the host, clipped to the
// device rectangle the host shows (KIV_SCREENSHOTS: the picture is written
// there as tarskwind_clipped.png, committed beside this file).

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/hosting.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A patcher view as the device window sees one.
struct t_view {
    // The object header has to be the first member, because the code passes a t_view * where an
    // object * is wanted and casts back again.
    object ob;
    double windowrect[4];
    // Count and array belong together: both attributes are registered by offset with a separate
    // count, so an array whose count is 0 reads as not set, whatever its four numbers are.
    long windowrectcount;
    double bgcolor[4];
    long bgcolorcount;
    // Borrowed. A test sets it from tarskwind_probe_newview and the fixture, or the test itself,
    // frees it; view_free leaves it alone.
    void *component;
    // The two lists are held by pointer because the struct comes from object_alloc, which runs no
    // C++ constructor for it; view_new creates them and view_free deletes them.
    std::vector<std::string> *calls;
    std::vector<long> *activations;
    t_pt scrolled;
    object *eventcontext;
};

// Null until make_view first runs; the class is then registered once and serves each later view.
kivclass *g_view = nullptr;

// Answers through the out pointer and records nothing, so the tests that compare the whole list of
// calls need not count how often the window asks.
void view_getcomponent(t_view *x, void **out) { *out = x->component; }
void view_activate(t_view *x, long state) { x->activations->push_back(state); }
void view_close(t_view *x) { x->calls->push_back("close"); }
// Takes the point by address, although the window's own scrollto is given two doubles. A null
// point is still recorded as a call but leaves the last position as it was.
void view_scrollto(t_view *x, t_pt *p, long)
{
    x->calls->push_back("scrollto");
    if (p)
        x->scrolled = *p;
}
void view_seteventcontextparam(t_view *x, object *w)
{
    x->calls->push_back("seteventcontextparam");
    x->eventcontext = w;
}

void *view_new(symbol *, long, atom *)
{
    auto *x = (t_view *)object_alloc(g_view);
    // Registered, as a view is, so that its clients hear it go.
    object_register(S("nobox"), symbol_unique(), x);
    // Both counts start at 0, so a fresh view has neither rectangle nor colour to offer. make_view
    // then fills in the rectangle; the colour stays unset unless a test sets it.
    x->windowrectcount = 0;
    x->bgcolorcount = 0;
    x->component = nullptr;
    x->calls = new std::vector<std::string>;
    x->activations = new std::vector<long>;
    x->scrolled = {0, 0};
    x->eventcontext = nullptr;
    return x;
}

void view_free(t_view *x)
{
    delete x->calls;
    delete x->activations;
}

// Makes a view that already has its rectangle. The window reads the rectangle when it is created,
// so this must be finished before make_window is called.
t_view *make_view(std::array<double, 4> windowrect)
{
    if (!g_view) {
        kivclass *c =
            class_new("tarskwindtest.view", kivtest::as_method(view_new),
                      kivtest::as_method(view_free), sizeof(t_view), nullptr, ATOM_GIMME, 0);
        // The offset of the count comes before the offset of the array; swapped, the number of
        // values would be read out of the doubles.
        class_addattr(c, (object *)attr_offset_array_new("windowrect", S("float64"), 4, 0, nullptr,
                                                         nullptr, offsetof(t_view, windowrectcount),
                                                         offsetof(t_view, windowrect)));
        class_addattr(c, (object *)attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr,
                                                         nullptr, offsetof(t_view, bgcolorcount),
                                                         offsetof(t_view, bgcolor)));
        // ATOM_CANT methods take raw C arguments that no atom list describes, so nothing checks a
        // call against the signatures above: the two must be kept in step by hand.
        class_addmethod(c, kivtest::as_method(view_getcomponent), "getcomponent", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(view_activate), "activate", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(view_close), "close", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(view_scrollto), "scrollto", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(view_seteventcontextparam), "seteventcontextparam",
                        ATOM_CANT, 0);
        class_register(S("nobox"), c);
        g_view = c;
    }
    auto *v = (t_view *)object_new_typed(S("nobox"), S("tarskwindtest.view"), 0, nullptr);
    std::copy(windowrect.begin(), windowrect.end(), v->windowrect);
    v->windowrectcount = 4;
    return v;
}

// Hands the view over in an object atom, the one argument the window is made from. The result is
// null when the window refuses.
object *make_window(t_view *view)
{
    atom a;
    atom_setobj(&a, view);
    return (object *)object_new_typed(S("nobox"), S("tarskwind"), 1, &a);
}

// Turns an answer into a vector so that a whole state is compared at once. A negative count, the
// probe's sign of failure, becomes an empty vector, which matches none of the expected lists.
std::vector<long> probe(object *w, const char *what)
{
    long out[8] = {0};
    const long n = tarskwind_probe(w, what, out, 8);
    return n < 0 ? std::vector<long>() : std::vector<long>(out, out + n);
}

using Longs = std::vector<long>;

// Sends as many numbers as it is given, even none, so that a test can also offer the attribute too
// few.
void set_devicerects(object *w, std::vector<long> values)
{
    std::vector<atom> a(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        atom_setlong(&a[i], values[i]);
    object_attr_setvalueof(w, S("devicerects"), (long)a.size(), a.data());
}

// Owns what a test makes: windows, views with their components, and the host. A test that frees
// one of these itself must take it out of the fixture first, or TearDown frees it again.
class Tarskwind : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Windows go first, since a shown one holds the view's component and sits in the host.
        // Each component then goes before its view, because the pointer to it is stored in the
        // view, and the host goes last.
        for (object *w : windows)
            object_free(w);
        for (t_view *v : views) {
            if (v->component)
                tarskwind_probe_freeview(v->component);
            object_free(v);
        }
        if (host)
            tarskwind_probe_freehost(host);
    }
    // The view is noted before its window is made, so it is freed even if the window is refused; a
    // null window is returned but not kept.
    object *window(std::array<double, 4> windowrect = {0, 0, 300, 200})
    {
        t_view *v = make_view(windowrect);
        views.push_back(v);
        object *w = make_window(v);
        if (w)
            windows.push_back(w);
        return w;
    }
    // Asks the window itself rather than the fixture's list, so it gives null once the view is
    // gone.
    t_view *view(object *w) { return (t_view *)object_method(w, S("getassoc")); }
    std::vector<object *> windows;
    std::vector<t_view *> views;
    void *host = nullptr;
};

TEST_F(Tarskwind, IsMadeOnlyWithAViewAndSizedAfterItsWindowRect)
{
    // Refused without an object atom holding an object.
    atom none[2];
    // Two bad arguments, an integer and an object atom holding null, tried one at a time below
    // after the call with no argument at all.
    atom_setlong(none, 5);
    atom_setobj(none + 1, nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("tarskwind"), 0, nullptr), nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("tarskwind"), 1, none), nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("tarskwind"), 1, none + 1), nullptr);

    // A window rectangle at 0, 0 sets the size alone; elsewhere the whole
    // bounds, each number rounded.
    object *atOrigin = window({0, 0, 300.4, 199.6});
    ASSERT_NE(atOrigin, nullptr);
    EXPECT_EQ(probe(atOrigin, "bounds"), (Longs{0, 0, 300, 200}));
    // 10.5 rounds up to 11 and 20.2 down to 20; the position counts here because it is not 0, 0.
    object *placed = window({10.5, 20.2, 120, 80});
    EXPECT_EQ(probe(placed, "bounds"), (Longs{11, 20, 120, 80}));
    // Created hidden, without the view's component.
    EXPECT_EQ(probe(placed, "state"), (Longs{0, 0, 0, 0, 0}));

    EXPECT_EQ(object_attr_getobj(placed, S("assoc")), (object *)view(placed));
    EXPECT_EQ(object_method(placed, S("getwind")), placed);
    // Called directly on no window, as a host may, it answers no view.
    object *(*getassoc)(object *) = nullptr;
    // The method is fetched by name from a living window, as object_method needs an object to find
    // it by. Its pointer is then copied into one of the real signature, so that null can be
    // passed.
    const method m = zgetfn(placed, S("getassoc"));
    ASSERT_NE(m, nullptr);
    std::memcpy(&getassoc, &m, sizeof getassoc);
    EXPECT_EQ(getassoc(nullptr), nullptr);
}

TEST_F(Tarskwind, DeviceRectsPlaceTheSurfaceAndShiftTheViewOnlyWithAllEightNumbers)
{
    object *w = window();
    t_view *v = view(w);
    // The component has to be in place before vis, which is when the window asks the view for it
    // and takes it in.
    v->component = tarskwind_probe_newview(300, 200);
    object_method(w, S("vis"));
    ASSERT_EQ(probe(w, "view"), (Longs{0, 0, 300, 200}));

    // The device at 40, 30 of the host's window, 300 x 200; in sight its
    // part from 50, 20, 120 x 90.
    set_devicerects(w, {40, 30, 300, 200, 50, 20, 120, 90});
    // 40 + 50 = 90 and 30 + 20 = 50 place the surface, which is as large as the visible part. The
    // view moves back by 50, 20 and keeps its full 300 x 200, so the right part of it shows
    // through.
    EXPECT_EQ(probe(w, "bounds"), (Longs{90, 50, 120, 90}));
    EXPECT_EQ(probe(w, "view"), (Longs{-50, -20, 300, 200}));

    // Seven, four and no numbers: each must leave the placement of the full set above untouched,
    // not apply the part that was given.
    for (const std::vector<long> &few : {std::vector<long>{1, 2, 3, 4, 5, 6, 7},
                                         std::vector<long>{0, 0, 10, 10}, std::vector<long>{}}) {
        set_devicerects(w, few);
        EXPECT_EQ(probe(w, "bounds"), (Longs{90, 50, 120, 90})) << few.size() << " numbers";
        EXPECT_EQ(probe(w, "view"), (Longs{-50, -20, 300, 200})) << few.size() << " numbers";
    }
}

TEST_F(Tarskwind, GetrectAndSetrectAnswerMinusOneWhenTheyWorkedAndRound)
{
    object *w = window({5, 6, 70, 80});
    double r[4] = {0, 0, 0, 0};
    // object_method returns a pointer, so the number is taken back out through intptr_t. The
    // rectangle is x, y, width and height, not two corners.
    EXPECT_EQ((long)(intptr_t)object_method(w, S("getrect"), r), -1);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 6, 70, 80}));
    EXPECT_EQ((long)(intptr_t)object_method(w, S("getrect"), nullptr), 0);

    // Each number is rounded by itself: 10.5 to 11, 19.49 to 19, 99.5 to 100 and 50.51 to 51. The
    // null call after it answers 0 and must not move the window.
    const double set[4] = {10.5, 19.49, 99.5, 50.51};
    EXPECT_EQ((long)(intptr_t)object_method(w, S("setrect"), set), -1);
    EXPECT_EQ(probe(w, "bounds"), (Longs{11, 19, 100, 51}));
    EXPECT_EQ((long)(intptr_t)object_method(w, S("setrect"), nullptr), 0);
    EXPECT_EQ(probe(w, "bounds"), (Longs{11, 19, 100, 51}));
}

TEST_F(Tarskwind, RelaysCloseScrollAndRepaintToTheView)
{
    object *w = window();
    t_view *v = view(w);
    object_method(w, S("close"));
    object_method(w, S("scrollto"), 12.5, 30.0);
    object_method(w, S("repaint"));
    // The list is compared whole: repaint must reach the view as no recorded call, and close and
    // scrollto exactly once each, in order.
    EXPECT_EQ(*v->calls, (std::vector<std::string>{"close", "scrollto"}));
    EXPECT_EQ(v->scrolled.x, 12.5);
    EXPECT_EQ(v->scrolled.y, 30.0);
}

TEST_F(Tarskwind, BackgroundIsTheViewsColourOrWhite)
{
    object *w = window();
    t_view *v = view(w);
    long argb = 0;
    ASSERT_EQ(tarskwind_probe(w, "colour", &argb, 1), 1);
    // The view's count is still 0 here, so the window falls back to opaque white. The cast keeps
    // the low 32 bits, whatever the sign of the long.
    EXPECT_EQ((uint32_t)argb, 0xffffffffu) << "no colour from the view";
    const double rgba[4] = {1.0, 0.0, 0.0, 1.0};
    std::copy(rgba, rgba + 4, v->bgcolor);
    // Raising the count is what makes the colour readable. The view holds red, green, blue, alpha
    // and the answer has alpha on top, so 1, 0, 0, 1 becomes ff ff 00 00. The window is not told
    // of the change, so it must look the colour up afresh.
    v->bgcolorcount = 4;
    ASSERT_EQ(tarskwind_probe(w, "colour", &argb, 1), 1);
    EXPECT_EQ((uint32_t)argb, 0xffff0000u);
}

// The walk passes the view, the data, the window and its place in creation
// order, and stops at the first nonzero answer.
struct Walk {
    std::vector<object *> views;
    std::vector<long> positions;
    // Null lets the walk run to its end, as no view equals it.
    object *stopAt;
};

// Records before it decides, so the view that ends the walk is the last one in the list. The
// position arrives by address.
void *walk_one(object *view, void *arg, t_tarskwind *, long *position)
{
    auto *walk = (Walk *)arg;
    walk->views.push_back(view);
    walk->positions.push_back(*position);
    return view == walk->stopAt ? view : nullptr;
}

TEST_F(Tarskwind, IterateVisitsWindowsInCreationOrderUntilOneAnswers)
{
    object *a = window(), *b = window(), *c = window();
    using Fn = void *(*)(object *, void *, t_tarskwind *, long *);
    Walk all{{}, {}, nullptr};
    EXPECT_EQ(object_method(a, S("iterate"), (Fn)walk_one, &all), nullptr);
    ASSERT_GE(all.views.size(), 3u);
    // Windows from elsewhere may stand ahead of these three, so the test counts from the end;
    // first is the place of a in the whole walk.
    const size_t first = all.views.size() - 3;
    EXPECT_EQ(all.views[first], (object *)view(a));
    EXPECT_EQ(all.views[first + 1], (object *)view(b));
    EXPECT_EQ(all.views[first + 2], (object *)view(c));

    Walk stop{{}, {}, (object *)view(b)};
    // Started from c, the walk still meets a and b: it covers all windows, not those after the
    // receiver. With b answering, its place is first + 1, counted from 0.
    EXPECT_EQ(object_method(c, S("iterate"), (Fn)walk_one, &stop), (void *)view(b));
    EXPECT_EQ(stop.views.back(), (object *)view(b)) << "nothing after the one that answered";
    EXPECT_EQ(stop.positions.back(), (long)first + 1);
    EXPECT_EQ(object_method(a, S("iterate"), nullptr, &stop), nullptr);
}

TEST_F(Tarskwind, AFreedViewLeavesNothingBehindToReach)
{
    object *w = window();
    t_view *v = view(w);
    v->component = tarskwind_probe_newview(300, 200);
    object_method(w, S("vis"));
    void *component = v->component;
    // Emptying the list keeps TearDown from freeing the view a second time. The component was
    // saved above because it can no longer be read from the view.
    views.clear();
    object_free(v);
    EXPECT_EQ(object_method(w, S("getassoc")), nullptr);
    // With the view gone, vis and close must do no harm, and getrect answers 0 instead of -1.
    object_method(w, S("vis"));
    object_method(w, S("close"));
    double r[4];
    EXPECT_EQ((long)(intptr_t)object_method(w, S("getrect"), r), 0);
    // TearDown finds components through the views, so this one is freed by hand.
    tarskwind_probe_freeview(component);
}

// A patcher view made for a host makes its window of this kind, around its
// frame, and frees it with itself.
TEST(TarskwindView, AViewMadeForAHostDeviceHasOneAroundItsFrame)
{
    object *patcher =
        kivtest::load_document(R"({"patcher": {"rect": [0.0, 0.0, 240.0, 160.0], "boxes": []}})");
    ASSERT_NE(patcher, nullptr);
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S("tarskwind"));
    object *view = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    object *w = nullptr;
    // A patcher view writes its window through a pointer, whereas the window's own getwind returns
    // it.
    object_method(view, S("getwind"), &w);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_classname(w), S("tarskwind"));
    EXPECT_EQ(object_method(w, S("getassoc")), view);
    // Without a host window it shows nothing, but takes the view's frame.
    object_method(w, S("vis"));
    EXPECT_EQ(probe(w, "state")[0], 1) << "the frame is its one child";
    object_method(w, S("invis"));
    EXPECT_EQ(probe(w, "state")[0], 0);
    // The view goes before the patcher it shows. From here on w must not be used.
    object_free(view);
    object_free(patcher);
}

// ---- under a display ------------------------------------------------------------

TEST_F(Tarskwind, ShowsOverTheHostClippedToTheDeviceRectsAndReparentsOnce)
{
    // Without a display the test ends here and counts as passed, with nothing below checked.
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    host = tarskwind_probe_newhost(100, 100, 500, 360);
    object *w = window();
    t_view *v = view(w);
    v->component = tarskwind_probe_newview(300, 200);
    // The host's window travels as an object atom, though it is only a bare pointer from the
    // probes.
    atom handle;
    atom_setobj(&handle, host);
    ASSERT_EQ(object_attr_setvalueof(w, S("windowhandle"), 1, &handle), 0);
    set_devicerects(w, {40, 30, 300, 200, 60, 40, 180, 120});
    kivtest::run_for(100);

    object_method(w, S("vis"));
    // The exact list shows that vis records one call on the view; the view gets the window itself
    // as its event context.
    EXPECT_EQ(*v->calls, (std::vector<std::string>{"seteventcontextparam"}));
    EXPECT_EQ(v->eventcontext, w);
    kivtest::run_for(200);
    // One child, the view's component, in one holder window; the surface
    // stands at device + visible offset over the host's window.
    EXPECT_EQ(probe(w, "state"), (Longs{1, 1, 1, 1, 1}));
    // Host at 100, 100: 100 + 40 + 60 = 200 and 100 + 30 + 40 = 170, with the size of the visible
    // part.
    EXPECT_EQ(probe(w, "screen"), (Longs{200, 170, 180, 120}));
    EXPECT_EQ(probe(w, "view"), (Longs{-60, -40, 300, 200}));
    EXPECT_NE(object_method(w, S("getsyswind")), nullptr);
    void *peer = nullptr;
    EXPECT_NE(object_method(w, S("getcomponentpeer"), &peer), nullptr);
    EXPECT_NE(peer, nullptr);

    // A point maps to the screen and back.
    long sx = 0, sy = 0;
    double cx = 0, cy = 0;
    // Canvas points are counted from the surface's corner at 200, 170, not from the shifted view:
    // 210.4 rounds to 210 and 190.6 to 191.
    object_method(w, S("canvastoscreen"), &sx, &sy, 10.4, 20.6);
    EXPECT_EQ(sx, 210);
    EXPECT_EQ(sy, 191);
    // The two whole numbers are passed as pointer-sized values to suit object_method. Back again,
    // 250 - 200 = 50 and 180 - 170 = 10.
    object_method(w, S("screentocanvas"), (void *)(intptr_t)250, (void *)(intptr_t)180, &cx, &cy);
    EXPECT_EQ(cx, 50.0);
    EXPECT_EQ(cy, 10.0);

    const std::string file = kivtest::shot("tarskwind_clipped.png");
    EXPECT_EQ(tarskwind_probe_writeimage(host, file.c_str()), 0);

    // Shown again: the old holder goes first, so there is still one child
    // and one holder.
    object_method(w, S("vis"));
    kivtest::run_for(200);
    EXPECT_EQ(probe(w, "state"), (Longs{1, 1, 1, 1, 1}));
    EXPECT_EQ(probe(w, "screen"), (Longs{200, 170, 180, 120}));

    object_method(w, S("invis"));
    kivtest::run_for(100);
    // Hiding undoes all five parts of the state, and the system window is gone with them.
    EXPECT_EQ(probe(w, "state"), (Longs{0, 0, 0, 0, 0}));
    EXPECT_EQ(object_method(w, S("getsyswind")), nullptr);
}

TEST_F(Tarskwind, FocusInsideActivatesTheViewAndUnselectingGivesItBackToTheHost)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    host = tarskwind_probe_newhost(100, 100, 500, 360);
    object *w = window();
    t_view *v = view(w);
    v->component = tarskwind_probe_newview(300, 200);
    atom handle;
    atom_setobj(&handle, host);
    object_attr_setvalueof(w, S("windowhandle"), 1, &handle);
    object_method(w, S("vis"));
    kivtest::run_for(200);

    // The window manager hands the focus over when it gets to it: wait for
    // the view's answer, however long that takes.
    auto until = [](auto done) {
        // Gives up after 200 turns without failing the test, so a check must follow each wait.
        for (int i = 0; i < 200 && !done(); ++i)
            kivtest::run_for(50);
    };
    tarskwind_probe_focus(v->component);
    until([&] { return !v->activations->empty() && v->activations->back() == -1; });
    // Stops the test if no activation came, since back() on an empty list is undefined, here and
    // in the wait below.
    ASSERT_FALSE(v->activations->empty());
    EXPECT_EQ(v->activations->back(), -1);

    object_method(w, S("unselectdevice"));
    // The view's answer, 0 for no longer active, and the host's focus can arrive at different
    // times, so each has its own wait.
    until([&] { return v->activations->back() == 0; });
    EXPECT_EQ(v->activations->back(), 0);
    until([&] { return tarskwind_probe_hostfocus(host) == 1; });
    EXPECT_EQ(tarskwind_probe_hostfocus(host), 1);
}

}  // namespace
