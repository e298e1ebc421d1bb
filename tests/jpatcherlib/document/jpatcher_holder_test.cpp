// A patcher taken into a box ("imbed"): its inlet and outlet boxes join the
// box in left-to-right order, a second box is refused, the outer patcher's
// edit flags carry over; and the help name, assistance, hub and resource
// messages.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher_messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivtest;

namespace {

// A box class whose object counts "releaseresources".
struct Releaser {
    t_jbox box;
};
long g_released = 0;
void releaser_release(Releaser *) { ++g_released; }
void *releaser_new(symbol *, long argc, atom *argv)
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.releaser", as_method(releaser_new), as_method(jbox_free),
                                sizeof(Releaser), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(releaser_release), "releaseresources", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    Releaser *x = (Releaser *)object_alloc(c);
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = &x->box.b_ob;
    jbox_ready(&x->box);
    return x;
}

class PatcherHolder : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        atom none{};
        object_free((object *)releaser_new(nullptr, 0, &none));  // registers the class
    }
};

TEST_F(PatcherHolder, ImbedOrdersTheInletsOfTheBoxAndRefusesASecondBox)
{
    ConsoleCapture console;
    object *pbox = make_box(patcher, R"({"kivclass":"newobj","id":"obj-1","text":"p inner"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = sub_of(pbox);
    ASSERT_NE(inner, nullptr);
    object *a = make_box(inner, R"({"kivclass":"inlet","id":"obj-1",)"
                                R"("patching_rect":[50.0,20.0,30.0,30.0]})");
    object *b = make_box(inner, R"({"kivclass":"inlet","id":"obj-2",)"
                                R"("patching_rect":[200.0,20.0,30.0,30.0]})");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(jbox_getnuminlets(pbox), 2);
    static symbol *const s_getindex = gensym("getindex");
    EXPECT_EQ((long)(intptr_t)object_method(a, s_getindex), 1);
    // The left inlet box moves right of the other; joining again re-sorts.
    ((t_jbox *)a)->b_patching_rect.x = 300;
    EXPECT_EQ((long)(intptr_t)object_method(inner, _sym_imbed, pbox), 0);
    EXPECT_EQ((long)(intptr_t)object_method(a, s_getindex), 2);
    EXPECT_EQ((long)(intptr_t)object_method(b, s_getindex), 1);

    // Another box cannot take a patcher that a box already holds.
    object *other = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-9"})");
    ASSERT_NE(other, nullptr);
    EXPECT_NE((long)(intptr_t)object_method(inner, _sym_imbed, other), 0);
    EXPECT_TRUE(console.contains("patcher: already in a box"))
        << ::testing::PrintToString(console.texts());
    EXPECT_EQ(jpatcher_get_box(inner), pbox);

    // A patcher taken in inside a patcher that may not be edited may not be
    // edited either.
    object *loose = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(loose, nullptr);
    object_attr_setlong(patcher, gensym("noedit"), 1);
    EXPECT_EQ((long)(intptr_t)object_method(loose, _sym_imbed, other), 0);
    EXPECT_EQ(object_attr_getlong(loose, gensym("noedit")), 1);
    object_free(loose);
}

TEST_F(PatcherHolder, HelpAssistHubAndResourceMessages)
{
    object *pbox = make_box(patcher, R"({"kivclass":"newobj","id":"obj-1","text":"p inner"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = sub_of(pbox);
    make_box(patcher, R"({"kivclass":"kivtest.releaser","id":"obj-2"})");
    make_box(inner, R"({"kivclass":"kivtest.releaser","id":"obj-1"})");
    object_method_parse(patcher, gensym("setname"), "synth.kivpat", nullptr);

    struct Case {
        object *of;
        const char *help;
    } cases[] = {{patcher, "synth"}, {inner, "patcher"}};
    for (const Case &c : cases) {
        char help[2048] = "junk", direct[2048] = "";
        object_method(c.of, _sym_helpname, help);
        jpatcher_helpname(c.of, direct);
        EXPECT_STREQ(help, c.help);
        EXPECT_STREQ(help, direct);
    }
    // The patcher adds nothing to what its inlet and outlet boxes say.
    char text[512] = "untouched";
    object_method(patcher, gensym("assist"), pbox, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, "untouched");
    // No parameter hub: asking and resetting to defaults change nothing.
    EXPECT_EQ(object_method(patcher, gensym("gethub")), nullptr);
    EXPECT_EQ(object_method_typed(patcher, gensym("backtodefault"), 0, nullptr, nullptr), 0);
    // Every object that holds resources is told, in sub-patchers too.
    g_released = 0;
    object_method(patcher, gensym("releaseresources"));
    EXPECT_EQ(g_released, 2);
    // Untracked by the recovery service, a change notice does nothing.
    EXPECT_EQ(object_method_typed(inner, gensym("notifykivworkspacechange"), 0, nullptr, nullptr),
              0);
}

}  // namespace
