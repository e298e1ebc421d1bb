// The scriptable drawing object driven by message name: creation sizes,
// relative coordinates on a 200 x 100 area, autofill, argument checks and
// number sanitising, value-returning messages and their path, pattern and
// SVG objects, and an object owned by a box that is messaged outside paint.
// A box-owned scene is compared with mgraphics_scene.png beside this file.

#include "jpatcherlib/jgraphics_support.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using kivtest::Px;

namespace {

// The constructors are implicit on purpose: a braced list can mix numbers, strings and objects,
// and the C++ type picks the atom type. 2 becomes a long atom and 2.0 a float atom.
struct Arg {
    atom a;
    Arg(double v) { atom_setfloat(&a, v); }
    Arg(int v) { atom_setlong(&a, v); }
    Arg(const char *s) { atom_setsym(&a, gensym(s)); }
    Arg(void *o) { atom_setobj(&a, o); }
};

// The vector is returned by value. Calls that pass atoms(...).data() directly rely on the
// temporary living until the end of the full expression, so that pointer must not be kept in a
// variable.
std::vector<atom> atoms(std::initializer_list<Arg> args)
{
    std::vector<atom> v;
    for (const Arg &a : args)
        v.push_back(a.a);
    return v;
}

void send(void *x, const char *name, std::initializer_list<Arg> args = {})
{
    std::vector<atom> v = atoms(args);
    typedmess((object *)x, S(name), (short)v.size(), v.data());
}

// A value-returning message: the result atom.
atom ask(void *x, const char *name, std::initializer_list<Arg> args = {})
{
    std::vector<atom> v = atoms(args);
    atom rv;
    // The preset is a value no test expects, so a message that leaves the result untouched cannot
    // pass for a -1 or 0 answer.
    atom_setlong(&rv, 12345);
    object_method_typed(x, S(name), (long)v.size(), v.data(), &rv);
    return rv;
}

// The numbers of an atom array result, which is freed.
std::vector<double> numbers(atom rv)
{
    std::vector<double> out;
    // The array belongs to the caller of the message, so it is consumed here and rv must not be
    // used again. A null object gives an empty vector.
    auto *aa = (t_atomarray *)atom_getobj(&rv);
    if (!aa)
        return out;
    for (long i = 0; i < atomarray_getsize(aa); ++i) {
        atom a;
        atomarray_getindex(aa, i, &a);
        out.push_back(atom_getfloat(&a));
    }
    object_free(aa);
    return out;
}

// The arguments decide the kind of object: numbers give it a surface of its own with that size, a
// box makes it draw through a context handed in later. The caller frees the result.
void *mgraphics(std::initializer_list<Arg> args = {})
{
    std::vector<atom> v = atoms(args);
    return object_new_typed(S("nobox"), S("mgraphics"), (long)v.size(), v.data());
}

// The surface is borrowed and stays with the object. A box-owned object answers null here, so at()
// is for objects created with a size.
t_jsurface *surface_of(void *x) { return (t_jsurface *)object_method(x, S("get_surface_private")); }

Px at(void *x, int px, int py) { return kivtest::pixel(surface_of(x), px, py); }

const Px kRed{255, 0, 0, 255};
const Px kClear{0, 0, 0, 0};

TEST(Mgraphics, CreationSizesAreRaisedToOne)
{
    struct Case {
        std::vector<atom> args;
        int64_t w, h;
    };
    // No numbers give 64 x 64 and a single number serves for both sides. Fractions are truncated
    // (20.5 gives 20), zero, negative and NaN sizes become 1, and 1e300 is capped at 32768.
    const Case cases[] = {{atoms({}), 64, 64},
                          {atoms({0, -5}), 1, 1},
                          {atoms({300}), 300, 300},
                          {atoms({20.5, 7}), 20, 7},
                          {atoms({1e300, (double)NAN}), 32768, 1}};
    for (const Case &c : cases) {
        std::vector<atom> args = c.args;
        void *x = object_new_typed(S("nobox"), S("mgraphics"), (long)args.size(), args.data());
        ASSERT_NE(x, nullptr);
        int64_t size[2] = {0, 0};
        object_attr_getlong_array(x, S("size"), 2, size);
        EXPECT_EQ(size[0], c.w);
        EXPECT_EQ(size[1], c.h);
        if (c.w * c.h < 100000) {
            EXPECT_EQ(jgraphics_image_surface_get_width(surface_of(x)), c.w);
            EXPECT_EQ(jgraphics_image_surface_get_height(surface_of(x)), c.h);
        }
        object_free(x);
    }
}

// With a 200 x 100 area the origin is the centre (100, 50), one unit is 50 pixels and y points up.
// A position maps to (100 + 50x, 50 - 50y), so x runs from -2 to 2 and y from 1 at the top to -1
// at the bottom.
class Relative : public testing::Test
{
protected:
    void SetUp() override
    {
        x = mgraphics({200, 100});
        object_attr_setlong(x, S("relative_coords"), 1);
    }
    void TearDown() override { object_free(x); }
    // The current point in pixels.
    std::vector<double> point()
    {
        // The path is kept in pixels, so switching the attribute off changes only how the point is
        // reported. It is switched on again because the tests go on sending relative numbers.
        object_attr_setlong(x, S("relative_coords"), 0);
        std::vector<double> p = numbers(ask(x, "get_current_point"));
        object_attr_setlong(x, S("relative_coords"), 1);
        return p;
    }
    void *x = nullptr;
};

TEST_F(Relative, PositionsOffsetsAndLengthsScaleByHalfTheHeight)
{
    struct Case {
        const char *message;
        double a, b;
        double px, py;
    };
    // The rows run in order on one path, and the last two depend on the point before them. From
    // (100, 50), rel_line_to 0 1 goes up 50 to (100, 0); rel_move_to 0.5 -1 then adds 25 and 50 to
    // reach (125, 50).
    const Case cases[] = {
        {"move_to", 0, 0, 100, 50},    {"line_to", 2, 1, 200, 0},
        {"line_to", -2, -1, 0, 100},   {"move_to", 0, 0, 100, 50},
        {"rel_line_to", 0, 1, 100, 0}, {"rel_move_to", 0.5, -1, 125, 50},
    };
    for (const Case &c : cases) {
        send(x, c.message, {c.a, c.b});
        EXPECT_EQ(point(), (std::vector<double>{c.px, c.py}))
            << c.message << " " << c.a << " " << c.b;
    }
    // Results come back relative.
    EXPECT_EQ(numbers(ask(x, "get_current_point")), (std::vector<double>{0.5, 0}));
    send(x, "set_line_width", {0.1});
    // The setter scales 0.1 x 50 to 5, but the getter answers in pixels even in relative mode. The
    // cast to a const reference lets the address of the returned temporary be taken, and it is
    // valid only within this expression.
    EXPECT_DOUBLE_EQ(atom_getfloat(&(const atom &)ask(x, "get_line_width")), 5);
    // Translations scale without a change of sign and come back the same way.
    send(x, "translate", {1, 0.5});
    // Entries 4 and 5 hold the translation. It is stored as 1 x 50 = 50 and 0.5 x 50 = 25 pixels,
    // and divided by 50 again when the matrix is read in relative mode.
    std::vector<double> m = numbers(ask(x, "get_matrix"));
    ASSERT_EQ(m.size(), 6u);
    EXPECT_DOUBLE_EQ(m[4], 1);
    EXPECT_DOUBLE_EQ(m[5], 0.5);
    object_attr_setlong(x, S("relative_coords"), 0);
    m = numbers(ask(x, "get_matrix"));
    EXPECT_DOUBLE_EQ(m[4], 50);
    EXPECT_DOUBLE_EQ(m[5], 25);
}

TEST_F(Relative, RectangleFromTheTopLeftCornerFillsItsPixels)
{
    send(x, "set_source_rgba", {1, 0, 0, 1});
    send(x, "rectangle", {-2, 1, 2, 1});  // 100 x 50 pixels from the top left
    send(x, "fill");
    EXPECT_EQ(at(x, 0, 0), kRed);
    // (99, 49) is the last pixel inside. The two neighbours checked next pin the right and bottom
    // edges exactly.
    EXPECT_EQ(at(x, 99, 49), kRed);
    EXPECT_EQ(at(x, 100, 49), kClear);
    EXPECT_EQ(at(x, 99, 50), kClear);
    send(x, "rectangle", {-2, 1, 1, 1});
    // The fill used up the first path, so only the new 50 x 50 pixel square counts. (-1.5, 0.5) is
    // pixel (25, 25), inside it; (1.5, 0.5) is pixel (175, 25), outside.
    EXPECT_EQ(atom_getlong(&(const atom &)ask(x, "in_fill", {-1.5, 0.5})), 1);
    EXPECT_EQ(atom_getlong(&(const atom &)ask(x, "in_fill", {1.5, 0.5})), 0);
    // The extents are left, top, right, bottom, and since y points up the top is the larger
    // number.
    EXPECT_EQ(numbers(ask(x, "fill_extents")), (std::vector<double>{-2, 1, -1, 0}));
}

TEST(Mgraphics, AutofillFillsAtOnceAndLeavesNoPath)
{
    void *x = mgraphics({40, 40});
    object_attr_setlong(x, S("autofill"), 1);
    send(x, "set_source_rgba", {1, 0, 0, 1});
    send(x, "rectangle", {10, 10, 20, 20});
    EXPECT_EQ(at(x, 15, 15), kRed);
    send(x, "set_source_rgba", {0, 0, 1, 1});
    // The rectangle was already filled and its path dropped, so this blue fill has nothing to
    // paint and the pixel stays red.
    send(x, "fill");
    EXPECT_EQ(at(x, 15, 15), kRed);
    object_attr_setlong(x, S("autofill"), 0);
    // Without autofill the shape only joins the path, so even its centre (4, 4) stays clear.
    send(x, "ellipse", {0, 0, 8, 8});
    EXPECT_EQ(at(x, 4, 4), kClear);
    object_free(x);
}

TEST(Mgraphics, TooFewArgumentsAndBadNumbers)
{
    void *x = mgraphics({40, 40});
    {
        kivtest::ConsoleCapture console;
        send(x, "set_source_rgba", {1, 0, 0, 1});
        send(x, "rectangle", {10, 10, 20});
        send(x, "fill");
        // The whole list is compared, so the colour and fill messages must stay silent. The short
        // rectangle adds nothing to the path, which leaves the fill empty.
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  std::vector<std::string>{"mgraphics: not enough arguments for rectangle"});
        EXPECT_EQ(at(x, 15, 15), kClear);
        // -1 marks a failed query and is distinct from the 0 and 1 of a real hit test.
        EXPECT_EQ(atom_getlong(&(const atom &)ask(x, "in_fill", {3})), -1);
        EXPECT_TRUE(console.contains("mgraphics: in_fill needs x and y args"));
    }
    // Besides NaN and the infinities, the list has finite extremes: 1e-310 is subnormal and the
    // last two are close to the largest double. Each must turn into 0, so line_to 3 bad ends at
    // (3, 0).
    for (double bad : {(double)NAN, (double)INFINITY, -(double)INFINITY, 1e-310, 1e308, -1.7e308}) {
        send(x, "move_to", {bad, 7});
        send(x, "line_to", {3, bad});
        EXPECT_EQ(numbers(ask(x, "get_current_point")), (std::vector<double>{3, 0})) << bad;
    }
    send(x, "move_to", {"12", 4});  // symbols are parsed
    EXPECT_EQ(numbers(ask(x, "get_current_point")), (std::vector<double>{12, 4}));
    object_free(x);
}

TEST(Mgraphics, LineSettingsByName)
{
    void *x = mgraphics({60, 20});
    struct Case {
        const char *set, *get, *name, *answer;
    };
    // The unknown names follow a setting other than the default. "wobbly" after "square" answers
    // "butt", which shows that an unknown name resets the setting instead of keeping the last one.
    const Case cases[] = {{"set_line_cap", "get_line_cap", "round", "round"},
                          {"set_line_cap", "get_line_cap", "square", "square"},
                          {"set_line_cap", "get_line_cap", "wobbly", "butt"},
                          {"set_line_join", "get_line_join", "bevel", "bevel"},
                          {"set_line_join", "get_line_join", "other", "miter"}};
    for (const Case &c : cases) {
        send(x, c.set, {c.name});
        EXPECT_STREQ(atom_getsym(&(const atom &)ask(x, c.get))->name, c.answer) << c.name;
    }
    // Dashes: 4 on 4 off leaves gaps; 0 0 switches dashing off; one number
    // is 4 on, 0 off, which draws solid.
    auto gaps = [&](std::initializer_list<Arg> dash) {
        // Each run starts from a clear surface, as ink from the run before would hide the gaps.
        send(x, "clear_surface");
        send(x, "set_source_rgba", {1, 0, 0, 1});
        send(x, "set_line_width", {2});
        send(x, "set_line_cap", {"butt"});
        send(x, "set_dash", dash);
        send(x, "move_to", {0, 10});
        send(x, "line_to", {60, 10});
        send(x, "stroke");
        int n = 0;
        // The first and last two columns are left out so that the ends of the line cannot count as
        // gaps. The 56 columns left hold seven periods of 8, so 4 on 4 off leaves about 28 clear
        // pixels, well over the 10 asked for.
        for (int i = 2; i < 58; ++i)
            n += at(x, i, 10).a == 0;
        return n;
    };
    EXPECT_GT(gaps({4, 4}), 10);
    EXPECT_EQ(gaps({0, 0}), 0);
    EXPECT_EQ(gaps({4}), 0);
    object_free(x);
}

// The least a box needs to host a drawing object: a rectangle, and a paint
// entry that hands its object the context for the length of the paint.
struct TestBox {
    // The header leads the struct, so the pointer from object_alloc serves both as an object and
    // as a TestBox.
    object ob;
    t_rect rect;
    void *mg;
    // The parentpaint test relies on this being null in a new box.
    void *painted_in;  // the view of the last "paint" call
};

// The class's own paint, as "parentpaint" calls it: it widens the line of
// the context it finds, which the caller's state must not keep.
void testbox_own_paint(TestBox *b, void *view)
{
    b->painted_in = view;
    jgraphics_set_line_width((t_jgraphics *)object_attr_getobj(b->mg, S("jgraphics")), 9);
}

kivclass *testbox_class()
{
    // Several tests create boxes, so the class is built and registered on first use and then
    // shared.
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("mgraphics_testbox", nullptr, nullptr, sizeof(TestBox), nullptr, 0);
        class_addmethod(c, kivtest::as_method(testbox_own_paint), "paint", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return c;
}

TestBox *testbox_new(double w, double h)
{
    auto *b = (TestBox *)object_alloc(testbox_class());
    b->rect = {0, 0, w, h};
    // With a box as its only argument the object gets no surface, and it cannot draw until its
    // jgraphics attribute is set.
    b->mg = mgraphics({(void *)b});
    return b;
}

void testbox_free(TestBox *b)
{
    // The box owns the drawing object and frees it first, so the object never outlives the box it
    // was given.
    object_free(b->mg);
    object_free(b);
}

// The scene: relative coordinates, a gradient, an autofilled ellipse, a
// stroked arc, a dashed curve and an SVG recoloured on the way.
void testbox_paint(TestBox *b, t_jgraphics *g)
{
    void *x = b->mg;
    int64_t size[2] = {(int64_t)b->rect.width, (int64_t)b->rect.height};
    // The relative scale comes from this size, so it is set before any relative drawing: 200 x 100
    // makes one unit 50 pixels.
    object_attr_setlong_array(x, S("size"), 2, size);
    object_attr_setobj(x, S("jgraphics"), g);
    object_attr_setlong(x, S("relative_coords"), 1);
    atom pattern =
        ask(x, "pattern_create_linear", {0, 0, 200, 0});  // pixels: patterns are never relative
    void *p = atom_getobj(&pattern);
    send(p, "add_color_stop_rgba", {0, 0.1, 0.2, 0.5, 1});
    send(p, "add_color_stop_rgba", {1, 0.9, 0.9, 1, 1});
    send(x, "set_source", {p});
    send(x, "rectangle", {-2, 1, 4, 2});
    send(x, "fill");
    // The pattern came from ask and is owned here. It is freed only once the fill that paints with
    // it is done.
    object_free(p);
    object_attr_setlong(x, S("autofill"), 1);
    send(x, "set_source_rgba", {0.9, 0.3, 0.1, 0.9});
    // In pixels this is a 60 x 60 circle from (15, 15), so its centre is (45, 45).
    send(x, "ellipse", {-1.7, 0.7, 1.2, 1.2});
    // Autofill must be off before the arc, or the arc would be filled at once and leave no path to
    // stroke.
    object_attr_setlong(x, S("autofill"), 0);
    send(x, "set_source_rgb", {0.1, 0.5, 0.2});
    send(x, "set_line_width", {0.08});
    send(x, "set_line_cap", {"round"});
    send(x, "arc", {0.6, 0, 0.6, 0, 4.5});
    send(x, "stroke");
    send(x, "set_dash", {6, 3});
    send(x, "set_line_width", {0.03});
    send(x, "set_source_rgba", {0, 0, 0, 1});
    send(x, "move_to", {-1.9, -0.9});
    send(x, "curve_to", {-1, 0.9, 1, -0.9, 1.9, 0.8});
    send(x, "stroke");
    send(x, "set_dash", {0, 0});
    atom svg = ask(x, "copy_path");  // nothing left after the stroke; freed below
    object_free(atom_getobj(&svg));
    void *s = object_new_typed(
        S("nobox"), S("mgraphics_svg"), 1,
        atoms({"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
               "<rect width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>"})
            .data());
    // Four numbers for the colour to replace, then four for the new one: opaque blue becomes 1 0.8
    // 0, which is (255, 204, 0) in bytes.
    send(s, "mapcolor", {0, 0, 1, 1, 1, 0.8, 0, 1});
    // These are pixels although relative mode is on. The 10 x 10 square is stretched to 30 x 30 at
    // (150, 10), which puts its centre at (165, 25).
    send(x, "svg_render", {s, 150, 10, 30, 30, 1});
    object_free(s);
    // The context is only lent for the paint, so it is withdrawn before returning to the caller,
    // who owns it.
    object_attr_setobj(x, S("jgraphics"), nullptr);
}

TEST(Mgraphics, OwnedByABoxItDrawsOnlyWhileThePaintHandsItAContext)
{
    TestBox *b = testbox_new(200, 100);
    kivtest::ConsoleCapture console;
    // The list of errors must hold one line per message and nothing else. append_path and
    // svg_render get plain numbers instead of an object, and still report only the missing
    // context.
    const char *needs_context[] = {"move_to",
                                   "rectangle",
                                   "stroke",
                                   "select_font_face",
                                   "append_path",
                                   "image_surface_draw",
                                   "image_surface_draw_fast",
                                   "svg_render",
                                   "attr_setfill"};
    for (const char *m : needs_context)
        send(b->mg, m, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(
        console.texts(CONSOLE_ERROR),
        std::vector<std::string>(std::size(needs_context), "mgraphics: no jgraphics context"));
    // Cleared so that the next check can match only the error from get_matrix.
    console.clear();
    EXPECT_EQ(atom_getlong(&(const atom &)ask(b->mg, "get_matrix")), -1);
    EXPECT_TRUE(console.contains("mgraphics: no jgraphics context"));
    for (const char *m :
         {"get_current_point", "font_extents", "fill_extents", "get_line_width", "pop_group"})
        EXPECT_EQ(atom_getlong(&(const atom &)ask(b->mg, m)), -1) << m;
    // Not every query answers -1 without a context: the line join falls back to its default name.
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(b->mg, "get_line_join"))->name, "miter");
    EXPECT_EQ(object_method(b->mg, S("get_surface_private")), nullptr);
    send(b->mg, "clear_surface");  // no surface of its own: nothing
    testbox_free(b);
}

TEST(Mgraphics, ParentPaintRunsTheBoxsOwnPaintInsideASavedState)
{
    TestBox *b = testbox_new(20, 20);
    kivtest::Canvas canvas(20, 20);
    // The box's paint only stores this address, so a plain int will do as the view.
    int view = 0;
    object_attr_setobj(b->mg, S("jgraphics"), canvas.g);
    send(b->mg, "parentpaint");  // no view yet: nothing
    EXPECT_EQ(b->painted_in, nullptr);
    object_attr_setobj(b->mg, S("view"), &view);
    send(b->mg, "set_line_width", {2});
    send(b->mg, "parentpaint");
    EXPECT_EQ(b->painted_in, &view);
    // The box's paint set the width to 9 on this same context. Reading 2 shows that the state was
    // saved before the call and restored after it.
    EXPECT_EQ(atom_getfloat(&(const atom &)ask(b->mg, "get_line_width")), 2);
    object_attr_setobj(b->mg, S("jgraphics"), nullptr);
    testbox_free(b);
}

TEST(Mgraphics, FontsAndTextMeasures)
{
    void *x = mgraphics({100, 40});
    send(x, "select_font_face", {"Arial", "bold", "italic"});
    send(x, "set_font_size", {20});
    std::vector<double> wh = numbers(ask(x, "text_measure", {"Hello"}));
    ASSERT_EQ(wh.size(), 2u);
    // The bounds are loose because the font that is found, and so its exact measures, can differ
    // between machines.
    EXPECT_GT(wh[0], 30);
    EXPECT_GT(wh[1], 15);
    EXPECT_EQ(numbers(ask(x, "font_extents")).size(), 3u);
    EXPECT_EQ(atom_getlong(&(const atom &)ask(x, "text_measure")), -1);
    atom rv = ask(x, "getfontlist");
    auto *list = (t_atomarray *)atom_getobj(&rv);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(atomarray_getsize(list), 0);
    EXPECT_LE(atomarray_getsize(list), 512);
    object_free(list);
    send(x, "set_source_rgb", {0, 0, 0});
    send(x, "move_to", {5, 30});
    send(x, "show_text", {"Hello"});
    int inked = 0;
    // Row 25 is 5 pixels above the baseline at y 30, so it cuts through the letters. Columns with
    // any ink are counted, not exact shapes.
    for (int px = 0; px < 100; ++px)
        inked += at(x, px, 25).a > 0;
    EXPECT_GT(inked, 5);
    send(x, "init");
    EXPECT_EQ(object_attr_getlong(x, S("autosketch")), 0);
    EXPECT_EQ(object_attr_getlong(x, S("autopaint")), 1);
    object_free(x);
}

TEST(Mgraphics, BoxSceneMatchesItsReferenceImage)
{
    TestBox *b = testbox_new(200, 100);
    kivtest::Canvas canvas(200, 100);
    testbox_paint(b, canvas.g);
    const std::string reference =
        std::string(KIV_TEST_DATA) + "/../jpatcherlib/drawing/mgraphics_scene.png";
    // Setting this variable writes the scene to the path it names, which is how a new reference
    // image can be made. The comparison below still runs against the file already in place.
    if (const char *out = std::getenv("KIV_WRITE_MGRAPHICS_SCENE"))
        jgraphics_image_surface_writepng(canvas.s, out, 0, 72);
    void *data = nullptr;
    size_t bytes = 0;
    // The drawn surface is encoded and decoded in memory, so both sides have been through a file
    // format before they are compared without tolerance.
    jgraphics_write_image_surface_to_filedata(canvas.s, 0, &data, &bytes);
    t_jsurface *drawn = jgraphics_image_surface_create_from_filedata(data, bytes);
    // The encoded bytes belong to the caller and are no longer needed once they are decoded.
    sysmem_freeptr(data);
    t_jsurface *expected = jgraphics_image_surface_create_from_file(reference.c_str(), 0);
    ASSERT_NE(expected, nullptr) << reference;
    // Differences are counted so that a changed scene gives one failure with a number, not up to
    // 20000 separate ones.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int px = 0; px < 200; ++px)
            differing += !(kivtest::pixel(drawn, px, y) == kivtest::pixel(expected, px, y));
    EXPECT_EQ(differing, 0);
    // Spot checks that say what the scene is.
    EXPECT_EQ(kivtest::pixel(drawn, 165, 25), (Px{255, 204, 0, 255}));  // blue mapped to orange
    // This point lies in the translucent ellipse. The opaque gradient beneath it keeps the alpha
    // at 255.
    EXPECT_EQ(kivtest::pixel(drawn, 50, 45).a, 255);
    jgraphics_surface_destroy(drawn);
    jgraphics_surface_destroy(expected);
    testbox_free(b);
}

TEST(MgraphicsValues, PatternsAnswerTheirTypeExtendAndMatrix)
{
    void *x = mgraphics({10, 10});
    atom rv = ask(x, "pattern_create_radial", {5, 5, 0, 5, 5, 5});
    void *p = atom_getobj(&rv);
    ASSERT_TRUE(p && object_classname_compare(p, S("mgraphics_pattern")));
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(p, "get_type"))->name, "radial");
    send(p, "set_extend", {"pad"});
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(p, "get_extend"))->name, "pad");
    // Sent after "pad" to show that an unknown name falls back to "none" and does not keep the
    // last setting.
    send(p, "set_extend", {"sideways"});
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(p, "get_extend"))->name, "none");
    // A missing y factor counts as 1, so only the x scale changes.
    send(p, "scale", {2});
    EXPECT_EQ(numbers(ask(p, "get_matrix")), (std::vector<double>{2, 0, 0, 1, 0, 0}));
    object_free(p);
    // Missing green and blue count as 0 and missing alpha as 1, so a lone 1 gives opaque red.
    rv = ask(x, "pattern_create_rgba", {1});
    p = atom_getobj(&rv);
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(p, "get_type"))->name, "solid");
    send(x, "set_source", {p});
    send(x, "paint");
    EXPECT_EQ(at(x, 3, 3), kRed);
    object_free(p);
    EXPECT_EQ(atom_getlong(&(const atom &)ask(x, "pattern_create_linear")), -1);
    // Created directly, without a pattern_create message, the object still answers every query
    // with defaults, and rotating it leaves the identity matrix.
    void *empty = object_new(S("nobox"), S("mgraphics_pattern"));
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(empty, "get_type"))->name, "solid");
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(empty, "get_extend"))->name, "none");
    send(empty, "rotate", {1});
    EXPECT_EQ(numbers(ask(empty, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    object_free(empty);
    object_free(x);
}

TEST(MgraphicsValues, PathsRoundTripThroughCopyAndAppend)
{
    void *x = mgraphics({20, 20});
    send(x, "rectangle", {2, 2, 6, 6});
    atom rv = ask(x, "copy_path");
    void *path = atom_getobj(&rv);
    ASSERT_TRUE(path && object_classname_compare(path, S("mgraphics_path")));
    // Emptying the path first means that the fill can draw only what append_path brings back.
    send(x, "new_path");
    send(x, "append_path", {path});
    // A symbol is not a path object, so it must be ignored and leave the appended rectangle in
    // place.
    send(x, "append_path", {"not a path"});
    send(x, "set_source_rgb", {1, 0, 0});
    send(x, "fill");
    EXPECT_EQ(at(x, 4, 4), kRed);
    EXPECT_EQ(at(x, 12, 12), kClear);
    object_free(path);
    object_free(x);
}

const char *const kBlueSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
    "<rect width=\"20\" height=\"10\" fill=\"#0000ff\"/></svg>";

TEST(MgraphicsValues, SvgObjectsFromTextOrFilesWithColourMaps)
{
    kivtest::ConsoleCapture console;
    void *missing =
        object_new_typed(S("nobox"), S("mgraphics_svg"), 1, atoms({"nofile.svg"}).data());
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"could not locate svg file: nofile.svg"});
    // A failed load still returns an object: it reports loaded 0 and a size of 0 x 0, and has to
    // be freed like any other.
    EXPECT_EQ(object_attr_getlong(missing, S("loaded")), 0);
    // The -1 presets prove that the zeros are written by the attribute and not just left over.
    double size[2] = {-1, -1};
    EXPECT_EQ(object_attr_getdouble_array(missing, S("size"), 2, size), 2);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);
    console.clear();
    // The text decides how it is read: a plain name is looked up as a file, while this one holds
    // "</" and is parsed as XML, hence the different error.
    void *broken =
        object_new_typed(S("nobox"), S("mgraphics_svg"), 1, atoms({"name</with a tag"}).data());
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"could not create svg object from XML string"});

    void *svg = object_new_typed(S("nobox"), S("mgraphics_svg"), 1, atoms({kBlueSquare}).data());
    EXPECT_EQ(object_attr_getlong(svg, S("loaded")), 1);
    object_attr_getdouble_array(svg, S("size"), 2, size);
    EXPECT_EQ(size[0], 20);
    EXPECT_EQ(size[1], 10);
    void *x = mgraphics({40, 20});
    send(svg, "mapcolor", {0, 0, 1, 1, 1, 0, 0});  // seven numbers: nothing
    // Without a position the image is drawn at the origin in its own 20 x 10 size. Blue here shows
    // that the short mapcolor changed nothing.
    send(x, "svg_render", {svg});
    EXPECT_EQ(at(x, 5, 5), (Px{0, 0, 255, 255}));
    send(svg, "mapcolor", {0, 0, 1, 1, 1, 0, 0, 1});
    send(x, "svg_render", {svg, 20, 0, 20, 10});
    EXPECT_EQ(at(x, 25, 5), kRed);
    // The map stays on the object from one render to the next, so it has to be reset before blue
    // comes back.
    send(svg, "mapreset");
    send(x, "svg_render", {svg, 0, 10, 20, 10, 1});
    EXPECT_EQ(at(x, 5, 15), (Px{0, 0, 255, 255}));
    send(x, "svg_render", {svg, 20, 10, 20, 10, 1});  // temporary objects from text
    send(x, "svg_render", {missing});
    object_free(x);
    object_free(svg);
    object_free(broken);
    object_free(missing);
}

// An object registered in the "ravlen" name space that hands out an image.
struct ImageSource {
    object ob;
    t_jsurface *image;
};

// The image is only lent. The source keeps it, and the test destroys it at the end.
void *image_source_get(ImageSource *x) { return x->image; }

TEST(MgraphicsValues, ImagesComeFromNamedObjects)
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("mgraphics_imagesource", nullptr, nullptr, sizeof(ImageSource), nullptr, 0);
        class_addmethod(c, kivtest::as_method(image_source_get), "get_image_surface", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto *src = (ImageSource *)object_alloc(c);
    // At 4 x 3 the last pixel is (3, 2), so (4, 2) and (3, 3) are the first ones outside on each
    // side.
    src->image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 3);
    t_jgraphics *g = jgraphics_create(src->image);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    object_register(S("ravlen"), S("mgraphics_foo"), src);
    void *x = mgraphics({10, 10});
    // The image is found through its registered name, given after the word rvl_matrix here and
    // alone in the pattern message below.
    send(x, "image_surface_draw", {"rvl_matrix", "mgraphics_foo"});
    EXPECT_EQ(at(x, 0, 0), kRed);
    EXPECT_EQ(at(x, 3, 2), kRed);
    EXPECT_EQ(at(x, 4, 2), kClear);
    EXPECT_EQ(at(x, 3, 3), kClear);
    send(x, "image_surface_draw", {"rvl_matrix"});
    send(x, "image_surface_draw", {"mgraphics_unknown_name"});
    atom rv = ask(x, "pattern_create_for_surface", {"mgraphics_foo"});
    void *p = atom_getobj(&rv);
    EXPECT_STREQ(atom_getsym(&(const atom &)ask(p, "get_type"))->name, "surface");
    object_free(p);
    object_free(x);
    // The name is withdrawn before the object is freed, so a lookup can never reach a dead source.
    object_unregister(src);
    jgraphics_surface_destroy(src->image);
    object_free(src);
}

}  // namespace
