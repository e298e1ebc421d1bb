// The hub's host interface, driven as the host drives it: counts that gather
// once on demand, names, types, ranges, modulation modes and defaults by
// index, failures that answer -1 after resetting what they answer, mapping
// indices, automation-state bits, assignment texts and the by-name calls.

#include "parameter/host_fixture.h"
#include "support/console_capture.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace hosttest;

// The tests share one pattern: add parameters to the device's patcher, set attributes, call
// register_params(), then count(), whose first call gathers the host's table. After that a
// parameter is addressed by its table index.
class HostInterface : public DeviceTest
{
};

// Of the six parameters added first, stored and blob have invisible 1 and hidden has 2, so only a,
// b and c are counted. The host's indices must stay stable between its own swaps, which is why d,
// though registered, is not counted until then.
TEST_F(HostInterface, CountGathersOnDemandOnceAndLeavesOutStoredAndHiddenParameters)
{
    add({"a", 0, 0, {}, 1});
    add({"b", 1, 0, {L(0), L(10)}, 2});
    add({"stored", 0, 1});
    add({"hidden", 0, 2});
    add({"blob", 3, 1});
    add({"c", 2, 0, {Y("x"), Y("y"), Y("z")}, 3});
    register_params();
    EXPECT_EQ(count(), 3);
    // A later parameter waits for the host's "swap": asking again does not
    // gather again.
    add({"d", 0, 0, {}, 4});
    register_params();
    EXPECT_EQ(count(), 3);
    // The argument 0 asks for a full gather. With 1 the hub takes in new parameters of subpatchers
    // only. The gather fills the record not being read, and the swap makes it current, so both
    // calls are needed before the count becomes 4.
    object_method(hub, S("gather"), (void *)0);
    object_method(hub, S("swap"));
    EXPECT_EQ(count(), 4);
    const char *names[] = {"a", "b", "c", "d"};
    for (long i = 0; i < 4; i++) {
        // Set back to null for each index, so a call that answers 0 without writing a name fails
        // the comparison.
        const char *name = nullptr;
        EXPECT_EQ(call("getparamname", i, &name), 0);
        EXPECT_STREQ(name, names[i]);
    }
}

TEST_F(HostInterface, AnswersEachEntrysTypeRangeAndModulationMode)
{
    // One row holds what is set on a parameter and what the host must be told about it. The two
    // differ where the hub translates: the second row sets modulation mode 2 on an int and the
    // host hears 0, while mode 4 on the third row's int passes unchanged.
    struct Case {
        Settings settings;
        long modmode;  // set on the parameter
        int32_t type;
        float lo, hi;
        int32_t mode;  // what the host is told
    };
    // The last number in each settings list is the order, 0 to 3, which makes row i the table
    // entry i that the second loop relies on. An enum's range runs over the positions of its
    // names, so three names give 0 to 2.
    const Case cases[] = {
        {{"float", 0, 0, {F(-5), F(100)}, 0}, 2, 0, -5, 100, 2},
        {{"int bipolar", 1, 0, {L(0), L(10)}, 1}, 2, 1, 0, 10, 0},
        {{"int absolute", 1, 0, {L(3), L(9)}, 2}, 4, 1, 3, 9, 4},
        {{"enum", 2, 0, {Y("lo"), Y("mid"), Y("hi")}, 3}, 0, 2, 0, 2, 0},
    };
    for (const Case &c : cases) {
        object *p = add(c.settings);
        object_attr_setlong(p, S("parameter_modmode"), c.modmode);
        object_attr_setsym(p, S("parameter_shortname"), S("short"));
    }
    register_params();
    ASSERT_EQ(count(), 4);
    for (long i = 0; i < 4; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.settings.name);
        // 9 is not the type or mode of any row, so an answer that was never written shows up.
        int32_t type = 9, mode = 9;
        float lo = 9, hi = 9;
        const char *shortname = nullptr;
        EXPECT_EQ(call("getparamtype", i, &type), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(call("getparamvaluerange", i, &lo, &hi), 0);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        EXPECT_EQ(call("getparammodmode", i, &mode), 0);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(call("getparamshortname", i, &shortname), 0);
        EXPECT_STREQ(shortname, "short");
    }
}

TEST_F(HostInterface, BadIndexAnswersMinusOneAfterResettingTheAnswer)
{
    add({"only", 0, 0, {F(0), F(10)}});
    register_params();
    ASSERT_EQ(count(), 1);
    // With one entry the valid index is 0. The three cases are below the table, just past its end
    // and far past it.
    for (long index : {-1L, 1L, 99L}) {
        SCOPED_TRACE(index);
        const char *text = "untouched";
        int32_t n = 7, flag = 7;
        float a = 7, b = 7;
        EXPECT_EQ(call("getparamname", index, &text), -1);
        EXPECT_EQ(text, nullptr);
        // The call before has set text to null, so it needs a new mark for the reset to be seen
        // again.
        text = "untouched";
        EXPECT_EQ(call("getparamshortname", index, &text), -1);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(call("getparamtype", index, &n), -1);
        // The reset value is -1 because 0 is a real type, that of the float parameters. The
        // modulation mode below resets to 0 instead.
        EXPECT_EQ(n, -1);
        EXPECT_EQ(call("getparamvaluerange", index, &a, &b), -1);
        // Both start at 7: if neither were reset the sum would be 14, if one were, 7.
        EXPECT_EQ(a + b, 0);
        a = b = 7;
        EXPECT_EQ(call("getparammodrange", index, &a, &b), -1);
        EXPECT_EQ(a + b, 0);
        n = 7;
        EXPECT_EQ(call("getparammodmode", index, &n), -1);
        EXPECT_EQ(n, 0);
        a = 7;
        EXPECT_EQ(call("getparamdefault", index, &a, &flag), -1);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(flag, 0);
        text = "untouched";
        EXPECT_EQ(call("getparamvaluestring", index, &text, 1.0), -1);
        // A failed value text is an empty string, while a failed name is null.
        EXPECT_STREQ(text, "");
        a = 7;
        EXPECT_EQ(call("getstringparamvalue", index, &a, "3"), -1);
        EXPECT_EQ(a, 0);
    }
    // A null result pointer is a failure too, not a crash.
    EXPECT_EQ(call("getparamname", 0L, (const char **)nullptr), -1);
    // Index 0 is valid here, so the -1 is due to the null pointer alone.
    EXPECT_EQ(call("getparamtype", 0L, (int32_t *)nullptr), -1);
}

// The default's flag is never 0, and the present value is passed through the
// real-to-linear mapping as if it were a real value: hosts rely on both.
TEST_F(HostInterface, DefaultFlagIsNeverZeroAndTheValueGoesThroughTheCurve)
{
    object *p = add({"curved", 0, 0, {F(0), F(100)}});
    register_params();
    ASSERT_EQ(count(), 1);
    object_attr_setfloat(p, S("parameter_exponent"), 2.0);
    // The 1 makes this call write the field; 0 would read it. No initial value is enabled yet, so
    // the default is answered from this 50.
    param_object_field(p, "lval", 1, 50.0);
    float value = 0;
    int32_t flag = 0;
    EXPECT_EQ(call("getparamdefault", 0L, &value, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_FLOAT_EQ(value, (float)param_object_valueprobe(p, "real2linear", 50.0));
    // Guards the check above: it would prove nothing if the mapping left 50 as it was.
    EXPECT_NE(value, 50.0f);

    atom initial = F(30);
    object_attr_setvalueof(p, S("parameter_initial"), 1, &initial);
    // Once enabled, the initial value 30 is what goes through the curve, in place of the present
    // value. The flag is 1 either way, so it does not tell the two apart.
    object_attr_setlong(p, S("parameter_initial_enable"), 1);
    EXPECT_EQ(call("getparamdefault", 0L, &value, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_FLOAT_EQ(value, (float)param_object_valueprobe(p, "real2linear", 30.0));
}

TEST_F(HostInterface, ValueTextsBothWaysUseTheParametersUnits)
{
    object *p = add({"steps", 1, 0, {L(0), L(20)}});
    object_attr_setlong(p, S("parameter_unitstyle"), 0);
    register_params();
    ASSERT_EQ(count(), 1);
    const char *text = nullptr;
    EXPECT_EQ(call("getparamvaluestring", 0L, &text, 7.0), 0);
    EXPECT_STREQ(text, "7");
    float value = 0;
    EXPECT_EQ(call("getstringparamvalue", 0L, &value, "12"), 0);
    EXPECT_EQ(value, 12.0f);
}

TEST_F(HostInterface, MappingIndicesFillTheHostsWindowWithTableIndices)
{
    object *a = add({"a", 0, 0, {}, 1});
    object *b = add({"b", 0, 0, {}, 2});
    // Its order 3 puts it between b and c, yet it takes no table index: c is entry 2, and the
    // count is 3.
    object *stored = add({"stored", 0, 1, {}, 3});
    object *c = add({"c", 0, 0, {}, 4});
    register_params();
    ASSERT_EQ(count(), 3);
    object_attr_setlong(a, S("parameter_mapping_index"), 2);
    object_attr_setlong(b, S("parameter_mapping_index"), 5);
    object_attr_setlong(stored, S("parameter_mapping_index"), 3);
    object_attr_setlong(c, S("parameter_mapping_index"), 9);
    int32_t window[4] = {0, 0, 0, 0};
    // The arguments are the first mapping index, the window's length, the filler for positions no
    // parameter holds, and the array. Slot i stands for mapping index 2 + i.
    EXPECT_EQ(call("getautomappingindices", 2L, 4L, (int32_t)-7, window), 0);
    // Positions 2..5: a (table 0), the stored parameter (no table place),
    // nothing, b (table 1); c lies outside.
    const int32_t expected[4] = {0, -1, -7, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(window[i], expected[i]) << i;
    long most = -1, exists = -1;
    EXPECT_EQ(call("getmaxautomappingindex", &most), 0);
    // The maximum covers all mapping indices, including c's 9, which the window did not reach.
    EXPECT_EQ(most, 9);
    EXPECT_EQ(call("automappingindexexists", 5L, &exists), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(call("automappingindexexists", 4L, &exists), 0);
    EXPECT_EQ(exists, 0);

    // A second parameter given an index in use is warned, and takes it all
    // the same; a free index passes quietly.
    kivtest::ConsoleCapture console;
    object_attr_setlong(c, S("parameter_mapping_index"), 5);
    EXPECT_TRUE(console.contains("Automapping index exists."));
    EXPECT_EQ(object_attr_getlong(c, S("parameter_mapping_index")), 5);
    // A new capture is needed because the first one already holds the warning.
    kivtest::ConsoleCapture quiet;
    object_attr_setlong(c, S("parameter_mapping_index"), 7);
    EXPECT_FALSE(quiet.contains("Automapping index exists."));
}

TEST_F(HostInterface, AutomationStateBitsAndAssignmentTextsByIndex)
{
    object *p = add({"p", 0, 0});
    register_params();
    ASSERT_EQ(count(), 1);
    call("paramautomationstate", 0L, 0x5L, 1L);
    EXPECT_EQ(attrl(p, "parameter_automation_state"), 0x5);
    // The last argument sets or clears just the given bits: 0x5 without 0x4 leaves 0x1.
    call("paramautomationstate", 0L, 0x4L, 0L);
    EXPECT_EQ(attrl(p, "parameter_automation_state"), 0x1);
    // Unlike the getters, this call answers 0 for a bad index too.
    EXPECT_EQ(call("paramautomationstate", 3L, 0xffL, 1L), 0);  // bad index: nothing

    const char *attrs[] = {"parameter_assignment_text_midi", "parameter_assignment_text_key",
                           "parameter_assignment_text_macro"};
    // Kinds count from 1, hence the kind - 1 into attrs. A null text clears the assignment to the
    // empty symbol.
    for (long kind = 1; kind <= 3; kind++) {
        EXPECT_EQ(call("assignment_changed", 0L, kind, "CC 7"), 0);
        EXPECT_EQ(object_attr_getsym(p, S(attrs[kind - 1])), S("CC 7"));
        EXPECT_EQ(call("assignment_changed", 0L, kind, (const char *)nullptr), 0);
        EXPECT_EQ(object_attr_getsym(p, S(attrs[kind - 1])), S(""));
    }
    // Kind 4 has no attribute. The loop left all three texts empty, so finding them still empty
    // shows that "ignored" was not stored in any of them.
    EXPECT_EQ(call("assignment_changed", 0L, 4L, "ignored"), 0);
    for (const char *attr : attrs)
        EXPECT_EQ(object_attr_getsym(p, S(attr)), S(""));
}

// The maximum's label is "vav": hosts look for it by that name.
TEST_F(HostInterface, ByNameLookupsFindTableEntriesOnly)
{
    object *p = add({"level", 0, 0, {F(-10), F(20)}});
    object_attr_setsym(p, S("parameter_units"), S("dB"));
    add({"stored", 0, 1});
    register_params();
    ASSERT_EQ(count(), 1);
    object *found = nullptr;
    object_method(hub, S("getnamedparameter"), S("level"), &found);
    EXPECT_EQ(found, p);
    object_method(hub, S("getnamedparameter"), S("stored"), &found);
    // found still held p from the lookup before, so a failed lookup must write null itself.
    EXPECT_EQ(found, nullptr);

    long n = 0;
    atom *info = nullptr;
    EXPECT_EQ(call("getparaminfobyname", S("level"), &n, &info), 0);
    // Three pairs of label and value: min, maximum and units.
    ASSERT_EQ(n, 6);
    EXPECT_EQ(atom_getsym(info), S("min"));
    EXPECT_EQ(atom_getfloat(info + 1), -10);
    EXPECT_EQ(atom_getsym(info + 2), S("vav"));
    EXPECT_EQ(atom_getfloat(info + 3), 20);
    EXPECT_EQ(atom_getsym(info + 4), S("units"));
    EXPECT_EQ(atom_getsym(info + 5), S("dB"));
    // The atoms are allocated for the caller, who has to free them.
    sysmem_freeptr(info);

    double v = 0;
    EXPECT_EQ(call("setparamvaluebyname", S("nobody"), 1.0), -1);
    EXPECT_EQ(call("getparamvaluebyname", S("nobody"), &v), -1);
    EXPECT_EQ(call("getparamvaluebyname", S("level"), (double *)nullptr), -1);
    n = 0;
    // An unknown name is no error here, unlike in the two calls above: the result is 0 and n is 0,
    // so callers must check n before reading info.
    EXPECT_EQ(call("getparaminfobyname", S("nobody"), &n, &info), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(HostInterface, FileReferenceNamesByPosition)
{
    add({"a", 0, 0});
    add({"sample", 4, 1});
    register_params();
    long files = -1;
    EXPECT_EQ(call("getfilerefcount", &files), 0);
    // File references have their own numbering: sample is position 0 although it is invisible to
    // the host's table.
    EXPECT_EQ(files, 1);
    const char *name = nullptr;
    EXPECT_EQ(call("getfilerefname", 0L, &name), 0);
    EXPECT_STREQ(name, "sample");
    // A position past the end gives 0 and an empty name, not -1 and null as getparamname does.
    EXPECT_EQ(call("getfilerefname", 1L, &name), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace
