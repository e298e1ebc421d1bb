// The colour well and its popup without a display: the well's attributes
// and record, its notifications, its swatch, and the popup's palette,
// swatches, opacity and fill controls writing the well's colours.

#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hears a well: each notification as a line, a "colorchange" with the
// record's solid colour.
struct Listener {
    object ob;
};
std::vector<std::string> g_heard;

long listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    if (msg == S("colorchange") && data) {
        const auto *f = (const t_jfill *)data;
        char text[96];
        std::snprintf(text, sizeof text, " %.2f %.2f %.2f %.2f type %d", f->color.red,
                      f->color.green, f->color.blue, f->color.alpha, (int)f->type);
        line += text;
    }
    if (msg != S("attr_modified"))
        g_heard.push_back(line);
    return 0;
}

object *new_listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("colorwelltest.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k,
                        reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(listener_notify)),
                        "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

t_jrgba colour(object *o, const char *attr)
{
    t_jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(o, S(attr), &c);
    return c;
}

std::string text(const t_jrgba &c)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.2f %.2f %.2f %.2f", c.red, c.green, c.blue, c.alpha);
    return t;
}

class ColourWell : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        g_heard.clear();
        listener = new_listener();
    }
    void TearDown() override
    {
        if (object *open = colorpopup_getopen())
            object_free(open);
        for (object *w : wells)
            object_detach_byptr(listener, w);
        object_free(listener);
        OnePatcherTest::TearDown();
    }
    object *make(const char *attrs)
    {
        object *w =
            newobject_sprintf(patcher, "@kivclass colorwell @patching_rect 10 10 30 30 %s", attrs);
        if (w) {
            object_attach_byptr_register(listener, w, S("nobox"));
            wells.push_back(w);
        }
        return w;
    }
    std::string popup(const std::string &step)
    {
        char out[256] = "";
        return colorpopup_probe(colorpopup_getopen(), step.c_str(), out, sizeof out) < 0
                   ? "(refused)"
                   : out;
    }
    object *listener = nullptr;
    std::vector<object *> wells;
};

TEST_F(ColourWell, AttributesTakeTheirDefaultsAndLabelIsTheColourAttributeName)
{
    object *w = make("@color 0.2 0.4 0.6 1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getsym(w, S("colorattrname")), S("color"));
    EXPECT_EQ(object_attr_getlong(w, S("popupoffset")), 4);
    EXPECT_EQ(object_attr_getlong(w, S("draggable")), 0);
    EXPECT_EQ(object_attr_getlong(w, S("isfillattr")), 0);
    EXPECT_EQ(text(colour(w, "color")), "0.20 0.40 0.60 1.00");
    object_attr_setsym(w, S("label"), S("bgcolor"));
    EXPECT_EQ(object_attr_getsym(w, S("colorattrname")), S("bgcolor"));
}

// "set" shows a record and, asked to, keeps it and tells of it;
// "updatecolor" tells the clients the record it holds.
TEST_F(ColourWell, SetKeepsAndTellsTheRecordAsAskedAndUpdateSendsIt)
{
    object *w = make("");
    ASSERT_NE(w, nullptr);
    t_jfill f{};
    f.type = 1;
    f.color = {1, 0, 0, 1};
    f.color1 = {0, 1, 0, 1};
    object_method(w, S("set"), &f, (long)0, (long)0);
    t_jfill got{};
    object_method(w, S("get"), &got);
    EXPECT_EQ(got.type, 0) << "shown, not kept";
    EXPECT_TRUE(g_heard.empty());
    object_method(w, S("set"), &f, (long)1, (long)1);
    object_method(w, S("get"), &got);
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(text(colour(w, "color1")), "0.00 1.00 0.00 1.00");
    EXPECT_EQ(g_heard, std::vector<std::string>{"colorchanged"});
    g_heard.clear();
    t_jrgba c = f.color;
    object_method(w, S("updatecolor"), &c);
    EXPECT_EQ(g_heard, std::vector<std::string>{"colorchange 1.00 0.00 0.00 1.00 type 1"});
}

// The swatch is a disc of the colour inset by 3 pixels; a press on its left
// two thirds darkens it until the release, one on the right third does not.
TEST_F(ColourWell, SwatchShowsTheColourAndDarkensWhenPressedOnItsLeft)
{
    object *w = make("@color 1 0 0 1");
    ASSERT_NE(w, nullptr);
    auto probe = [w](const std::string &step) {
        char out[64] = "";
        return colorwell_probe(w, step.c_str(), out, sizeof out) < 0 ? std::string("(refused)")
                                                                     : std::string(out);
    };
    EXPECT_EQ(probe("pixel 30 30 15 15"), "FFFF0000");
    EXPECT_EQ(probe("pixel 30 30 1 1"), "00000000") << "outside the disc";
    EXPECT_EQ(probe("pressed 5 30 30 15 15"), "FFAA0000");
    EXPECT_EQ(probe("pressed 25 30 30 15 15"), "FFFF0000");
    EXPECT_EQ(probe("drag"), "") << "not draggable";
    EXPECT_EQ(probe("bogus"), "(refused)");
}

// The popup under a colour well: the built-in palette, a swatch click that
// keeps the current opacity, the slider as one transaction, a release on
// another swatch that changes nothing, and a second click that closes it.
TEST_F(ColourWell, PopupSwatchesAndOpacityWriteTheWellsColour)
{
    object *w = make("@color 0 0 0 1");
    ASSERT_NE(w, nullptr);
    object_method(w, S("showpopup"));
    object *open = colorpopup_getopen();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(object_attr_getobj(w, S("popup")), open);
    EXPECT_EQ(g_heard, std::vector<std::string>{"popupshowing"});
    const std::string described = popup("describe");
    EXPECT_EQ(described.substr(0, 35), "Standard flags=3 mode=0 filltype=0 ");
    EXPECT_EQ(described.substr(described.size() - 7), "210 161");
    g_heard.clear();

    EXPECT_EQ(popup("swatch 3"), "");
    EXPECT_EQ(text(colour(w, "color")), "0.96 0.83 0.16 1.00");  // F5D328
    EXPECT_EQ(g_heard, std::vector<std::string>{"colorchange 0.96 0.83 0.16 1.00 type 0"});
    g_heard.clear();
    EXPECT_EQ(popup("opacity 50"), "");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"colorwell_begintransaction",
                                                 "colorchange 0.96 0.83 0.16 0.50 type 0",
                                                 "colorwell_endtransaction"}));
    g_heard.clear();
    EXPECT_EQ(popup("swatch 24"), "");
    EXPECT_EQ(text(colour(w, "color")), "1.00 1.00 1.00 0.50") << "white keeps the opacity";
    g_heard.clear();
    EXPECT_EQ(popup("drag 3 4"), "");
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(text(colour(w, "color")), "1.00 1.00 1.00 0.50");

    object_method(w, S("showpopup"));
    EXPECT_EQ(colorpopup_getopen(), nullptr);
    EXPECT_EQ(object_attr_getobj(w, S("popup")), nullptr);
    // The colour panel lets go of the well, and the popup tells it hid.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"colorwell_stop", "popuphiding"}));
    EXPECT_GT(object_attr_getfloat(w, S("popupclosetime")), 0);
}

// A well's own popup has a header of 20 pixels above the palette row.
TEST_F(ColourWell, PopupFindsTheSwatchUnderAPoint)
{
    object *w = make("");
    ASSERT_NE(w, nullptr);
    object_method(w, S("showpopup"));
    struct Case {
        int x, y, swatch;
    } cases[] = {
        {0, 40, 0},    {35, 40, 1},    {209, 40, 5},
        {0, 60, 6},    {209, 139, 29}, {10, 30, -1},  // the palette row
        {10, 145, -1},                                // the opacity row
    };
    for (const Case &c : cases)
        EXPECT_EQ(popup("at " + std::to_string(c.x) + " " + std::to_string(c.y)),
                  std::to_string(c.swatch))
            << c.x << " " << c.y;
}

// A fill well's popup adds the fill bar: the type flips to a gradient, and
// the swatches then write the gradient colour its button selects.
TEST_F(ColourWell, FillPopupSwitchesToAGradientAndWritesTheSelectedColour)
{
    object *w = make("@isfillattr 1 @color1 1 0 0 1 @color2 0 0 1 1");
    ASSERT_NE(w, nullptr);
    object_method(w, S("showpopup"));
    ASSERT_NE(colorpopup_getopen(), nullptr);
    const std::string described = popup("describe");
    EXPECT_EQ(described.substr(0, 36), "Standard flags=11 mode=0 filltype=0 ");
    EXPECT_EQ(described.substr(described.size() - 7), "210 187");
    EXPECT_EQ(popup("filltype"), "");
    EXPECT_EQ(object_attr_getlong(w, S("filltype")), 1);
    EXPECT_EQ(popup("mode 1"), "");
    EXPECT_NE(popup("describe").find("mode=1 filltype=1"), std::string::npos);
    g_heard.clear();
    EXPECT_EQ(popup("swatch 5"), "");  // 51A7F9
    EXPECT_EQ(text(colour(w, "color2")), "0.32 0.65 0.98 1.00");
    EXPECT_EQ(text(colour(w, "color1")), "1.00 0.00 0.00 1.00");
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front().substr(g_heard.front().size() - 6), "type 1");
}

// One popup at a time: opening a second well's popup closes the first's.
TEST_F(ColourWell, OpeningAnotherPopupClosesTheFirst)
{
    object *a = make("");
    object *b = make("");
    ASSERT_TRUE(a && b);
    object_method(a, S("showpopup"));
    object *first = colorpopup_getopen();
    object_method(b, S("showpopup"));
    EXPECT_NE(colorpopup_getopen(), nullptr);
    EXPECT_NE(colorpopup_getopen(), first);
    EXPECT_EQ(object_attr_getobj(a, S("popup")), nullptr);
    EXPECT_EQ(object_attr_getobj(b, S("popup")), colorpopup_getopen());
}

}  // namespace

namespace {

// The gear of a gradient popup swaps the swatches for the gradient editor;
// dragging its handles moves the well's points and blend point, each drag
// one transaction for the well's clients.
TEST_F(ColourWell, GradientEditorEditsTheWellsPointsAndBlendPoint)
{
    object *w = make("@isfillattr 1 @filltype 1 @color1 1 0 0 1 @color2 0 0 1 1 @angle 270 "
                     "@proportion 0.5");
    ASSERT_NE(w, nullptr);
    object_method(w, S("showpopup"));
    ASSERT_NE(colorpopup_getopen(), nullptr);
    EXPECT_EQ(popup("editor").substr(0, 7), "hidden ");
    g_heard.clear();
    EXPECT_EQ(popup("gear"), "");
    EXPECT_TRUE(g_heard.empty()) << "the gear alone changes nothing";
    // Without points, the angle puts them on a circle around the centre.
    EXPECT_EQ(popup("editor"),
              "shown Angle: 270.0\u00B0 | Blend Point: 50.0% 101,6 101,109 101,58");
    EXPECT_EQ(popup("at 20 40"), "-1") << "the swatches make way";
    EXPECT_EQ(popup("swatch 0"), "");
    EXPECT_EQ(text(colour(w, "color1")), "1.00 0.00 0.00 1.00");
    // Colour 1 at the top, colour 2 at the bottom.
    EXPECT_EQ(popup("editor pixel 20 2"), "FFFF0000");
    EXPECT_EQ(popup("editor pixel 20 112"), "FF0000FF");

    g_heard.clear();
    EXPECT_EQ(popup("editor drag 1 192 57"), "");
    t_jfill f{};
    object_method(w, S("get"), &f);
    EXPECT_EQ(f.haspoints, 1);
    EXPECT_NEAR(f.pt2.x, 192.0 / 202, 1e-6);
    EXPECT_NEAR(f.pt2.y, 57.0 / 115, 1e-6);
    EXPECT_NEAR(f.angle, 315.31, 0.01);
    ASSERT_EQ(g_heard.size(), 4u);
    EXPECT_EQ(g_heard.front(), "colorwell_begintransaction");
    EXPECT_EQ(g_heard[1].substr(g_heard[1].size() - 6), "type 1");
    EXPECT_EQ(g_heard.back(), "colorwell_endtransaction");
    EXPECT_EQ(popup("editor").rfind("shown Angle: 315.3\u00B0 | Blend Point: 50.0% ", 0), 0u);

    // The dot moves the blend point to the mouse's place along the line.
    EXPECT_EQ(popup("editor drag 2 101 30"), "");
    object_method(w, S("get"), &f);
    EXPECT_NEAR(f.proportion, 0.1139, 0.001);
    EXPECT_EQ(popup("editor").rfind("shown Angle: 315.3\u00B0 | Blend Point: 11.4% ", 0), 0u);

    // A colour button brings the swatches back for its colour.
    EXPECT_EQ(popup("mode 1"), "");
    EXPECT_EQ(popup("editor").substr(0, 7), "hidden ");
    EXPECT_EQ(popup("at 20 40"), "0");
    EXPECT_EQ(popup("swatch 29"), "");
    EXPECT_EQ(text(colour(w, "color2")), "0.00 0.00 0.00 1.00");
    object_method(w, S("get"), &f);
    EXPECT_NEAR(f.proportion, 0.1139, 0.001) << "the edited gradient stays";
}

// A preview picture shows the colour on its black parts: opaque as it is,
// translucent over black above the middle and over white below it; a
// preview that names no picture leaves the round swatch.
TEST_F(ColourWell, PreviewPictureShowsTheColourOnItsBlackParts)
{
    struct Case {
        const char *attrs;
        int x, y;
        const char *pixel;
    } const cases[] = {
        {"@preview rect_fill @color 1 0 0 1", 4, 9, "FFFF0000"},      // the disc leaves this out
        {"@preview rect_fill @color 1 0 0 1", 15, 2, "00000000"},     // above the picture
        {"@preview rect_fill @color 1 0 0 0.5", 15, 9, "FF800000"},   // over black
        {"@preview rect_fill @color 1 0 0 0.5", 15, 21, "FFFF7E7E"},  // over white
        {"@preview nosuchpicture @color 1 0 0 1", 4, 5, "00000000"},
        {"@preview nosuchpicture @color 1 0 0 1", 15, 15, "FFFF0000"},
    };
    for (const Case &c : cases) {
        object *w = make(c.attrs);
        ASSERT_NE(w, nullptr);
        char out[64] = "";
        const std::string step = "pixel 30 30 " + std::to_string(c.x) + " " + std::to_string(c.y);
        ASSERT_GT(colorwell_probe(w, step.c_str(), out, sizeof out), 0);
        EXPECT_EQ(std::string(out), c.pixel) << c.attrs << " at " << c.x << " " << c.y;
    }
}

}  // namespace
