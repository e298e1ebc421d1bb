// Module mode of sub-patcher boxes: the pad and button layout, the tags a
// port reads from the tag objects inside a module, which inlet a dragged
// connection lands on, and the module edits as undoable steps.

#include "kiv/defer.h"
#include "kiv/jbpatcher_module.h"
#include "kiv/jedit.h"
#include "kiv/mess.h"
#include "kiv/runedit.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "tagin"/"tagout" stand-ins: a box with one inlet, one outlet and a
// "tags" list, which is all module mode reads of them.
struct TagBox {
    t_jbox box;
    void *out;
    long ntags;
    symbol *tags[8];
};

void tagbox_free(TagBox *x) { jbox_free(&x->box); }

void *tagbox_new(symbol *, long argc, atom *argv);

kivclass *tag_class(const char *name)
{
    if (kivclass *c = class_findbyname(gensym("box"), gensym(name)))
        return c;
    kivclass *c = class_new(name, as_method(tagbox_new), as_method(tagbox_free), sizeof(TagBox),
                            nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addattr(c,
                  (object *)attr_offset_array_new("tags", gensym("symbol"), 8, 0, nullptr, nullptr,
                                                  offsetof(TagBox, ntags), offsetof(TagBox, tags)));
    class_register(gensym("box"), c);
    return c;
}

void *tagbox_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    symbol *cls = nullptr;
    if (d)
        dictionary_getsym(d, gensym("kivclass"), &cls);
    TagBox *x = (TagBox *)object_alloc(tag_class(cls ? cls->name : "tagout"));
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    if (d)
        attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

std::string tags_json(const std::vector<std::string> &tags)
{
    std::string s = "[";
    for (size_t i = 0; i < tags.size(); i++)
        s += (i ? ",\"" : "\"") + tags[i] + "\"";
    return s + "]";
}

// A module box at (x, y), 120 by 60: one inlet whose tag object is fed by
// the inlet box, and one outlet fed by a tag object, each with its tags
// (none: no tag object). With a panel, a box named "editorpanel".
std::string module_json(const char *id, double x, double y, const std::vector<std::string> &in,
                        const std::vector<std::string> &out, bool panel = false)
{
    std::string boxes =
        R"({"box":{"kivclass":"inlet","id":"in","patching_rect":[10.0,10.0,20.0,20.0]}},)"
        R"({"box":{"kivclass":"outlet","id":"out","patching_rect":[10.0,90.0,20.0,20.0]}})";
    std::string lines;
    if (!in.empty()) {
        boxes += R"(,{"box":{"kivclass":"tagin","id":"ti","tags":)" + tags_json(in) +
                 R"(,"patching_rect":[50.0,10.0,40.0,20.0]}})";
        lines += R"({"patchline":{"source":["in",0],"destination":["ti",0]}})";
    }
    if (!out.empty()) {
        boxes += R"(,{"box":{"kivclass":"tagout~","id":"to","tags":)" + tags_json(out) +
                 R"(,"patching_rect":[50.0,60.0,40.0,20.0]}})";
        lines += std::string(lines.empty() ? "" : ",") +
                 R"({"patchline":{"source":["to",0],"destination":["out",0]}})";
    }
    if (panel)
        boxes += R"(,{"box":{"kivclass":"kivtest.node","id":"p","varname":"editorpanel",)"
                 R"("patching_rect":[0.0,0.0,80.0,40.0]}})";
    return std::string(R"({"box":{"kivclass":"bpatcher","id":")") + id +
           R"(","embed":1,"patching_rect":[)" + std::to_string(x) + "," + std::to_string(y) +
           R"(,120.0,60.0],"patcher":{"fileversion":1,"boxes":[)" + boxes + R"(],"lines":[)" +
           lines + "]}}}";
}

class RunOnlyModuleModeTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        tag_class("tagin");
        tag_class("tagout~");
        jbpatcher_module_initclass();
    }
    object *module(const char *id, double x, double y, const std::vector<std::string> &in,
                   const std::vector<std::string> &out, bool on = true)
    {
        object *b = make_box(patcher, module_json(id, x, y, in, out));
        EXPECT_NE(b, nullptr);
        object_attr_setlong(b, gensym("modulemode"), on);
        return b;
    }
};

}  // namespace

TEST(RunOnlyModuleMode, PadsAndButtonsSitOnTheFrame)
{
    struct Case {
        long n, i;
        double w, h;
        long outlet;
        t_rect expected;
    } cases[] = {
        {1, 0, 120, 60, 0, {4, 4, 10, 10}},     // one pad: the left corner
        {2, 0, 120, 60, 1, {4, 46, 10, 10}},    // outlets along the foot
        {2, 1, 120, 60, 1, {106, 46, 10, 10}},  // the last one at w - 14
        {3, 1, 120, 60, 0, {55, 4, 10, 10}},    // between: evenly spread
        {5, 3, 100, 40, 0, {65.5, 4, 10, 10}},  // 4 + 3 * 82 / 4
    };
    for (const Case &c : cases) {
        t_rect r;
        module_calcpos(c.n, c.i, c.w, c.h, c.outlet, &r);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.n << " " << c.i;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.n << " " << c.i;
        EXPECT_DOUBLE_EQ(r.width, 10);
        EXPECT_DOUBLE_EQ(r.height, 10);
    }
    t_rect del, exp;
    module_buttonrects(120, &del, &exp);
    EXPECT_DOUBLE_EQ(del.x, 104);
    EXPECT_DOUBLE_EQ(exp.x, 90);
    EXPECT_DOUBLE_EQ(del.y, 3);
    EXPECT_DOUBLE_EQ(del.width, 12);
    t_jrgba c;
    module_padcolor(MODULE_PAD_SELECTED, &c);
    EXPECT_DOUBLE_EQ(c.green, 0.82);
    module_padcolor(9, &c);  // an unknown state draws as normal
    EXPECT_DOUBLE_EQ(c.red, 0.69);
}

TEST(RunOnlyModuleMode, NearestAcceptingCandidateWinsAndTiesGoToTheFirst)
{
    struct Case {
        std::vector<t_module_candidate> c;
        double x, y;
        long expected;
    } cases[] = {
        {{}, 0, 0, -1},
        {{{10, 10, 0}, {50, 50, 0}}, 10, 10, -1},       // none accepts
        {{{10, 10, 0}, {50, 50, 1}}, 10, 10, 1},        // the refusing one is nearer
        {{{0, 0, 1}, {10, 0, 1}, {3, 3, 1}}, 4, 0, 0},  // |dx| + |dy| 4, 6, 4: the first
        {{{0, 10, 1}, {10, 0, 1}}, 0, 0, 0},            // equal distance: first visited
        {{{100, 0, 1}, {0, 40, 1}}, 0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(module_nearest(c.c.data(), (long)c.c.size(), c.x, c.y), c.expected)
            << c.x << " " << c.y;
}

TEST(RunOnlyModuleMode, TagListsMeetOnACommonSymbol)
{
    symbol *a = gensym("audio"), *m = gensym("midi"), *v = gensym("video");
    symbol *am[] = {a, m}, *vm[] = {v, m}, *vv[] = {v};
    EXPECT_EQ(module_tagsmeet(2, am, 2, vm), 1);
    EXPECT_EQ(module_tagsmeet(2, am, 1, vv), 0);
    EXPECT_EQ(module_tagsmeet(0, nullptr, 1, vv), 0);
    EXPECT_EQ(module_tagsmeet(2, am, 0, nullptr), 0);
}

TEST_F(RunOnlyModuleModeTest, PortsReadTheTagsOfTheirTagObjectsOnceEach)
{
    object *b = module("m", 0, 0, {"audio", "stereo", "audio"}, {"midi"});
    long n = 0;
    symbol **tags = nullptr;
    jbpatcher_module_gettagsforinlet(b, 0, &n, &tags);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tags[0], gensym("audio"));
    EXPECT_EQ(tags[1], gensym("stereo"));
    sysmem_freeptr(tags);
    jbpatcher_module_gettagsforoutlet(b, 0, &n, &tags);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(tags[0], gensym("midi"));
    sysmem_freeptr(tags);
    // A port with no such index, or an inlet without tag objects, has none.
    jbpatcher_module_gettagsforoutlet(b, 1, &n, &tags);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tags, nullptr);
    object *bare = module("bare", 200, 0, {}, {});
    jbpatcher_module_gettagsforinlet(bare, 0, &n, &tags);
    EXPECT_EQ(n, 0);
}

TEST_F(RunOnlyModuleModeTest, ADragLandsOnTheNearestInletThatSharesATag)
{
    object *src = module("src", 0, 0, {}, {"audio"});
    object *far = module("far", 0, 300, {"audio"}, {});
    object *wrong = module("wrong", 0, 120, {"midi"}, {});
    object *near = module("near", 150, 100, {"audio", "x"}, {});
    object *off = module("off", 0, 100, {"audio"}, {}, false);  // not in module mode
    (void)far;
    (void)wrong;
    (void)off;
    struct Case {
        double x, y;
        object *dst;
    } cases[] = {
        {20, 130, near},  // "wrong" and "off" are nearer but refuse
        {20, 320, far},
        {20, 20, nullptr},  // inside the source itself: nothing
    };
    for (const Case &c : cases) {
        object *dst = nullptr;
        long in = 7;
        jbpatcher_module_find_nearest(src, 0, c.x, c.y, &dst, &in);
        EXPECT_EQ(dst, c.dst) << c.x << " " << c.y;
        EXPECT_EQ(in, c.dst ? 0 : -1);
    }
    EXPECT_EQ(jbpatcher_module_isconnectableinlet(src, 0, near, 0), 1);
    EXPECT_EQ(jbpatcher_module_isconnectableinlet(src, 0, wrong, 0), 0);
}

TEST_F(RunOnlyModuleModeTest, ConnectDeleteAndTheCordDeleterAreOneUndoStepEach)
{
    object *src = module("src", 0, 0, {}, {"audio"});
    object *dst = module("dst", 0, 200, {"audio"}, {});
    object *controller = jpatcher_get_controller(patcher);
    ASSERT_NE(controller, nullptr);
    long steps = jpatchercontroller_getundosize(controller);

    ASSERT_EQ(jbpatcher_module_connect(src, 0, dst, 0), 0);
    EXPECT_EQ(cord_count(patcher), 1);
    EXPECT_NE(jbpatcher_module_connect(src, 0, dst, 0), 0);  // the same cord twice: refused
    EXPECT_EQ(cord_count(patcher), 1);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(cord_count(patcher), 0);
    jpatchercontroller_redo(controller);
    ASSERT_EQ(cord_count(patcher), 1);

    ASSERT_EQ(jpatchline_deleter_release(jpatcher_get_firstline(patcher)), 0);
    EXPECT_EQ(cord_count(patcher), 0);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(cord_count(patcher), 1);

    ASSERT_EQ(jbpatcher_module_delete(dst), 0);
    EXPECT_EQ(jbox_get_nextobject(jpatcher_get_firstobject(patcher)), nullptr);
    EXPECT_EQ(cord_count(patcher), 0);
    jpatchercontroller_undo(controller);
    EXPECT_NE(jbox_get_nextobject(jpatcher_get_firstobject(patcher)), nullptr);
    EXPECT_EQ(cord_count(patcher), 1);
}

TEST_F(RunOnlyModuleModeTest, ThePanelBoxIsFoundInTheModulesCurrentPatcher)
{
    object *with = make_box(patcher, module_json("with", 0, 0, {}, {}, true));
    object *without = make_box(patcher, module_json("without", 200, 0, {}, {}));
    object *panel = jbpatcher_module_panelbox(with);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(jbox_get_varname(panel), gensym("editorpanel"));
    EXPECT_EQ(jbpatcher_module_panelbox(without), nullptr);
    // Replacing the module's patcher frees the old panel box: the module
    // then answers from its new patcher, never the freed box.
    t_dictionary *d = dictionary_fromjson(
        R"({"fileversion":1,"boxes":[{"box":{"kivclass":"kivtest.node","id":"q",)"
        R"("varname":"editorpanel","patching_rect":[0.0,0.0,30.0,30.0]}}],"lines":[]})");
    ASSERT_NE(d, nullptr);
    object *fresh = jpatcher_new_fromdictionary(d);
    object_free(d);
    object_method(with, gensym("setpatcher"), fresh);
    object *now = jbpatcher_module_panelbox(with);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(jbox_get_patcher(now), fresh);
}

namespace {

using MouseFn = void (*)(object *, object *, t_pt, long);

void mouse(object *box, const char *what, double x, double y)
{
    method m = zgetfn(box, gensym(what));
    ASSERT_NE(m, nullptr) << what;
    reinterpret_cast<MouseFn>(reinterpret_cast<void (*)(void)>(m))(box, nullptr, t_pt{x, y}, 0);
}

// Where the first outlet pad and the delete button of a 120 by 60 module
// are, in its own coordinates.
constexpr double kOutX = 9, kOutY = 51, kDelX = 110, kDelY = 9;

}  // namespace

TEST_F(RunOnlyModuleModeTest, AnOutletDragShowsTheCandidatesAndConnectsOnRelease)
{
    object *src = module("src", 0, 0, {}, {"audio"});
    object *dst = module("dst", 0, 200, {"audio"}, {});
    object *other = module("other", 200, 200, {"midi"}, {});
    object *controller = jpatcher_get_controller(patcher);
    long boxes = box_count(patcher), steps = jpatchercontroller_getundosize(controller);

    mouse(src, "mousemove", kOutX, kOutY);
    EXPECT_EQ(jbpatcher_module_padstate(src, 1, 0), MODULE_PAD_HOVER);
    mouse(src, "mousedown", kOutX, kOutY);
    EXPECT_EQ(jbpatcher_module_padstate(src, 1, 0), MODULE_PAD_SELECTED);
    // Only inlets sharing a tag show; the rubber band is a box of its own.
    EXPECT_EQ(jbpatcher_module_padstate(dst, 0, 0), MODULE_PAD_NORMAL);
    EXPECT_EQ(jbpatcher_module_padstate(other, 0, 0), MODULE_PAD_HIDDEN);
    EXPECT_EQ(box_count(patcher), boxes + 1);

    mouse(src, "mousedrag", 20, 190);  // near dst's inlet, in src's coordinates
    EXPECT_EQ(jbpatcher_module_padstate(dst, 0, 0), MODULE_PAD_SELECTED);
    mouse(src, "mouseup", 20, 190);
    EXPECT_EQ(box_count(patcher), boxes);
    EXPECT_EQ(cord_count(patcher), 1);
    EXPECT_EQ(jbpatcher_module_padstate(dst, 0, 0), MODULE_PAD_HIDDEN);
    EXPECT_EQ(jbpatcher_module_padstate(src, 1, 0), MODULE_PAD_NORMAL);
    // The drag's cord is one step; its rubber band left none behind.
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(cord_count(patcher), 0);
    EXPECT_EQ(box_count(patcher), boxes);
}

TEST_F(RunOnlyModuleModeTest, AReleaseWithoutADestinationMakesNoCord)
{
    object *src = module("src", 0, 0, {}, {"audio"});
    module("dst", 0, 200, {"audio"}, {});
    long boxes = box_count(patcher);
    struct Case {
        const char *name;
        double x, y;
    } cases[] = {
        {"pressed and released in place", kOutX, kOutY},
        {"released inside the source", 60, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mouse(src, "mousedown", kOutX, kOutY);
        mouse(src, "mousedrag", c.x, c.y);
        mouse(src, "mouseup", c.x, c.y);
        EXPECT_EQ(cord_count(patcher), 0);
        EXPECT_EQ(box_count(patcher), boxes);
    }
}

TEST_F(RunOnlyModuleModeTest, TheTitleBandMovesTheModuleAndTheDeleteButtonRemovesIt)
{
    object *m = module("m", 100, 100, {}, {"audio"});
    mouse(m, "mousedown", 40, 8);
    mouse(m, "mousedrag", 70, 28);  // the box has not moved yet: +30, +20
    t_rect r{};
    jbox_get_patching_rect(m, &r);
    EXPECT_DOUBLE_EQ(r.x, 130);
    EXPECT_DOUBLE_EQ(r.y, 120);
    mouse(m, "mouseup", 10, -12);  // relative to the moved box: back over the press
    jbox_get_patching_rect(m, &r);
    EXPECT_DOUBLE_EQ(r.x, 100);
    EXPECT_DOUBLE_EQ(r.y, 100);

    long boxes = box_count(patcher);
    mouse(m, "mousedown", kDelX, kDelY);
    mouse(m, "mouseup", kDelX, kDelY);
    EXPECT_EQ(box_count(patcher), boxes);  // not inside the mouse handler
    sched_dequeue();
    EXPECT_EQ(box_count(patcher), boxes - 1);
}

TEST_F(RunOnlyModuleModeTest, FreeingAModuleMidDragTakesItsRubberBandWithIt)
{
    object *src = module("src", 0, 0, {}, {"audio"});
    long boxes = box_count(patcher);
    mouse(src, "mousedown", kOutX, kOutY);
    ASSERT_EQ(box_count(patcher), boxes + 1);
    kiv_setrunonly(1);  // the box's free hands its module state back
    object_free(src);
    kiv_setrunonly(0);
    EXPECT_EQ(box_count(patcher), boxes - 1);
}
