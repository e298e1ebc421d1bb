// The questions other code asks about an object's parameter: is it one, is
// it automated, its information by code, and which host it runs in.

#include "parameter/param_fixture.h"
#include "probes/probes.h"

#include "kiv/parameter.h"

#include <string>

using namespace paramtest;

namespace {

// Questions go to owner, while the tests change the answers through owner's attributes or by
// writing fields of p directly with a probe. That reaches states such as an index of -1 without
// any registration.
class ParamQuery : public ParamFixture
{
};

TEST_F(ParamQuery, AParameterNeedsItsModeAndItsObject)
{
    EXPECT_TRUE(object_parameter_is_parameter(owner));
    // Nothing but the mode changes between the two checks, so parameter_enable alone turns the
    // answer round.
    object_attr_setlong(owner, S("parameter_enable"), 0);
    EXPECT_FALSE(object_parameter_is_parameter(owner));
    // The two refusals differ: -1 for an object whose mode is off, but 0 for null. A zero result
    // therefore doesn't prove that a value was restored.
    EXPECT_EQ(object_parameter_current_to_initial(owner), -1);
    EXPECT_EQ(object_parameter_current_to_initial(nullptr), 0);

    // Mode on but no parameter object yet.
    object *bare = (object *)object_alloc(owner_class());
    object_attr_setlong(bare, S("parameter_enable"), 1);
    EXPECT_FALSE(object_parameter_is_parameter(bare));
    EXPECT_FALSE(object_parameter_is_initialized(bare));
    // The fallback of 0 equals a real order of 0, so the order can't tell whether a parameter
    // exists.
    EXPECT_EQ(object_parameter_get_order(bare), 0);
    object_free(bare);
    EXPECT_FALSE(object_parameter_is_parameter(nullptr));
    EXPECT_FALSE(object_parameter_is_automated(nullptr));
}

TEST_F(ParamQuery, AutomatedNeedsANumberAPlaceAndFullVisibility)
{
    // Each false row breaks one condition and leaves the other two passing: index -1, visibility 1
    // or 2, or type 3. Types 0 to 2 pass.
    struct Case {
        long type, index, invisible;
        bool automated;
    } cases[] = {
        {0, 0, 0, true},  {1, 3, 0, true},  {2, 0, 0, true},  {0, -1, 0, false},
        {0, 0, 1, false}, {0, 0, 2, false}, {3, 0, 0, false},
    };
    for (const Case &c : cases) {
        // All three inputs are set on every round, so nothing carries over from the row before.
        setl("parameter_type", c.type);
        setl("parameter_invisible", c.invisible);
        param_object_fieldprobe(p, "index", (double)c.index);
        EXPECT_EQ((bool)object_parameter_is_automated(owner), c.automated)
            << "type " << c.type << " index " << c.index << " visibility " << c.invisible;
    }
    setl("parameter_order", 7);
    EXPECT_EQ(object_parameter_get_order(owner), 7);
    EXPECT_FALSE(object_parameter_is_initialized(owner));
    param_object_fieldprobe(p, "initialized", 1);
    EXPECT_TRUE(object_parameter_is_initialized(owner));
}

TEST_F(ParamQuery, InformationByCode)
{
    set("parameter_longname", {sy("cutoff")});
    long n = 0;
    atom *av = nullptr;
    // On success the call hands back atoms that the caller must free. The checks are ASSERTs
    // because the next lines read through av.
    ASSERT_EQ(object_parameter_getinfo(owner, PARAM_INFO_LONGNAME, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(atom_getsym(av)->name, "cutoff");
    sysmem_freeptr(av);
    // Cleared so that the refused calls below don't start with a pointer to freed memory.
    av = nullptr;
    EXPECT_EQ(object_parameter_getinfo(owner, PARAM_INFO_NONE, &n, &av), -1);
    EXPECT_EQ(object_parameter_getinfo(owner, 38, &n, &av), -1);
    EXPECT_EQ(object_parameter_getinfo(owner, -1, &n, &av), -1);
    EXPECT_EQ(object_parameter_getinfo(owner, PARAM_INFO_DEVICESTATE, &n, &av), -1);

    atom v[2] = {lg(12), lg(0)};
    EXPECT_EQ(object_parameter_setinfo(owner, 3, 1, v), 0);  // order
    EXPECT_EQ(object_parameter_get_order(owner), 12);
    EXPECT_EQ(object_parameter_setinfo(owner, PARAM_INFO_DEVICESTATE, 1, v), -1);
    // This and the null checks below each spoil one argument of the call that succeeded with order
    // 12.
    EXPECT_EQ(object_parameter_setinfo(owner, 3, 0, v), -1);
    EXPECT_EQ(object_parameter_setinfo(owner, 3, 1, nullptr), -1);
    EXPECT_EQ(object_parameter_setinfo(owner, PARAM_INFO_NONE, 1, v), -1);
    EXPECT_EQ(object_parameter_setinfo(nullptr, 3, 1, v), -1);
    // The focus and the file reference's display texts are the hub's:
    // accepted without change.
    EXPECT_EQ(object_parameter_setinfo(owner, 22, 1, v), 0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_focus")), 0);
    atom text;
    atom_setsym(&text, S("/elsewhere/file.wav"));
    for (long code : {33L, 34L}) {
        EXPECT_EQ(object_parameter_setinfo(owner, code, 1, &text), 0) << code;
        long tn = 0;
        atom *tv = nullptr;
        ASSERT_EQ(object_parameter_getinfo(owner, code, &tn, &tv), 0) << code;
        ASSERT_EQ(tn, 1);
        EXPECT_EQ(atom_getsym(tv), _sym_nothing) << code;
        sysmem_freeptr(tv);
    }
    // The same codes that worked above are refused once the mode is off.
    object_attr_setlong(owner, S("parameter_enable"), 0);
    EXPECT_EQ(object_parameter_setinfo(owner, 3, 1, v), -1);
    EXPECT_EQ(object_parameter_getinfo(owner, PARAM_INFO_LONGNAME, &n, &av), -1);
}

TEST_F(ParamQuery, NoPlugDeviceMeansNoHost)
{
    EXPECT_FALSE(object_parameter_is_in_Tarsk(owner));
    EXPECT_FALSE(object_parameter_is_in_kivtilde(owner));
    EXPECT_FALSE(object_parameter_is_in_Tarsk(nullptr));
}

}  // namespace
