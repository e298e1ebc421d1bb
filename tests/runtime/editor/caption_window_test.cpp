// Kiv Runtime's box caption bubble on the screen, in a real window (the
// tests run themselves again under Xvfb): a box asking again for the caption
// it shows keeps the bubble that is up, so it does not flicker; another
// text makes a new bubble, and hiding the caption takes it away.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string g_caption = "first";

struct Captioned {
    t_jbox box;
};

void captioned_caption(Captioned *, char *text, long size, double *x, double *y, double *w,
                       double *h)
{
    snprintf(text, (size_t)size, "%s", g_caption.c_str());
    *x = 0;
    *y = 24;
    *w = 0;  // the box's own width
    *h = 12;
}

void captioned_free(Captioned *x) { jbox_free(&x->box); }
void *captioned_new(symbol *, long argc, atom *argv);

kivclass *captioned_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.captioned", kivtest::as_method(captioned_new),
                                kivtest::as_method(captioned_free), sizeof(Captioned), nullptr,
                                ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, kivtest::as_method(captioned_caption), "getcaptioninfo", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *captioned_new(symbol *, long argc, atom *argv)
{
    auto *x = (Captioned *)object_alloc(captioned_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 400.0, 300.0],
  "boxes": [], "lines": []}})";

class RunOnlyCaption : public ::testing::Test
{
protected:
    void SetUp() override { kiv_setrunonly(1); }
    void TearDown() override { kiv_setrunonly(0); }
};

}  // namespace

TEST_F(RunOnlyCaption, ARepeatedRequestKeepsTheBubbleAndAnotherTextMakesANewOne)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    captioned_class();
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *box =
        kivtest::make_box(window.patcher, R"({"box":{"kivclass":"kivtest.captioned","id":"c",)"
                                          R"("patching_rect":[40.0,40.0,60.0,30.0]}})");
    ASSERT_NE(box, nullptr);
    kivtest::run_for(100);
    char text[128];
    ASSERT_EQ(runonly_caption_probe(text, sizeof text), -1);

    struct Step {
        const char *caption;
        long expected;  // the probe: 0 a new bubble, 1 the same one
    } steps[] = {{"first", 0}, {"first", 1}, {"first", 1}, {"second", 0}, {"second", 1}};
    for (const Step &step : steps) {
        g_caption = step.caption;
        jbox_show_caption((t_jbox *)box);
        kivtest::run_for(50);
        EXPECT_EQ(runonly_caption_probe(text, sizeof text), step.expected) << step.caption;
        EXPECT_STREQ(text, step.caption);
    }
    jbox_hide_caption((t_jbox *)box);
    kivtest::run_for(50);
    EXPECT_EQ(runonly_caption_probe(text, sizeof text), -1);
    window.close();
}
