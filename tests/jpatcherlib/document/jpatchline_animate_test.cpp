// The patcher animator with targets of a test class: fractions rising to one
// final call, targets side by side and removed, a target without "animate".
// Cord animation stepped by the global scheduler's clock: an abandoned
// pending cord retracts and frees itself, a completed cord moves its end in
// and wiggles to rest, a cord freed mid-run is forgotten, the curved-cords
// animator runs for its duration; a probed signal cord's dash phase wraps;
// typed, probed and animated cords paint as their reference picture.

#include "jpatcherlib/jgraphics_support.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kivtest;

namespace {

const char *kDoc = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,180.0,40.0,22.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[120.0,20.0,40.0,22.0],"id":"obj-3","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[200.0,170.0,40.0,22.0],"id":"obj-4","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[250.0,20.0,40.0,22.0],"id":"obj-5","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[250.0,100.0,40.0,22.0],"id":"obj-6","numinlets":2,"numoutlets":2,"outlettype":["",""]}}
],"lines":[
 {"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},
 {"patchline":{"source":["obj-3",1],"destination":["obj-4",1]}},
 {"patchline":{"source":["obj-5",0],"destination":["obj-6",0]}}
]}})";

double g_now = 1000;

// Time moves as the timer thread would move it, one animation step at a
// time; the animators' frames, which run on the main thread, follow each
// poll.
void advance(double ms)
{
    if (ms == 0) {
        double now = g_now;
        sched_takepoll(1, &now);
        sched_dequeue();
    }
    for (double end = g_now + ms; g_now < end;) {
        g_now = std::min(end, g_now + 11);
        double now = g_now;
        sched_takepoll(1, &now);
        sched_dequeue();
    }
}

class AnimateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        scheduler_uselogicaltime(scheduler_getglobal());
        advance(0);
        patcher = load_document(kDoc, false);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override { object_free(patcher); }
    object *cord(const char *from)
    {
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) && jbox_get_id(jpatchline_get_box1(l)) == gensym(from))
                return l;
        return nullptr;
    }
    long cords()
    {
        long n = 0;
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            n++;
        return n;
    }
    // A cord from obj-1's left outlet whose loose end lies at (x, y).
    object *pending(double x, double y)
    {
        atom a[3];
        atom_setobj(a, patcher);
        atom_setobj(a + 1, jpatcher_getboxfromid(patcher, gensym("obj-1")));
        atom_setlong(a + 2, 0);
        object *l = (object *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, a);
        atom end[2];
        atom_setfloat(end, x);
        atom_setfloat(end + 1, y);
        object_attr_setvalueof(l, gensym("midpoints"), 2, end);
        return l;
    }
    object *patcher = nullptr;
};

t_rect bounds(object *l)
{
    t_rect r{};
    jpatchline_getbounds(l, &r);
    return r;
}

TEST_F(AnimateTest, AnAbandonedCordRetractsAndFreesItself)
{
    object *l = pending(200, 150);
    ASSERT_NE(l, nullptr);
    const long before = cords();
    ASSERT_EQ(jpatchline_startretractanimation(l, 330), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 0);  // the loose end is the animation's now
    EXPECT_EQ(jpatchline_isanimating(l), 1);
    // At the start the end is still at the drop point; halfway it has come
    // half the way back to the outlet.
    const t_rect at0 = bounds(l);
    EXPECT_NEAR(at0.x + at0.width, 200 + 3, 2);
    advance(165);
    const t_rect half = bounds(l);
    EXPECT_LT(half.width, at0.width * 0.7);
    EXPECT_GT(half.width, at0.width * 0.3);
    EXPECT_EQ(cords(), before);
    advance(200);
    EXPECT_EQ(cords(), before - 1);
    EXPECT_EQ(jpatcheranimator_count(), 0);
}

TEST_F(AnimateTest, ACompletedCordMovesInThenWigglesToRest)
{
    object *l = cord("obj-1");
    // Dropped 100 pixels right of the inlet: a lead-in of a quarter of the
    // run, then the wiggle.
    ASSERT_EQ(jpatchline_startcompletionanimation(l, l ? 400 : 0, 140, 180, 1), 0);
    const t_rect start = bounds(l);
    EXPECT_GT(start.width, 100);  // the end is still at the drop point
    advance(100);                 // end of the lead-in
    const t_rect arrived = bounds(l);
    EXPECT_LT(arrived.width, 20);
    advance(60);  // wiggling: the curve swings out sideways
    EXPECT_GT(bounds(l).width, arrived.width + 4);
    advance(300);
    EXPECT_EQ(jpatchline_isanimating(l), 0);
    EXPECT_EQ(jpatcheranimator_count(), 0);
    EXPECT_LT(bounds(l).width, 10);  // straight again

    // Dropped within 10 pixels: no lead-in.
    ASSERT_EQ(jpatchline_startcompletionanimation(l, 400, 35, 178, 1), 0);
    advance(50);
    EXPECT_GT(bounds(l).width, 8);
    jpatchline_stopanimation(l);
    EXPECT_EQ(jpatcheranimator_count(), 0);
    EXPECT_EQ(jpatchline_startcompletionanimation(l, 0, 0, 0, 1), 0);
    EXPECT_EQ(jpatchline_isanimating(l), 0);
}

TEST_F(AnimateTest, DroppingALooseEndOnABoxWigglesForTheWiggleTime)
{
    object *obj2 = jpatcher_getboxfromid(patcher, gensym("obj-6"));
    atom a[2];
    atom_setobj(a, obj2);
    atom_setlong(a + 1, 1);
    // Outside a user-interface event: connected at once, no animation, and
    // the loose end is no bend point any more.
    object *quiet = pending(200, 150);
    object_method_typed(quiet, gensym("completeconnection"), 2, a, nullptr);
    EXPECT_EQ(jpatchline_get_connected(quiet), 1);
    EXPECT_EQ(jpatchline_get_nummidpoints(quiet), 0);
    EXPECT_EQ(jpatchline_isanimating(quiet), 0);

    object *dropped = pending(100, 200);
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_MOUSE, 0, nullptr);
    object_method_typed(dropped, gensym("completeconnection"), 2, a, nullptr);
    eventcontext_end();
    EXPECT_EQ(jpatchline_get_connected(dropped), 1);
    EXPECT_EQ(jpatchline_get_nummidpoints(dropped), 0);
    EXPECT_EQ(jpatchline_isanimating(dropped), 1);
    const long wiggle = preferences_getlong("wiggletime");
    ASSERT_GT(wiggle, 0);
    advance((double)wiggle - 40);
    EXPECT_EQ(jpatchline_isanimating(dropped), 1);
    advance(80);
    EXPECT_EQ(jpatchline_isanimating(dropped), 0);
}

TEST_F(AnimateTest, ACordFreedMidRunIsForgotten)
{
    object *a = pending(200, 150), *b = cord("obj-3");
    jpatchline_startretractanimation(a, 500);
    jpatchline_startcompletionanimation(b, 500, 10, 10, 1);
    EXPECT_EQ(jpatcheranimator_count(), 2);
    advance(50);
    object_free(a);
    object_free(b);
    EXPECT_EQ(jpatcheranimator_count(), 0);
    advance(600);  // nothing calls into freed cords (the sanitizer would say)
}

TEST_F(AnimateTest, CurvedCordsEaseForTheirDuration)
{
    struct Case {
        long on, modifiers, duration;
    };
    for (const Case &c : {Case{1, 0, 1000}, Case{0, 0, 500}, Case{1, 2, 2500}, Case{0, 2, 2500}})
        EXPECT_EQ(jpatchlineanimator_duration(c.on, c.modifiers), c.duration);

    preferences_setlong("patchline_curved", 1);
    EXPECT_EQ(jpatchlineanimator_isrunning(), 1);
    advance(125);
    EXPECT_NEAR(jpatchlineanimator_getprogress(), 0.125, 0.04);
    // While it runs every cord is drawn curved and wiggling, the straight
    // ones too.
    object *straight = cord("obj-1");
    EXPECT_GT(bounds(straight).width, 10);
    advance(935);
    EXPECT_EQ(jpatchlineanimator_isrunning(), 0);
    EXPECT_EQ(jpatchlineanimator_getprogress(), 1.0);
    preferences_setlong("patchline_curved", 0);
    advance(480);
    EXPECT_EQ(jpatchlineanimator_isrunning(), 1) << jpatchlineanimator_getprogress();
    advance(60);  // the first step past the duration ends it
    EXPECT_EQ(jpatchlineanimator_isrunning(), 0) << jpatchlineanimator_getprogress();
    EXPECT_LT(bounds(straight).width, 10);

    // Preferences read at start-up take effect without an animation.
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, 0, 0, nullptr);
    preferences_setlong("patchline_curved", 1);
    eventcontext_end();
    EXPECT_EQ(jpatchlineanimator_isrunning(), 0);
    preferences_setlong("patchline_curved", 0);
    advance(520);
}

TEST_F(AnimateTest, ASignalProbeAdvancesAndWraps)
{
    object *sig = cord("obj-1"), *plain = cord("obj-3");
    object_attr_setsym(sig, gensym("defpaintmethod"), gensym("signal"));
    long redraw = 0;
    jpatchline_showprobe(sig, &redraw, 0);
    EXPECT_EQ(redraw, 1);  // phase 0: draw once
    for (int i = 1; i <= 32; i++) {
        jpatchline_showprobe(sig, &redraw, 0.5);
        EXPECT_EQ(redraw, 1);
        EXPECT_EQ(jpatchline_getprobephase(sig), i % 32);
    }
    jpatchline_showprobe(sig, &redraw, 0.5);
    jpatchline_showprobe(sig, &redraw, 0);  // a silent signal keeps the phase
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(jpatchline_getprobephase(sig), 1);
    jpatchline_exitprobe(sig, &redraw);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(jpatchline_getprobephase(sig), 0);
    // A cord that carries no signal has no probe animation.
    redraw = 7;
    jpatchline_showprobe(plain, &redraw, 1);
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(jpatchline_getprobephase(plain), 0);
}

// KIV_WRITE_REFERENCE=1 writes the reference instead.
TEST_F(AnimateTest, TypedProbedAndAnimatedCordsPaintAsTheirPicture)
{
    Canvas canvas(320, 240);
    const t_jrgba white{1, 1, 1, 1}, frame{0.3, 0.3, 0.3, 1};
    jgraphics_set_source_jrgba(canvas.g, &white);
    jgraphics_rectangle(canvas.g, 0, 0, 320, 240);
    jgraphics_fill(canvas.g);
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        t_rect r{};
        jbox_getrect(b, gensym("patching_rect"), &r);
        jgraphics_set_source_jrgba(canvas.g, &frame);
        jgraphics_set_line_width(canvas.g, 1);
        jgraphics_rectangle(canvas.g, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
        jgraphics_stroke(canvas.g);
    }
    // A probed signal cord, a matrix cord, a cord wiggling after completion
    // and a pending cord halfway through its retraction.
    object *sig = cord("obj-1"), *matrix = cord("obj-5"), *wiggle = cord("obj-3");
    object_attr_setsym(sig, gensym("defpaintmethod"), gensym("signal"));
    object_attr_setsym(matrix, gensym("defpaintmethod"), gensym("rvl_matrix"));
    long redraw = 0;
    for (int i = 0; i < 5; i++)
        jpatchline_showprobe(sig, &redraw, 1);
    jpatchline_startcompletionanimation(wiggle, 400, 300, 230, 1);
    object *retracting = pending(150, 120);
    jpatchline_startretractanimation(retracting, 400);
    advance(200);
    for (object *l : {sig, matrix, wiggle, retracting})
        jpatchline_paint(l, canvas.g, 0);

    const std::string reference = std::string(KIV_TEST_DATA) + "/cords/patcher_cords_animated.png";
    expect_matches_png(canvas.s, reference);
}

// A target that records its "animate" calls.
struct t_animated {
    object ob;
    std::vector<std::pair<long, double>> *calls;
};

kivclass *animated_class(bool withAnimate)
{
    static kivclass *with = nullptr, *without = nullptr;
    kivclass *&c = withAnimate ? with : without;
    if (!c) {
        c = class_new(withAnimate ? "kivtest.animated" : "kivtest.still", nullptr, nullptr,
                      sizeof(t_animated), nullptr, 0);
        if (withAnimate) {
            void (*animate)(t_animated *, void *, long, double) = [](t_animated *x, void *, long f,
                                                                     double v) {
                x->calls->push_back({f, v});
            };
            class_addmethod(c, as_method(animate), "animate", ATOM_CANT, 0);
        }
        class_register(gensym("nobox"), c);
    }
    return c;
}

struct Animated {
    std::vector<std::pair<long, double>> calls;
    t_animated *x;
    explicit Animated(bool withAnimate = true)
    {
        x = (t_animated *)object_alloc(animated_class(withAnimate));
        x->calls = &calls;
    }
    ~Animated() { object_free(&x->ob); }
};

TEST_F(AnimateTest, TheAnimatorCallsFractionsUpToOneFinalCall)
{
    object *animator = jpatcheranimator_get(patcher);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(jpatcheranimator_get(patcher), animator) << "one animator per patcher";
    EXPECT_STREQ(object_classname(animator)->name, "jpatcheranimator");
    struct Case {
        double duration;
        double step;  // time between frames
    } cases[] = {{100, 33}, {0, 33}, {50, 10}};
    for (const Case &c : cases) {
        Animated a;
        ASSERT_EQ(jpatcheranimator_add(animator, &a.x->ob, nullptr, c.duration), 0);
        for (int i = 0; i < 40; ++i)
            advance(c.step);
        ASSERT_FALSE(a.calls.empty()) << c.duration;
        for (size_t i = 0; i + 1 < a.calls.size(); ++i) {
            EXPECT_EQ(a.calls[i].first, 0);
            EXPECT_LT(a.calls[i].second, 1.0);
            if (i > 0) {
                EXPECT_GT(a.calls[i].second, a.calls[i - 1].second);
            }
        }
        EXPECT_EQ(a.calls.back(), (std::pair<long, double>{1, 1.0})) << c.duration;
        if (c.duration == 0)
            EXPECT_EQ(a.calls.size(), 1u) << "a duration of 0 gives only the final call";
        else
            EXPECT_GE(a.calls.size(), 2u);
    }
    EXPECT_EQ(jpatcheranimator_count(), 0);
}

TEST_F(AnimateTest, AnimationsRunSideBySideAndARemovedTargetIsNotCalledAgain)
{
    Animated a, b, still(false);
    jpatcheranimator_add(patcher, &a.x->ob, nullptr, 1000);
    jpatcheranimator_add(patcher, &b.x->ob, nullptr, 1000);
    jpatcheranimator_add(patcher, &still.x->ob, nullptr, 1000);
    advance(100);
    EXPECT_EQ(jpatcheranimator_count(), 2) << "the target without animate went at once";
    const size_t seen = a.calls.size();
    EXPECT_GE(seen, 2u);
    jpatcheranimator_remove(patcher, &a.x->ob);
    advance(100);
    EXPECT_EQ(a.calls.size(), seen);
    EXPECT_GT(b.calls.size(), seen);
    EXPECT_EQ(jpatcheranimator_count(), 1);
    jpatcheranimator_remove(jpatcheranimator_get(patcher), &b.x->ob);
    EXPECT_EQ(jpatcheranimator_count(), 0);
}

}  // namespace
