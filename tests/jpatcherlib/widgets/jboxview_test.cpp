// The jboxview record of a box that shows a view: only objects that can
// display a view get one, and hiding and showing the view swap the box's
// sizes, the object's default size filling in the first time.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jbox.h"
#include "kiv/jboxview.h"
#include "kiv/jpatcher.h"
#include "kiv/patcher.h"

#include <gtest/gtest.h>

namespace {

kivclass *viewbox_class(bool withDefaultSize)
{
    const char *name = withDefaultSize ? "kivtest.viewbox.sized" : "kivtest.viewbox";
    if (kivclass *c = class_findbyname(gensym("box"), gensym(name)))
        return c;
    kivclass *c = kivtest::node_class_named(name);
    long (*can)(object *) = [](object *) -> long { return 1; };
    class_addmethod(c, kivtest::as_method(can), "candisplayview", ATOM_CANT, 0);
    if (withDefaultSize) {
        void (*sizes)(object *, double *, double *, double *,
                      double *) = [](object *, double *pw, double *ph, double *rw, double *rh) {
            *pw = 300, *ph = 200, *rw = 150, *rh = 100;
        };
        class_addmethod(c, kivtest::as_method(sizes), "boxview_getdefaultsize", ATOM_CANT, 0);
    }
    return c;
}

struct Boxes {
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ~Boxes() { object_free(patcher); }
    object *make(const char *cls)
    {
        return kivtest::make_box(patcher, std::string(R"({"box": {"kivclass": ")") + cls +
                                              R"(", "patching_rect": [10, 20, 80, 40],
                                              "presentation_rect": [0, 0, 60, 30]}})");
    }
};

t_rect patching(object *box)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

TEST(JBoxView, OnlyObjectsThatDisplayAViewGetARecord)
{
    kivtest::register_test_boxes();
    viewbox_class(false);
    Boxes b;
    object *plain = b.make("kivtest.node");
    EXPECT_EQ(jboxview_candisplayview(plain), 0);
    EXPECT_EQ(jboxview_get(plain), nullptr);
    EXPECT_EQ(jboxview_getviewvisibility(plain), 0);
    object *view = b.make("kivtest.viewbox");
    EXPECT_EQ(jboxview_candisplayview(view), 1);
    object *record = jboxview_get(view);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(object_classname(record)->name, "jboxview");
    EXPECT_EQ(jboxview_candisplayview(view), 1);
    EXPECT_EQ(jboxview_get(view), record) << "made once";
}

TEST(JBoxView, HidingAndShowingTheViewSwapsTheSizes)
{
    kivtest::register_test_boxes();
    struct Step {
        long visible;
        t_rect before;  // set before the swap, when width > 0
        double width, height;
    };
    struct Case {
        const char *cls;
        std::vector<Step> steps;
    } cases[] = {
        // Never shown before: hiding keeps the width with no height, and
        // showing again gives back the shown size.
        {"kivtest.viewbox", {{0, {}, 80, 0}, {1, {}, 80, 40}, {0, {}, 80, 0}}},
        // A hidden size set by hand comes back when hidden again.
        {"kivtest.viewbox",
         {{0, {}, 80, 0}, {0, {10, 20, 50, 15}, 50, 15}, {1, {}, 80, 40}, {0, {}, 50, 15}}},
        // The object's default size fills in the first showing.
        {"kivtest.viewbox.sized", {{1, {}, 300, 200}, {0, {}, 80, 40}, {1, {}, 300, 200}}},
    };
    viewbox_class(false);
    viewbox_class(true);
    for (const Case &c : cases) {
        Boxes b;
        object *box = b.make(c.cls);
        ASSERT_EQ(jboxview_candisplayview(box), 1) << c.cls;
        int i = 0;
        for (const Step &s : c.steps) {
            if (s.before.width > 0)
                jbox_set_patching_rect(box, &s.before);
            jboxview_setviewvisibility(box, s.visible);
            if (s.before.width <= 0)
                jboxview_updatesize(box);
            const t_rect r = patching(box);
            EXPECT_EQ(r.width, s.width) << c.cls << " step " << i;
            EXPECT_EQ(r.height, s.height) << c.cls << " step " << i;
            EXPECT_EQ(r.x, 10) << "the position stays";
            i++;
        }
    }
}

}  // namespace
