// Fill dictionaries read into records and written back, the colour of a
// fill at a position, and which attributes are fills.

#include "kiv/jfill.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dictionary from its parts: each entry a key and its atoms.
struct Entry {
    // Only the part that fits the entry's kind needs filling; make_fill picks the kind from sym
    // first, then integer, and otherwise writes numbers as floats.
    const char *key;
    std::vector<double> numbers;
    // When set, the entry is a symbol and numbers is not read, so such entries can leave it as {}.
    const char *sym = nullptr;
    // Needs at least one number, since make_fill reads numbers[0] without looking at the size.
    bool integer = false;
};

// The caller owns the dictionary and releases it with object_free.
t_dictionary *make_fill(const std::vector<Entry> &entries)
{
    t_dictionary *d = dictionary_new();
    for (const Entry &e : entries) {
        if (e.sym) {
            dictionary_appendsym(d, S(e.key), S(e.sym));
        } else if (e.integer) {
            dictionary_appendlong(d, S(e.key), (int64_t)e.numbers[0]);
        } else {
            // A single number takes this path too: {"angle", {10}} is appended as an atom array of
            // length 1.
            std::vector<atom> a(e.numbers.size());
            for (size_t i = 0; i < a.size(); ++i)
                atom_setfloat(&a[i], e.numbers[i]);
            dictionary_appendatoms(d, S(e.key), (long)a.size(), a.data());
        }
    }
    return d;
}

// EXPECT_DOUBLE_EQ allows only a few units in the last place, so a channel such as 0.1 that passed
// through single precision would fail here.
void expect_colour(const t_jrgba &c, double r, double g, double b, double a)
{
    EXPECT_DOUBLE_EQ(c.red, r);
    EXPECT_DOUBLE_EQ(c.green, g);
    EXPECT_DOUBLE_EQ(c.blue, b);
    EXPECT_DOUBLE_EQ(c.alpha, a);
}

TEST(Fill, TypeReadsSolidForColourMissingOrNonSymbolAndGradientOtherwise)
{
    struct Case {
        std::vector<Entry> entries;
        char type;
    } cases[] = {
        {{}, 0},
        {{{"type", {}, "color"}}, 0},
        {{{"type", {}, "gradient"}}, 1},
        {{{"type", {}, "radial"}}, 1},
        {{{"type", {1}, nullptr, true}}, 0},
    };
    for (const Case &c : cases) {
        t_dictionary *d = make_fill(c.entries);
        t_jfill f{};
        // 7 is neither of the two types, so a read that leaves the field alone cannot pass for a 0
        // or a 1.
        f.type = 7;
        fill_fromdictionary(d, &f);
        EXPECT_EQ(f.type, c.type) << c.entries.size();
        object_free(d);
    }
}

TEST(Fill, MissingEntriesTakeTheirDefaultsAndNoDictionaryIsOpaqueBlack)
{
    t_dictionary *d = make_fill({});
    t_jfill f{};
    // Preset away from the default, so the 0.5 below has to come from the read.
    f.proportion = 3;
    fill_fromdictionary(d, &f);
    expect_colour(f.color, 0, 0, 0, 1);
    expect_colour(f.color1, 0, 0, 0, 1);
    expect_colour(f.color2, 0, 0, 0, 1);
    EXPECT_EQ(f.haspoints, 0);
    EXPECT_DOUBLE_EQ(f.angle, 270);
    EXPECT_DOUBLE_EQ(f.proportion, 0.5);
    EXPECT_DOUBLE_EQ(f.autogradient, 0);
    // 270 degrees puts the first point above the centre, the second below.
    EXPECT_NEAR(f.pt1.x, 0.5, 1e-9);
    // y grows downwards and the points lie 0.45 either side of the centre: 0.5 - 0.45 = 0.05 and
    // 0.5 + 0.45 = 0.95.
    EXPECT_NEAR(f.pt1.y, 0.05, 1e-9);
    EXPECT_NEAR(f.pt2.x, 0.5, 1e-9);
    EXPECT_NEAR(f.pt2.y, 0.95, 1e-9);
    object_free(d);

    // Each field starts at a value other than its default, which tells the fields that a null
    // dictionary resets from those it leaves.
    t_jfill kept{};
    kept.type = 1;
    kept.haspoints = 1;
    kept.angle = 45;
    kept.color = {1, 1, 1, 1};
    fill_fromdictionary(nullptr, &kept);
    EXPECT_EQ(kept.type, 0);
    EXPECT_EQ(kept.haspoints, 0);
    expect_colour(kept.color, 0, 0, 0, 1);
    // The angle survives a null dictionary, whereas the empty one above set it to 270.
    EXPECT_DOUBLE_EQ(kept.angle, 45);
}

TEST(Fill, PointsGiveTheAngleTheyRunAlong)
{
    struct Case {
        double x1, y1, x2, y2, angle;
    } cases[] = {
        {0, 0.5, 1, 0.5, 0},    // left to right
        {0.5, 1, 0.5, 0, 90},   // bottom to top
        {0.5, 0, 0.5, 1, 270},  // top to bottom
        {1, 0.5, 0, 0.5, 180},  // right to left
    };
    for (const Case &c : cases) {
        // The "angle" entry of 10 matches none of the expected angles, so a pass means the two
        // points overrode it.
        t_dictionary *d =
            make_fill({{"pt1", {c.x1, c.y1}}, {"pt2", {c.x2, c.y2}}, {"angle", {10}}});
        t_jfill f{};
        fill_fromdictionary(d, &f);
        EXPECT_EQ(f.haspoints, 1);
        EXPECT_NEAR(f.angle, c.angle, 1e-9);
        EXPECT_DOUBLE_EQ(f.pt2.x, c.x2);
        object_free(d);
    }
    // One point alone, or a point of one number, leaves the angle in charge.
    t_dictionary *d = make_fill({{"pt1", {0, 0}}, {"pt2", {1}}, {"angle", {10}}});
    t_jfill f{};
    fill_fromdictionary(d, &f);
    EXPECT_EQ(f.haspoints, 0);
    EXPECT_DOUBLE_EQ(f.angle, 10);
    object_free(d);
}

// Returns the names in the dictionary's own order, which lets the tests compare order as well as
// content.
std::vector<std::string> keys_of(t_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i)
        out.push_back(keys[i]->name);
    // The names are already copied into strings, so the result outlives the key array.
    dictionary_freekeys(d, n, keys);
    return out;
}

TEST(Fill, WritingGivesTheEntriesInOrderAndReadsBackTheSameRecord)
{
    // haspoints stays 0 here, which is why the expected key list has neither "pt1" nor "pt2".
    t_jfill f{};
    f.type = 1;
    f.color = {0.1, 0.2, 0.3, 0.4};
    f.color1 = {1, 0, 0, 1};
    f.color2 = {0, 0, 1, 0.5};
    f.angle = 30;
    f.proportion = 0.25;
    f.autogradient = 0.8;  // written as its integer part
    t_dictionary *d = dictionary_new();
    fill_todictionary(&f, d);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"type", "color", "color1", "color2", "angle",
                                                    "proportion", "autogradient"}));
    symbol *type = nullptr;
    dictionary_getsym(d, S("type"), &type);
    // Compares symbol pointers, which works because S gives the same symbol for the same name.
    EXPECT_EQ(type, S("gradient"));
    t_jfill back{};
    fill_fromdictionary(d, &back);
    EXPECT_EQ(back.type, 1);
    expect_colour(back.color, 0.1, 0.2, 0.3, 0.4);
    expect_colour(back.color2, 0, 0, 1, 0.5);
    EXPECT_DOUBLE_EQ(back.angle, 30);
    EXPECT_DOUBLE_EQ(back.proportion, 0.25);
    // 0.8 was written as 0, so this is the one field that does not survive the round trip.
    EXPECT_DOUBLE_EQ(back.autogradient, 0);
    object_free(d);

    f.type = 0;
    f.haspoints = 1;
    f.pt1 = {0, 0};
    f.pt2 = {1, 1};
    d = dictionary_new();
    fill_todictionary(&f, d);
    EXPECT_EQ(keys_of(d).back(), "pt2");
    dictionary_getsym(d, S("type"), &type);
    EXPECT_EQ(type, S("color"));
    // back still holds the first record, with haspoints 0 and an angle of 30, so both checks below
    // need this read to replace them.
    fill_fromdictionary(d, &back);
    EXPECT_EQ(back.haspoints, 1);
    // (0, 0) to (1, 1) runs right and down; angles turn anticlockwise on screen, so 45 degrees
    // below rightwards is 360 - 45 = 315.
    EXPECT_NEAR(back.angle, 315, 1e-9);
    object_free(d);
}

TEST(Fill, DefaultGradientAndColourAtAPosition)
{
    t_dictionary *d = dictionary_new();
    fill_defaultgradient(d);
    t_jfill f{};
    fill_fromdictionary(d, &f);
    EXPECT_EQ(f.type, 1);
    expect_colour(f.color1, 96 / 255.0, 98 / 255.0, 102 / 255.0, 1);
    expect_colour(f.color, 74 / 255.0, 79 / 255.0, 77 / 255.0, 1);
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    object_free(d);

    t_jfill g{};
    g.type = 1;
    g.color1 = {0, 0, 0, 1};
    g.color2 = {1, 1, 1, 1};
    // Green appears in neither gradient end, so a mix-up between color and the two ends would
    // show.
    g.color = {0, 1, 0, 1};
    t_jrgba c;
    fill_colorat(&g, &c, 0.5);
    // The mix lands on whole 255ths: half of 255 is 127.5, which comes out as 128, not as exactly
    // 0.5. The proportion of 0 in g does not shift the midpoint.
    expect_colour(c, 128 / 255.0, 128 / 255.0, 128 / 255.0, 1);
    fill_colorat(&g, &c, 2);  // clamped to the second colour
    expect_colour(c, 1, 1, 1, 1);
    // A solid fill gives color whatever the position.
    g.type = 0;
    fill_colorat(&g, &c, 0.5);
    expect_colour(c, 0, 1, 0, 1);
}

// The object header comes first, and each array holds the four float64 values that its attribute
// declares at that offset.
struct Filled {
    object ob;
    double colour[4];
    double other[4];
};

TEST(Fill, AnAttributeIsAFillByItsFillAttributeAttribute)
{
    // The static initialiser runs once, so the class is made and registered a single time however
    // often the test repeats.
    static kivclass *k = [] {
        kivclass *c = class_new("fill_test_filled", nullptr, nullptr, sizeof(Filled), nullptr, 0);
        class_addattr(c, (object *)attr_offset_array_new("bgfillcolor", S("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(Filled, colour)));
        class_addattr(c, (object *)attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(Filled, other)));
        // Has to follow the adding of "bgfillcolor", which it looks up by name. This is the only
        // difference in kind between the two attributes, so the 0 for "bgcolor" shows that four
        // floats alone do not make a fill.
        class_attr_addattr_parse(c, S("bgfillcolor"), "fill", S("long"), 0, "1");
        class_register(S("nobox"), c);
        return c;
    }();
    object *x = (object *)object_alloc(k);
    EXPECT_EQ(object_attr_getfill(x, S("bgfillcolor")), 1);
    EXPECT_EQ(object_attr_getfill(x, S("bgcolor")), 0);
    // An unknown attribute and a null object both answer 0, so callers may ask without checking
    // first.
    EXPECT_EQ(object_attr_getfill(x, S("nosuchattribute")), 0);
    EXPECT_EQ(object_attr_getfill(nullptr, S("bgfillcolor")), 0);
    object_free(x);
}

}  // namespace
