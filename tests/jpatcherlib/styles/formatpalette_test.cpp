// The format palette without a display: how its wells fit the strip, the
// bold and italic arithmetic, the shortened menu labels, which controls it
// builds for a view's selection (and that the same selection builds
// nothing again), a colour change written to two boxes as one undo step,
// the override bar making an attribute inherit again, and the style menu's
// Option section.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/registry.h"
#include "kiv/formatpalette.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one palette probe step and returns the text it wrote. A negative answer counts as a
// failure, so a step that is meant to be refused has to call formatpalette_probe directly. The
// check is an EXPECT because an ASSERT returns without a value and will not compile in a function
// that returns a string. The buffer starts out empty, so a step that writes nothing gives an empty
// string.
std::string probe(const std::string &step, object *view = nullptr)
{
    char out[4096] = "";
    EXPECT_GE(formatpalette_probe(view, step.c_str(), out, sizeof out), 0) << step;
    return out;
}

TEST(FormatPaletteLayout, WellsFitTheStripWithTheWidestSpacingThatHoldsThemAll)
{
    // A well takes 20 pixels plus the spacing, and a split other than 0 adds one more place for
    // the divider. For 12 wells in 400 pixels, spacing 13 needs 396 and 14 would need 408, so 13
    // wins. With the divider, 13 places at spacing 10 need 390, and at 11 they would need 403.
    // Three wells could be spread much wider than 20 in 400 pixels, yet 20 is expected, so the
    // spacing has a ceiling.
    const struct {
        long count, split, avail;
        const char *expected;  // spacing, visible count
    } cases[] = {
        {12, 0, 400, "13 12"},                       // 12 x 33 = 396
        {12, 0, 200, "1 9"},                         // not even spacing 2 fits: 200 / 21 places
        {12, 0, 19, "1 0"},                          // the area is less than 30 wide
        {3, 0, 400, "20 3"},   {12, 5, 200, "1 8"},  // the divider takes one of the 9 places
        {12, 5, 400, "10 12"},                       // 13 places x 30 = 390
    };
    for (const auto &c : cases)
        EXPECT_EQ(probe("fit " + std::to_string(c.count) + " " + std::to_string(c.split) + " " +
                        std::to_string(c.avail)),
                  c.expected)
            << c.count << " " << c.split << " " << c.avail;
}

TEST(FormatPaletteLayout, BoldAndItalicSetTheirBitOrKeepOnlyTheOther)
{
    // The second number picks the bit: 1 works on bold (value 1), 0 on italic (value 2). Face 3
    // with bold leaves 2, the italic bit alone; face 1 with italic gives 3, both bits; face 2 with
    // italic gives 0.
    const struct {
        long face, bold;
        const char *expected;
    } cases[] = {{3, 1, "2"}, {1, 0, "3"}, {0, 1, "1"}, {0, 0, "2"}, {2, 0, "0"}, {1, 1, "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(probe("face " + std::to_string(c.face) + " " + std::to_string(c.bold)),
                  c.expected)
            << c.face << " " << c.bold;
}

TEST(FormatPaletteLayout, LongLabelsEndInAnEllipsisBeforeTheArrow)
{
    EXPECT_EQ(probe("shorten Arial"), "Arial  \xCB\x85");
    const std::string long_name =
        probe("shorten A Very Long Font Name That Cannot Fit In The Menu");
    // The ellipsis (three bytes in UTF-8), two spaces and the arrow (two bytes), seven bytes in
    // all.
    const std::string tail = "\xE2\x80\xA6  \xCB\x85";
    // Has to stop the test here: with a shorter name the subtraction below would wrap round, and
    // substr would throw.
    ASSERT_GT(long_name.size(), tail.size());
    EXPECT_EQ(long_name.substr(long_name.size() - tail.size()), tail) << long_name;
    EXPECT_EQ(long_name.substr(0, 6), "A Very");
}

// Both grounds start white, which is what the undo test relies on when it expects a red of 1
// again.
const char *kTwoComments = R"({"patcher": {"fileversion": 1, "rect": [50, 50, 600, 300],
  "boxes": [
    {"box": {"kivclass": "comment", "id": "obj-1", "patching_rect": [40, 60, 100, 20],
             "text": "one", "bgcolor": [1, 1, 1, 1]}},
    {"box": {"kivclass": "comment", "id": "obj-2", "patching_rect": [40, 120, 100, 20],
             "text": "two", "bgcolor": [1, 1, 1, 1]}}],
  "lines": []}})";

// Loads a document into a view without a window and leaves the palette to each test, so a test can
// look at it before anything is selected. Until a test stores the result of formatpalette_show in
// palette, controls and well_for have nothing to walk.
class FormatPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override { open(kTwoComments); }
    // The document in a 600 by 300 view without a window; its two boxes.
    void open(const char *document)
    {
        kivtest::register_test_boxes();
        patcher = kivtest::load_document(document);
        ASSERT_NE(patcher, nullptr);
        view = kivtest::new_headless_view(patcher);
        ASSERT_NE(view, nullptr);
        const t_rect r{0, 0, 600, 300};
        patcherview_set_rect(view, &r);
        boxes = {box_by_id("obj-1"), box_by_id("obj-2")};
        // A failed ASSERT leaves only this function, not the SetUp that called it, so a caller
        // with more to do must check HasFatalFailure itself.
        ASSERT_NE(boxes[0], nullptr);
        ASSERT_NE(boxes[1], nullptr);
    }
    // Also runs when SetUp failed half way, hence the null checks. The order is the reverse of the
    // setup: the palette that works on the view, then the view, then the patcher it shows.
    void TearDown() override
    {
        if (palette)
            object_method(palette, gensym("close"));
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
    object *box_by_id(const char *id)
    {
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == gensym(id))
                return b;
        return nullptr;
    }
    // Sets the view's selection and then touches the attribute, with the same two steps whether or
    // not the boxes were already selected.
    void select(std::vector<object *> chosen)
    {
        std::vector<atom> a(chosen.size());
        for (size_t i = 0; i < chosen.size(); ++i)
            atom_setobj(&a[i], chosen[i]);
        object_attr_setvalueof(view, gensym("selectedboxes"), (long)a.size(), a.data());
        object_attr_touch(view, gensym("selectedboxes"));
    }
    // The palette's boxes by class.
    std::vector<object *> controls(const char *kivclass)
    {
        // The palette is itself a patcher view, so its controls are ordinary boxes in its own
        // patcher. A null class name gives all of them, in the patcher's order.
        std::vector<object *> out;
        for (object *b = jpatcher_get_firstobject(patcherview_get_patcher(palette)); b;
             b = jbox_get_nextobject(b))
            if (!kivclass || jbox_get_kivclass(b) == gensym(kivclass))
                out.push_back(b);
        return out;
    }
    // The first well that edits the given key, or null. Tests keep the pointer to see whether the
    // wells were built again.
    object *well_for(const char *attr)
    {
        for (object *w : controls("colorwell"))
            if (object_attr_getsym(w, gensym("colorattrname")) == gensym(attr))
                return w;
        return nullptr;
    }
    object *patcher = nullptr, *view = nullptr, *palette = nullptr;
    std::vector<object *> boxes;
};

TEST_F(FormatPaletteTest, WithoutASelectionOnlyTheCloseButtonAndTheToggleShow)
{
    palette = formatpalette_show(view);
    ASSERT_NE(palette, nullptr);
    std::vector<std::string> classes;
    for (object *b : controls(nullptr))
        classes.push_back(jbox_get_kivclass(b)->name);
    // Compares the whole list, so an extra control or a different order fails as well.
    EXPECT_EQ(classes, (std::vector<std::string>{"closebutton", "svgcolor"}));
}

TEST_F(FormatPaletteTest, ASelectionBuildsWellsAndTheSameSelectionAgainBuildsNothing)
{
    palette = formatpalette_show(view);
    ASSERT_NE(palette, nullptr);
    select(boxes);
    // A comment's ground follows the style's clear colour: its well is
    // named by that key.
    object *well = well_for("clearcolor");
    ASSERT_NE(well, nullptr);
    EXPECT_FALSE(controls("rectbar").empty());
    EXPECT_FALSE(controls("stripey").empty());
    // Holds the box pointers themselves: an equal list afterwards means the very same objects in
    // the same order, not merely the same kinds of control.
    const std::vector<object *> before = controls(nullptr);
    select(boxes);
    EXPECT_EQ(controls(nullptr), before) << "the same boxes again rebuilt the controls";
    select({boxes[0]});
    // The old well may be gone by now, so its pointer is only compared, never followed.
    EXPECT_NE(well_for("clearcolor"), well) << "another selection rebuilds the wells";
    EXPECT_EQ(
        object_method(object_attr_getobj(palette, gensym("owner")), gensym("istarget"), boxes[0]),
        (void *)1);
}

TEST_F(FormatPaletteTest, AColourFromAWellChangesBothBoxesInOneUndoStep)
{
    palette = formatpalette_show(view);
    ASSERT_NE(palette, nullptr);
    select(boxes);
    object *well = well_for("clearcolor");
    ASSERT_NE(well, nullptr);
    object *controller = jpatcher_get_controller(patcher);
    ASSERT_NE(controller, nullptr);
    // Read after the selection, so that only the drag can add to the count.
    const long steps = jpatchercontroller_getundosize(controller);
    // A drag in the colour picker: the well opens a transaction, sends
    // colours, closes it.
    object_notify(well, gensym("colorwell_begintransaction"), nullptr);
    for (double red : {0.3, 0.6, 0.9}) {
        const t_jrgba c{red, 0.2, 0.1, 1};
        // The colour is set on the well first and then announced, once for each step of the drag.
        // The last one, red 0.9, is what both boxes must end up with.
        object_attr_setjrgba(well, gensym("color"), &c);
        object_notify(well, gensym("colorchange"), nullptr);
    }
    object_notify(well, gensym("colorwell_endtransaction"), nullptr);
    for (object *b : boxes) {
        t_jrgba c{};
        object_attr_getjrgba(jbox_get_object(b), gensym("bgcolor"), &c);
        EXPECT_NEAR(c.red, 0.9, 1e-6);
        EXPECT_NEAR(c.green, 0.2, 1e-6);
    }
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    jpatchercontroller_undo(controller);
    for (object *b : boxes) {
        t_jrgba c{};
        object_attr_getjrgba(jbox_get_object(b), gensym("bgcolor"), &c);
        EXPECT_NEAR(c.red, 1, 1e-6) << "undo brought both colours back";
    }
}

TEST_F(FormatPaletteTest, BoxesWithoutAStyleAttributeGetNoStyleMenu)
{
    palette = formatpalette_show(view);
    select(boxes);
    // Calls the probe directly because -1 is the expected answer here, which the helper would
    // report as a failure.
    EXPECT_EQ(formatpalette_probe(palette, "stylemenu 0", nullptr, 0), -1);
}

// Two boxes whose fill ("bgcolor", style key "bgfillcolor") may come from
// a style; the first has a style and a fill of its own.
const char *kTwoFills = R"({"patcher": {"fileversion": 1, "rect": [50, 50, 600, 300],
  "boxes": [
    {"box": {"kivclass": "filldemo", "id": "obj-1", "patching_rect": [40, 60, 40, 40],
             "style": "house"}},
    {"box": {"kivclass": "filldemo", "id": "obj-2", "patching_rect": [140, 60, 40, 40]}}],
  "lines": []}})";

class FormatPaletteStyleTest : public FormatPaletteTest
{
protected:
    // Does not call the base SetUp, which would load the two comments. The first box gets its own
    // fill before the palette opens, so the override is there when the controls are first built.
    void SetUp() override
    {
        open(kTwoFills);
        if (HasFatalFailure())
            return;
        fill = jbox_get_object(boxes[0]);
        const t_jrgba red{1, 0, 0, 1};
        object_attr_setjrgba(fill, gensym("bgcolor"), &red);
        ASSERT_EQ(object_attr_getinherited(fill, gensym("bgcolor")), 0);
        palette = formatpalette_show(view);
        ASSERT_NE(palette, nullptr);
        select(boxes);
    }
    // Finds the style menu's label among the palette's comments by its start, which fits "house"
    // with or without the plus. Gives an empty string when no label matches.
    std::string style_label()
    {
        for (object *c : controls("comment")) {
            char *text = nullptr;
            uint64_t size = 0;
            auto *tf = (t_textfield *)jbox_get_textfield(c);
            if (tf && textfield_gettextptr(tf, &text, &size) == 0 && text &&
                std::string(text).find("house") == 0)
                return text;
        }
        return "";
    }
    object *fill = nullptr;
};

TEST_F(FormatPaletteStyleTest, AStyleWithOverridesIsNamedWithAPlus)
{
    EXPECT_EQ(style_label(), "house+  \xCB\x85");
    // Drops the box's own fill. Nothing is selected again and the palette is not reopened, so the
    // label has to follow the attribute change by itself.
    object_attr_setinherited(fill, gensym("bgcolor"), 1, 1);
    EXPECT_EQ(style_label(), "house  \xCB\x85");
}

TEST_F(FormatPaletteStyleTest, TheOptionKeyAddsTheAmbergateSection)
{
    // The probe writes the menu as text, each entry with its number, on or off, and its label. The
    // two calls differ only in the number after stylemenu.
    const std::string plain = probe("stylemenu 0", palette);
    const std::string option = probe("stylemenu 8", palette);
    EXPECT_NE(plain.find("8000 off Factory Styles"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Factory Ambergate Styles"), std::string::npos) << plain;
    EXPECT_NE(option.find("9000 off Factory Ambergate Styles"), std::string::npos) << option;
    // A style with overrides: its name in Redefine and Revert; Copy to
    // Library needs a style without them.
    EXPECT_NE(plain.find("3 on Revert to house"), std::string::npos) << plain;
    EXPECT_NE(plain.find("6 off Copy to Library"), std::string::npos) << plain;
}

TEST_F(FormatPaletteStyleTest, ClearStyleIsOneUndoStepAndRenameOpensTheRenamer)
{
    object *controller = jpatcher_get_controller(patcher);
    const long steps = jpatchercontroller_getundosize(controller);
    // Both choices fall between the two readings of the undo size, so opening the renamer and
    // clearing the style may add only one step together. The undo below shows that this step is
    // the style change.
    EXPECT_EQ(probe("choose 4", palette), "renamer");
    EXPECT_EQ(probe("choose 5", palette), "renamer") << "the renamer stays open";
    EXPECT_EQ(object_attr_getsym(fill, gensym("style")), gensym(""));
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "stylechange");
    jpatchercontroller_undo(controller);
    EXPECT_EQ(object_attr_getsym(fill, gensym("style")), gensym("house"));
}

TEST_F(FormatPaletteStyleTest, AClickOnTheOverrideMarkMakesTheFillInheritAgain)
{
    // at() throws if the palette built no bar, so the test fails instead of using a bad pointer.
    // The same pointer is used to the end, so the bar has to outlive the refresh.
    object *bar = controls("rectbar").at(0);
    long state = 0;
    object_method(bar, gensym("getvalue"), gensym("bgfillcolor"), &state);
    EXPECT_EQ(state, 1) << "the fill of its own is marked";
    // The bar's click flips the rectangle's state and reports its key.
    atom a[2];
    atom_setsym(a, gensym("bgfillcolor"));
    atom_setlong(a + 1, 0);
    object_method_typed(bar, gensym("set"), 2, a, nullptr);
    // The set above changes only the bar. This notification is what leads the palette to make the
    // box's fill inherit, and it carries the key "bgfillcolor", while the box's attribute is
    // "bgcolor".
    object_notify(bar, gensym("rectbar_modified"), gensym("bgfillcolor"));
    EXPECT_EQ(object_attr_getinherited(fill, gensym("bgcolor")), 1);
    object_method(bar, gensym("getvalue"), gensym("bgfillcolor"), &state);
    EXPECT_EQ(state, 0) << "the mark went with the refresh";
}

}  // namespace
