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

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

// The view belongs to the test, which frees it unless a "close" or "hidewindow" message has
// already ended it.
object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

double atom_getfloat_attr(object *x, const char *name) { return object_attr_getfloat(x, S(name)); }

// A missing title comes back as "(null)", since building a std::string from a null pointer is
// undefined. A failed comparison then prints something readable.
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
        // The base fixture runs first because it supplies the patcher; the window classes must be
        // ready before a test creates a view.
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

TEST_F(FrameViewTest, ASubPatcherIsTitledInBracketsAndAnOwnTitleWins)
{
    // The expected words go through the same translation as the title, so the test does not depend
    // on the language in use.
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
    // Setting the title also switches "titleoverride" on for that view. The inner view's title was
    // worked out from its patcher, so its flag stays 0.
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
    // The view is not used or freed after this: closing it takes it off the patcher, and the count
    // drops from 1 to 0.
    object_method(v, S("close"));
    EXPECT_EQ(jpatcher_getnumviews(inner), 0);
    // The sub-patcher is still its box's.
    EXPECT_EQ(kivtest::sub_of(pbox), inner);
    // The link is checked in both directions, from the box to its patcher above and from the
    // patcher back to its box here.
    EXPECT_EQ(jpatcher_get_box(inner), pbox);
}

TEST_F(FrameViewTest, OkCloseAndHideFollowTheNumberOfViews)
{
    object *a = headless_view(patcher), *b = headless_view(patcher);
    ASSERT_TRUE(a && b);
    object_method(a, S("vis"));
    object_method(b, S("vis"));
    // Starts at a value that is not the expected answer, so a 0 afterwards shows that "okclose"
    // really wrote one.
    short answer = -1;
    object_method(a, S("okclose"), S("x"), &answer);
    EXPECT_EQ(answer, 0);  // no window views
    // Hiding one of two views frees it; the last one is only hidden.
    object_method(a, S("hidewindow"));
    // From here on "a" is gone and must not be touched. "b" survives its own "hidewindow", still
    // counted but not visible, so it is the one the test has to free.
    EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
    object_method(b, S("hidewindow"));
    EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
    EXPECT_EQ(object_attr_getlong(b, S("visible")), 0);
    object_free(b);
}

// The PNG chunk of that type, or empty.
std::string png_chunk(const std::string &file, const char *type)
{
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Chunks start after the 8-byte PNG signature. Each has a 4-byte length, a 4-byte type, its
    // data and a 4-byte checksum, so 12 bytes is the smallest chunk. The bound also keeps the
    // substr below within the string when a file is cut short.
    for (size_t at = 8; at + 12 <= data.size();) {
        const auto *p = (const unsigned char *)data.data() + at;
        // The length is big-endian. The bytes are widened before shifting, because a high byte of
        // 0x80 or more shifted by 24 would not fit an int.
        const size_t n = (size_t)p[0] << 24 | (size_t)p[1] << 16 | (size_t)p[2] << 8 | p[3];
        if (data.compare(at + 4, 4, type) == 0)
            return data.substr(at + 8, n);
        // Steps over the data and the 12 bytes around it: IHDR at 8 holds 13 bytes, so the next
        // chunk is at 8 + 12 + 13 = 33.
        at += 12 + n;
    }
    return {};
}

// Reads four bytes without a bounds check, so callers assert the size of the chunk first. Going
// through unsigned char keeps bytes above 0x7F from turning negative.
unsigned long be32(const std::string &s, size_t at)
{
    const auto *p = (const unsigned char *)s.data() + at;
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}

TEST_F(FrameViewTest, ExportAt144DpiDoublesTheSizeAndRecordsTheResolution)
{
    ASSERT_NE(kivtest::make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-1",)"
                                         R"("patching_rect":[20.0,20.0,60.0,30.0]})"),
              nullptr);
    object *v = headless_view(patcher);
    ASSERT_NE(v, nullptr);
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string at72 = dir + "/frame_export_72.png", at144 = dir + "/frame_export_144.png";
    ASSERT_EQ(patcherview_doexportimage(v, at72.c_str(), 72, nullptr), 0);
    ASSERT_EQ(patcherview_doexportimage(v, at144.c_str(), 144, nullptr), 0);
    const std::string h72 = png_chunk(at72, "IHDR"), h144 = png_chunk(at144, "IHDR");
    ASSERT_EQ(h72.size(), 13u);
    ASSERT_EQ(h144.size(), 13u);
    // IHDR begins with the width at 0 and the height at 4, four bytes each.
    EXPECT_EQ(be32(h144, 0), 2 * be32(h72, 0));
    EXPECT_EQ(be32(h144, 4), 2 * be32(h72, 4));
    // pHYs stores whole pixels per metre, so the resolution does not come back exactly: 144 /
    // 0.0254 is about 5669.3, and a stored 5669 reads back as about 143.99. Hence the tolerance
    // below.
    const std::string phys = png_chunk(at144, "pHYs");
    ASSERT_EQ(phys.size(), 9u);
    // Pixels per metre on both axes, the unit being the metre.
    EXPECT_NEAR(be32(phys, 0) * 0.0254, 144.0, 0.05);
    EXPECT_EQ(be32(phys, 4), be32(phys, 0));
    EXPECT_EQ(phys[8], 1);
    object_free(v);
}

TEST_F(FrameViewTest, ShowingACanvasRectangleZoomsToFitIt)
{
    object *v = headless_view(patcher);
    ASSERT_NE(v, nullptr);
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, std::vector<double>{0, 0, 2000, 2000}[i]);
    ASSERT_EQ(object_attr_setvalueof(v, S("visiblecanvasrect"), 4, r), 0);
    const double zoom = atom_getfloat_attr(v, "zoomfactor");
    // The zoom depends on the size of the view, so only its range is checked: a 2000 by 2000 area
    // has to be shrunk to fit.
    EXPECT_GT(zoom, 0.0);
    EXPECT_LT(zoom, 1.0);
    // A rectangle needs all four numbers; two are refused with -1.
    EXPECT_EQ(object_attr_setvalueof(v, S("visiblecanvasrect"), 2, r), -1);
    object_free(v);
}

}  // namespace
