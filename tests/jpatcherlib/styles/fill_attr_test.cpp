// Fill attributes and gradient geometry. The geometry is checked on pixels
// of gradients rendered into an image surface: where the first colour sits
// for an angle or two points, where the middle colour lands for a
// proportion, and a flat fill from "autogradient". The attribute side: an
// inherited fill edited one entry at a time becomes the box's own copy,
// "bgcolor" over a fill, and the flat entries a box saves.

#include "jpatcherlib/patcher_support.h"

#include "kiv/attrtable.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/style.h"
#include "kiv/styleattr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

const t_jrgba kRed = {1, 0, 0, 1}, kBlue = {0, 0, 1, 1};

// Renders the fill into a w x h surface and answers the pixel at (x, y).
struct Render {
    t_jsurface *surface;
    Render(const t_jfill &f, int w, int h)
    {
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        t_jgraphics *g = jgraphics_create(surface);
        t_jpattern *p = jgraphics_fill_setsource(g, &f, w, h);
        jgraphics_rectangle(g, 0, 0, w, h);
        jgraphics_fill(g);
        if (p)
            jgraphics_pattern_destroy(p);
        jgraphics_destroy(g);
    }
    ~Render() { jgraphics_surface_destroy(surface); }
    t_jrgba at(int x, int y) const
    {
        t_jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
};

t_jfill gradient(double angle)
{
    t_jfill f{};
    f.type = 1;
    f.angle = angle;
    f.proportion = 0.5;
    f.color1 = kRed;
    f.color2 = kBlue;
    return f;
}

// Mostly the first colour (red) or mostly the second (blue).
bool reddish(const t_jrgba &c) { return c.red > 0.85 && c.blue < 0.15; }
bool bluish(const t_jrgba &c) { return c.blue > 0.85 && c.red < 0.15; }

TEST(FillGeometry, AngleAndPointsPlaceTheFirstColour)
{
    struct Case {
        const char *what;
        t_jfill fill;
        int rx, ry;  // a pixel that must be red
        int bx, by;  // one that must be blue
    };
    t_jfill points = gradient(0);
    points.haspoints = 1;
    points.pt1 = {0.5, 1};  // from the bottom edge
    points.pt2 = {0.5, 0};
    const Case cases[] = {
        {"270: top to bottom", gradient(270), 20, 0, 20, 39},
        {"0: left to right", gradient(0), 0, 20, 39, 20},
        {"90: bottom to top", gradient(90), 20, 39, 20, 0},
        {"points: bottom to top", points, 20, 39, 20, 0},
    };
    for (const Case &c : cases) {
        Render r(c.fill, 40, 40);
        EXPECT_TRUE(reddish(r.at(c.rx, c.ry))) << c.what;
        EXPECT_TRUE(bluish(r.at(c.bx, c.by))) << c.what;
    }
}

TEST(FillGeometry, ProportionMovesTheMiddleColour)
{
    // Left to right over 100 pixels: the middle colour (half red, half
    // blue) sits at 0.5, or at the proportion when it is not 0.5.
    struct Case {
        double proportion;
        int mid_x;
    } cases[] = {{0.5, 50}, {0.39, 39}, {0.8, 80}};
    for (const Case &c : cases) {
        t_jfill f = gradient(0);
        f.proportion = c.proportion;
        Render r(f, 100, 4);
        const t_jrgba m = r.at(c.mid_x, 2);
        EXPECT_NEAR(m.red, 0.5, 0.04) << c.proportion;
        EXPECT_NEAR(m.blue, 0.5, 0.04) << c.proportion;
    }
    t_jfill f = gradient(0);
    f.proportion = 0.39;
    // Two-stop at 0.5 would have the midpoint at 50; with the stop at 0.39
    // that pixel is already past it, bluer than red.
    Render r(f, 100, 4);
    EXPECT_GT(r.at(50, 2).blue, r.at(50, 2).red + 0.1);
}

TEST(FillGeometry, AutogradientFlattensAndSolidIgnoresGeometry)
{
    t_jfill f = gradient(270);
    f.autogradient = 1;
    Render flat(f, 20, 20);
    EXPECT_TRUE(reddish(flat.at(10, 0)));
    EXPECT_TRUE(reddish(flat.at(10, 19)));
    t_jfill solid = gradient(270);
    solid.type = 0;
    solid.color = kBlue;
    Render s(solid, 20, 20);
    EXPECT_TRUE(bluish(s.at(10, 0)));
    EXPECT_TRUE(bluish(s.at(10, 19)));
}

// ---- Fill attributes on boxes ----

struct FillBox {
    t_jbox box;
    double bgfill[4];
};

void *fillbox_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (FillBox *)object_alloc(class_findbyname(S("box"), S("kivtest.fillbox")));
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void fillbox_free(FillBox *x) { jbox_free(&x->box); }

// A class with the fill "bgfillcolor" and no "bgcolor" of its own.
void fillbox_class()
{
    if (class_findbyname(S("box"), S("kivtest.fillbox")))
        return;
    kivclass *c = class_new("kivtest.fillbox", as_method(fillbox_new), as_method(fillbox_free),
                            sizeof(FillBox), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addattr(c, (object *)attr_offset_array_new("bgfillcolor", S("float64"), 4, 0, nullptr,
                                                     nullptr, 0, offsetof(FillBox, bgfill)));
    class_attr_setstyle(c, S("bgfillcolor"));
    class_attr_setfill(c, S("bgfillcolor"), 1);
    class_register(S("box"), c);
}

class FillAttrTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        style_initclass();
        fillbox_class();
    }
    object *box(const char *id, const char *extra = "")
    {
        return make_box(patcher, std::string("{\"kivclass\":\"kivtest.fillbox\",\"id\":\"") + id +
                                     "\",\"patching_rect\":[10.0,10.0,30.0,22.0]" + extra + "}");
    }
    t_jfill record(object *b)
    {
        t_jfill f{};
        EXPECT_EQ(object_attr_getfillrecord(b, S("bgfillcolor"), &f), 0);
        return f;
    }
};

void set4(object *x, const char *attr, t_jrgba c)
{
    atom v[4];
    jrgba_to_atoms(&c, v);
    object_attr_setvalueof(x, S(attr), 4, v);
}

TEST_F(FillAttrTest, EditingAnInheritedFillMakesAnOwnCopy)
{
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getinherited(b, S("bgfillcolor")), 1);
    // The default style's gradient.
    t_jfill f = record(b);
    EXPECT_EQ(f.type, 1);
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    EXPECT_NEAR(f.color1.red, 96 / 255.0, 1e-9);

    set4(b, "bgfillcolor_color1", kRed);
    EXPECT_EQ(object_attr_getinherited(b, S("bgfillcolor")), 0);
    f = record(b);
    EXPECT_EQ(f.type, 1);
    EXPECT_DOUBLE_EQ(f.color1.red, 1);
    EXPECT_NEAR(f.color2.red, 74 / 255.0, 1e-9);  // the rest as the style had it
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    // The default style itself is untouched.
    t_jfill other = record(box("obj-2"));
    EXPECT_NEAR(other.color1.red, 96 / 255.0, 1e-9);
}

TEST_F(FillAttrTest, BgcolorReadsTheMidpointAndWritesASolidFill)
{
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    set4(b, "bgfillcolor_color1", kRed);
    set4(b, "bgfillcolor_color2", kBlue);
    long n = 0;
    atom *v = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b, S("bgcolor"), &n, &v), 0);
    ASSERT_EQ(n, 4);
    EXPECT_NEAR(atom_getfloat(v), 128 / 255.0, 1e-9);
    EXPECT_NEAR(atom_getfloat(v + 2), 128 / 255.0, 1e-9);
    sysmem_freeptr(v);
    set4(b, "bgcolor", kBlue);
    t_jfill f = record(b);
    EXPECT_EQ(f.type, 0);
    EXPECT_DOUBLE_EQ(f.color.blue, 1);
}

TEST_F(FillAttrTest, OwnFillsSaveFlatAndComeBack)
{
    object *inherits = box("obj-1");
    object *own = box("obj-2");
    ASSERT_TRUE(inherits && own);
    set4(own, "bgfillcolor_color2", kRed);
    t_dictionary *d = dictionary_new();
    fill_jsave(inherits, d);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    fill_jsave(own, d);
    EXPECT_EQ(dictionary_hasentry(d, S("bgfillcolor_color2")), 1);
    EXPECT_EQ(dictionary_hasentry(d, S("bgfillcolor_type")), 1);
    object_free(d);

    // The box read back from its own dictionary has the same fill.
    t_dictionary *saved = dictionary_new();
    object_method(own, S("appendtodictionary"), saved);
    EXPECT_EQ(dictionary_hasentry(saved, S("bgfillcolor_color2")), 1);
    object *box_d = (object *)saved;
    dictionary_deleteentry((t_dictionary *)box_d, S("id"));
    dictionary_appendsym((t_dictionary *)box_d, S("id"), S("obj-3"));
    atom arg, rv{};
    atom_setobj(&arg, box_d);
    jpatcher_newobject(patcher, S("newobject"), 1, &arg, &rv);
    object_free(saved);
    object *back = (object *)atom_getobj(&rv);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getinherited(back, S("bgfillcolor")), 0);
    EXPECT_DOUBLE_EQ(record(back).color2.red, 1);
}

// A fill entry kept the document's nested array: the fill freed it as the
// box was read, and the document freed it again.
TEST_F(FillAttrTest, AnEntryHoldingANestedArrayOrDictionaryIsNotTaken)
{
    for (const char *value : {"[1.0,[0.5],0.0,1.0]", "[1.0,0.0,{\"a\":1},1.0]"}) {
        SCOPED_TRACE(value);
        object *b = box("obj-1", (std::string(R"(,"bgfillcolor_type":1,"bgfillcolor_color1":)") +
                                  value + R"(,"bgfillcolor_color2":[0.0,0.0,1.0,1.0])")
                                     .c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_NE(record(b).color1.red, 1);
        EXPECT_DOUBLE_EQ(record(b).color2.blue, 1);
        t_dictionary *saved = dictionary_new();
        object_method(b, S("appendtodictionary"), saved);
        EXPECT_EQ(dictionary_hasentry(saved, S("bgfillcolor_color2")), 1);
        object_free(saved);
        jpatcher_deleteobj(patcher, b);
    }
}

TEST_F(FillAttrTest, FillrectPaintsTheBoxFill)
{
    object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    set4(b, "bgfillcolor_color1", kRed);
    set4(b, "bgfillcolor_color2", kBlue);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 40);
    t_jgraphics *g = jgraphics_create(s);
    t_rect r = {10, 10, 20, 20};
    jgraphics_attr_fillrect(b, g, S("bgfillcolor"), &r);
    jgraphics_destroy(g);
    t_jrgba top{}, bottom{}, outside{};
    jgraphics_image_surface_get_pixel(s, 20, 10, &top);
    jgraphics_image_surface_get_pixel(s, 20, 29, &bottom);
    jgraphics_image_surface_get_pixel(s, 2, 2, &outside);
    jgraphics_surface_destroy(s);
    EXPECT_TRUE(reddish(top));
    EXPECT_TRUE(bluish(bottom));
    EXPECT_DOUBLE_EQ(outside.alpha, 0);
}

// ---- The filldemo box ----

// A view that paints into whatever context the test gives it.
struct View {
    object ob;
    long presentation;
    t_jgraphics *g;
};

t_jgraphics *view_get_jgraphics(View *v) { return v->g; }

View *new_view()
{
    static kivclass *c = [] {
        kivclass *k = class_new("filldemo_test_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("presentation", S("long"), 0, nullptr, nullptr,
                                                   offsetof(View, presentation)));
        class_addmethod(k, as_method(view_get_jgraphics), "get_jgraphics", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (View *)object_alloc(c);
}

TEST_F(FillAttrTest, FilldemoDotStaysOnShortLines)
{
    // Points 12 pixels apart in a 40-pixel box: too short for the dot's
    // clamp, so the dot sits in the middle of the line (below it, between
    // the handles), not at the clamp's crossed ends; points on top of each
    // other give a line of no length, which must paint too.
    struct Case {
        const char *points;
        int x, y;    // a pixel to look at
        double red;  // the dot's grey, or the fill's top colour
    } cases[] = {{"[0.35,0.5,0.65,0.5]", 20, 21, 0.8}, {"[0.5,0.5,0.5,0.5]", 2, 2, 0.2}};
    View *view = new_view();
    for (const Case &c : cases) {
        object *demo =
            make_box(patcher, std::string("{\"kivclass\":\"filldemo\",") +
                                  "\"patching_rect\":[0.0,0.0,40.0,40.0]," +
                                  "\"editmode\":1,\"proportion\":0.2,\"points\":" + c.points +
                                  ",\"bgcolor\":[0.2,0.2,0.2,1.0]}");
        ASSERT_NE(demo, nullptr);
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 40);
        view->g = jgraphics_create(s);
        object_method(demo, S("paint"), view);
        jgraphics_destroy(view->g);
        view->g = nullptr;
        t_jrgba px{};
        jgraphics_image_surface_get_pixel(s, c.x, c.y, &px);
        jgraphics_surface_destroy(s);
        EXPECT_NEAR(px.red, c.red, 0.05) << c.points;
    }
    object_free(&view->ob);
}

}  // namespace
