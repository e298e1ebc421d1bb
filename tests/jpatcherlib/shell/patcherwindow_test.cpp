// A patcher's window (the test runs itself again under Xvfb): "vis" opens
// it once, titled after the document and following its title; "window"
// words sent before it opened reach it when it does and later ones go to it
// at once; "wclose" closes it; a document freed by other means takes its
// window with it.

#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/clock.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> titles()
{
    std::vector<std::string> out;
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i))
            if (object *owner = (object *)object_method(w, gensym("getowner")))
                out.push_back(object_attr_getsym(owner, gensym("title"))->name);
    return out;
}

object *new_patcher(const char *title)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("title"), gensym(title));
    object *p = jpatcher_new_fromdictionary(d);
    object_free(d);
    return p;
}

double window_width()
{
    object *wind = jwind_getcount() > 0 ? (object *)jwind_getat(0) : nullptr;
    double r[4] = {0, 0, 0, 0};
    if (wind)
        object_attr_getdouble_array(wind, gensym("rect"), 4, r);
    return r[2];
}

TEST(PatcherWindow, OpensOnceFollowsItsTitleAndTakesWindowWords)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *p = new_patcher("Alpha");
    // Before the window exists the words wait.
    object_method_parse(p, gensym("window"), "size 50 60 450 360", nullptr);
    object_method_parse(p, gensym("window"), "exec", nullptr);
    EXPECT_EQ(jpatcher_getshowtimecount(p), 2);
    EXPECT_EQ(jwind_getcount(), 0);

    object_method(p, gensym("vis"));
    object_method(p, gensym("vis"));
    kivtest::run_for(200);
    EXPECT_EQ(titles(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(jpatcher_getshowtimecount(p), 0);
    EXPECT_NEAR(window_width(), 400, 2);

    object_attr_setsym(p, gensym("title"), gensym("Beta"));
    EXPECT_EQ(titles(), std::vector<std::string>{"Beta"});

    // With the window open the words go to it at once.
    object_method_parse(p, gensym("window"), "size 50 60 350 360", nullptr);
    object_method_parse(p, gensym("window"), "exec", nullptr);
    kivtest::run_for(100);
    EXPECT_NEAR(window_width(), 300, 2);

    object_method(p, gensym("wclose"));  // closes the document with its window
    kivtest::run_for(100);
    EXPECT_EQ(jwind_getcount(), 0);
    kivapplication_free();
}

TEST(PatcherWindow, ADocumentFreedOtherwiseTakesItsWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *p = new_patcher("Gamma");
    object_method(p, gensym("vis"));
    kivtest::run_for(100);
    ASSERT_EQ(jwind_getcount(), 1);
    object_free(p);
    kivtest::run_for(100);
    EXPECT_EQ(jwind_getcount(), 0);
    kivapplication_free();
}

// The rectangle a document keeps is where its window stands: opening puts the
// window there, with the content below the bars, and closing stores it back
// unchanged, however many times (with the toolbar shown or hidden).
TEST(PatcherWindow, OpeningAndClosingKeepsTheStoredRectangle)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    const double stored[4] = {120, 90, 420, 260};
    for (long toolbar : {1L, 0L}) {
        SCOPED_TRACE(toolbar);
        for (int round = 0; round < 2; ++round) {
            t_dictionary *d = dictionary_new();
            dictionary_appendsym(d, gensym("title"), gensym("Kept"));
            atom r[4];
            for (int i = 0; i < 4; ++i)
                atom_setfloat(r + i, stored[i]);
            dictionary_appendatoms(d, gensym("rect"), 4, r);
            dictionary_appendlong(d, gensym("toolbarvisible"), toolbar);
            object *p = jpatcher_new_fromdictionary(d);
            object_free(d);
            ASSERT_NE(p, nullptr);
            object_method(p, gensym("vis"));
            kivtest::run_for(300);
            ASSERT_EQ(jwind_getcount(), 1);
            double content[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(jpatcher_get_firstview(p), gensym("rect"), 4, content);
            EXPECT_EQ(content[2], stored[2]);
            EXPECT_LE(content[3], stored[3]);
            EXPECT_EQ(jwind_close(jwind_getat(0)), 0);
            t_rect kept = {0, 0, 0, 0};
            jpatcher_get_rect(p, &kept);  // the document goes on the next turn of the loop
            EXPECT_EQ(kept.x, stored[0]);
            EXPECT_EQ(kept.y, stored[1]);
            EXPECT_EQ(kept.width, stored[2]);
            EXPECT_EQ(kept.height, stored[3]);
            kivtest::run_for(100);
            EXPECT_EQ(jwind_getcount(), 0);
        }
    }
    kivapplication_free();
}

}  // namespace

namespace {

// The window object's order, mapping and state messages on two open
// windows: the one behind is "next" of the front one, "nextwindow" sends
// the front one back, canvas and screen points map both ways, and the
// owner's attributes are answered through the window.
TEST(PatcherWindow, WindowsKnowTheirOrderPointsAndOwnersAttributes)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *a = new_patcher("Back");
    object *b = new_patcher("Front");
    object_method(a, gensym("vis"));
    kivtest::run_for(200);
    object_method(b, gensym("vis"));
    kivtest::run_for(300);
    ASSERT_EQ(jwind_getcount(), 2);
    t_jwind *front = jwind_gettopwindow();
    ASSERT_NE(front, nullptr);
    object *owner = (object *)object_method(front, gensym("getowner"));
    EXPECT_STREQ(object_attr_getsym(owner, gensym("title"))->name, "Front");
    EXPECT_STREQ(object_attr_getsym(front, gensym("title"))->name, "Front")
        << "the window answers its owner's title";
    t_jwind *behind = (t_jwind *)object_attr_getobj(front, gensym("next"));
    ASSERT_NE(behind, nullptr);
    EXPECT_NE(behind, front);
    EXPECT_EQ((t_jwind *)object_attr_getobj(behind, gensym("prev")), front);
    EXPECT_EQ(object_attr_getlong(front, gensym("reallyhasmenu")), 1);
    EXPECT_EQ((long)(intptr_t)object_method(front, gensym("focusonvis")), 1);

    // Canvas to screen and back.
    long sx = 0, sy = 0;
    double cx = 0, cy = 0;
    object_method(front, gensym("canvastoscreen"), 10., 20., &sx, &sy);
    object_method(front, gensym("screentocanvas"), (void *)(intptr_t)sx, (void *)(intptr_t)sy, &cx,
                  &cy);
    EXPECT_NEAR(cx, 10., 1.);
    EXPECT_NEAR(cy, 20., 1.);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(front, gensym("rect"), 4, r);
    EXPECT_NEAR((double)sx, r[0] + 10., 1.) << "the window's own origin is its screen position";

    object_method_typed(front, gensym("nextwindow"), 0, nullptr, nullptr);
    kivtest::run_for(300);
    EXPECT_EQ(jwind_gettopwindow(), behind) << "the window behind comes to the front";

    object_method(a, gensym("wclose"));
    object_method(b, gensym("wclose"));
    kivtest::run_for(200);
}

}  // namespace
