// The jboxview record of a box that shows a view: only objects that can
// display a view get one (with the eight view attributes), hiding and
// showing the view swap the box's sizes, the object's default size filling
// in the first time; each patcher view showing the box gets a content view
// set up from the box's attributes, command-shift drags move the content,
// and the attributes wait in a cache until the box is ready.

#include "jpatcherlib/clue/clue_support.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/jbox.h"
#include "kiv/jboxview.h"
#include "kiv/jpatcher.h"
#include "kiv/patcher.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// ---- Content views ----

// A content view as the box sees one, and a patcher view that shows the
// box; both log what they are told.
struct t_fakeview {
    object ob;
    long locked, enablehscroll, enablevscroll, presentation;
    double zoomfactor;
    object *patcher;
};

std::vector<std::string> &told()
{
    static std::vector<std::string> log;
    return log;
}

kivclass *fakeview_class(const char *name, bool content)
{
    if (kivclass *c = class_findbyname(gensym("nobox"), gensym(name)))
        return c;
    kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_fakeview), nullptr, 0);
    struct A {
        const char *name, *type;
        size_t offset;
    };
    const A attrs[] = {{"locked", "long", offsetof(t_fakeview, locked)},
                       {"enablehscroll", "long", offsetof(t_fakeview, enablehscroll)},
                       {"enablevscroll", "long", offsetof(t_fakeview, enablevscroll)},
                       {"presentation", "long", offsetof(t_fakeview, presentation)},
                       {"zoomfactor", "float64", offsetof(t_fakeview, zoomfactor)},
                       {"patcher", "object", offsetof(t_fakeview, patcher)}};
    for (const A &a : attrs)
        class_addattr(c, (object *)attr_offset_new(a.name, gensym(a.type), 0, nullptr, nullptr,
                                                   (long)a.offset));
    if (content) {
        void (*offset)(object *, double, double) = [](object *, double x, double y) {
            told().push_back("updateoffset " + std::to_string((int)x) + " " +
                             std::to_string((int)y));
        };
        class_addmethod(c, kivtest::as_method(offset), "updateoffset", ATOM_CANT, 0);
        void (*vis)(object *) = [](object *) { told().push_back("vis"); };
        class_addmethod(c, kivtest::as_method(vis), "vis", ATOM_CANT, 0);
    } else {
        void (*contain)(object *, object *, void *) = [](object *, object *, void *) {
            told().push_back("setcontainedcomponent");
        };
        class_addmethod(c, kivtest::as_method(contain), "setcontainedcomponent", ATOM_CANT, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

object *new_fakeview(bool content)
{
    auto *v = (t_fakeview *)object_alloc(
        fakeview_class(content ? "jboxviewtest.content" : "jboxviewtest.view", content));
    v->zoomfactor = 1.0;
    return &v->ob;
}

// A view box whose object makes a content view for every patcher view.
kivclass *contentbox_class()
{
    const char *name = "kivtest.viewbox.content";
    if (kivclass *c = class_findbyname(gensym("box"), gensym(name)))
        return c;
    kivclass *c = kivtest::node_class_named(name);
    long (*can)(object *) = [](object *) -> long { return 1; };
    class_addmethod(c, kivtest::as_method(can), "candisplayview", ATOM_CANT, 0);
    void *(*make)(object *, object *) = [](object *, object *) -> void * {
        return new_fakeview(true);
    };
    class_addmethod(c, kivtest::as_method(make), "getboxview", ATOM_CANT, 0);
    jboxview_addboxmethods(c);
    return c;
}

TEST(JBoxView, AViewBoxHasTheEightViewAttributesAndAPlainBoxNone)
{
    kivtest::register_test_boxes();
    contentbox_class();
    Boxes b;
    object *plain = b.make("kivtest.node");
    object *box = b.make("kivtest.viewbox.content");
    ASSERT_EQ(jboxview_candisplayview(box), 1);
    jboxview_candisplayview(plain);
    for (const char *name : {"viewvisibility", "offset", "lockeddragscroll", "clickthrough",
                             "enablehscroll", "enablevscroll", "bgmode", "border"}) {
        EXPECT_NE(object_attr_get(box, gensym(name)), nullptr) << name;
        EXPECT_EQ(object_attr_get(plain, gensym(name)), nullptr) << name;
    }
    EXPECT_EQ((long)(intptr_t)object_method(box, gensym("displaycontainingview")), 0);
    // Saved and read back through the cache a new box keeps until ready.
    object_attr_setlong(box, gensym("border"), 1);
    double offset[2] = {12, 34};
    object_attr_setdouble_array(box, gensym("offset"), 2, offset);
    t_dictionary *saved = dictionary_new();
    jboxview_appendtodictionary(box, saved);
    EXPECT_EQ(dictionary_getentrycount(saved), 8);
    object *copy = b.make("kivtest.viewbox.content");
    jboxview_cacheattributes(copy, saved);
    ASSERT_EQ(jboxview_candisplayview(copy), 1);
    jboxview_applycachedattributes(copy);
    EXPECT_EQ(object_attr_getlong(copy, gensym("border")), 1);
    double back[2] = {0, 0};
    object_attr_getdouble_array(copy, gensym("offset"), 2, back);
    EXPECT_EQ(back[1], 34);
    object_free(saved);
}

// The cache kept the document's nested array or dictionary, which the
// document freed before the box was ready.
TEST(JBoxView, CachedValuesHoldingANestedArrayOrDictionaryAreLeftOut)
{
    kivtest::register_test_boxes();
    contentbox_class();
    Boxes b;
    object *box = b.make("kivtest.viewbox.content");
    ASSERT_EQ(jboxview_candisplayview(box), 1);
    t_dictionary *d = dictionary_fromjson(R"({"border":1,"offset":[5,[6]],"bgmode":{"a":1}})");
    ASSERT_NE(d, nullptr);
    jboxview_cacheattributes(box, d);
    object_free(d);
    jboxview_applycachedattributes(box);
    EXPECT_EQ(object_attr_getlong(box, gensym("border")), 1);
    double offset[2] = {-1, -1};
    object_attr_getdouble_array(box, gensym("offset"), 2, offset);
    EXPECT_EQ(offset[0], 0);
    EXPECT_EQ(object_attr_getlong(box, gensym("bgmode")), 0);
}

TEST(JBoxView, EachPatcherViewGetsAContentViewSetUpFromTheBox)
{
    kivtest::register_test_boxes();
    contentbox_class();
    Boxes b;
    object *box = b.make("kivtest.viewbox.content");
    ASSERT_EQ(jboxview_candisplayview(box), 1);
    object *view = new_fakeview(false);
    ((t_fakeview *)view)->zoomfactor = 1.5;
    // Hidden: no content view.
    told().clear();
    object_method(box, gensym("internalnewpatcherview"), view);
    EXPECT_EQ(jboxview_getforview(box, view), nullptr);

    object_attr_setlong(box, gensym("viewvisibility"), 1);
    object_attr_setlong(box, gensym("enablevscroll"), 1);
    double offset[2] = {5, 6};
    object_attr_setdouble_array(box, gensym("offset"), 2, offset);
    object_method(box, gensym("internalnewpatcherview"), view);
    object *content = jboxview_getforview(box, view);
    ASSERT_NE(content, nullptr);
    auto *c = (t_fakeview *)content;
    EXPECT_EQ(c->locked, 1);
    EXPECT_EQ(c->enablevscroll, 1);
    EXPECT_EQ(c->enablehscroll, 0);
    EXPECT_DOUBLE_EQ(c->zoomfactor, 1.5);
    EXPECT_EQ(told(), (std::vector<std::string>{"updateoffset 5 6", "vis"}));

    // The box's scroll bars reach every content view.
    object_attr_setlong(box, gensym("enablehscroll"), 1);
    jboxview_updateviews(box);
    EXPECT_EQ(c->enablehscroll, 1);

    // Command-shift drags move the content; in a locked view only with
    // drag-scrolling on.
    struct Step {
        long locked, dragscroll, modifiers;
        double offsetX;
    };
    const Step steps[] = {{0, 0, 1, 5}, {0, 0, 3, 15}, {1, 0, 3, 15}, {1, 1, 3, 25}};
    for (const Step &st : steps) {
        ((t_fakeview *)view)->locked = st.locked;
        object_attr_setlong(box, gensym("lockeddragscroll"), st.dragscroll);
        object_method(box, gensym("mousedown"), view, 100.0, 100.0, st.modifiers);
        object_method(box, gensym("mousedrag"), view, 110.0, 104.0);
        object_method(box, gensym("mouseup"), view);
        double now[2] = {0, 0};
        object_attr_getdouble_array(box, gensym("offset"), 2, now);
        EXPECT_EQ(now[0], st.offsetX) << st.locked << " " << st.dragscroll << " " << st.modifiers;
    }
    // The hover help shows where the last drag left the content.
    EXPECT_EQ(kivtest::last_clue(),
              (kivtest::LastClue{"Move bpatcher Contents", "X Offset 25, Y Offset 14", 0}));

    // The view going takes its content view with it.
    object_method(box, gensym("freepatcherview"), view);
    EXPECT_EQ(jboxview_getforview(box, view), nullptr);
    object_free(view);
}

}  // namespace
