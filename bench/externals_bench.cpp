// The shipped externals on their frameworks against plain loops of the same
// work: biquad~ filtering 64-sample vectors in the audio chain against the
// difference equation over a buffer, and rvl.mxform2d resampling a 640 x 480
// 4-plane char matrix against a fixed-point loop of the same transform.

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/kivaudio.h"
#include "kiv/object.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Returns the object inside the new box, not the box itself, or null if no box could be made. The
// callers free only the patcher.
object *make_box(object *patcher, const char *text)
{
    object *box = newobject_sprintf(
        patcher, "@kivclass newobj @patching_rect 0. 0. 80. 22. @text \"%s\"", text);
    return box ? jbox_get_object(box) : nullptr;
}

// The last two inputs and outputs, carried from one vector to the next so that the filter runs on
// without a break. Zeros mean silence before the first sample.
struct History {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// The baseline: the difference equation over one vector, as a plain
// function a C programmer would call per vector.
__attribute__((noinline)) void plain_biquad(const double *in, double *out, long n, const double *c,
                                            History *h)
{
    double x1 = h->x1, x2 = h->x2, y1 = h->y1, y2 = h->y2;
    for (long i = 0; i < n; i++) {
        double xn = in[i];
        // c[0] to c[2] weight the inputs, c[3] and c[4] the earlier outputs, which are subtracted.
        // With the coefficients used below, an input of 1 followed by 0 gives 0.2, then 0.4 + 0.6
        // * 0.2 = 0.52.
        double yn = c[2] * x2 + (c[0] * xn + c[1] * x1) - c[3] * y1 - c[4] * y2;
        // The older value of each pair is replaced first; the other order would copy the new
        // sample into both.
        x2 = x1, x1 = xn, y2 = y1, y1 = yn;
        out[i] = yn;
    }
    h->x1 = x1, h->x2 = x2, h->y1 = y1, h->y2 = y2;
}

void kivBiquad(benchmark::State &state)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *f = make_box(patcher, "biquad~ 0.2 0.4 0.2 -0.6 0.2");
    if (!f) {
        state.SkipWithError("biquad~ not found");
        return;
    }
    t_dspchain *chain = dspchain_new();
    dspchain_addobject(chain, f);
    // A vector of 64 makes one tick match one call of plain_biquad on 64 samples.
    dspchain_compile(chain, 44100, 64, 1);
    for (auto _ : state) {
        dspchain_tick(chain);
        benchmark::DoNotOptimize(dspchain_getoutput64(chain, f, 0)[63]);
    }
    // The chain refers to the filter inside the patcher, so it is released before the patcher.
    dspchain_free(chain);
    object_free(patcher);
}

void baseBiquad(benchmark::State &state)
{
    // Silent input and a zero history keep every output at zero, so no denormal numbers arise to
    // slow the loop.
    std::vector<double> in(64, 0.0), out(64);
    const double c[5] = {0.2, 0.4, 0.2, -0.6, 0.2};
    History h;
    for (auto _ : state) {
        plain_biquad(in.data(), out.data(), 64, c, &h);
        benchmark::DoNotOptimize(out[63]);
    }
}

// A rotation with a scale, nearest cells, cells outside zeroed: the affine
// path of the transform.
const double kMxform[9] = {0.9, 0.2, 0, -0.2, 0.9, 0, 30, -20, 1};

t_rvl_matrix *frame()
{
    long dims[2] = {640, 480};
    t_rvl_matrix_info info;
    rvl_matrix_info_make(&info, gensym("char"), 4, 2, dims);
    t_rvl_matrix *m = rvl_matrix_new(&info);
    char *d = rvl_matrix_getdata(m);
    for (long i = 0; i < info.size; i++)
        d[i] = (char)(i * 7);
    return m;
}

__attribute__((noinline)) void plain_mxform(const unsigned char *in, unsigned char *out, long w,
                                            long h)
{
    // 16.16 fixed point, truncated toward zero: 0.9 becomes 58982 and 30 becomes 1966080.
    int32_t M[9];
    for (int k = 0; k < 9; k++)
        M[k] = (int32_t)(kMxform[k] * 65536.0);
    for (long j = 0; j < h; j++) {
        // The source position is worked out once per row and then advanced by M[0] and M[1] per
        // cell, without multiplying. At j = 100, i = 0 it is X = 655380 and Y = 4587480, which is
        // column 10, row 69.
        int64_t X = (int64_t)M[3] * j + M[6], Y = (int64_t)M[4] * j + M[7];
        // Rows are taken to lie w * 4 bytes apart, 2,560 for 640 cells, with no padding between
        // them.
        unsigned char *row = out + j * w * 4;
        for (long i = 0; i < w; i++, X += M[0], Y += M[1]) {
            // The shift rounds down, so a position of -0.5 becomes -1 and fails the range test; a
            // division would give 0 and let it in.
            int64_t c = X >> 16, r = Y >> 16;
            if (c >= 0 && c < w && r >= 0 && r < h)
                memcpy(row + i * 4, in + (r * w + c) * 4, 4);
            else
                memset(row + i * 4, 0, 4);
        }
    }
}

void kivMxform(benchmark::State &state)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    // The box is not used afterwards, but it is made before the operator is requested by class
    // name, and a null result skips the case.
    if (!make_box(patcher, "rvl.mxform2d")) {
        state.SkipWithError("rvl.mxform2d not found");
        return;
    }
    t_rvl_object *op = rvl_object_new(gensym("rvl_mxform2d"), 0, nullptr);
    atom a[9];
    for (int k = 0; k < 9; k++)
        atom_setfloat(a + k, kMxform[k]);
    rvl_object_setattr(op, gensym("mxform"), 9, a);
    atom_setlong(a, 1);
    rvl_object_setattr(op, gensym("boundmode"), 1, a);
    t_rvl_matrix *in = frame(), *out = frame();
    for (auto _ : state) {
        rvl_object_calc(op, 1, &in, 1, &out);
        benchmark::DoNotOptimize(rvl_matrix_getdata(out)[0]);
    }
    rvl_matrix_free(in);
    rvl_matrix_free(out);
    rvl_object_free(op);
    object_free(patcher);
}

void baseMxform(benchmark::State &state)
{
    t_rvl_matrix *in = frame(), *out = frame();
    for (auto _ : state) {
        plain_mxform((const unsigned char *)rvl_matrix_getdata(in),
                     (unsigned char *)rvl_matrix_getdata(out), 640, 480);
        benchmark::DoNotOptimize(rvl_matrix_getdata(out)[0]);
    }
    rvl_matrix_free(in);
    rvl_matrix_free(out);
}

}  // namespace

BENCHMARK(kivBiquad)->Name("kiv:biquad_64");
BENCHMARK(baseBiquad)->Name("base:biquad_64");
BENCHMARK(kivMxform)->Name("kiv:mxform2d_640x480x4");
BENCHMARK(baseMxform)->Name("base:mxform2d_640x480x4");
