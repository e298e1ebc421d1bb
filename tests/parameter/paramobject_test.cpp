// The parameter object: its defaults, the setters that keep range, type,
// modulation and visibility consistent, and the value model (clip and step,
// exponent curve, normalised position) as tables of cases. A flat range
// (equal bounds, an Enum of one item) must give lo and position 0, never NaN.

#include "parameter/param_fixture.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include <cmath>
#include <string>

using namespace paramtest;

namespace {

// Both the plain tests and the table-driven value model derive from this class, so they reach the
// same object p through the same setters.
class ParamObject : public ParamFixture
{
protected:
    // The result depends on the type, range, steps and exponent p holds at the moment of the call,
    // so a test sets those first.
    double model(const char *op, double v) { return param_object_valueprobe(p, op, v); }
    void make_enum(std::vector<atom> items)
    {
        // The type codes in these tests are 0 Float, 1 Int, 2 Enum, 3 Blob and 4 File.
        setl("parameter_type", 2);
        set("parameter_enum", items);
    }
};

TEST_F(ParamObject, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 0);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 127);
    // 10 is also the highest style the setter keeps, as the clamping test below shows.
    EXPECT_EQ(object_attr_getlong(p, S("parameter_unitstyle")), 10);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_exponent")), 1.0);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_speedlim")), 1.0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_index")), -1);
    // Symbols are compared by pointer, so an unset name must be _sym_nothing itself and a null
    // pointer would fail.
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), _sym_nothing);
    EXPECT_EQ(object_attr_getsym(p, S("parameter_shortname")), _sym_nothing);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), 0);
    // With a null last argument creation must fail and return null, so nothing is left to free.
    EXPECT_FALSE(object_new(S("nobox"), S("param_object"), nullptr));
}

TEST_F(ParamObject, IntRangeIsAtMost256ValuesWide)
{
    setl("parameter_type", 1);
    set("parameter_range", {lg(0), lg(1000)});
    // Both ends count, so 0 to 255 is 256 values. The lower bound stays and the upper one gives
    // way.
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 0);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 255);
    std::vector<atom> r = get("parameter_range");
    ASSERT_EQ(r.size(), 2u);
    // An Int range is reported as integer atoms, although the single bounds can be read as floats.
    EXPECT_EQ(atom_gettype(&r[1]), ATOM_LONG);

    // The bounds are moved one at a time: this makes the range 100..255, and the 400 that follows
    // is then cut to 100 + 255 = 355.
    setf("parameter_mmin", 100);
    setf("parameter_mmax", 400);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 355);
    // The linear maximum has to follow the real one in the same step.
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_lmax")), 355);
    // The bound being set is the one that yields: 355 - 255 = 100, so 0 cannot be stored and the
    // maximum stays at 355.
    setf("parameter_mmin", 0);  // raised to mmax - 255
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 100);

    // A Float range takes the pair in either order; a symbol or a single atom
    // changes nothing.
    setl("parameter_type", 0);
    set("parameter_range", {fl(9.5), fl(-3)});
    set("parameter_range", {sy("x"), fl(1)});
    set("parameter_range", {fl(1)});
    // Only the first of the three calls counts, stored in sorted order. Had the symbol been read
    // as a number, the second call would have replaced the range.
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), -3);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 9.5);
}

TEST_F(ParamObject, NonFiniteBoundsAreRefusedAndTheRangeKept)
{
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        const char *attr;
        std::vector<atom> value;
    };
    // The cases cover NaN and both infinities, in either place of a pair and as a single bound,
    // and include the modulation range.
    const Case cases[] = {
        {"parameter_range", {fl(nan), fl(1)}},  {"parameter_range", {fl(0), fl(inf)}},
        {"parameter_range", {fl(-inf), fl(2)}}, {"parameter_mmin", {fl(nan)}},
        {"parameter_mmax", {fl(inf)}},          {"parameter_modrange", {fl(nan), fl(1)}},
    };
    // Int adds its own width limit to the bounds, so the refusal is checked under that type as
    // well as under Float.
    for (long type : {0, 1}) {
        // The type goes first because it decides how a range is taken. The range set after it is
        // the known state that each case must leave alone.
        setl("parameter_type", type);
        set("parameter_range", {fl(-3), fl(9)});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.attr) + " type " + std::to_string(type));
            // A new capture for each case keeps an earlier message from satisfying the check, and
            // it has to exist before the setter runs.
            kivtest::ConsoleCapture console;
            set(c.attr, c.value);
            // The message must begin with the name of the attribute that was set, so a refused
            // parameter_mmin may not be reported as parameter_range.
            EXPECT_TRUE(
                console.contains(std::string(c.attr) + ": a range bound must be a finite number"))
                << console.texts().size();
            // The range is not reset between cases, so a bad bound that got in would also fail the
            // cases after it.
            EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), -3);
            EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 9);
            // The linear maximum is checked apart from the bounds, because a NaN could reach it
            // while both bounds still read correctly.
            EXPECT_TRUE(std::isfinite(object_attr_getfloat(p, S("parameter_lmax"))));
        }
    }
}

TEST_F(ParamObject, EnumRangeIsItsItems)
{
    make_enum({sy("a"), sy("b"), sy("c")});
    // The upper bound is the index of the last item: three items give 2.
    EXPECT_EQ(object_attr_getlong(p, S("parameter_mmax")), 2);
    std::vector<atom> mx = get("parameter_mmax");
    ASSERT_EQ(mx.size(), 1u);
    EXPECT_EQ(atom_gettype(&mx[0]), ATOM_LONG);
    std::vector<atom> r = get("parameter_range");
    // For an Enum the range attribute answers with the item names, here three atoms, and not with
    // a pair of bounds.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_STREQ(atom_getsym(&r[2])->name, "c");
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_lmax")), 2);
    // Numbers become item texts.
    set("parameter_range", {lg(1), fl(2.5)});
    // Written through parameter_range and read through parameter_enum, the list is the same one,
    // and the two new items replace the former three.
    r = get("parameter_enum");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_STREQ(atom_getsym(&r[0])->name, "1");
}

TEST_F(ParamObject, ModulationModeFollowsTheType)
{
    struct Case {
        // The stored mode differs from the one asked where the type does not offer it: Int turns
        // mode 2 into 0. An unknown mode such as 9 is cut to 4 for a Float.
        long type, asked, stored;
        // This is the modulation value after the mode is set: 1 for mode 1, where it leaves the
        // value unscaled, and 0 for the other modes.
        double modvalue;
    } cases[] = {
        {0, 1, 1, 1.0}, {0, 2, 2, 0.0}, {0, 9, 4, 0.0}, {1, 2, 0, 0.0},
        {1, 4, 4, 0.0}, {2, 4, 0, 0.0}, {3, 1, 0, 0.0},
    };
    for (const Case &c : cases) {
        setl("parameter_type", c.type);
        // No case expects 7, so a match proves that setting the mode replaced the value, even
        // where the mode fell back to 0. It must therefore come before the mode.
        setf("parameter_modulation_value", 7);
        setl("parameter_modmode", c.asked);
        EXPECT_EQ(object_attr_getlong(p, S("parameter_modmode")), c.stored)
            << "type " << c.type << " mode " << c.asked;
        EXPECT_EQ(object_attr_getfloat(p, S("parameter_modulation_value")), c.modvalue);
    }
    set("parameter_modrange", {fl(50), fl(-5)});
    // The last case left the type at 3, and the pair is still accepted and sorted.
    std::vector<atom> r = get("parameter_modrange");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(atom_getfloat(&r[0]), -5);
    EXPECT_EQ(atom_getfloat(&r[1]), 50);
}

TEST_F(ParamObject, BlobAndFileAreNeverAutomated)
{
    setl("parameter_invisible", 0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_invisible")), 0);
    setl("parameter_type", 3);
    // Asking for 0 under type 3 stores 1, while the higher value 2 is taken as it is.
    setl("parameter_invisible", 0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_invisible")), 1);
    setl("parameter_invisible", 2);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_invisible")), 2);
    setl("parameter_invisible", 5);  // clamped to Hidden
    EXPECT_EQ(object_attr_getlong(p, S("parameter_invisible")), 2);
    // Back to Float after Stored: the type change keeps the stored 1.
    setl("parameter_invisible", 0);
    // The 0 asked for under type 3 was not remembered, so the return to Float does not bring
    // automation back by itself.
    setl("parameter_type", 0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_invisible")), 1);
}

TEST_F(ParamObject, SettersIgnoreWhatTheyCannotUse)
{
    setl("parameter_order", 4);
    setf("parameter_order", 9.5);
    set("parameter_order", {sy("x")});
    // Neither the float nor the symbol may change the order, so it is neither 9 nor 0 now.
    EXPECT_EQ(object_attr_getlong(p, S("parameter_order")), 4);

    set("parameter_shortname", {sy("Cut"), sy("off")});
    // Several atoms are joined with a space into one name.
    EXPECT_STREQ(object_attr_getsym(p, S("parameter_shortname"))->name, "Cut off");
    set("parameter_shortname", {sy("")});
    EXPECT_STREQ(object_attr_getsym(p, S("parameter_shortname"))->name, "Cut off");

    set("parameter_units", {sy("%.1f"), sy("Hz")});
    EXPECT_STREQ(object_attr_getsym(p, S("parameter_units"))->name, "%.1f Hz");
    set("parameter_units", {});
    // An empty list clears the units.
    EXPECT_EQ(object_attr_getsym(p, S("parameter_units")), _sym_nothing);

    // Styles out of range are clamped to 0..10 and not refused: a refused -3 would have left the
    // 10 from the step before.
    setl("parameter_unitstyle", 40);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_unitstyle")), 10);
    setl("parameter_unitstyle", -3);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_unitstyle")), 0);

    // Types are clamped in the same way, so 17 becomes File and -1 becomes Float.
    setl("parameter_type", 17);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), 4);
    setl("parameter_type", -1);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), 0);

    setl("parameter_mapping_index", 3);
    // The float is ignored even though it holds a whole number, so the index stays 3.
    setf("parameter_mapping_index", 8.0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_mapping_index")), 3);

    set("parameter_fileref_path", {lg(3)});
    set("parameter_fileref_path", {sy("/tmp/a.wav")});
    EXPECT_STREQ(object_attr_getsym(p, S("parameter_fileref_path"))->name, "/tmp/a.wav");

    // Without the owner side's value attribute the steps stay as they were.
    setl("parameter_steps", 5);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_steps")), 0);
    // The probe makes p behave as if an owner's value attribute were present. From here on steps
    // are stored, with negative counts raised to 0.
    param_object_fieldprobe(p, "value_attr", 1);
    setl("parameter_steps", -4);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_steps")), 0);
    setl("parameter_steps", 5);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_steps")), 5);
    param_object_fieldprobe(p, "value_attr", 0);
}

TEST_F(ParamObject, InitialValueKeepsOneAtomForNumbers)
{
    set("parameter_initial", {fl(3.5), fl(4)});
    std::vector<atom> v = get("parameter_initial");
    // A Float keeps only the first atom of the list.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(atom_getfloat(&v[0]), 3.5);
    // A Blob keeps the whole list, with numbers and symbols mixed.
    setl("parameter_type", 3);
    set("parameter_initial", {lg(1), lg(2), sy("x")});
    EXPECT_EQ(get("parameter_initial").size(), 3u);
}

// ---- the value model ----

struct ModelCase {
    // Printed with each failure to tell which row it was.
    const char *what;
    long type;
    // For an Enum row only hi is used, as the index of the last item.
    double lo, hi;
    // A count of n spreads n values evenly with both bounds included, so 5 on 0..127 lie 31.75
    // apart. 0 and 1 leave the value continuous.
    long steps;
    double exponent;
    const char *op;
    double in, out;
};

// GoogleTest builds a new fixture for each row, which gets its settings from GetParam.
class ValueModel : public ParamObject, public ::testing::WithParamInterface<ModelCase>
{
};

TEST_P(ValueModel, MapsAsDocumented)
{
    const ModelCase &c = GetParam();
    // The type is set before the range because the range is read according to it.
    setl("parameter_type", c.type);
    // An Enum has no bounds to set, so it gets hi + 1 numbered items. A hi of 0 gives the one-item
    // case.
    if (c.type == 2) {
        std::vector<atom> items;
        for (long i = 0; i <= (long)c.hi; i++)
            items.push_back(lg(i));
        set("parameter_enum", items);
    } else {
        set("parameter_range", {fl(c.lo), fl(c.hi)});
    }
    // The steps go in through the probe because their attribute setter ignores them while p has no
    // value attribute.
    param_object_fieldprobe(p, "steps", (double)c.steps);
    setf("parameter_exponent", c.exponent);
    double got = model(c.op, c.in);
    // A flat range divides by zero if it is not caught, so NaN gets a check of its own with a
    // clear failure.
    EXPECT_FALSE(std::isnan(got)) << c.what;
    EXPECT_NEAR(got, c.out, 1e-9) << c.what;
}

// With steps, 40 / 31.75 is about 1.26, so the nearest step is 1 and the value 31.75, which Int
// rounds to 32. With exponent 2, linear 50 gives (50 / 100)² × 100 = 25, and the way back takes
// the square root. Halves round away from zero: 12.5 gives 13 and -12.5 gives -13.
const ModelCase kModel[] = {
    {"steps 5 on 0..127, Float", 0, 0, 127, 5, 1, "clip_and_step", 40, 31.75},
    {"steps 5 on 0..127, Int rounds", 1, 0, 127, 5, 1, "do_lval_set", 40, 32},
    {"steps 1 is continuous", 0, 0, 127, 1, 1, "clip_and_step", 40, 40},
    {"NaN clips to lo", 0, 3, 10, 0, 1, "clip_and_step", NAN, 3},
    {"above hi clips to hi", 0, 3, 10, 0, 1, "clip_and_step", 11, 10},
    {"Int rounds 12.5 up", 1, -100, 100, 0, 1, "do_lval_set", 12.5, 13},
    {"Int rounds -12.5 down", 1, -100, 100, 0, 1, "do_lval_set", -12.5, -13},
    {"Enum clips only", 2, 0, 2, 5, 1, "clip_and_step", 1.4, 1.4},
    {"Blob passes", 3, 0, 10, 5, 1, "clip_and_step", 40, 40},
    {"exponent 2: linear 50 is real 25", 0, 0, 100, 0, 2, "linear2real", 50, 25},
    {"exponent 2: real 25 is linear 50", 0, 0, 100, 0, 2, "real2linear", 25, 50},
    {"exponent 1 short cut", 0, 0, 100, 0, 1, "linear2real", 33.3, 33.3},
    {"position of real 25, exponent 2", 0, 0, 100, 0, 2, "real2distance", 25, 0.5},
    {"position 1.5 clips to 1", 0, 0, 100, 0, 1, "distance2real", 1.5, 100},
    {"position -1 clips to 0", 0, 0, 100, 0, 1, "distance2real", -1, 0},
    {"Int position result rounds", 1, 0, 25, 0, 1, "distance2real", 0.5, 13},
    {"Int negative result rounds away", 1, -25, 0, 0, 1, "distance2real", 0.5, -13},
    {"equal bounds: real is lo", 0, 5, 5, 0, 2, "linear2real", 9, 5},
    {"equal bounds: position 0", 0, 5, 5, 0, 2, "real2distance", 5, 0},
    {"equal bounds: steps give lo", 0, 5, 5, 4, 1, "clip_and_step", 7, 5},
    {"equal bounds: position maps to lo", 0, 5, 5, 0, 2, "distance2real", 0.7, 5},
    {"one-item Enum: position 0", 2, 0, 0, 0, 1, "real2distance", 0, 0},
    {"one-item Enum: real 0", 2, 0, 0, 0, 3, "distance2real", 0.9, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueModel, ::testing::ValuesIn(kModel));

TEST_F(ParamObject, RangeChangesReclipTheLinearValue)
{
    // A linear value is written towards an owner's value attribute.
    param_object_fieldprobe(p, "value_attr", 1);
    // A linear value is taken only when this field is set too, as the end of the test shows.
    param_object_fieldprobe(p, "initialized", 1);
    setf("parameter_lval", 100);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_lval")), 100);
    setf("parameter_mmax", 50);
    // Lowering the maximum pulls the stored value down with it, without a new value being set.
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_lval")), 50);
    setf("parameter_automation_value", 80);
    setf("parameter_mmax", 40);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_automation_value")), 40);
    // Before registration a linear value is not taken.
    param_object_fieldprobe(p, "initialized", 0);
    setf("parameter_lval", 10);
    // 10 lies inside the range, so only the missing registration keeps it out. The 40 comes from
    // the last change of the maximum, which clipped the earlier 50.
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_lval")), 40);
}

}  // namespace
