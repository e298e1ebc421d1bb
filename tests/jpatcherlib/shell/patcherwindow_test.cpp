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

}  // namespace
