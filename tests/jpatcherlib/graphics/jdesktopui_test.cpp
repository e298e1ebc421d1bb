// Floating desktop windows: bounds, the owner's paint with its context (and
// none outside it), an owner without methods, and fading driven by a clock
// the test sets and ticks the test runs, so the figures do not depend on how
// fast the test runs.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/jdesktopui.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/program_run.h"
#include "support/test_classes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Owner {
    object ob;
    long paints;
    t_jgraphics *seen;
};

void owner_paint(Owner *x, t_jdesktopui *dui)
{
    ++x->paints;
    x->seen = jdesktopui_get_jgraphics(dui);
    t_jrgba red = {1, 0, 0, 1};
    jgraphics_set_source_jrgba(x->seen, &red);
    jgraphics_rectangle_fill_fast(x->seen, 0, 0, 40, 30);
}

object *new_owner(bool painting)
{
    static kivclass *with = nullptr, *without = nullptr;
    if (!with) {
        with = class_new("desktopui_testowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(with, kivtest::as_method(owner_paint), "paint", ATOM_CANT, 0);
        class_register(gensym("nobox"), with);
        without = class_new("desktopui_silentowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_register(gensym("nobox"), without);
    }
    return object_alloc(painting ? with : without);
}

unsigned int g_now = 0;
unsigned int test_clock() { return g_now; }

// The toolkit runs while a test lives, so that windows, repaints and timers
// have their message loop (no display is needed for any of them).
class DesktopWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kivapplication_init();
        jdesktopui_setclock(test_clock);
    }
    void TearDown() override
    {
        jdesktopui_setclock(nullptr);
        kivapplication_free();
    }
};

TEST_F(DesktopWindow, KeepsItsRoundedBoundsAndIgnoresANullWindow)
{
    t_jdesktopui *dui = jdesktopui_new(nullptr, 0, {10.4, 20.6, 100.5, 50});
    t_rect r;
    jdesktopui_getrect(dui, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 21);
    EXPECT_EQ(r.width, 101);
    EXPECT_EQ(r.height, 50);
    jdesktopui_setposition(dui, {5, 6});
    jdesktopui_getrect(dui, &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 101);
    jdesktopui_setrect(dui, {1, 2, 3, 4});
    jdesktopui_getrect(dui, &r);
    EXPECT_EQ(r.height, 4);
    EXPECT_EQ(jdesktopui_isvisible(dui), 0);
    EXPECT_EQ(jdesktopui_getopacity(dui), 1.0);
    jdesktopui_destroy(dui);

    jdesktopui_getrect(nullptr, &r);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(jdesktopui_getopacity(nullptr), 1.0);
    EXPECT_EQ(jdesktopui_get_jgraphics(nullptr), nullptr);
    jdesktopui_setvisible(nullptr, 1);
    jdesktopui_destroy(nullptr);
}

TEST_F(DesktopWindow, TheOwnerPaintsThroughAContextThatExistsOnlyDuringThePaint)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string png = std::string(tmp ? tmp : "/tmp") + "/desktopui.png";
    for (bool painting : {true, false}) {
        SCOPED_TRACE(painting ? "owner paints" : "owner without methods");
        auto *owner = (Owner *)new_owner(painting);
        t_jdesktopui *dui = jdesktopui_new((object *)owner, 0, {0, 0, 40, 30});
        EXPECT_EQ(jdesktopui_get_jgraphics(dui), nullptr);
        EXPECT_EQ(jdesktopui_writeimage(dui, png.c_str()), 0);
        EXPECT_EQ(owner->paints, painting ? 1 : 0);
        EXPECT_EQ(owner->seen != nullptr, painting);
        EXPECT_EQ(jdesktopui_get_jgraphics(dui), nullptr);
        jdesktopui_redraw(dui);
        jdesktopui_redrawrect(dui, {0, 0, 5, 5});
        jdesktopui_destroy(dui);
        object_free(owner);
    }
}

TEST_F(DesktopWindow, FadesInAndOutOverItsFadeTimes)
{
    t_jdesktopui *dui = jdesktopui_new(nullptr, 0, {0, 0, 10, 10});
    jdesktopui_setfadetimes(dui, 300, 200);

    // Showing a hidden window starts it at 0 and reaches 1 after 300 ms.
    g_now = 1000;
    jdesktopui_setvisible(dui, 1);
    EXPECT_EQ(jdesktopui_isvisible(dui), 1);
    EXPECT_EQ(jdesktopui_getopacity(dui), 0.0);
    EXPECT_EQ(jdesktopui_isfading(dui), 1);
    struct Step {
        unsigned int at;
        double opacity;
        long fading;
    } fadein[] = {{1150, 0.5, 1}, {1300, 1.0, 0}};
    for (const Step &s : fadein) {
        g_now = s.at;
        jdesktopui_tick(dui);
        EXPECT_NEAR(jdesktopui_getopacity(dui), s.opacity, 1e-6) << s.at;
        EXPECT_EQ(jdesktopui_isfading(dui), s.fading) << s.at;
    }

    // Fading out from full opacity hides the window at the end.
    g_now = 2000;
    jdesktopui_setvisible(dui, 0);
    g_now = 2100;
    jdesktopui_tick(dui);
    EXPECT_NEAR(jdesktopui_getopacity(dui), 0.5, 1e-6);
    EXPECT_EQ(jdesktopui_isvisible(dui), 1);
    g_now = 2250;
    jdesktopui_tick(dui);
    EXPECT_EQ(jdesktopui_isvisible(dui), 0);
    EXPECT_EQ(jdesktopui_isfading(dui), 0);

    // Showing again while half faded in takes half the fade-in time.
    g_now = 3000;
    jdesktopui_setvisible(dui, 1);
    g_now = 3150;
    jdesktopui_tick(dui);
    ASSERT_NEAR(jdesktopui_getopacity(dui), 0.5, 1e-6);
    jdesktopui_setvisible(dui, 1);
    g_now = 3300;
    jdesktopui_tick(dui);
    EXPECT_NEAR(jdesktopui_getopacity(dui), 1.0, 1e-6);
    EXPECT_EQ(jdesktopui_isfading(dui), 0);

    // Without a fade-out time hiding is immediate.
    jdesktopui_setfadetimes(dui, 300, 0);
    jdesktopui_setvisible(dui, 0);
    EXPECT_EQ(jdesktopui_isvisible(dui), 0);
    EXPECT_EQ(jdesktopui_isfading(dui), 0);
    jdesktopui_destroy(dui);
}

}  // namespace

namespace {

// A host that loads the kernel at run time and never runs the shell's
// start-up (no application object, so none of the toolkit's display error
// handling) puts a window on a display without a window manager, where the
// toolkit's window properties name atoms that do not exist there: the window
// is made, moved and destroyed, and the process lives on.
TEST(DesktopWindowHost, AHostWithoutTheShellMakesAWindow)
{
    // A display of its own, bare: the test's display may have a manager.
    if (std::system("command -v xvfb-run > /dev/null") != 0)
        GTEST_FAIL() << "xvfb-run is missing";
    const kivtest::ProgramRun run =
        kivtest::runHost(KIV_DESKTOPUI_HOST_PATH, "timeout 120 xvfb-run -a ");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("desktopui 60 70 120 80"), std::string::npos) << run.out;
}

}  // namespace
