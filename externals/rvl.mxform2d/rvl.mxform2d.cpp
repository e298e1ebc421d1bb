// rvl.mxform2d: resamples a matrix through a 3 x 3 transform. Each output
// cell (i, j) takes the input cell that [i - offset_x, j - offset_y, 1]
// times the transform lands on, nearest or as a bilinear mix, with one of
// five bound modes for sources outside the input. The arithmetic is 16.16
// fixed point, stepped along each row; a transform without perspective
// takes a path without divisions. Built against the API stub and the
// matrix framework only; all state is the inner object's attributes.

#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

struct t_rvl_mxform2d {
    t_rvl_object ob;
    double mxform[9];
    int64_t offset_x;
    int64_t offset_y;
    unsigned char boundmode;
    unsigned char interp;
};

struct t_mxform2d_box {
    object ob;
    t_rvl_box rvl;
};

kivclass *s_box_class;

enum Bound { kLeave = 0, kZero = 1, kWrap = 2, kClamp = 3, kFold = 4 };

// mi x 65536 truncated toward zero, saturated to 32 bits: a coefficient of
// 32768 or more would otherwise wrap around to the opposite sign.
int32_t to_fixed(double m)
{
    double v = std::trunc(m * 65536.0);
    if (!(v == v))
        return 0;
    if (v > 2147483647.0)
        return INT32_MAX;
    if (v < -2147483648.0)
        return INT32_MIN;
    return (int32_t)v;
}

int64_t wrap_index(int64_t k, int64_t size)
{
    int64_t r = k % size;
    return r < 0 ? r + size : r;
}

// The mirror image of k in 0 .. size - 1; `odd` tells whether k fell in an
// odd-numbered repetition.
int64_t fold_index(int64_t k, int64_t size, bool *odd)
{
    int64_t q = k / size, r = k % size;
    *odd = (q & 1) != 0;
    if (k >= 1)
        return *odd ? size - 1 - r : r;
    return *odd ? r + size - 1 : -r;
}

// One axis of a source position: the integer index, the weights of it and
// of the next index (16.16, summing to 65536), and whether it is usable.
struct Axis {
    int64_t index;
    int64_t w0, w1;
};

// Places a bilinear coordinate `c` (16.16) with fraction `frac` on an axis
// of `size` cells under the bound mode; false when the cell is left out.
bool place_bilinear(int64_t c, int64_t frac, int64_t size, int mode, Axis *a)
{
    int64_t k = c >> 16;
    a->w1 = frac;
    a->w0 = 65536 - frac;
    bool outside = c < 0 || k >= size;
    if (outside) {
        switch (mode) {
        case kZero:
            return false;
        case kWrap:
            k = wrap_index(k, size);
            break;
        case kClamp:
            k = c < 0 ? 0 : size - 1;
            a->w0 = 65536, a->w1 = 0;
            break;
        case kFold: {
            // Where the fold runs backwards, the source lies `frac` before
            // the folded cell: the pair is the cell before it and the cell,
            // with the weights exchanged (the cell after it would put the
            // source one cell off the mirror image nearest mode takes).
            bool odd = false;
            k = fold_index(k, size, &odd);
            if ((c >= 65536 && odd) || (c < 65536 && !odd)) {
                if (k == 0) {
                    a->w0 = 65536, a->w1 = 0;
                } else {
                    k--;
                    a->w0 = frac;
                    a->w1 = 65536 - frac;
                }
            }
            break;
        }
        default:
            return false;
        }
    }
    a->index = k;
    if (k == size - 1)
        a->w0 = 65536, a->w1 = 0;
    return true;
}

// Places a nearest index; false when the cell is left out.
bool place_nearest(int64_t k, int64_t size, int mode, int64_t *out)
{
    if (k >= 0 && k < size) {
        *out = k;
        return true;
    }
    switch (mode) {
    case kWrap:
        *out = wrap_index(k, size);
        return true;
    case kClamp:
        *out = k < 0 ? 0 : size - 1;
        return true;
    case kFold: {
        bool odd = false;
        *out = fold_index(k, size, &odd);
        return true;
    }
    default:
        return false;
    }
}

template <typename T> struct Mix {
    // Integer cells: weights cut to 0 .. 256, summed in 64 bits.
    static T blend(const T *s00, const T *s10, const T *s01, const T *s11, const Axis &x,
                   const Axis &y)
    {
        int64_t wx0 = x.w0 >> 8, wx1 = x.w1 >> 8, wy0 = y.w0 >> 8, wy1 = y.w1 >> 8;
        int64_t top = wx0 * (int64_t)*s00 + (wx1 ? wx1 * (int64_t)*s10 : 0);
        int64_t bottom = wy1 ? wx0 * (int64_t)*s01 + (wx1 ? wx1 * (int64_t)*s11 : 0) : 0;
        return (T)((wy0 * top + wy1 * bottom) >> 16);
    }
};

template <typename F> struct FloatMix {
    static F blend(const F *s00, const F *s10, const F *s01, const F *s11, const Axis &x,
                   const Axis &y)
    {
        F wx1 = (F)x.w1 / (F)65536, wx0 = (F)x.w0 / (F)65536;
        F wy1 = (F)y.w1 / (F)65536, wy0 = (F)y.w0 / (F)65536;
        F v = wx0 * wy0 * *s00;
        if (x.w1)
            v += wx1 * wy0 * *s10;
        if (y.w1) {
            v += wx0 * wy1 * *s01;
            if (x.w1)
                v += wx1 * wy1 * *s11;
        }
        return v;
    }
};
template <> struct Mix<float> : FloatMix<float> {};
template <> struct Mix<double> : FloatMix<double> {};

struct Plane2d {
    const char *in;
    char *out;
    int64_t w_in, h_in, in_cell, in_row;
    int64_t w_out, h_out, out_cell, out_row;
    long planes;
};

// One 2-D slice. `perspective` selects the kernel with divisions; the
// affine kernel shifts instead. `bilinear` mixes four cells.
template <typename T, bool perspective, bool bilinear, bool four_chars = false>
void calculate_2d(const t_rvl_mxform2d *x, const int32_t Mfixed[9], const Plane2d &slice)
{
    // Copies in locals: the cells written are bytes, which may alias
    // anything, so fields read through pointers would be read again per cell.
    const Plane2d p = slice;
    int64_t M[9];
    for (int k = 0; k < 9; k++)
        M[k] = Mfixed[k];
    const int mode = x->boundmode <= kFold ? (int)x->boundmode : (int)kLeave;
    const int64_t u0 = -x->offset_x, v0 = -x->offset_y;
    const size_t cellbytes = four_chars ? 4 : sizeof(T) * (size_t)p.planes;
    const int64_t in_cell = four_chars ? 4 : p.in_cell, out_cell = four_chars ? 4 : p.out_cell;
    for (int64_t j = 0; j < p.h_out; j++) {
        const int64_t v = j + v0;
        int64_t X = M[0] * u0 + M[3] * v + M[6];
        int64_t Y = M[1] * u0 + M[4] * v + M[7];
        int64_t W = M[2] * u0 + M[5] * v + M[8];
        char *row = p.out + j * p.out_row;
        for (int64_t i = 0; i < p.w_out; i++, X += M[0], Y += M[1], W += M[2]) {
            T *cell = (T *)(row + i * out_cell);
            if (!bilinear) {
                int64_t col, line;
                if (perspective) {
                    col = W ? X / W : 0;
                    line = W ? Y / W : 0;
                } else {
                    col = X >> 16;
                    line = Y >> 16;
                }
                // Inside: one copy of the cell, a fixed 4 bytes for the
                // common 4-plane char cell.
                if ((uint64_t)col < (uint64_t)p.w_in && (uint64_t)line < (uint64_t)p.h_in) {
                    const char *src = p.in + col * in_cell + line * p.in_row;
                    if (four_chars)
                        memcpy(cell, src, 4);
                    else
                        memcpy(cell, src, cellbytes);
                    continue;
                }
                if (mode == kZero) {
                    memset(cell, 0, cellbytes);
                    continue;
                }
                int64_t c, r;
                if (!place_nearest(col, p.w_in, mode, &c) || !place_nearest(line, p.h_in, mode, &r))
                    continue;
                memcpy(cell, p.in + c * p.in_cell + r * p.in_row, cellbytes);
                continue;
            }
            int64_t xs, ys, fx, fy;
            if (perspective) {
                if ((uint64_t)W > 255) {
                    int64_t d = W >> 8;
                    xs = ((16 * X) / d) * 16;
                    ys = ((16 * Y) / d) * 16;
                } else {
                    xs = ys = 0;
                }
                fx = xs & 0xfff0;
                fy = ys & 0xfff0;
            } else {
                xs = X, ys = Y;
                fx = xs & 0xffff;
                fy = ys & 0xffff;
            }
            bool inside = xs >= 0 && (xs >> 16) < p.w_in && ys >= 0 && (ys >> 16) < p.h_in;
            if (!inside && mode == kZero) {
                memset(cell, 0, sizeof(T) * (size_t)p.planes);
                continue;
            }
            Axis ax, ay;
            if (!place_bilinear(xs, fx, p.w_in, mode, &ax) ||
                !place_bilinear(ys, fy, p.h_in, mode, &ay))
                continue;
            const char *s00 = p.in + ax.index * p.in_cell + ay.index * p.in_row;
            const char *s10 = ax.w1 ? s00 + p.in_cell : s00;
            const char *s01 = ay.w1 ? s00 + p.in_row : s00;
            const char *s11 = ax.w1 && ay.w1 ? s01 + p.in_cell : s00;
            for (long k = 0; k < p.planes; k++)
                cell[k] = Mix<T>::blend((const T *)s00 + k, (const T *)s10 + k, (const T *)s01 + k,
                                        (const T *)s11 + k, ax, ay);
        }
    }
}

template <typename T>
void calculate_typed(const t_rvl_mxform2d *x, const int32_t M[9], const Plane2d &p)
{
    // The third column 0 0 1 (in fixed point) means no perspective.
    const bool affine = M[2] == 0 && M[5] == 0 && M[8] == 65536;
    // 4-plane char cells, packed, nearest: the dedicated loop of video frames.
    if (std::is_same_v<T, unsigned char> && p.planes == 4 && p.in_cell == 4 && p.out_cell == 4 &&
        !x->interp) {
        affine ? calculate_2d<T, false, false, true>(x, M, p)
               : calculate_2d<T, true, false, true>(x, M, p);
        return;
    }
    if (x->interp)
        affine ? calculate_2d<T, false, true>(x, M, p) : calculate_2d<T, true, true>(x, M, p);
    else
        affine ? calculate_2d<T, false, false>(x, M, p) : calculate_2d<T, true, false>(x, M, p);
}

// The N-dimensional walk: 2-D slices in index order of the higher
// dimensions. An output slice beyond the input's count is left as it is:
// no input cell stands behind it.
void calculate_ndim(const t_rvl_mxform2d *x, const int32_t M[9], long dimcount,
                    const t_rvl_matrix_info &in, const char *ind, const t_rvl_matrix_info &out,
                    char *outd)
{
    if (dimcount < 1)
        return;
    if (dimcount <= 2) {
        Plane2d p{ind,
                  outd,
                  in.dim[0],
                  in.dimcount > 1 ? in.dim[1] : 1,
                  in.dimstride[0],
                  in.dimcount > 1 ? in.dimstride[1] : 0,
                  out.dim[0],
                  dimcount > 1 ? out.dim[1] : 1,
                  out.dimstride[0],
                  dimcount > 1 ? out.dimstride[1] : 0,
                  out.planecount};
        if (out.type == gensym("char"))
            calculate_typed<unsigned char>(x, M, p);
        else if (out.type == gensym("long"))
            calculate_typed<int32_t>(x, M, p);
        else if (out.type == gensym("float32"))
            calculate_typed<float>(x, M, p);
        else if (out.type == gensym("float64"))
            calculate_typed<double>(x, M, p);
        return;
    }
    long d = dimcount - 1;
    long in_count = d < in.dimcount ? in.dim[d] : 1;
    for (long i = 0; i < out.dim[d] && i < in_count; i++)
        calculate_ndim(x, M, dimcount - 1, in, ind + i * (d < in.dimcount ? in.dimstride[d] : 0),
                       out, outd + i * out.dimstride[d]);
}

long mxform2d_calc(t_rvl_object *ob, long numinputs, t_rvl_matrix **inputs, long numoutputs,
                   t_rvl_matrix **outputs)
{
    auto *x = (t_rvl_mxform2d *)ob;
    t_rvl_matrix *in = numinputs > 0 ? inputs[0] : nullptr;
    t_rvl_matrix *out = numoutputs > 0 ? outputs[0] : nullptr;
    if (!x || !in || !out)
        return RVL_ERR_INVALID_PTR;
    long in_lock = rvl_matrix_lock(in, 1);
    long out_lock = rvl_matrix_lock(out, 1);
    t_rvl_matrix_info in_info, out_info;
    rvl_matrix_getinfo(in, &in_info);
    rvl_matrix_getinfo(out, &out_info);
    const char *ind = rvl_matrix_getdata(in);
    char *outd = rvl_matrix_getdata(out);
    long err = 0;
    if (!ind)
        err = RVL_ERR_INVALID_INPUT;
    else if (!outd)
        err = RVL_ERR_INVALID_OUTPUT;
    else if (in_info.type != out_info.type)
        err = RVL_ERR_MISMATCH_TYPE;
    else if (in_info.planecount != out_info.planecount)
        err = RVL_ERR_MISMATCH_PLANE;
    else {
        int32_t M[9];
        for (int k = 0; k < 9; k++)
            M[k] = to_fixed(x->mxform[k]);
        calculate_ndim(x, M, out_info.dimcount, in_info, ind, out_info, outd);
    }
    rvl_matrix_lock(out, out_lock);
    rvl_matrix_lock(in, in_lock);
    return err;
}

long mxform2d_new(t_rvl_object *ob, long, atom *)
{
    auto *x = (t_rvl_mxform2d *)ob;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(x->mxform, identity, sizeof identity);
    return 0;
}

void *mxform2d_box_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_mxform2d_box *)object_alloc(s_box_class);
    if (!x)
        return nullptr;
    if (rvl_box_setup(x, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void mxform2d_box_free(t_mxform2d_box *x) { rvl_box_free(x); }

}  // namespace

KIV_BEGIN_C
KIV_EXPORT void ext_main(void *)
{
    t_rvl_opclass *c = rvl_opclass_new("rvl_mxform2d", sizeof(t_rvl_mxform2d), mxform2d_new,
                                       nullptr, mxform2d_calc, 1, 1);
    if (!c)
        return;
    // Stored in place: no setter or getter.
    static const t_rvl_attrdef kAttrs[] = {
        {"mxform", "float64", 9, offsetof(t_rvl_mxform2d, mxform), "Matrix Transform", nullptr,
         nullptr},
        {"offset_x", "long", 1, offsetof(t_rvl_mxform2d, offset_x), "Offset X", nullptr, nullptr},
        {"offset_y", "long", 1, offsetof(t_rvl_mxform2d, offset_y), "Offset Y", nullptr, nullptr},
        {"boundmode", "char", 1, offsetof(t_rvl_mxform2d, boundmode), "Boundmode", nullptr,
         nullptr},
        {"interp", "char", 1, offsetof(t_rvl_mxform2d, interp), "Interp", nullptr, nullptr},
    };
    rvl_opclass_addattrs(c, kAttrs, sizeof kAttrs / sizeof kAttrs[0]);
    s_box_class = class_new("rvl.mxform2d", (method)(void (*)(void))mxform2d_box_new,
                            (method)(void (*)(void))mxform2d_box_free, sizeof(t_mxform2d_box),
                            nullptr, ATOM_GIMME, 0);
    rvl_box_wrap(s_box_class, gensym("rvl_mxform2d"), offsetof(t_mxform2d_box, rvl), nullptr);
    class_register(gensym("box"), s_box_class);
}
KIV_END_C
