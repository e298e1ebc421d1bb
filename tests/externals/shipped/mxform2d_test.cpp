// rvl.mxform2d loaded from lib/kiv by its class name: the transform's
// kernels (nearest and bilinear, affine and perspective), the five bound
// modes, the N-dimensional walk and the result codes, on matrices of the
// matrix framework.

#include "externals/shipped/shipped_patch.h"

#include "kiv/atom.h"
#include "kiv/mess.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using kivtest::ShippedPatch;

namespace {

// The caller owns the result and frees it with rvl_matrix_free. A bad description is reported by
// EXPECT_EQ and not ASSERT_EQ, since the ASSERT_ macros return without a value and can't stand in
// a function that returns a pointer.
t_rvl_matrix *matrix(const char *type, long planes, std::vector<long> dims)
{
    t_rvl_matrix_info info;
    EXPECT_EQ(rvl_matrix_info_make(&info, gensym(type), planes, (long)dims.size(), dims.data()), 0);
    return rvl_matrix_new(&info);
}

// T has to agree with the matrix's type name: the tests read "char" as unsigned char and "long" as
// int32_t, not as a C long. The result is indexed flat, planes first, then columns, then rows,
// which counts on rows following each other without gaps.
template <typename T> T *cells(t_rvl_matrix *m) { return (T *)rvl_matrix_getdata(m); }

// The operator of a loaded rvl.mxform2d, with attributes set by messages.
class Mxform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The box comes first because making it loads the external, and the operator's class is
        // then looked up by name.
        box = patch.make("rvl.mxform2d");
        ASSERT_NE(box, nullptr);
        op = rvl_object_new(gensym("rvl_mxform2d"), 0, nullptr);
        ASSERT_NE(op, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the operator goes while the patcher and
    // its box still exist.
    void TearDown() override { rvl_object_free(op); }

    // Values stay on the operator until they are set again, so later calc() calls in the same test
    // inherit them; each TEST_F starts with a new operator. A failed assertion here leaves only
    // this helper, not the test that called it.
    void set(const char *name, std::vector<double> values)
    {
        std::vector<atom> a(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setfloat(&a[i], values[i]);
        ASSERT_EQ(rvl_object_setattr(op, gensym(name), (long)a.size(), a.data()), 0) << name;
    }
    // Each matrix travels as a list of one, so a null argument arrives as a list holding a null
    // pointer, not as an empty list. The operator's result code is returned as it is.
    long calc(t_rvl_matrix *in, t_rvl_matrix *out) { return rvl_object_calc(op, 1, &in, 1, &out); }

    ShippedPatch patch;
    object *box = nullptr;
    t_rvl_object *op = nullptr;
};

TEST_F(Mxform, TheIdentityCopiesEveryTypeExactly)
{
    // No mxform is set in this test, so it also pins the identity as the default transform.
    const char *types[] = {"char", "long", "float32", "float64"};
    for (const char *type : types)
        for (long planes : {1L, 3L, 4L})
            for (double interp : {0.0, 1.0}) {
                SCOPED_TRACE(testing::Message() << type << " " << planes << " interp " << interp);
                t_rvl_matrix *in = matrix(type, planes, {7, 5}),
                             *out = matrix(type, planes, {7, 5});
                t_rvl_matrix_info info;
                rvl_matrix_getinfo(in, &info);
                // info.size counts bytes. For "long" the pattern fills the high bits too (the
                // first cell's bytes are 11, 48, 85, 122), so a kernel passing such values through
                // float32 would lose low bits and fail.
                for (long i = 0; i < info.size; i++)
                    rvl_matrix_getdata(in)[i] = (char)(i * 37 + 11);
                // Arbitrary bytes could form NaNs, so float cells get multiples of 0.25 or 0.125
                // instead. These are exact in binary, which lets the comparison below be bit for
                // bit.
                if (strcmp(type, "float32") == 0 || strcmp(type, "float64") == 0)
                    for (long i = 0; i < info.size / rvl_matrix_typesize(info.type); i++) {
                        if (info.type == gensym("float32"))
                            cells<float>(in)[i] = (float)i * 0.25f - 3;
                        else
                            cells<double>(in)[i] = (double)i * 0.125 - 3;
                    }
                set("interp", {interp});
                EXPECT_EQ(calc(in, out), 0);
                EXPECT_EQ(
                    memcmp(rvl_matrix_getdata(in), rvl_matrix_getdata(out), (size_t)info.size), 0);
                rvl_matrix_free(in);
                rvl_matrix_free(out);
            }
}

// A row whose cells hold their column, shifted 10 cells right: what the
// uncovered columns get under each bound mode.
TEST_F(Mxform, AnOffsetFillsTheUncoveredCellsAsTheBoundModeSays)
{
    struct Case {
        int mode;
        int interp;
        std::vector<int> left;  // output columns 0 .. 9
    };
    // 99 is what the output held before the call. The other two lists are equal for different
    // reasons: one is the zero fill, the other is input column 0, which holds 0.
    const std::vector<int> kept(10, 99), zero(10, 0), col0(10, 0);
    // Output column x reads source column x - 10, so column 0 reads -10: mode 2 wraps it to -10 +
    // 16 = 6, and mode 4 mirrors it to 10. Mode 7 is outside the five modes and is expected to act
    // like mode 0.
    const Case cases[] = {
        {0, 0, kept},
        {1, 0, zero},
        {2, 0, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {3, 0, col0},
        {4, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {7, 0, kept},
        {0, 1, kept},
        {1, 1, zero},
        {2, 1, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {3, 1, col0},
        {4, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " interp " << c.interp);
        t_rvl_matrix *in = matrix("char", 1, {16, 1}), *out = matrix("char", 1, {16, 1});
        for (int i = 0; i < 16; i++) {
            cells<unsigned char>(in)[i] = (unsigned char)i;
            // No input cell holds 99, so a cell that was not written can be told from one that
            // was.
            cells<unsigned char>(out)[i] = 99;
        }
        set("offset_x", {10});
        set("boundmode", {(double)c.mode});
        set("interp", {(double)c.interp});
        ASSERT_EQ(calc(in, out), 0);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(cells<unsigned char>(out)[i], c.left[(size_t)i]) << "column " << i;
        // These columns have a source inside the input, so the result is the same in every mode.
        for (int i = 10; i < 16; i++)
            EXPECT_EQ(cells<unsigned char>(out)[i], i - 10) << "column " << i;
        rvl_matrix_free(in);
        rvl_matrix_free(out);
    }
}

TEST_F(Mxform, FoldMirrorsColumnsOnBothSides)
{
    struct Case {
        double offset;
        std::vector<int> want;  // output columns 0 .. 7 of a width-4 input
    };
    // Both rows fit one rule: drop the sign, then read columns 4 to 7 as 7 - c. So -4 becomes 4
    // and gives 3, while -1 gives 1. The edge column is repeated on the right (3, 3) but column 0
    // is not repeated on the left.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 3, 2, 1, 0}},  // columns 4 .. 7 give 3, 2, 1, 0
        {4, {3, 3, 2, 1, 0, 1, 2, 3}},  // columns -4 .. -1 give 3, 3, 2, 1
    };
    for (const Case &c : cases) {
        t_rvl_matrix *in = matrix("char", 1, {4, 1}), *out = matrix("char", 1, {8, 1});
        for (int i = 0; i < 4; i++)
            cells<unsigned char>(in)[i] = (unsigned char)i;
        set("boundmode", {4});
        set("offset_x", {c.offset});
        ASSERT_EQ(calc(in, out), 0);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(cells<unsigned char>(out)[i], c.want[(size_t)i])
                << "offset " << c.offset << " column " << i;
        rvl_matrix_free(in);
        rvl_matrix_free(out);
    }
}

TEST_F(Mxform, HalfScaleEnlargesAndBilinearMixesNeighbours)
{
    t_rvl_matrix *in = matrix("char", 1, {4, 4}), *out = matrix("char", 1, {4, 4});
    for (int i = 0; i < 16; i++)
        cells<unsigned char>(in)[i] = (unsigned char)(i * 10);
    set("mxform", {0.5, 0, 0, 0, 0.5, 0, 0, 0, 1});
    ASSERT_EQ(calc(in, out), 0);
    // The matrix maps output positions to input positions, which is why 0.5 enlarges: output (2,
    // 2) reads input (1, 1), holding 50.
    EXPECT_EQ(cells<unsigned char>(out)[2 * 4 + 2], cells<unsigned char>(in)[1 * 4 + 1]);
    set("interp", {1});
    ASSERT_EQ(calc(in, out), 0);
    // Half way between columns 0 and 1 of row 0: (0 + 10) / 2.
    EXPECT_EQ(cells<unsigned char>(out)[1], 5);
    // Half way between rows 0 and 1 of column 0: (0 + 40) / 2.
    EXPECT_EQ(cells<unsigned char>(out)[4], 20);
    rvl_matrix_free(in);
    rvl_matrix_free(out);
    // The half scale and bilinear mode set above still apply. A float64 output keeps the fraction
    // 0.5. Column 3 would read 1.5, past the last input column, where the bound mode takes part,
    // so it isn't checked.
    t_rvl_matrix *fin = matrix("float64", 1, {2, 1}), *fout = matrix("float64", 1, {4, 1});
    cells<double>(fin)[0] = 0;
    cells<double>(fin)[1] = 1;
    ASSERT_EQ(calc(fin, fout), 0);
    EXPECT_DOUBLE_EQ(cells<double>(fout)[1], 0.5);
    EXPECT_DOUBLE_EQ(cells<double>(fout)[2], 1.0);
    rvl_matrix_free(fin);
    rvl_matrix_free(fout);
}

// The affine kernel floors a source half a cell to the left to column -1
// (outside, so zero here); the perspective kernel's division truncates it
// to column 0. That tells which kernel ran.
TEST_F(Mxform, ATransformWithoutPerspectiveInFixedPointTakesTheAffineKernel)
{
    // The offset is taken off before scaling, so output column 0 reads 0.5 * (0 - 1) = -0.5.
    struct Case {
        double m8;
        bool affine;
    };
    // With 16 fraction bits, 1.00001 * 65536 is about 65536.66 and is cut to 65536, exactly 1.0,
    // so it counts as no perspective. 1.001 gives 65601 and does not.
    const Case cases[] = {{1.0, true}, {1.00001, true}, {1.001, false}};
    for (const Case &c : cases) {
        t_rvl_matrix *in = matrix("char", 1, {4, 1}), *out = matrix("char", 1, {4, 1});
        for (int i = 0; i < 4; i++)
            cells<unsigned char>(in)[i] = (unsigned char)(50 + i);
        set("mxform", {0.5, 0, 0, 0, 1, 0, 0, 0, c.m8});
        set("offset_x", {1});
        set("boundmode", {1});
        ASSERT_EQ(calc(in, out), 0);
        // Input cells start at 50, so a read of column 0 can't be mistaken for the zero fill.
        EXPECT_EQ(cells<unsigned char>(out)[0], c.affine ? 0 : 50) << c.m8;
        rvl_matrix_free(in);
        rvl_matrix_free(out);
    }
}

// 65537 x 65536 wraps to 1.0 in 32 bits; saturated, it sends every column
// but the first far outside.
TEST_F(Mxform, HugeCoefficientsSaturateInsteadOfWrapping)
{
    t_rvl_matrix *in = matrix("char", 1, {4, 1}), *out = matrix("char", 1, {4, 1});
    for (int i = 0; i < 4; i++)
        cells<unsigned char>(in)[i] = (unsigned char)(50 + i);
    set("mxform", {65537, 0, 0, 0, 1, 0, 0, 0, 1});
    set("boundmode", {1});
    ASSERT_EQ(calc(in, out), 0);
    EXPECT_EQ(cells<unsigned char>(out)[0], 50);
    // A wrapped coefficient would act as the identity and give 51 here. Column 0 is multiplied by
    // 0, so it gives 50 either way.
    EXPECT_EQ(cells<unsigned char>(out)[1], 0);
    rvl_matrix_free(in);
    rvl_matrix_free(out);
}

TEST_F(Mxform, MismatchedOrMissingMatricesGiveTheirCodesAndWriteNothing)
{
    t_rvl_matrix *in = matrix("char", 4, {3, 3});
    t_rvl_matrix *other_type = matrix("float32", 4, {3, 3});
    t_rvl_matrix *other_planes = matrix("char", 1, {3, 3});
    // 36 bytes are 3 x 3 cells of 4 planes. The nonzero fill makes any stray write visible in the
    // outputs, which are expected to start as zeros.
    memset(rvl_matrix_getdata(in), 7, 36);
    EXPECT_EQ(calc(in, other_type), RVL_ERR_MISMATCH_TYPE);
    EXPECT_EQ(calc(in, other_planes), RVL_ERR_MISMATCH_PLANE);
    EXPECT_EQ(cells<float>(other_type)[0], 0.0f);
    EXPECT_EQ(cells<unsigned char>(other_planes)[0], 0);
    EXPECT_EQ(calc(nullptr, in), RVL_ERR_INVALID_PTR);
    EXPECT_EQ(calc(in, nullptr), RVL_ERR_INVALID_PTR);
    // Empty lists give the same code as a list holding null.
    EXPECT_EQ(rvl_object_calc(op, 0, nullptr, 0, nullptr), RVL_ERR_INVALID_PTR);
    for (t_rvl_matrix *m : {in, other_type, other_planes})
        rvl_matrix_free(m);
}

// Slices of a 3-D matrix are transformed one by one; output slices beyond
// the input's are left as they were.
TEST_F(Mxform, HigherDimensionsAreWalkedSliceBySliceUpToTheInputsCount)
{
    t_rvl_matrix *in = matrix("long", 1, {3, 2, 2}), *out = matrix("long", 1, {3, 2, 4});
    for (int i = 0; i < 12; i++)
        cells<int32_t>(in)[i] = 100 + i;
    // -1 differs from both the input values and the zero fill of mode 1, so untouched cells stand
    // out.
    for (int i = 0; i < 24; i++)
        cells<int32_t>(out)[i] = -1;
    set("offset_x", {1});
    set("boundmode", {1});
    ASSERT_EQ(calc(in, out), 0);
    // A slice is 3 x 2 = 6 cells. For s = 1, r = 0 the input row 106, 107, 108 comes out as 0,
    // 106, 107.
    for (int s = 0; s < 2; s++)
        for (int r = 0; r < 2; r++) {
            const int32_t *row = cells<int32_t>(out) + s * 6 + r * 3;
            const int32_t *src = cells<int32_t>(in) + s * 6 + r * 3;
            EXPECT_EQ(row[0], 0);
            EXPECT_EQ(row[1], src[0]);
            EXPECT_EQ(row[2], src[1]);
        }
    for (int i = 12; i < 24; i++)
        EXPECT_EQ(cells<int32_t>(out)[i], -1) << i;
    rvl_matrix_free(in);
    rvl_matrix_free(out);
}

// Through the box as a patcher drives it: "rvl_matrix NAME" in, the output
// matrix adapted to the input, attributes as messages and arguments.
TEST(MxformBox, AMatrixMessageCalculatesIntoAnOutputOfTheInputsSize)
{
    ShippedPatch patch;
    object *box = patch.make("rvl.mxform2d @offset_x 1 @boundmode 3");
    ASSERT_NE(box, nullptr);
    t_rvl_box *st = rvl_box_state(box);
    ASSERT_NE(st, nullptr);
    t_rvl_matrix *in = matrix("char", 4, {5, 2});
    for (int i = 0; i < 40; i++)
        cells<unsigned char>(in)[i] = (unsigned char)i;
    atom a;
    // The message carries the matrix's name, not its pointer, so the matrix has to stay alive
    // until the box has handled it.
    atom_setsym(&a, rvl_matrix_getname(in));
    typedmess(box, gensym("rvl_matrix"), 1, &a);
    t_rvl_matrix_info info;
    // Read only after the message, since that is when the output takes on the input's size and
    // planes.
    rvl_matrix_getinfo(st->outputs[0], &info);
    EXPECT_EQ(info.dim[0], 5);
    EXPECT_EQ(info.dim[1], 2);
    EXPECT_EQ(info.planecount, 4);
    // One cell is 4 bytes, one per plane, so o + 4 is column 1. Both comparisons expect input cell
    // 0: column 0 reads -1, column 1 reads 0.
    const unsigned char *o = cells<unsigned char>(st->outputs[0]);
    EXPECT_EQ(memcmp(o, cells<unsigned char>(in), 4), 0);      // clamped to column 0
    EXPECT_EQ(memcmp(o + 4, cells<unsigned char>(in), 4), 0);  // shifted by one
    rvl_matrix_free(in);
}

}  // namespace
