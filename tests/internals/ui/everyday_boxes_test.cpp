// The everyday boxes a first patch uses: the integer number box, the bang
// button, the toggle, the attribute editor and the small push button. Their
// messages in one table, typing into a number box, a loaded patch that
// drives each into a print, the ways a box is made (its class name typed
// into an object box, the old format's lines), saving and reading back the
// same bytes, bad sizes and values, and their colours following a style.

#include "internals/ctl_harness.h"
#include "internals/ui/heard.h"
#include "internals/ui/one_box.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/style.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;
using uitest::Loaded;

std::string one(const char *kivclass, const std::string &attrs = "")
{
    return uitest::one_box(kivclass, attrs, "[10.0, 10.0, 40.0, 22.0]");
}

// What each box sends for a sequence of messages ("" is a bang).
TEST(EverydayBoxes, AnswerTheirMessages)
{
    struct Case {
        const char *kivclass;
        const char *attrs;
        std::vector<const char *> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        // The integer box truncates toward zero, re-sends on bang, sets
        // without output, and keeps to its bounds.
        {"number",
         "",
         {"7", "2.9", "-2.9", "", "set 4", ""},
         {"int 7", "int 2", "int -2", "int -2", "int 4"}},
        {"number",
         R"("minimum": 0, "maximum": 10)",
         {"-5", "12", "3"},
         {"int 0", "int 10", "int 3"}},
        {"flonum", R"("minimum": -1.5)", {"-3", "0.25"}, {"float -1.5", "float 0.25"}},
        // The button sends a bang for anything.
        {"button",
         "",
         {"", "3", "2.5", "hello", "1 2 3"},
         {"bang", "bang", "bang", "bang", "bang"}},
        // The toggle: a number sets and passes on, a bang flips, set is silent.
        {"toggle",
         "",
         {"1", "0", "5", "", "", "set 1", "", "0.5"},
         {"int 1", "int 0", "int 1", "int 0", "int 1", "int 0", "int 1"}},
        // The push button sends a bang when clicked (or banged).
        {"tarsk.button", "", {""}, {"bang"}},
    };
    for (const Case &c : cases) {
        Loaded l(one(c.kivclass, c.attrs));
        ASSERT_NE(l.box, nullptr) << c.kivclass;
        Capture cap;
        cap.watch(l.box);
        for (const char *m : c.in)
            send(l.box, m);
        EXPECT_EQ(cap.take(), c.out) << c.kivclass << " " << c.attrs;
    }
}

// Values no box can hold are refused with a line that says so; an integer
// past what the box holds exactly is limited.
TEST(EverydayBoxes, RefuseValuesTheyCannotHold)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *kivclass;
        double in;
        std::vector<std::string> out;
        bool errors;
    };
    const Case cases[] = {
        {"number", nan, {}, true},
        {"number", -inf, {}, true},
        {"flonum", inf, {}, true},
        {"toggle", nan, {}, true},
        {"number", 1e300, {"int 9007199254740991"}, false},
    };
    for (const Case &c : cases) {
        Loaded l(one(c.kivclass));
        ASSERT_NE(l.box, nullptr);
        send(l.box, "set 3");
        kivtest::ConsoleCapture console;
        Capture cap;
        cap.watch(l.box);
        atom a;
        atom_setfloat(&a, c.in);
        object_method_typed(jbox_get_object(l.box), gensym("float"), 1, &a, nullptr);
        EXPECT_EQ(cap.take(), c.out) << c.kivclass << " " << c.in;
        EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), c.errors ? 1u : 0u) << c.kivclass;
        EXPECT_EQ(console.texts().size(), 1u) << "one clear line for " << c.in;
    }
}

using KeyFn = long (*)(object *, object *, long, long, long);

long press(object *x, long code, long character = 0, long modifiers = 0)
{
    static symbol *key = gensym("key");
    return reinterpret_cast<KeyFn>(reinterpret_cast<void (*)()>(object_getmethod(x, key)))(
        x, nullptr, code, modifiers, character ? character : code);
}

void type(object *x, const std::string &keys)
{
    for (char k : keys)
        press(x, k);
}

// Digits typed into a number box go out on Return; Escape and the keyboard
// leaving the box drop them; what is no number is refused.
TEST(EverydayBoxes, NumberBoxesTakeTypedNumbers)
{
    struct Case {
        const char *kivclass;
        std::string keys;
        long end;  // 13 Return, 27 Escape, 0 the focus lost
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"number", "12", 13, {"int 12"}},
        {"number", "-40", 13, {"int -40"}},
        {"number", "4-2", 13, {"int 42"}},       // a minus only first
        {"number", "7.5", 13, {"int 75"}},       // no point in an integer
        {"number", "abc", 13, {}},               // letters make no number
        {"number", "-", 13, {}},                 // nor a minus alone
        {"number", "99", 27, {}},                // Escape drops the typing
        {"number", "99", 0, {}},                 // so does leaving the box
        {"flonum", "3.25", 13, {"float 3.25"}},  // the float box takes a point
        {"flonum", "1.2.3", 13, {"float 1.23"}},
    };
    for (const Case &c : cases) {
        Loaded l(one(c.kivclass));
        ASSERT_NE(l.box, nullptr);
        object *x = jbox_get_object(l.box);
        send(l.box, "set 5");
        Capture cap;
        cap.watch(l.box);
        type(x, c.keys);
        if (c.end)
            press(x, c.end);
        else
            object_method(x, gensym("focuslost"), nullptr);
        EXPECT_EQ(cap.take(), c.out) << c.kivclass << " " << c.keys;
        // What was held stays when nothing was sent.
        long count = 0;
        atom *v = nullptr;
        object_getvalueof(x, &count, &v);
        ASSERT_EQ(count, 1);
        if (c.out.empty()) {
            EXPECT_EQ(atom_getfloat(v), 5.) << c.keys;
        }
        sysmem_freeptr(v);
    }
    // Backspace takes the last digit back; keys with Ctrl held are the
    // patcher's commands, not digits.
    Loaded l(one("number"));
    object *x = jbox_get_object(l.box);
    Capture cap;
    cap.watch(l.box);
    type(x, "123");
    press(x, 8);
    EXPECT_EQ(press(x, '9', '9', 4), 0);
    press(x, 13);
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int 12"});
    EXPECT_EQ(press(x, 'q'), 0) << "a letter typed while not typing goes on to the patcher";
}

// The issue's first patch: loadbang drives a message "7" into a number box,
// "hello" into a button and "1" into a toggle, each into a print.
TEST(EverydayBoxes, ALoadedPatchDrivesEachIntoAPrint)
{
    std::string boxes, lines;
    const struct {
        const char *ui, *text, *name;
    } rows[] = {{"number", "7", "n"}, {"button", "hello", "b"}, {"toggle", "1", "t"}};
    boxes += R"({"box": {"kivclass": "newobj", "id": "lb", "text": "loadbang",
                "patching_rect": [10, 10, 60, 22]}})";
    int i = 0;
    for (const auto &r : rows) {
        const std::string n = std::to_string(i), x = std::to_string(10 + 100 * i);
        boxes += R"(, {"box": {"kivclass": "message", "id": "m)" + n + R"(", "text": ")" + r.text +
                 R"(", "patching_rect": [)" + x + R"(, 50, 50, 22]}})";
        boxes += R"(, {"box": {"kivclass": ")" + std::string(r.ui) + R"(", "id": "u)" + n +
                 R"(", "patching_rect": [)" + x + R"(, 90, 40, 22]}})";
        boxes += R"(, {"box": {"kivclass": "newobj", "id": "p)" + n + R"(", "text": "print )" +
                 r.name + R"(", "patching_rect": [)" + x + R"(, 130, 60, 22]}})";
        lines += std::string(i ? ", " : "") +
                 R"({"patchline": {"source": ["lb", 0], "destination": ["m)" + n +
                 R"(", 0]}}, {"patchline": {"source": ["m)" + n + R"(", 0], "destination": ["u)" +
                 n + R"(", 0]}}, {"patchline": {"source": ["u)" + n +
                 R"(", 0], "destination": ["p)" + n + R"(", 0]}})";
        i++;
    }
    kivtest::ConsoleCapture console;
    object *patcher =
        kivtest::load_document(R"({"patcher": {"rect": [0, 0, 400, 200], "boxes": [)" + boxes +
                               R"(], "lines": [)" + lines + "]}}");
    ASSERT_NE(patcher, nullptr);
    std::vector<std::string> printed;
    for (const kivtest::ConsoleLine &l : console.lines())
        printed.push_back(l.source + ": " + l.text);
    for (const char *want : {"n: 7", "b: bang", "t: 1"})
        EXPECT_NE(std::find(printed.begin(), printed.end(), want), printed.end())
            << want << " not among " << ::testing::PrintToString(printed);
    object_free(patcher);
}

// Each class is made by its name typed into an object box and by the old
// format's line; each saves and reads back the same bytes.
TEST(EverydayBoxes, AreMadeByNameAndSaveTheSameBytes)
{
    for (const char *name : {"number", "flonum", "button", "toggle", "attrui", "tarsk.button"}) {
        Loaded typed(uitest::one_box("newobj", std::string(R"("text": ")") + name + "\"",
                                     "[10.0, 10.0, 60.0, 22.0]"));
        ASSERT_NE(typed.patcher, nullptr);
        object *box = jpatcher_get_firstobject(typed.patcher);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(jbox_get_kivclass(box), gensym(name)) << "typed " << name;
        const std::string written = kivtest::write_document(typed.patcher);
        Loaded again("{\"patcher\": " + written + "}");
        ASSERT_NE(again.patcher, nullptr);
        EXPECT_EQ(kivtest::write_document(again.patcher), written) << name;
    }
    for (const char *line : {"button", "toggle", "number", "flonum"}) {
        object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [], "lines": []}})");
        ASSERT_NE(patcher, nullptr);
        ctltest::Atoms at("30 40 20 0");
        object_method_typed(patcher, gensym(line), at.count, at.atoms, nullptr);
        object *box = jpatcher_get_firstobject(patcher);
        ASSERT_NE(box, nullptr) << line;
        EXPECT_EQ(jbox_get_kivclass(box), gensym(line)) << "the old format's line " << line;
        object_free(patcher);
    }
}

// A document that gives a box a size no screen shows opens with a sane one.
TEST(EverydayBoxes, OpenWithASaneSize)
{
    for (const char *rect :
         {"[10.0, 10.0, -50.0, 20.0]", "[10.0, 10.0, 1e12, 1e12]", "[10.0, 10.0, 0.0, 0.0]"}) {
        for (const char *name : {"number", "button", "toggle", "attrui"}) {
            Loaded l(uitest::one_box(name, "", rect));
            ASSERT_NE(l.box, nullptr) << name << " " << rect;
            double w = 0, h = 0;
            jbox_get_patching_size(l.box, &w, &h);
            EXPECT_GT(w, 0) << name << " " << rect;
            EXPECT_LE(w, 8192) << name << " " << rect;
            EXPECT_GT(h, 0) << name << " " << rect;
            EXPECT_LE(h, 8192) << name << " " << rect;
        }
    }
}

// The attribute editor shows the attribute of the box below it and changes
// it by sending "<attr> <value>" down the cord.
TEST(EverydayBoxes, AttributeEditorSendsItsAttribute)
{
    object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [
      {"box": {"kivclass": "attrui", "id": "a", "attr": "numdecimalplaces",
               "patching_rect": [10, 10, 150, 22]}},
      {"box": {"kivclass": "flonum", "id": "f", "numdecimalplaces": 2,
               "patching_rect": [10, 50, 60, 22]}}],
      "lines": [{"patchline": {"source": ["a", 0], "destination": ["f", 0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    object *a = jpatcher_getboxfromid(patcher, gensym("a"));
    object *f = jpatcher_getboxfromid(patcher, gensym("f"));
    ASSERT_TRUE(a && f);
    send(a, "4");
    EXPECT_EQ(object_attr_getlong(jbox_get_object(f), gensym("numdecimalplaces")), 4);
    {
        Capture cap;
        cap.watch(a);
        send(a, "");
        EXPECT_EQ(cap.take(), std::vector<std::string>{"numdecimalplaces 4"});
    }
    object_free(patcher);
}

// The push button tells its clients "modified" when clicked.
TEST(EverydayBoxes, PushButtonTellsItsClientsWhenClicked)
{
    Loaded l(uitest::one_box("tarsk.button", R"("activebgcolor": [0.62, 0.66, 0.74, 1.0])",
                             "[10.0, 10.0, 13.0, 13.0]"));
    ASSERT_NE(l.box, nullptr);
    object *x = jbox_get_object(l.box);
    uitest::Heard heard(x);
    object *view = kivtest::new_headless_view(l.patcher);
    using MouseFn = long (*)(object *, object *, t_pt, long);
    auto fn = [&](const char *s) {
        return reinterpret_cast<MouseFn>(
            reinterpret_cast<void (*)()>(object_getmethod(x, gensym(s))));
    };
    fn("mousedown")(x, view, {5, 5}, 0);
    fn("mouseup")(x, view, {5, 5}, 0);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"modified"});
    fn("mousedown")(x, view, {5, 5}, 0);
    fn("mouseup")(x, view, {50, 50}, 0);  // let go outside: no click
    EXPECT_EQ(heard.take(), std::vector<std::string>{});
    object_free(view);
}

// The boxes' colours follow a style: a box with the style takes the style's
// colour; a colour of its own wins over it and is what is saved.
TEST(EverydayBoxes, ColoursFollowTheBoxStyle)
{
    object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [
      {"box": {"kivclass": "number", "id": "n", "patching_rect": [10, 10, 50, 22]}},
      {"box": {"kivclass": "message", "id": "m", "text": "hi", "patching_rect": [10, 40, 50, 22]}},
      {"box": {"kivclass": "comment", "id": "c", "text": "note", "patching_rect": [10, 70, 50, 20]}},
      {"box": {"kivclass": "toggle", "id": "t", "patching_rect": [10, 100, 24, 24]}},
      {"box": {"kivclass": "button", "id": "b", "patching_rect": [40, 100, 24, 24]}},
      {"box": {"kivclass": "slider", "id": "s", "patching_rect": [70, 100, 20, 100]}}],
      "lines": []}})");
    ASSERT_NE(patcher, nullptr);
    // While they inherit, they keep their own light look.
    t_jrgba c{};
    object *n = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("n")));
    ASSERT_EQ(object_attr_getjrgba(n, gensym("bgcolor"), &c), 0);
    EXPECT_NEAR(c.red, 0.94, 1e-6);
    t_style *red = style_new(gensym("kivtest.redness"));
    ASSERT_NE(red, nullptr);
    const struct {
        const char *key;
        double r, g, b;
    } values[] = {{"bgcolor", 0.8, 0.1, 0.1},
                  {"textcolor", 1, 1, 0.5},
                  {"clearcolor", 0.2, 0.8, 0.2},
                  {"color", 0.1, 0.1, 0.9}};
    for (const auto &v : values) {
        atom a[4];
        atom_setfloat(a, v.r);
        atom_setfloat(a + 1, v.g);
        atom_setfloat(a + 2, v.b);
        atom_setfloat(a + 3, 1);
        style_setvalue(red, gensym(v.key), gensym("default"), 4, a);
    }
    style_store(patcher, red);
    const struct {
        const char *id, *attr;
        double red;
    } expect[] = {{"n", "bgcolor", 0.8},  {"n", "textcolor", 1},      {"m", "bgcolor", 0.8},
                  {"m", "textcolor", 1},  {"c", "bgcolor", 0.2},      {"c", "textcolor", 1},
                  {"t", "bgcolor", 0.8},  {"t", "checkedcolor", 0.1}, {"b", "blinkcolor", 0.1},
                  {"s", "knobcolor", 0.1}};
    for (const auto &e : expect) {
        object *box = jpatcher_getboxfromid(patcher, gensym(e.id));
        object *o = jbox_get_object(box);
        object_attr_setsym(o, gensym("style"), gensym("kivtest.redness"));
        ASSERT_EQ(object_attr_getjrgba(o, gensym(e.attr), &c), 0) << e.id << " " << e.attr;
        EXPECT_NEAR(c.red, e.red, 1e-6) << e.id << " " << e.attr;
    }
    // An own colour wins and is saved; the inherited ones are not.
    const t_jrgba own{0.3, 0.3, 0.3, 1};
    object_attr_setjrgba(n, gensym("bgcolor"), &own);
    ASSERT_EQ(object_attr_getjrgba(n, gensym("bgcolor"), &c), 0);
    EXPECT_NEAR(c.red, 0.3, 1e-6);
    const std::string written = kivtest::write_document(patcher);
    EXPECT_NE(written.find("\"bgcolor\" : [ 0.3, 0.3, 0.3, 1.0 ]"), std::string::npos) << written;
    // The style's own table holds its colour once; no box repeats it.
    const std::string styled = "[ 0.8, 0.1, 0.1, 1.0 ]";
    const size_t first = written.find(styled);
    ASSERT_NE(first, std::string::npos) << written;
    EXPECT_EQ(written.find(styled, first + 1), std::string::npos) << written;
    object_free(patcher);
}

// Counts the pixels of the area near the colour.
int count_near(t_jsurface *shot, t_rect a, t_jrgba want)
{
    int n = 0;
    for (int y = (int)a.y; y < (int)(a.y + a.height); y++)
        for (int x = (int)a.x; x < (int)(a.x + a.width); x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(shot, x, y, &c);
            n += std::abs(c.red - want.red) < .15 && std::abs(c.green - want.green) < .15 &&
                 std::abs(c.blue - want.blue) < .15;
        }
    return n;
}

// A banged button shows its flash colour; a toggle turned on shows its
// cross, and neither shows them at rest. The painted boxes are written to
// everyday_boxes.png beside this file when KIV_EVERYDAY_PNG is set.
TEST(EverydayBoxes, PaintTheirStates)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 200.0, 60.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "button", "id": "b", "patching_rect": [10.0, 10.0, 30.0, 30.0]}},)"
        R"({"box": {"kivclass": "toggle", "id": "t", "patching_rect": [60.0, 10.0, 30.0, 30.0]}},)"
        R"({"box": {"kivclass": "number", "id": "n", "patching_rect": [110.0, 14.0, 60.0, 22.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    const t_jrgba flash{1., 0.74, 0.05, 1.}, cross{0.2, 0.2, 0.2, 1.};
    const t_rect button{14, 14, 22, 22}, toggle{66, 16, 18, 18};
    // A view paints the boxes as they are when it is made.
    t_rect area = {0, 0, 200, 60};
    object *view = nullptr;
    auto shot = [&] {
        if (view)
            object_free(view);
        view = kivtest::new_headless_view(patcher);
        return view ? (t_jsurface *)object_method(view, gensym("getimage"), &area) : nullptr;
    };
    t_jsurface *rest = shot();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(count_near(rest, button, flash), 0);
    EXPECT_LT(count_near(rest, toggle, cross), 4);
    jgraphics_surface_destroy(rest);
    send(jpatcher_getboxfromid(patcher, gensym("b")), "");
    send(jpatcher_getboxfromid(patcher, gensym("t")), "1");
    send(jpatcher_getboxfromid(patcher, gensym("n")), "-273");
    t_jsurface *on = shot();
    ASSERT_NE(on, nullptr);
    EXPECT_GT(count_near(on, button, flash), 100);
    EXPECT_GT(count_near(on, toggle, cross), 20);
    if (const char *out = std::getenv("KIV_EVERYDAY_PNG")) {
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/everyday_boxes.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(on, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(on);
    object_free(view);
    object_free(patcher);
}

}  // namespace
