// A text box's size against its text: line counts kept until the first
// layout and measured after it, the size check, re-lining and fitting the
// width.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Writes the box into a fresh dictionary and reads one key back. The result starts at 0, so a key
// the box did not write reads as 0 and can't be told from a stored 0; the one-line case below
// relies on that.
int64_t saved_long(object *box, const char *key)
{
    t_dictionary *d = dictionary_new();
    jbox_appendtodictionary((t_jbox *)box, d);
    int64_t v = 0;
    dictionary_getlong(d, gensym(key), &v);
    object_free(d);
    return v;
}

// The box as a view's first layout leaves it.
void laid_out(object *box) { ((t_jbox *)box)->b_boxstate &= ~2; }

// Returns a copy, so a rectangle taken before a change can still be compared after it.
t_rect rect(object *box)
{
    t_rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    return r;
}

// 62 characters in twelve words, enough to wrap at the 40 and 60 widths used below.
const char *kLong = "one two three four five six seven eight nine ten eleven twelve";

class BoxText : public ::testing::Test
{
protected:
    // The box classes are registered before any test asks for a kivtest.text box by name.
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
    }
    void TearDown() override { object_free(patcher); }
    object *text_box(const char *text, double width, const char *extra = "")
    {
        // The text goes into the JSON unescaped, so it must hold no quote or backslash. The extra
        // part follows the closing bracket of the rectangle and so has to begin with its own
        // comma, as in ,"linecount":3.
        return make_box(patcher, std::string(R"({"kivclass":"kivtest.text","text":")") + text +
                                     R"(","patching_rect":[0,0,)" + std::to_string(width) + ",22]" +
                                     extra + "}");
    }
    object *patcher = nullptr;
};

TEST_F(BoxText, LineCountsStandUntilTheFirstLayoutThenFollowTheText)
{
    object *kept = text_box(kLong, 40, R"(,"linecount":3)");
    EXPECT_EQ(saved_long(kept, "linecount"), 3);  // a loaded document writes back the same
    // From here the saved count is measured, no longer the loaded 3. How many lines come out
    // depends on the font, so the check asks just for two or more.
    laid_out(kept);
    EXPECT_GE(saved_long(kept, "linecount"), 2);

    object *one = text_box("hi", 200);
    laid_out(one);
    EXPECT_EQ(saved_long(one, "linecount"), 0);  // one line writes nothing
}

TEST_F(BoxText, SizeCheckKeepsTheMinimumAndTheTextHeight)
{
    object *box = text_box("hi", 100);
    t_rect tiny = {0, 0, 2, 2};
    // With the layout bit still set, the 2 by 2 rectangle is stored unchanged.
    jbox_set_patching_rect(box, &tiny);
    EXPECT_EQ(rect(box).width, 2);  // first layout pending: taken as is
    laid_out(box);
    // The same rectangle is sent again because laid_out clears a bit and resizes nothing; it is
    // this second call that runs the size check.
    jbox_set_patching_rect(box, &tiny);
    EXPECT_GE(rect(box).width, 10);
    EXPECT_GE(rect(box).height, 10);
}

TEST_F(BoxText, RelineWidensUntilTheTextTakesTheLinesAsked)
{
    object *box = text_box(kLong, 60);
    laid_out(box);
    long lines = 0;
    double ratio = 0;
    object_method(box, gensym("measuretext"), gensym("patching_rect"), &lines, &ratio);
    // Without a wrapped start, the single line expected after reline would prove nothing.
    ASSERT_GT(lines, 1);
    // The wanted line count travels as a pointer-sized message argument, here 1.
    object_method(box, gensym("reline"), gensym("patching_rect"), (void *)1);
    object_method(box, gensym("measuretext"), gensym("patching_rect"), &lines, &ratio);
    EXPECT_EQ(lines, 1);
    EXPECT_GT(rect(box).width, 60);
    EXPECT_LE(rect(box).width, 1202);
}

// A font change keeps the text's shape: its line count and the share of
// the width it fills, so a larger size grows the box around its text.
TEST_F(BoxText, LargerFontGrowsTheBoxAroundItsText)
{
    struct Case {
        const char *kivclass, *text;
        double size;
    };
    // Three sizes lie above 12 and must grow the box; the 9 must not. The last two checks compare
    // truth values, so for 9 they pass when width and height shrink or stay equal.
    for (const Case &c : {Case{"kivtest.text", "+ 5", 20}, Case{"newobj", "+ 5", 20},
                          Case{"message", "1 2 3", 18}, Case{"message", "1 2 3 4 5 6", 9}}) {
        SCOPED_TRACE(std::string(c.kivclass) + " at " + std::to_string(c.size));
        object *box =
            make_box(patcher, std::string(R"({"kivclass":")") + c.kivclass + R"(","text":")" +
                                  c.text + R"(","patching_rect":[0,0,30,22]})");
        ASSERT_NE(box, nullptr);
        laid_out(box);
        // The 30 wide box is first fitted to one line, so that the ratios before and after the
        // font change describe the same shape.
        object_method(box, gensym("reline"), gensym("patching_rect"), (void *)1);
        long lines = 0;
        double before = 0, after = 0;
        object_method(box, gensym("measuretext"), gensym("patching_rect"), &lines, &before);
        ASSERT_EQ(lines, 1);
        // Taken before the font size is set, since setting it is what resizes the box.
        const t_rect was = rect(box);
        object_attr_setfloat(box, gensym("fontsize"), c.size);
        EXPECT_EQ(object_attr_getfloat(box, gensym("fontsize")), c.size);
        object_method(box, gensym("measuretext"), gensym("patching_rect"), &lines, &after);
        EXPECT_EQ(lines, 1);
        EXPECT_NEAR(after, before, 0.1);
        EXPECT_EQ(c.size > 12, rect(box).width > was.width);
        EXPECT_EQ(c.size > 12, rect(box).height > was.height);
    }
}

TEST_F(BoxText, TextColourLivesInTheTextFieldAndSavesOnlyWhenSet)
{
    // Gives the saved colour as plain numbers, copied out before the dictionary is freed. An empty
    // vector means that the key was not written.
    auto saved = [](object *box) {
        t_dictionary *d = dictionary_new();
        jbox_appendtodictionary((t_jbox *)box, d);
        long n = 0;
        atom *v = nullptr;
        std::vector<double> c;
        if (dictionary_getatoms(d, gensym("textcolor"), &n, &v) == 0)
            for (long i = 0; i < n; i++)
                c.push_back(atom_getfloat(v + i));
        object_free(d);
        return c;
    };
    object *plain = text_box("hi", 100);
    EXPECT_TRUE(saved(plain).empty());
    object *red = text_box("hi", 100, R"(,"textcolor":[1,0,0,1])");
    EXPECT_EQ(saved(red), (std::vector<double>{1, 0, 0, 1}));
    double inside[4] = {};
    // Reads the colour from the text field itself, not from the box. The array starts zeroed, so
    // the 1 in the first place is what shows that the call filled it.
    object_attr_getdouble_array(jbox_get_textfield(red), gensym("textcolor"), 4, inside);
    EXPECT_EQ(inside[0], 1);
    EXPECT_EQ(inside[1], 0);
}

}  // namespace
