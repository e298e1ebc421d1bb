// The flat accessors of boxes, text fields, patchers, cords and views as an
// external uses them: each value set is the value read back, pairs and
// rectangles land in the form the call names, objects of the wrong kind are
// refused, and the value helpers move exact counts of numbers between
// attributes, atoms and dictionaries.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"
#include "support/console_capture.h"

#include "kiv/atombuf.h"
#include "kiv/boxcolor.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/jpatcher_views.h"
#include "kiv/patcherview.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Gives each test a fresh patcher with two boxes: a node, which has no text field, and a message
// box, which has one. Tests may change or add boxes freely, since nothing is shared between them.
class Accessors : public ::testing::Test
{
protected:
    // The test classes have to be registered before the first box is made, as "kivtest.node" would
    // otherwise be unknown. If an ASSERT here fails, GoogleTest skips the test's body.
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        node = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-1",
            "patching_rect": [10, 20, 50, 22]}})");
        text = make_box(patcher, R"({"box": {"kivclass": "message", "id": "obj-2",
            "patching_rect": [100, 20, 80, 22], "text": "hello"}})");
        ASSERT_NE(node, nullptr);
        ASSERT_NE(text, nullptr);
    }
    // The boxes belong to the patcher and go with it, including those a test adds, so tests do not
    // free them.
    void TearDown() override { object_free(patcher); }

    t_textfield *field() { return (t_textfield *)jbox_get_textfield(text); }

    object *patcher = nullptr;
    object *node = nullptr;
    object *text = nullptr;
};

// The flags are written straight into the box's record, so the test covers the getters alone,
// without the attributes. The flags left alone are expected to read 0.
TEST_F(Accessors, BoxFlagGettersReadTheRecord)
{
    t_jbox *b = (t_jbox *)node;
    b->b_canhilite = 1;
    b->b_growy = 1;
    b->b_drawinlast = 1;
    struct Case {
        const char *name;
        long (*get)(object *);
        long expected;
    };
    const Case cases[] = {
        {"canhilite", jbox_get_canhilite, 1},   {"drawfirstin", jbox_get_drawfirstin, 0},
        {"drawinlast", jbox_get_drawinlast, 1}, {"growboth", jbox_get_growboth, 0},
        {"growy", jbox_get_growy, 1},           {"nogrow", jbox_get_nogrow, 0},
        {"hinttrack", jbox_get_hinttrack, 0},   {"mousedragdelta", jbox_get_mousedragdelta, 0},
        {"outline", jbox_get_outline, 0},
    };
    // A patcher is a valid object but not a box. The getters answer 0 for it and for null, so a 0
    // can mean "off" or "not a box"; callers cannot tell the two apart.
    object *patcher_not_box = patcher;
    for (const Case &c : cases) {
        EXPECT_EQ(c.get(node), c.expected) << c.name;
        EXPECT_EQ(c.get(patcher_not_box), 0) << c.name;
        EXPECT_EQ(c.get(nullptr), 0) << c.name;
    }
}

// Setters answer 0 when the value was taken and -1 when the object is no box. A getter with an
// output reports the same way; one that returns its value, such as jbox_get_fontname, answers null
// instead.
TEST_F(Accessors, BoxSettersGoThroughTheAttributes)
{
    EXPECT_EQ(jbox_set_mousedragdelta(node, 1), 0);
    EXPECT_EQ(jbox_get_mousedragdelta(node), 1);
    EXPECT_EQ(jbox_set_ignoreclick(node, 1), 0);
    EXPECT_EQ(jbox_get_ignoreclick(node), 1);
    EXPECT_EQ(jbox_set_fontname(text, gensym("Arial")), 0);
    EXPECT_EQ(jbox_get_fontname(text), gensym("Arial"));
    EXPECT_EQ(jbox_set_fontsize(text, 14.5), 0);
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(text), 14.5);
    // The alpha of 0.5 differs from an opaque default, so a setter that dropped it would be
    // noticed.
    const t_jrgba red = {1, 0, 0, 0.5};
    t_jrgba got = {};
    EXPECT_EQ(jbox_set_color(text, &red), 0);
    EXPECT_EQ(jbox_get_color(text, &got), 0);
    // jrgba_compare answers 1 for equal colours, unlike strcmp.
    EXPECT_EQ(jrgba_compare(&red, &got), 1);
    jbox_set_hintstring(node, "a hint");
    EXPECT_STREQ(jbox_get_hint(node), "a hint");
    // Neither a patcher nor nothing is a box.
    for (object *x : {patcher, (object *)nullptr}) {
        EXPECT_EQ(jbox_set_mousedragdelta(x, 1), -1);
        EXPECT_EQ(jbox_set_fontsize(x, 9), -1);
        EXPECT_EQ(jbox_set_color(x, &red), -1);
        EXPECT_EQ(jbox_get_color(x, &got), -1);
        EXPECT_EQ(jbox_get_fontname(x), nullptr);
    }
}

// The face is a number from 0 to 3: 1 for bold, 2 for italic, 3 for both. Weight and slant are
// read from it separately, so face 3 has to answer yes to both.
TEST_F(Accessors, FontFaceTakesTheFaceByNameOrNumber)
{
    // Box texts such as the inspector's tab row name the face; no valid
    // setting may cost a warning.
    struct Case {
        const char *text;
        long face;
    };
    // "bold_italic" with an underscore is the known name. The quoted form with a space is not one:
    // it gives the regular face 0, and quietly.
    const Case cases[] = {
        {"bold", 1},    {"italic", 2}, {"bold_italic", 3}, {"\"bold italic\"", 0},
        {"regular", 0}, {"2", 2},
    };
    for (const Case &c : cases) {
        // A new capture per case, so a warning is charged to the text that caused it.
        ConsoleCapture console;
        object *box = newobject_sprintf(
            patcher, "@kivclass message @patching_rect 10. 60. 80. 22. @fontface %s", c.text);
        ASSERT_NE(box, nullptr) << c.text;
        EXPECT_EQ(object_attr_getlong(box, _sym_fontface), c.face) << c.text;
        EXPECT_EQ(jbox_get_font_weight(box), c.face == 1 || c.face == 3) << c.text;
        EXPECT_EQ(jbox_get_font_slant(box), c.face == 2 || c.face == 3) << c.text;
        EXPECT_EQ(console.texts(), std::vector<std::string>{}) << c.text;
    }
    // A number that is not an integer is no face: the face stays.
    object_attr_setlong(text, _sym_fontface, 2);
    // Cutting 1.5 down to an integer would give 1, and the face would turn from italic to bold; 2
    // shows that the value was refused.
    object_attr_setfloat(text, _sym_fontface, 1.5);
    EXPECT_EQ(object_attr_getlong(text, _sym_fontface), 2);
}

// Each call is named after the rectangle it works on: patching, presentation, or, with neither in
// the name, both at once. The numbers change from step to step so that a value left over from an
// earlier one cannot pass.
TEST_F(Accessors, PairsAndRectanglesLandInTheFormNamed)
{
    double a = 0, b = 0;
    EXPECT_EQ(jbox_set_presentation_position(node, 1.5, 2.5), 0);
    EXPECT_EQ(jbox_get_presentation_position(node, &a, &b), 0);
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 2.5);
    // Positions and sizes keep full doubles.
    EXPECT_EQ(jbox_set_patching_position(node, 0.1, 0.2), 0);
    // 0.1, 60.1 and 30.3 have no exact binary form. Passed through a float anywhere on the way
    // they would come back changed, and the exact comparisons below would fail.
    EXPECT_EQ(jbox_set_patching_size(node, 60.1, 30.3), 0);
    t_rect r = {};
    EXPECT_EQ(jbox_get_patching_rect(node, &r), 0);
    EXPECT_EQ(r.x, 0.1);
    EXPECT_EQ(r.width, 60.1);
    EXPECT_EQ(jbox_get_patching_size(node, &a, &b), 0);
    EXPECT_EQ(a, 60.1);
    EXPECT_EQ(b, 30.3);
    EXPECT_EQ(jbox_set_presentation_size(node, 40, 25), 0);
    EXPECT_EQ(jbox_get_presentation_size(node, &a, &b), 0);
    EXPECT_EQ(a, 40);

    const t_rect both = {5, 6, 70, 30};
    // Sets the patching and the presentation rectangle together; p and q read them back
    // separately.
    EXPECT_EQ(jbox_set_rect(node, &both), 0);
    t_rect p = {}, q = {};
    jbox_get_patching_rect(node, &p);
    jbox_get_presentation_rect(node, &q);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(p.width, 70);
    EXPECT_EQ(q.width, 70);

    // Position and size also go to both rectangles, and setting the size must leave the position
    // just set alone.
    EXPECT_EQ(jbox_set_position(node, 8, 9), 0);
    EXPECT_EQ(jbox_set_size(node, 55, 33), 0);
    jbox_get_patching_rect(node, &p);
    jbox_get_presentation_rect(node, &q);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(q.y, 9);
    EXPECT_EQ(p.width, 55);
    EXPECT_EQ(q.height, 33);

    const t_rect via_sym = {1, 2, 30, 40};
    EXPECT_EQ(jbox_set_rect_for_sym(node, gensym("patching_rect"), &via_sym), 0);
    EXPECT_EQ(jbox_get_rect_for_sym(node, gensym("patching_rect"), &r), 0);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.height, 40);
    // A patcher is refused here even though the attribute's name is a valid one for boxes.
    EXPECT_EQ(jbox_get_rect_for_sym(patcher, gensym("patching_rect"), &r), -1);
    EXPECT_EQ(jbox_get_patching_size(patcher, &a, &b), -1);
    EXPECT_EQ(jbox_set_rect(nullptr, &both), -1);
}

// A view in presentation mode sets the presentation rectangle; any other view, or none, sets the
// patching one. Reading through the same view must give the rectangle that was written.
TEST_F(Accessors, TheViewDecidesWhichRectangleIsSet)
{
    object *presenting = make_view(1);
    object_attr_setlong(presenting, gensym("presentation"), 1);
    object *patching = make_view(2);
    struct Case {
        object *view;
        double expect_patching_x, expect_presentation_x;
    };
    const t_rect start = {0, 0, 50, 20};
    // Puts both rectangles at x 0, so the first case can show that the patching one was left
    // alone.
    jbox_set_rect(node, &start);
    // The cases build on each other. The presenting view writes 11 to the presentation rectangle,
    // then the plain view writes 22 and no view writes 33 to the patching one, while the
    // presentation rectangle stays at 11. Reordering them changes the expected numbers.
    const Case cases[] = {{presenting, 0, 11}, {patching, 22, 11}, {nullptr, 33, 11}};
    double x = 11;
    for (const Case &c : cases) {
        // x moves on by 11 just for the two cases that write the patching rectangle.
        const t_rect r = {c.view == presenting ? 11 : (x += 11), 0, 50, 20};
        EXPECT_EQ(jbox_set_rect_for_view(node, c.view, &r), 0);
        t_rect p = {}, q = {};
        jbox_get_patching_rect(node, &p);
        jbox_get_presentation_rect(node, &q);
        EXPECT_EQ(p.x, c.expect_patching_x);
        EXPECT_EQ(q.x, c.expect_presentation_x);
        t_rect read = {};
        EXPECT_EQ(jbox_get_rect_for_view(node, c.view, &read), 0);
        EXPECT_EQ(read.x, c.view == presenting ? q.x : p.x);
    }
    // The views are made by the test and do not belong to the patcher, so they are freed here.
    object_free(presenting);
    object_free(patching);
}

// Each flag is flipped from whatever it was, so the table need not know the defaults: a field that
// starts nonzero is set to 0, one at 0 is set to 1. The attribute of the same name has to agree,
// which ties the accessor to the right field. A mix-up of two fields would show there.
TEST_F(Accessors, TextFieldFlagsRoundTrip)
{
    struct Case {
        const char *name;
        char (*get)(t_textfield *);
        long (*set)(t_textfield *, char);
    };
    const Case cases[] = {
        {"autofixwidth", textfield_get_autofixwidth, textfield_set_autofixwidth},
        {"justification", textfield_get_justification, textfield_set_justification},
        {"underline", textfield_get_underline, textfield_set_underline},
        {"wantstab", textfield_get_wantstab, textfield_set_wantstab},
        {"wantsreturn", textfield_get_wantsreturn, textfield_set_wantsreturn},
        {"autoscroll", textfield_get_autoscroll, textfield_set_autoscroll},
        {"useellipsis", textfield_get_useellipsis, textfield_set_useellipsis},
        {"wordwrap", textfield_get_wordwrap, textfield_set_wordwrap},
        {"readonly", textfield_get_readonly, textfield_set_readonly},
        {"noactivate", textfield_get_noactivate, textfield_set_noactivate},
        {"selectallonedit", textfield_get_selectallonedit, textfield_set_selectallonedit},
        {"editonclick", textfield_get_editonclick, textfield_set_editonclick},
    };
    t_textfield *tf = field();
    ASSERT_NE(tf, nullptr);
    for (const Case &c : cases) {
        const char before = c.get(tf);
        EXPECT_EQ(c.set(tf, before ? 0 : 1), 0) << c.name;
        EXPECT_EQ(c.get(tf), before ? 0 : 1) << c.name;
        EXPECT_EQ(object_attr_getchar(tf, gensym(c.name)), before ? 0 : 1) << c.name;
        // Null reads as 0 and is refused with -1 when setting.
        EXPECT_EQ(c.get(nullptr), 0) << c.name;
        EXPECT_EQ(c.set(nullptr, 1), -1) << c.name;
    }
}

TEST_F(Accessors, TextFieldValues)
{
    t_textfield *tf = field();
    // The owner is the box, which lets code that holds just the field find its way back.
    EXPECT_EQ(textfield_get_owner(tf), text);
    EXPECT_EQ(textfield_set_emptytext(tf, gensym("type here")), 0);
    EXPECT_EQ(textfield_get_emptytext(tf), gensym("type here"));
    // The grey has a partial alpha, so the comparison covers the fourth component as well.
    const t_jrgba blue = {0, 0, 1, 1}, grey = {0.5, 0.5, 0.5, 0.25};
    t_jrgba got = {};
    EXPECT_EQ(textfield_set_textcolor(tf, &blue), 0);
    EXPECT_EQ(textfield_get_textcolor(tf, &got), 0);
    EXPECT_EQ(jrgba_compare(&got, &blue), 1);
    EXPECT_EQ(textfield_get_bgcolor(tf, &got), 0);
    EXPECT_EQ(got.alpha, 0);  // transparent until set
    EXPECT_EQ(textfield_set_bgcolor(tf, &grey), 0);
    EXPECT_EQ(textfield_get_bgcolor(tf, &got), 0);
    EXPECT_EQ(jrgba_compare(&got, &grey), 1);
    double l = 0, t = 0, r = 0, b = 0;
    // Four different numbers in the order left, top, right, bottom, so two swapped sides would be
    // noticed.
    EXPECT_EQ(textfield_set_textmargins(tf, 1, 2, 3, 4), 0);
    EXPECT_EQ(textfield_get_textmargins(tf, &l, &t, &r, &b), 0);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(textfield_get_textmargins(nullptr, &l, &t, &r, &b), -1);
    EXPECT_EQ(textfield_get_owner(nullptr), nullptr);
}

// A box can keep its content as atoms in b_boxatoms; the update calls turn them into the field's
// text. The three variants are each run on new atoms, so a call that did nothing would leave the
// previous text and fail.
TEST_F(Accessors, TheTextFieldRefillsFromTheBoxAtoms)
{
    t_jbox *b = (t_jbox *)text;
    // A box that keeps no atoms keeps its text.
    jbox_updatetextfield(text);
    EXPECT_STREQ(jbox_get_text(text), "hello");
    atom a[3];
    atom_setsym(a, gensym("pow"));
    atom_setlong(a + 1, 2);
    atom_setfloat(a + 2, 0.5);
    // The symbol and the numbers are joined with spaces, and the float is written without padding
    // zeros: pow, 2 and 0.5 become "pow 2 0.5".
    b->b_boxatoms = atombuf_new(3, a);
    jbox_updatetextfield(text);
    EXPECT_STREQ(jbox_get_text(text), "pow 2 0.5");
    atom_setsym(a, gensym("sqrt"));
    // The box frees just the atoms it holds at its end. Atoms replaced before that have to be
    // freed by whoever replaces them.
    atombuf_free((t_atombuf *)b->b_boxatoms);
    // The count is now 2, and the second atom is still the 2 set before, hence "sqrt 2". The 0.5
    // is left out by the count.
    b->b_boxatoms = atombuf_new(2, a);
    jbox_updatetextfield_safe(text, 1);
    EXPECT_STREQ(jbox_get_text(text), "sqrt 2");
    t_systhread_mutex m = nullptr;
    systhread_mutex_new(&m, 0);
    atom_setsym(a, gensym("abs"));
    atombuf_free((t_atombuf *)b->b_boxatoms);
    b->b_boxatoms = atombuf_new(1, a);
    // The test does not hold the mutex when it hands it over, and frees it after the call has
    // returned.
    jbox_updatetextfield_lockmutex(text, m);
    EXPECT_STREQ(jbox_get_text(text), "abs");
    systhread_mutex_free(m);
    // Nodes have no text field: nothing happens.
    jbox_updatetextfield(node);
    jbox_updatetextfield(nullptr);
    // The box frees its atoms with itself (the sanitizer sees a leak
    // otherwise).
}

// Accessors that fill an output report by status: 0 when it was filled, -1 for the wrong kind of
// object, for null, or for a null output. Those that return a pointer answer null instead.
TEST_F(Accessors, PatcherAndCordAccessorsAnswerTheirStatus)
{
    t_rect r = {};
    EXPECT_EQ(jpatcher_get_rect(patcher, &r), 0);
    EXPECT_EQ(jpatcher_get_rect(node, &r), -1);
    EXPECT_EQ(jpatcher_get_rect(patcher, nullptr), -1);
    double gx = 0, gy = 0;
    EXPECT_EQ(jpatcher_get_gridsize(patcher, &gx, &gy), 0);
    EXPECT_GT(gx, 0);
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, &gx, &gy), -1);
    t_jrgba c = {};
    EXPECT_EQ(jpatcher_get_patchlinecolor(patcher, &c), 0);
    EXPECT_EQ(jpatcher_get_patchlinecolor(node, &c), -1);
    EXPECT_EQ(jpatcher_get_noedit(patcher), 0);
    EXPECT_EQ(jpatcher_get_filepath(node), nullptr);

    // Connects the node's first outlet to the message box's first inlet, which gives the cord the
    // rest of the test works on.
    ASSERT_EQ(jpatcher_connectobj(patcher, node, 0, text, 0, nullptr, 0, 0), 0);
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    double sx = 0, sy = 0, ex = 0, ey = 0, gx2 = 0, gy2 = 0;
    EXPECT_EQ(jpatchline_get_startpoint(line, &sx, &sy), 0);
    // Each end of a cord can be asked for under two names, and both have to give the same point.
    EXPECT_EQ(jpatchline_getstartpoint(line, &gx2, &gy2), 0);
    EXPECT_EQ(sx, gx2);
    EXPECT_EQ(sy, gy2);
    EXPECT_EQ(jpatchline_get_endpoint(line, &ex, &ey), 0);
    EXPECT_EQ(jpatchline_getendpoint(line, &gx2, &gy2), 0);
    EXPECT_EQ(ex, gx2);
    EXPECT_EQ(ey, gy2);
    // The node's box is at y 20 and 22 high, so the cord starts near 42, while the message box's
    // top is at 20.
    EXPECT_GT(sy, ey);  // from the node's bottom up to the message box's top
    EXPECT_EQ(jpatchline_get_startpoint(patcher, &sx, &sy), -1);
    EXPECT_EQ(jpatchline_get_color(line, &c), 0);
    EXPECT_EQ(jpatchline_get_color(node, &c), -1);
    // Start and end are separate flags: both are set first, then the end is cleared again.
    EXPECT_EQ(jpatchline_set_straightstart(line, 1), 0);
    EXPECT_EQ(jpatchline_set_straightend(line, 1), 0);
    EXPECT_EQ(jpatchline_get_straightstart(line), 1);
    EXPECT_EQ(jpatchline_get_straightend(line), 1);
    EXPECT_EQ(jpatchline_set_straightend(line, 0), 0);
    EXPECT_EQ(jpatchline_get_straightend(line), 0);
    EXPECT_EQ(jpatchline_set_straightstart(node, 1), -1);
}

// A free name is given back as it is. A taken one gets "[1]", "[2]" and so on until a free one is
// found; with "foo" and "foo[1]" in use, "foo" gives "foo[2]".
TEST_F(Accessors, UniqueBoxNamesTakeTheFirstFreeSuffix)
{
    jbox_set_varname(node, gensym("foo"));
    jbox_set_varname(text, gensym("foo[1]"));
    struct Case {
        const char *asked, *given;
    };
    // A suffix already in the name is not counted up but treated as part of it, so "foo[1]"
    // becomes "foo[1][1]". The empty name stays empty.
    const Case cases[] = {
        {"bar", "bar"},
        {"foo", "foo[2]"},
        {"foo[1]", "foo[1][1]"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpatcher_uniqueboxname(patcher, gensym(c.asked)), gensym(c.given)) << c.asked;
    // The answer is only a name: nothing was registered.
    EXPECT_EQ(jpatcher_getnamedbox(patcher, gensym("foo[2]")), nullptr);
    // Without a patcher to look in, or without a name, the answer is null, so callers have to
    // check before they read the name.
    EXPECT_EQ(jpatcher_uniqueboxname(node, gensym("foo")), nullptr);
    EXPECT_EQ(jpatcher_uniqueboxname(patcher, nullptr), nullptr);
    // Long names are cut at 511 characters.
    const std::string longname(600, 'n');
    EXPECT_EQ(strlen(jpatcher_uniqueboxname(patcher, gensym(longname.c_str()))->name), 511u);
}

// Goes through the states of the listener list: two entries, one, none, and a new list after that.
// The calls give no result to compare, so the test passes when each of these orders is survived.
TEST_F(Accessors, BoxListenersComeAndGo)
{
    object *a = make_view(1), *b = make_view(2);
    jpatcher_addboxlistener(patcher, a);
    jpatcher_addboxlistener(patcher, b);
    jpatcher_removeboxlistener(patcher, a);
    jpatcher_removeboxlistener(patcher, a);  // no longer one: nothing
    jpatcher_removeboxlistener(patcher, b);  // the emptied list goes
    jpatcher_removeboxlistener(patcher, b);
    jpatcher_addboxlistener(patcher, a);  // a new list is made
    // An object that is no patcher, and null, are ignored.
    jpatcher_removeboxlistener(node, a);
    jpatcher_removeboxlistener(nullptr, a);
    object_free(a);
    object_free(b);
}

TEST_F(Accessors, ViewAccessorsReachTheViewsAttributes)
{
    object *view = make_view(1);
    EXPECT_EQ(patcherview_set_zoomfactor(view, 1.5), 0);
    EXPECT_EQ(patcherview_get_zoomfactor(view), 1.5);
    EXPECT_EQ(patcherview_set_presentation(view, 1), 0);
    EXPECT_EQ(patcherview_get_presentation(view), 1);
    // The stand-in has no "rect", "visible" or "canvastoscreen".
    t_rect r = {7, 7, 7, 7};
    // A failed read leaves the rectangle as it was: r.x is still 7.
    EXPECT_NE(patcherview_get_rect(view, &r), 0);
    EXPECT_EQ(r.x, 7);
    long sx = -1, sy = -1;
    // This call has no status. The outputs keep their starting -1 when the view cannot convert the
    // point, so callers should set them beforehand.
    patcherview_canvas_to_screen(view, 1, 2, &sx, &sy);
    EXPECT_EQ(sx, -1);
    // Null gives a zoom of 0, a value to check for before dividing by it.
    EXPECT_EQ(patcherview_get_zoomfactor(nullptr), 0);
    EXPECT_EQ(patcherview_set_visible(nullptr, 1), -1);
    EXPECT_EQ(patcherview_get_patcher(nullptr), nullptr);
    object_free(view);
}

// A new box without an id takes the lowest number not yet used, counting the ids the document
// brought along. An id once used stays reserved after its box is gone, so that undoing the removal
// can bring it back without a clash.
TEST(NewBoxIds, FillTheGapsBetweenTheIdsRead)
{
    register_test_boxes();
    object *patcher = load_document(R"({"patcher": {"boxes": [
        {"box": {"kivclass": "kivtest.node", "id": "obj-1", "patching_rect": [0, 0, 20, 20]}},
        {"box": {"kivclass": "kivtest.node", "id": "obj-2", "patching_rect": [0, 40, 20, 20]}},
        {"box": {"kivclass": "kivtest.node", "id": "obj-5", "patching_rect": [0, 80, 20, 20]}}],
        "lines": []}})");
    ASSERT_NE(patcher, nullptr);
    std::vector<std::string> made;
    for (int i = 0; i < 3; i++) {
        object *b = make_box(patcher, R"({"box": {"kivclass": "kivtest.node"}})");
        ASSERT_NE(b, nullptr);
        made.push_back(jbox_get_id(b)->name);
    }
    // The document has 1, 2 and 5, so the new boxes fill 3 and 4 and then jump over 5 to 6.
    EXPECT_EQ(made, (std::vector<std::string>{"obj-3", "obj-4", "obj-6"}));
    // A removed box's id is not handed out again, but a box that asks for it
    // (an undone removal) gets it back.
    object_free(jpatcher_getboxfromid(patcher, gensym("obj-2")));
    EXPECT_EQ(jpatcher_getboxfromid(patcher, gensym("obj-2")), nullptr);
    object *next = make_box(patcher, R"({"box": {"kivclass": "kivtest.node"}})");
    // obj-2 has no box now, but the next id is still 7.
    EXPECT_EQ(jbox_get_id(next), gensym("obj-7"));
    object *back = make_box(patcher, R"({"box": {"kivclass": "kivtest.node", "id": "obj-2"}})");
    // The box that names the id itself gets it, and looking the id up finds the new box.
    EXPECT_EQ(jbox_get_id(back), gensym("obj-2"));
    EXPECT_EQ(jpatcher_getboxfromid(patcher, gensym("obj-2")), back);
    object_free(patcher);
}

// The helpers check that the attribute holds exactly as many numbers as the type needs. On a
// mismatch they answer -1 and leave the output untouched, instead of filling part of it.
TEST(AttributeValues, ReadExactlyTheCountTheyName)
{
    register_test_boxes();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *node = make_box(patcher, R"({"box": {"kivclass": "kivtest.node"}})");
    const t_rect r = {1.25, 2.5, 30, 40};
    EXPECT_EQ(object_attr_set_rect(node, gensym("patching_rect"), &r), 0);
    t_rect got = {};
    EXPECT_EQ(object_attr_get_rect(node, gensym("patching_rect"), &got), 0);
    EXPECT_EQ(got.x, 1.25);
    EXPECT_EQ(got.height, 40);
    EXPECT_EQ(object_attr_set_xywh(node, gensym("patching_rect"), 3, 4, 50, 60), 0);
    EXPECT_EQ(object_attr_get_rect(node, gensym("patching_rect"), &got), 0);
    EXPECT_EQ(got.y, 4);
    // Two numbers are no rectangle, four are no point: outputs untouched.
    t_pt pt = {9, 9};
    t_size size = {9, 9};
    t_rect untouched = {9, 9, 9, 9};
    EXPECT_EQ(object_attr_get_rect(node, gensym("patching_position"), &untouched), -1);
    EXPECT_EQ(untouched.x, 9);
    EXPECT_EQ(object_attr_getpt(node, gensym("patching_rect"), &pt), -1);
    EXPECT_EQ(pt.x, 9);
    // The position is the first half of the rectangle set above, 3 and 4, which shows that the two
    // attributes read the same data.
    EXPECT_EQ(object_attr_getpt(node, gensym("patching_position"), &pt), 0);
    EXPECT_EQ(pt.x, 3);
    const t_pt to = {7, 8};
    EXPECT_EQ(object_attr_setpt(node, gensym("patching_position"), &to), 0);
    const t_size sz = {70, 80};
    EXPECT_EQ(object_attr_setsize(node, gensym("patching_size"), &sz), 0);
    EXPECT_EQ(object_attr_getsize(node, gensym("patching_size"), &size), 0);
    EXPECT_EQ(size.width, 70);
    const t_jrgba c = {0.1, 0.2, 0.3, 0.4};
    t_jrgba gc = {};
    // The colour calls need a class with a "color" attribute. The message box has one, while the
    // node class is used below for the refusal.
    object *message = make_box(patcher, R"({"box": {"kivclass": "message", "text": "m"}})");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(object_attr_setcolor(message, gensym("color"), &c), 0);
    EXPECT_EQ(object_attr_getcolor(message, gensym("color"), &gc), 0);
    EXPECT_EQ(jrgba_compare(&c, &gc), 1);
    // The node class has no colour to set.
    EXPECT_NE(object_attr_setcolor(node, gensym("color"), &c), 0);
    // Null arguments and missing attributes.
    EXPECT_EQ(object_attr_get_rect(nullptr, gensym("patching_rect"), &got), -1);
    EXPECT_EQ(object_attr_getcolor(node, gensym("color"), nullptr), -1);
    EXPECT_EQ(object_attr_setcolor(nullptr, gensym("color"), &c), -1);
    // A missing attribute is reported by some nonzero status, not necessarily -1, so callers
    // should test for nonzero.
    EXPECT_NE(object_attr_get_rect(node, gensym("nosuchattribute"), &got), 0);
    object_free(patcher);
}

// Missing colour parts become 0 and a missing alpha becomes 1, so {0.5} is an opaque dark red.
// From the fifth number on, the input is ignored.
TEST(AttributeValues, AtomsToColours)
{
    struct Case {
        std::vector<double> in;
        t_jrgba expected;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 1}},
        {{0.5}, {0.5, 0, 0, 1}},
        {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}},
        {{0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
        {{0.1, 0.2, 0.3, 0.4, 0.9}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Case &c : cases) {
        // One atom more than needed, so that the case with no numbers still passes a real address.
        std::vector<atom> atoms(c.in.size() + 1);
        for (size_t i = 0; i < c.in.size(); i++)
            atom_setfloat(&atoms[i], c.in[i]);
        // Starts at 9 so that a component the call left unwritten fails the comparison.
        t_jrgba got = {9, 9, 9, 9};
        atomstojrgba((long)c.in.size(), atoms.data(), &got);
        EXPECT_EQ(jrgba_compare(&got, &c.expected), 1) << c.in.size() << " numbers";
    }
    atom four[4];
    const t_jrgba c = {0.25, 0.5, 0.75, 1};
    // Writes four atoms, so the array must have room for them. They are floats even where the
    // value is whole, as the alpha of 1 is here.
    jrgbatoatoms(&c, four);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(atom_gettype(four + i), ATOM_FLOAT);
    EXPECT_EQ(atom_getfloat(four + 2), 0.75);
}

TEST(AttributeValues, DictionaryPointsAndColours)
{
    t_dictionary *d = dictionary_new();
    const t_pt pt = {0.1, 2};
    const t_jrgba c = {0.1, 0.2, 0.3, 0.4}, deflt = {1, 1, 1, 1};
    EXPECT_EQ(dictionary_appendtpt(d, gensym("pt"), &pt), 0);
    EXPECT_EQ(dictionary_appendjrgba(d, gensym("c"), &c), 0);
    // A single number, to show below that a point is not read from an entry of the wrong length.
    dictionary_appendlong(d, gensym("one"), 5);
    t_pt gp = {};
    EXPECT_EQ(dictionary_gettpt(d, gensym("pt"), &gp), 0);
    EXPECT_EQ(gp.x, 0.1);  // full doubles
    EXPECT_NE(dictionary_gettpt(d, gensym("one"), &gp), 0);
    EXPECT_NE(dictionary_gettpt(d, gensym("missing"), &gp), 0);
    t_jrgba got = {};
    EXPECT_EQ(dictionary_getdefjrgba(d, gensym("c"), &got, &deflt), 0);
    EXPECT_EQ(jrgba_compare(&got, &c), 1);
    // The status is nonzero for a missing key, yet the output holds the default. The colour can be
    // used either way, and the status tells where it came from.
    EXPECT_NE(dictionary_getdefjrgba(d, gensym("missing"), &got, &deflt), 0);
    EXPECT_EQ(jrgba_compare(&got, &deflt), 1);
    object_free(d);
}

// Three sources of indexed colours are checked: the box colour table, the table behind
// set_jrgba_from_boxcolor_index, and the palette. An index from one must not be used with another.
TEST(AttributeValues, ColourIndexes)
{
    // The 16-bit box colour table is not the table of set_jrgba_from_boxcolor_index.
    const t_jrgba second_row = {52428 / 65535.0, 39976 / 65535.0, 24903 / 65535.0, 1};
    // The table holds 16-bit parts, so a colour matches when it is such a part divided by 65535.
    // Rows count from 0, hence 1 for the second.
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&second_row), 1);
    t_jrgba index2 = {};
    set_jrgba_from_boxcolor_index(2, &index2);
    // Index 2 of the other table gives a colour the box colour table lacks, so going there and
    // back does not return 2.
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&index2), -1);
    // Parts outside 0 to 1 must find no row, rather than wrap around to one when they are scaled
    // to 16 bits.
    const t_jrgba beyond = {2, -1, 7, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&beyond), -1);
    EXPECT_EQ(get_boxcolor_index_from_jrgba(nullptr), -1);
    for (long index : {0L, 5L, 47L}) {
        t_rgbcolor rgb = {};
        palette_getcolor(nullptr, index, &rgb);
        t_jrgba c = {};
        set_jrgba_from_palette_index(index, &c);
        // Both sides make the same division by 65535, so the doubles can be compared exactly.
        EXPECT_EQ(c.red, rgb.red / 65535.0) << index;
        EXPECT_EQ(c.blue, rgb.blue / 65535.0) << index;
        EXPECT_EQ(c.alpha, 1) << index;
    }
}

}  // namespace
