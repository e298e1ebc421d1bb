// The view's services without a display: the picture of one box at zoom 4
// (the view's zoom and scroll left as they were), mouse listeners added and
// removed per listener object, file drags relayed to the owner, and the
// tracking tooltip that does nothing while the program has no tooltip
// window.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *kFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0],
  "boxes": [
   {"box": {"kivclass": "message", "id": "obj-1", "text": "hello", "patching_rect": [30.0, 40.0, 50.0, 20.0]}}]}})";

// An owner that takes dropped files and, in its second kind, also says
// whether it wants them; every call is logged.
struct t_dropowner {
    object ob;
};

std::vector<std::string> &calls()
{
    static std::vector<std::string> log;
    return log;
}

void *owner_dropfiles(t_dropowner *, object *, long count, atom *, long x, long y)
{
    calls().push_back("dropfiles " + std::to_string(count) + " " + std::to_string(x) + " " +
                      std::to_string(y));
    return nullptr;
}

void *owner_interested(t_dropowner *, object *, long count, atom *, long, long)
{
    return (void *)(intptr_t)(count == 2 ? 1 : 0);
}

object *make_owner(bool asks)
{
    const char *name = asks ? "servicestest.askingowner" : "servicestest.dropowner";
    if (!S(name)->thing && !class_findbyname(S("nobox"), S(name))) {
        kivclass *c = class_new(
            name, kivtest::as_method(+[](symbol *, long, atom *) -> void * { return nullptr; }),
            nullptr, sizeof(t_dropowner), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, kivtest::as_method(owner_dropfiles), "dropfiles", ATOM_CANT, 0);
        if (asks)
            class_addmethod(c, kivtest::as_method(owner_interested), "isinterestedinfiledrag",
                            ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (object *)object_alloc(class_findbyname(S("nobox"), S(name)));
}

// A mouse listener object; the view only keeps it, so its class needs no
// methods for these tests.
object *make_listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("servicestest.listener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

class PatcherViewServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcher = kivtest::load_document(kFixture);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        for (object *o : made)
            object_free(o);
        object_free(patcher);
    }
    object *view_with(object *owner)
    {
        std::vector<atom> a(owner ? 3 : 2);
        atom_setobj(&a[0], patcher);
        if (owner) {
            atom_setobj(&a[1], owner);
            atom_setsym(&a[2], S(""));
        } else {
            atom_setsym(&a[1], S(""));
        }
        object *v =
            (object *)object_new_typed(S("nobox"), S("patcherview"), (long)a.size(), a.data());
        if (v)
            made.insert(made.begin(), v);
        return v;
    }
    object *patcher = nullptr;
    std::vector<object *> made;
};

TEST_F(PatcherViewServicesTest, ABoxPictureIsTakenAtZoomFourAndLeavesTheViewAsItWas)
{
    object *view = view_with(nullptr);
    ASSERT_NE(view, nullptr);
    patcherview_set_zoomfactor(view, 1.5);
    object *box = jpatcher_getboxfromid(patcher, S("obj-1"));
    t_rect r = {30, 40, 50, 20};
    auto *image = (t_jsurface *)object_method(view, S("getboximage"), box, &r);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(image), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(image), 80);
    jgraphics_surface_destroy(image);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.5);
    // A box this view does not show has no picture.
    EXPECT_EQ(object_method(view, S("getboximage"), patcher, &r), nullptr);
}

TEST_F(PatcherViewServicesTest, RemovingAListenerRemovesEveryAdapterMadeForIt)
{
    object *view = view_with(nullptr);
    object *listener = make_listener(), *other = make_listener();
    made.push_back(listener);
    made.push_back(other);
    auto call = [view](const char *what, object *l) {
        return (long)(intptr_t)object_method(view, S(what), l);
    };
    EXPECT_EQ(call("removemouselistener", listener), -1);  // no list yet
    EXPECT_EQ(call("addmouselistener", listener), 0);
    EXPECT_EQ(call("addmouselistener", listener), 0);
    EXPECT_EQ(call("addmouselistener", other), 0);
    EXPECT_EQ(call("addmouselistener", nullptr), -1);
    EXPECT_EQ(call("removemouselistener", listener), 0);
    EXPECT_EQ(call("removemouselistener", listener), -1);
    EXPECT_EQ(call("removemouselistener", nullptr), -1);
    EXPECT_EQ(call("removemouselistener", other), 0);
    // A view that goes with its listeners still added forgets them.
    EXPECT_EQ(call("addmouselistener", other), 0);
}

TEST_F(PatcherViewServicesTest, FileDragsGoToTheOwnerThatTakesThem)
{
    calls().clear();
    object *taker = make_owner(false), *asker = make_owner(true);
    made.push_back(taker);
    made.push_back(asker);
    atom files[2];
    atom_setsym(files, S("/tmp/a.wav"));
    atom_setsym(files + 1, S("/tmp/b.wav"));
    struct Case {
        object *owner;
        long count, interested;
    };
    const Case cases[] = {{nullptr, 2, 0}, {taker, 1, 1}, {asker, 2, 1}, {asker, 1, 0}};
    for (const Case &c : cases) {
        object *view = view_with(c.owner);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ((long)(intptr_t)object_method(view, S("isinterestedinfiledrag"), c.count, files,
                                                10L, 20L),
                  c.interested);
    }
    object *view = view_with(taker);
    object_method(view, S("dropfiles"), 2L, files, 15L, 25L);
    // An owner without the method hears nothing of the others.
    object_method(view, S("dragenter"), 2L, files, 15L, 25L);
    EXPECT_EQ(calls(), std::vector<std::string>{"dropfiles 2 15 25"});
    // The frame around the view answers for it (null when there is none);
    // the answer is always written.
    void *frame = &calls();
    object_method(view, S("getframecomponent"), &frame);
    EXPECT_NE(frame, (void *)&calls());
}

TEST(PatcherViewTooltip, TrackingDoesNothingWithoutATooltipWindow)
{
    patcherview_set_tooltip_tracking(1);
    patcherview_start_tooltip_tracking();
    EXPECT_EQ(patcherview_get_tooltip_tracking(), 0);
    patcherview_track_tooltip_for_component(nullptr);
    patcherview_stop_tooltip_tracking();
}

}  // namespace
