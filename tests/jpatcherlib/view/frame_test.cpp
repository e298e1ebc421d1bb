// Patcher views without a window: titles built from the patcher, closing the
// only view of a sub-patcher (kept with its box), and "okclose" and "hidewindow" by the number of views.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>

extern "C" void patcherwindow_init(void);

namespace {

symbol *S(const char *s) { return gensym(s); }

object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

std::string title(object *view)
{
    symbol *t = object_attr_getsym(view, S("title"));
    return t ? t->name : "(null)";
}

class FrameViewTest : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        kivtest::OnePatcherTest::SetUp();
        patcherwindow_init();
    }
    void set(object *x, const char *name, long v)
    {
        atom a;
        atom_setlong(&a, v);
        object_attr_setvalueof(x, S(name), 1, &a);
    }
};

TEST_F(FrameViewTest, TitlesFollowTheSubPatcherAndLockRules)
{
    const std::string sub = gensym_tr("sub patch")->name;
    object *pbox = kivtest::make_box(patcher, R"({"kivclass":"newobj","id":"obj-1","text":"p"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = kivtest::sub_of(pbox);
    ASSERT_NE(inner, nullptr);
    object *top = headless_view(patcher), *in = headless_view(inner);
    ASSERT_TRUE(top && in);
    // A sub-patcher in a box without a title: the translated text in brackets.
    EXPECT_EQ(title(in), "[" + sub + "]");
    // A title of its own wins.
    object_attr_setsym(top, S("title"), S("own"));
    EXPECT_EQ(title(top), "own");
    EXPECT_EQ(object_attr_getlong(top, S("titleoverride")), 1);
    EXPECT_EQ(object_attr_getlong(in, S("titleoverride")), 0);
    object_free(in);
    object_free(top);
}

TEST_F(FrameViewTest, ClosingTheOnlyViewOfASubPatcherKeepsIt)
{
    object *pbox =
        kivtest::make_box(patcher, R"({"kivclass":"newobj","id":"obj-1","text":"p inner"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = kivtest::sub_of(pbox);
    ASSERT_NE(inner, nullptr);
    object *v = headless_view(inner);
    ASSERT_NE(v, nullptr);
    object_method(v, S("vis"));
    EXPECT_EQ(jpatcher_getnumviews(inner), 1);
    object_method(v, S("close"));
    EXPECT_EQ(jpatcher_getnumviews(inner), 0);
    // The sub-patcher is still its box's.
    EXPECT_EQ(kivtest::sub_of(pbox), inner);
    EXPECT_EQ(jpatcher_get_box(inner), pbox);
}

TEST_F(FrameViewTest, OkCloseAndHideFollowTheNumberOfViews)
{
    object *a = headless_view(patcher), *b = headless_view(patcher);
    ASSERT_TRUE(a && b);
    object_method(a, S("vis"));
    object_method(b, S("vis"));
    short answer = -1;
    object_method(a, S("okclose"), S("x"), &answer);
    EXPECT_EQ(answer, 0);  // no window views
    // Hiding one of two views frees it; the last one is only hidden.
    object_method(a, S("hidewindow"));
    EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
    object_method(b, S("hidewindow"));
    EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
    EXPECT_EQ(object_attr_getlong(b, S("visible")), 0);
    object_free(b);
}

}  // namespace
