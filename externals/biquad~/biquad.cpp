// biquad~: a two-pole, two-zero filter,
//   y[n] = a2 x[n-2] + (a0 x[n] + a1 x[n-1]) - b1 y[n-1] - b2 y[n-2],
// in double precision, on the audio framework. Coefficients come from
// messages or from signals in inlets 1 to 5.
//
// Threads: the routines run on the audio thread, the messages on any other.
// New coefficient sets travel through a triple buffer: a producer (one at a
// time, under the producer mutex) fills its back set and exchanges it with
// the middle one atomically, marking it fresh; the routine, at the start of
// a vector, takes the middle set in exchange for its own when it is fresh.
// So no set is ever written while the audio thread reads it. Single values
// ("stoke", "clear") are atomics the routine picks up at its next vector.

#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/inlet.h"
#include "kiv/kivaudio.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct Coeffs {
    double a0, a1, a2, b1, b2;
};

constexpr uintptr_t kFresh = 1;

struct t_biquad {
    t_pxobject ob;
    // The audio thread's history: y[n-1], y[n-2], x[n-1], x[n-2].
    double y1, y2, x1, x2;
    Coeffs sets[3];
    Coeffs *front;                   // the audio thread's set
    std::atomic<uintptr_t> *middle;  // a set pointer, kFresh or'd in when new
    Coeffs *back;                    // the producer's set
    Coeffs latest;                   // the producer's copy of the newest set
    Coeffs smoothing;                // reached at the end of the last vector
    std::mutex *producer;
    std::atomic<bool> *stoke_pending;
    std::atomic<double> *stoke;  // x[n-1], x[n-2], y[n-1], y[n-2]
    std::atomic<bool> *clear_pending;
    short sig[5];  // coefficient inlet k + 1 carries a signal
    int64_t smooth;
};

kivclass *s_class;
t_common_symbols_table *s_common;

// ---- Publishing coefficient sets (message threads) ----

void publish(t_biquad *x, const Coeffs &c)
{
    *x->back = c;
    x->latest = c;
    uintptr_t old = x->middle->exchange((uintptr_t)x->back | kFresh, std::memory_order_acq_rel);
    x->back = (Coeffs *)(old & ~kFresh);
}

// The audio thread's current set, taking a fresh one when it is there.
const Coeffs &acquire(t_biquad *x)
{
    if (x->middle->load(std::memory_order_relaxed) & kFresh) {
        uintptr_t old = x->middle->exchange((uintptr_t)x->front, std::memory_order_acq_rel);
        x->front = (Coeffs *)(old & ~kFresh);
    }
    return *x->front;
}

void set_coefficients(t_biquad *x, long count, const double *values)
{
    std::lock_guard<std::mutex> hold(*x->producer);
    Coeffs c = x->latest;
    double *slots[5] = {&c.a0, &c.a1, &c.a2, &c.b1, &c.b2};
    for (long k = 0; k < count && k < 5; k++)
        *slots[k] = values[k];
    publish(x, c);
}

void biquad_list(t_biquad *x, symbol *, long argc, atom *argv)
{
    double v[5];
    long n = argc < 5 ? argc : 5;
    for (long k = 0; k < n; k++)
        v[k] = atom_getfloatarg(k, argc, argv);
    set_coefficients(x, n, v);
}

void biquad_doublecoeff(t_biquad *x, const double *values)
{
    std::lock_guard<std::mutex> hold(*x->producer);
    Coeffs c = x->latest;
    if (values)
        c = {values[0], values[1], values[2], values[3], values[4]};
    publish(x, c);
}

void biquad_float(t_biquad *x, double f)
{
    long in = proxy_getinlet((object *)x);
    if (in < 1 || in > 5)
        return;
    std::lock_guard<std::mutex> hold(*x->producer);
    Coeffs c = x->latest;
    double *slots[5] = {&c.a0, &c.a1, &c.a2, &c.b1, &c.b2};
    *slots[in - 1] = f;
    publish(x, c);
}

void biquad_int(t_biquad *x, int64_t n) { biquad_float(x, (double)n); }

void biquad_dictionary(t_biquad *x, symbol *name)
{
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return;
    symbol *schema = nullptr;
    if (dictionary_getsym(d, gensym("schema"), &schema) == 0 && schema == gensym("filterdesign")) {
        long count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(d, gensym("cascade"), &count, &atoms) != 0)
            object_warn((object *)x, "dictionary does not contain cascade coefficients");
        else
            biquad_list(x, nullptr, count, atoms);
    }
    dictobj_release(d);
}

void biquad_stoke(t_biquad *x, symbol *, long argc, atom *argv)
{
    for (long k = 0; k < argc && k < 4; k++)
        x->stoke[k].store(atom_getfloatarg(k, argc, argv));
    x->stoke_pending->store(true, std::memory_order_release);
}

void biquad_clear(t_biquad *x) { x->clear_pending->store(true, std::memory_order_release); }

void biquad_assist(t_biquad *, void *, long io, long index, char *text)
{
    static const char *const inlets[6] = {"(signal) Input",
                                          "(signal/float) Input Gain (FF Coefficient 0)",
                                          "(signal/float) FF Coefficient 1",
                                          "(signal/float) FF Coefficient 2",
                                          "(signal/float) FB Coefficient 1",
                                          "(signal/float) FB Coefficient 2"};
    const char *t = io == 1 ? (index >= 0 && index < 6 ? inlets[index] : "") : "(signal) Output";
    strncpy(text, t, 511);
    text[511] = 0;
}

// ---- The routines (audio thread) ----

// Where a routine's coefficients come from: the current set alone, the
// first samples of the connected inlets over it, or every sample.
enum Source { kFixed, kFirstSample, kPerSample };

// The history a vector starts from, after any pending stoke or clear.
void begin_vector(t_biquad *x)
{
    if (x->clear_pending->exchange(false, std::memory_order_acq_rel))
        x->y1 = x->y2 = x->x1 = x->x2 = 0;
    if (x->stoke_pending->exchange(false, std::memory_order_acq_rel)) {
        x->x1 = x->stoke[0].load();
        x->x2 = x->stoke[1].load();
        x->y1 = x->stoke[2].load();
        x->y2 = x->stoke[3].load();
    }
}

template <typename S> Coeffs vector_target(t_biquad *x, const Coeffs &current, S *const *coeff)
{
    Coeffs c = current;
    double *slots[5] = {&c.a0, &c.a1, &c.a2, &c.b1, &c.b2};
    for (int k = 0; k < 5; k++)
        if (x->sig[k] && coeff[k])
            *slots[k] = coeff[k][0];
    return c;
}

// One vector. `unroll` steps four samples at a time and then takes the
// remainder one by one, so every sample of the vector is written whatever
// its size.
template <typename S, Source source, bool smooth, bool unroll>
void filter(t_biquad *x, const S *in, S *out, long n, S *const *coeff)
{
    if (x->ob.z_disabled || n <= 0)
        return;
    begin_vector(x);
    const Coeffs &current = acquire(x);
    Coeffs c = source == kFirstSample ? vector_target<S>(x, current, coeff) : current;
    double y1 = x->y1, y2 = x->y2, x1 = x->x1, x2 = x->x2;
    auto step = [&](long i, const Coeffs &k) {
        double xn = in[i];
        double yn = k.a2 * x2 + (k.a0 * xn + k.a1 * x1) - k.b1 * y1 - k.b2 * y2;
        x2 = x1, x1 = xn, y2 = y1, y1 = yn;
        out[i] = (S)yn;
    };
    if (source == kPerSample) {
        for (long i = 0; i < n; i++)
            step(i, Coeffs{coeff[0][i], coeff[1][i], coeff[2][i], coeff[3][i], coeff[4][i]});
        c = Coeffs{coeff[0][n - 1], coeff[1][n - 1], coeff[2][n - 1], coeff[3][n - 1],
                   coeff[4][n - 1]};
    } else if (smooth) {
        // From the smoothing set to the target, reaching it on the last sample.
        Coeffs k = x->smoothing;
        const Coeffs inc{(c.a0 - k.a0) / n, (c.a1 - k.a1) / n, (c.a2 - k.a2) / n, (c.b1 - k.b1) / n,
                         (c.b2 - k.b2) / n};
        if (inc.a0 == 0 && inc.a1 == 0 && inc.a2 == 0 && inc.b1 == 0 && inc.b2 == 0) {
            for (long i = 0; i < n; i++)
                step(i, k);
        } else {
            for (long i = 0; i < n; i++) {
                if (i == n - 1) {
                    k = c;  // exact on the last sample, whatever the rounding
                } else {
                    k.a0 += inc.a0, k.a1 += inc.a1, k.a2 += inc.a2;
                    k.b1 += inc.b1, k.b2 += inc.b2;
                }
                step(i, k);
            }
        }
    } else if (unroll) {
        long i = 0;
        for (; i + 4 <= n; i += 4) {
            step(i, c);
            step(i + 1, c);
            step(i + 2, c);
            step(i + 3, c);
        }
        for (; i < n; i++)
            step(i, c);
    } else {
        for (long i = 0; i < n; i++)
            step(i, c);
    }
    x->smoothing = c;
    x->y1 = y1, x->y2 = y2, x->x1 = x1, x->x2 = x2;
}

// 32-bit routines: w[1] input, w[2] output, w[3] object, w[4] the vector
// size, then for signal coefficients w[5] .. w[9].
template <Source source, bool smooth, bool unroll> intptr_t *perform32(intptr_t *w)
{
    auto *x = (t_biquad *)w[3];
    long n = (long)w[4];
    float *coeff[5] = {};
    long words = 4;
    if (source != kFixed) {
        for (int k = 0; k < 5; k++)
            coeff[k] = (float *)w[5 + k];
        words = 9;
    }
    filter<float, source, smooth, unroll>(x, (const float *)w[1], (float *)w[2], n, coeff);
    return w + words + 1;
}

template <Source source, bool smooth, bool unroll>
void perform64(object *ox, t_dspchain *, double **ins, long, double **outs, long, long n, long,
               void *)
{
    filter<double, source, smooth, unroll>((t_biquad *)ox, ins[0], outs[0], n, ins + 1);
}

// The routine table: by the number of signal coefficients (none, some,
// all), then for vectors of fewer than 4 samples, smoothed, not smoothed.
struct RoutinePair {
    t_perfroutine r32;
    t_perfroutine64 r64;
};
#define BIQUAD_ROUTINE(source, smooth, unroll)                                                     \
    {                                                                                              \
        perform32<source, smooth, unroll>, perform64<source, smooth, unroll>                       \
    }
const RoutinePair kRoutines[3][3] = {
    {BIQUAD_ROUTINE(kFixed, false, false), BIQUAD_ROUTINE(kFixed, true, true),
     BIQUAD_ROUTINE(kFixed, false, true)},
    {BIQUAD_ROUTINE(kFirstSample, false, false), BIQUAD_ROUTINE(kFirstSample, true, true),
     BIQUAD_ROUTINE(kFirstSample, false, true)},
    {BIQUAD_ROUTINE(kPerSample, false, false), BIQUAD_ROUTINE(kPerSample, false, true),
     BIQUAD_ROUTINE(kPerSample, false, true)},
};
#undef BIQUAD_ROUTINE

const RoutinePair &choose(t_biquad *x, short *count, long n)
{
    int m = 0;
    for (int k = 0; k < 5; k++) {
        x->sig[k] = count ? (short)(count[k + 1] != 0) : 0;
        m += x->sig[k];
    }
    int row = m == 0 ? 0 : m == 5 ? 2 : 1;
    int column = n < 4 ? 0 : x->smooth ? 1 : 2;
    return kRoutines[row][column];
}

void reset_history(t_biquad *x)
{
    x->y1 = x->y2 = x->x1 = x->x2 = 0;
    x->clear_pending->store(false);
    x->stoke_pending->store(false);
}

void biquad_dsp(t_biquad *x, t_signal **sp, short *count)
{
    reset_history(x);
    const RoutinePair &r = choose(x, count, sp[0]->s_n);
    bool any = false;
    for (int k = 0; k < 5; k++)
        any = any || x->sig[k];
    if (!any)
        dsp_add(r.r32, 4, sp[0]->s_vec, sp[6]->s_vec, x, (intptr_t)sp[0]->s_n);
    else
        dsp_add(r.r32, 9, sp[0]->s_vec, sp[6]->s_vec, x, (intptr_t)sp[0]->s_n, sp[1]->s_vec,
                sp[2]->s_vec, sp[3]->s_vec, sp[4]->s_vec, sp[5]->s_vec);
}

void biquad_dsp64(t_biquad *x, t_dspchain *chain, short *count, double, long maxvectorsize, long)
{
    reset_history(x);
    dsp_add64(chain, (object *)x, choose(x, count, maxvectorsize).r64, 0, nullptr);
}

// ---- Life ----

void *biquad_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_biquad *)object_alloc(s_class);
    if (!x)
        return nullptr;
    z_dsp_setup(&x->ob, 6);
    outlet_new(x, "signal");
    memset(x->sets, 0, sizeof x->sets);
    x->front = &x->sets[0];
    x->middle = new std::atomic<uintptr_t>((uintptr_t)&x->sets[1]);
    x->back = &x->sets[2];
    x->latest = Coeffs{};
    x->producer = new std::mutex;
    x->stoke_pending = new std::atomic<bool>(false);
    x->stoke = new std::atomic<double>[4];
    for (int k = 0; k < 4; k++)
        x->stoke[k].store(0);
    x->clear_pending = new std::atomic<bool>(false);
    x->smooth = 1;
    x->y1 = x->y2 = x->x1 = x->x2 = 0;
    attr_args_process(x, (short)argc, argv);
    long plain = attr_args_offset((int32_t)argc, argv);
    if (plain > 0)
        biquad_list(x, nullptr, plain, argv);
    x->smoothing = x->latest;
    return x;
}

void biquad_free(t_biquad *x)
{
    z_dsp_free(&x->ob);
    delete x->middle;
    delete x->producer;
    delete x->stoke_pending;
    delete[] x->stoke;
    delete x->clear_pending;
}

template <typename F> method as_method(F f) { return (method)(void (*)(void))f; }

}  // namespace

KIV_BEGIN_C
KIV_EXPORT void ext_main(void *)
{
    s_common = common_symbols_gettable();
    s_class = class_new("biquad~", as_method(biquad_new), as_method(biquad_free),
                        (long)sizeof(t_biquad), nullptr, ATOM_GIMME, 0);
    class_dspinit(s_class);
    class_addmethod(s_class, as_method(biquad_dsp), "dsp", ATOM_CANT, 0);
    class_addmethod(s_class, as_method(biquad_dsp64), "dsp64", ATOM_CANT, 0);
    class_addmethod(s_class, as_method(biquad_list), "list", ATOM_GIMME, 0);
    class_addmethod(s_class, as_method(biquad_dictionary), "dictionary", ATOM_SYM, 0);
    class_addmethod(s_class, as_method(biquad_stoke), "stoke", ATOM_GIMME, 0);
    class_addmethod(s_class, as_method(biquad_clear), "clear", 0);
    class_addmethod(s_class, as_method(biquad_float), "float", ATOM_FLOAT, 0);
    class_addmethod(s_class, as_method(biquad_int), "int", ATOM_LONG, 0);
    class_addmethod(s_class, as_method(biquad_assist), "assist", ATOM_CANT, 0);
    class_addmethod(s_class, as_method(biquad_doublecoeff), "doublecoeff", ATOM_CANT, 0);
    class_attr_addattr_parse(s_class, gensym("doublecoeff"), "undocumented", gensym("long"), 0,
                             "1");
    class_addattr(s_class, (object *)attr_offset_new("smooth", gensym("long"), 0, nullptr, nullptr,
                                                     (long)offsetof(t_biquad, smooth)));
    class_attr_addattr_parse(s_class, gensym("smooth"), "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_parse(s_class, gensym("smooth"), "label", gensym("symbol"), 0,
                             "\"Smooth Coefficient Changes\"");
    class_attr_addattr_parse(s_class, gensym("smooth"), "default", gensym("long"), 0, "1");
    class_register(gensym("box"), s_class);
}
KIV_END_C
