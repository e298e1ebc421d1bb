// biquad~ loaded from lib/kiv by its class name and run in the audio
// framework's chain: its output against the difference equation, the
// smoothing ramp, the choice of routine, vectors of any size, coefficient
// sets published from other threads, dictionaries, and a patcher that
// filters a real signal.

#include "externals/shipped/shipped_patch.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/inlet.h"
#include "kiv/kivaudio.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::ShippedPatch;

namespace {

// A signal source of the tests: plays its samples, then its last one.
struct t_play {
    t_pxobject ob;
    std::vector<double> *samples;
    size_t at;
};

kivclass *play_class();

double play_next(t_play *x)
{
    const std::vector<double> &s = *x->samples;
    if (s.empty())
        return 0;
    // Counted atomically: a device test reads the count from another thread.
    size_t at = std::atomic_ref<size_t>(x->at).fetch_add(1);
    return s[at < s.size() ? at : s.size() - 1];
}

void play_perform64(object *ox, t_dspchain *, double **, long, double **outs, long, long n, long,
                    void *)
{
    for (long i = 0; i < n; i++)
        outs[0][i] = play_next((t_play *)ox);
}

intptr_t *play_perform32(intptr_t *w)
{
    auto *x = (t_play *)w[1];
    auto *out = (float *)w[2];
    for (long i = 0; i < (long)w[3]; i++)
        out[i] = (float)play_next(x);
    return w + 4;
}

void play_dsp64(t_play *x, t_dspchain *chain, short *, double, long, long)
{
    std::atomic_ref<size_t>(x->at).store(0);
    dsp_add64(chain, (object *)x, play_perform64, 0, nullptr);
}

void play_dsp(t_play *x, t_signal **sp, short *)
{
    x->at = 0;
    dsp_add(play_perform32, 3, x, sp[0]->s_vec, (intptr_t)sp[0]->s_n);
}

void play_free(t_play *x) { delete x->samples; }

kivclass *play_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.play~", nullptr, (method)(void (*)(void))play_free,
                                sizeof(t_play), nullptr, 0);
        class_dspinit(k);
        class_addmethod(k, (method)(void (*)(void))play_dsp64, "dsp64", ATOM_CANT, 0);
        class_addmethod(k, (method)(void (*)(void))play_dsp, "dsp", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

object *play_new(std::vector<double> samples)
{
    auto *x = (t_play *)object_alloc(play_class());
    z_dsp_setup(&x->ob, 0);
    outlet_new(x, "signal");
    x->samples = new std::vector<double>(std::move(samples));
    x->at = 0;
    return (object *)x;
}

struct Coeffs {
    double a0, a1, a2, b1, b2;
};

// The difference equation, evaluated in the order the filter evaluates it.
std::vector<double> reference(const std::vector<double> &x, const Coeffs &c)
{
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); n++) {
        y[n] = c.a2 * x2 + (c.a0 * x[n] + c.a1 * x1) - c.b1 * y1 - c.b2 * y2;
        x2 = x1, x1 = x[n], y2 = y1, y1 = y[n];
    }
    return y;
}

void send(object *x, const char *selector, std::vector<double> values)
{
    std::vector<atom> a(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&a[i], values[i]);
    typedmess(x, gensym(selector), (short)a.size(), a.data());
}

// A chain of a source, the filter and, optionally, signals for inlets 1 to 5.
class FilterChain
{
public:
    FilterChain(object *filter, std::vector<double> input, long vectorsize, bool use64,
                std::vector<std::pair<long, std::vector<double>>> coefficient_signals = {})
        : filter_(filter), chain_(dspchain_new()), n_(vectorsize), use64_(use64)
    {
        source_ = play_new(std::move(input));
        dspchain_addobject(chain_, source_);
        dspchain_addobject(chain_, filter_);
        dspchain_connect(chain_, source_, 0, filter_, 0);
        for (auto &[inlet, samples] : coefficient_signals) {
            object *s = play_new(samples);
            extra_.push_back(s);
            dspchain_addobject(chain_, s);
            dspchain_connect(chain_, s, 0, filter_, inlet);
        }
        compiled_ = dspchain_compile(chain_, 44100, n_, use64) == 0;
    }
    ~FilterChain()
    {
        dspchain_free(chain_);
        object_free(source_);
        for (object *s : extra_)
            object_free(s);
    }
    bool compiled() const { return compiled_; }
    // One vector of the filter's output.
    std::vector<double> tick()
    {
        dspchain_tick(chain_);
        std::vector<double> out((size_t)n_);
        if (use64_) {
            const double *v = dspchain_getoutput64(chain_, filter_, 0);
            out.assign(v, v + n_);
        } else {
            const float *v = dspchain_getoutput32(chain_, filter_, 0);
            out.assign(v, v + n_);
        }
        return out;
    }
    std::vector<double> run(size_t samples)
    {
        std::vector<double> all;
        while (all.size() < samples) {
            std::vector<double> v = tick();
            all.insert(all.end(), v.begin(), v.end());
        }
        all.resize(samples);
        return all;
    }

private:
    object *filter_;
    t_dspchain *chain_;
    object *source_;
    std::vector<object *> extra_;
    long n_;
    bool use64_;
    bool compiled_ = false;
};

std::vector<double> impulse(size_t n)
{
    std::vector<double> x(n, 0.0);
    x[0] = 1;
    return x;
}

// Every sample of the vector was written: a vector that stayed at its
// fill value would show as a mismatch.
TEST(Biquad, ImpulseResponsesFollowTheDifferenceEquationForEveryVectorSize)
{
    struct Case {
        const char *args;
        Coeffs c;
    };
    const Case cases[] = {
        {"1 0 0 0 0", {1, 0, 0, 0, 0}},
        {"0.5 0.25 0.125 0 0", {0.5, 0.25, 0.125, 0, 0}},
        {"0.2 0.4 0.2 -0.6 0.2", {0.2, 0.4, 0.2, -0.6, 0.2}},
        {"1 0 0 -1.8 0.9", {1, 0, 0, -1.8, 0.9}},
    };
    const long sizes[] = {64, 13, 6, 4, 3, 1};
    for (const Case &c : cases)
        for (long n : sizes)
            for (bool use64 : {true, false})
                for (int smooth : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << c.args << " vector " << n << " 64-bit "
                                                    << use64 << " smooth " << smooth);
                    ShippedPatch patch;
                    object *f = patch.make(std::string("biquad~ ") + c.args);
                    ASSERT_NE(f, nullptr);
                    object_attr_setlong(f, gensym("smooth"), smooth);
                    std::vector<double> x = impulse(200);
                    x[37] = -0.5;
                    FilterChain chain(f, x, n, use64);
                    ASSERT_TRUE(chain.compiled());
                    std::vector<double> y = chain.run(200), want = reference(x, c.c);
                    for (size_t i = 0; i < y.size(); i++)
                        ASSERT_NEAR(y[i], want[i], use64 ? 1e-12 : 1e-6) << "sample " << i;
                }
}

TEST(Biquad, AListOverwritesOnlyTheCoefficientsItGives)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 1 0.5 0 0 0 @smooth 0");
    ASSERT_NE(f, nullptr);
    send(f, "list", {0.5});
    FilterChain chain(f, impulse(8), 8, true);
    std::vector<double> y = chain.tick();
    EXPECT_DOUBLE_EQ(y[0], 0.5);
    EXPECT_DOUBLE_EQ(y[1], 0.5);
    EXPECT_DOUBLE_EQ(y[2], 0);
}

TEST(Biquad, SmoothingRampsToTheNewSetWithinOneVector)
{
    for (long n : {64L, 6L}) {
        SCOPED_TRACE(n);
        ShippedPatch patch;
        object *f = patch.make("biquad~ 0 0 0 0 0");
        ASSERT_NE(f, nullptr);
        FilterChain chain(f, std::vector<double>(1, 1.0), n, true);
        std::vector<double> y = chain.tick();
        EXPECT_EQ(y, std::vector<double>((size_t)n, 0.0));
        send(f, "list", {1});
        y = chain.tick();
        for (long i = 0; i < n; i++)
            EXPECT_NEAR(y[(size_t)i], (double)(i + 1) / (double)n, 1e-12) << i;
        EXPECT_DOUBLE_EQ(y[(size_t)n - 1], 1.0);
        y = chain.tick();
        EXPECT_EQ(y, std::vector<double>((size_t)n, 1.0));
    }
}

// Which routine runs shows in what it does with a change of a0 (ramped or
// at once) and with signals in the coefficient inlets (their first sample
// for the vector, or every sample).
TEST(Biquad, TheRoutineFollowsTheSignalInletsTheVectorSizeAndSmooth)
{
    struct Case {
        int signals;  // 0 none, 1 inlet 3 only, 5 all
        long n;
        int smooth;
        bool ramps;
    };
    const Case cases[] = {
        {0, 64, 1, true},  {0, 64, 0, false}, {0, 3, 1, false},  {1, 64, 1, true},
        {1, 64, 0, false}, {1, 2, 1, false},  {5, 64, 1, false}, {5, 64, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.signals << " signals, vector " << c.n << ", smooth " << c.smooth);
        ShippedPatch patch;
        object *f = patch.make("biquad~ 0 0 0 0 0");
        ASSERT_NE(f, nullptr);
        object_attr_setlong(f, gensym("smooth"), c.smooth);
        std::vector<std::pair<long, std::vector<double>>> sig;
        // a2 follows a signal that is 0.25 at the start of every vector and
        // 0.75 elsewhere; with all five connected a0 is a signal of ones.
        std::vector<double> a2(400, 0.75);
        for (size_t i = 0; i < a2.size(); i += (size_t)c.n)
            a2[i] = 0.25;
        if (c.signals == 1)
            sig = {{3, a2}};
        if (c.signals == 5)
            sig = {{1, std::vector<double>(400, 1.0)},
                   {2, std::vector<double>(400, 0.0)},
                   {3, a2},
                   {4, std::vector<double>(400, 0.0)},
                   {5, std::vector<double>(400, 0.0)}};
        // A constant input: y = a0 + a1 + a2 - feedback, from the third sample on.
        FilterChain chain(f, std::vector<double>(1, 1.0), c.n, true, sig);
        ASSERT_TRUE(chain.compiled());
        chain.tick();
        chain.tick();
        if (c.signals != 5)
            send(f, "list", {1});
        std::vector<double> y = chain.tick();
        double a2_vector = c.signals == 1 ? 0.25 : 0.0;
        if (c.signals == 5) {
            // Per sample: a0 = 1 and a2 as the signal two samples back.
            for (long i = 2; i < c.n; i++)
                EXPECT_NEAR(y[(size_t)i], 1.0 + a2[(size_t)i], 1e-12) << i;
            continue;
        }
        if (c.ramps)
            EXPECT_NEAR(y[0], 1.0 / (double)c.n + a2_vector, 1e-12);
        else
            EXPECT_NEAR(y[0], 1.0 + a2_vector, 1e-12);
        EXPECT_NEAR(y[(size_t)c.n - 1], 1.0 + a2_vector, 1e-12);
    }
}

TEST(Biquad, FloatsSetOneCoefficientAndTheLeftInletIgnoresThem)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 1 0 0 0 0 @smooth 0");
    ASSERT_NE(f, nullptr);
    send(f, "float", {7.0});                     // the left inlet is the object itself
    inlet_float((inlet *)inlet_nth(f, 2), 0.5);  // a1
    inlet_int((inlet *)inlet_nth(f, 3), 2);      // a2
    FilterChain chain(f, impulse(8), 8, true);
    std::vector<double> y = chain.tick();
    EXPECT_DOUBLE_EQ(y[0], 1);
    EXPECT_DOUBLE_EQ(y[1], 0.5);
    EXPECT_DOUBLE_EQ(y[2], 2);
}

TEST(Biquad, StokeSetsTheHistoryOfTheNextVectorAndClearEmptiesIt)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 0 1 0 0 0 @smooth 0");  // y[n] = x[n-1]
    ASSERT_NE(f, nullptr);
    FilterChain chain(f, std::vector<double>(1, 0.0), 4, true);
    chain.tick();
    send(f, "stoke", {1});
    EXPECT_EQ(chain.tick(), (std::vector<double>{1, 0, 0, 0}));
    send(f, "stoke", {3});
    send(f, "clear", {});
    EXPECT_EQ(chain.tick(), (std::vector<double>{3, 0, 0, 0}));
}

TEST(Biquad, DictionariesOfFilterDesignsGiveTheirFirstSection)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 1 0 0 0 0 @smooth 0");
    ASSERT_NE(f, nullptr);
    auto make_dict = [](const char *schema, bool cascade) {
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("schema"), gensym(schema));
        if (cascade) {
            atom a[10];
            for (int i = 0; i < 10; i++)
                atom_setfloat(a + i, i == 0 ? 0.25 : 0);
            dictionary_appendatoms(d, gensym("cascade"), 10, a);
        }
        symbol *name = nullptr;
        return std::make_pair(dictobj_register(d, &name), name);
    };
    auto other = make_dict("other", true);
    atom a;
    atom_setsym(&a, other.second);
    typedmess(f, gensym("dictionary"), 1, &a);
    {
        FilterChain chain(f, impulse(4), 4, true);
        EXPECT_DOUBLE_EQ(chain.tick()[0], 1.0);
    }
    auto empty = make_dict("filterdesign", false);
    {
        ConsoleCapture console;
        atom_setsym(&a, empty.second);
        typedmess(f, gensym("dictionary"), 1, &a);
        EXPECT_TRUE(console.contains("dictionary does not contain cascade coefficients"));
    }
    auto design = make_dict("filterdesign", true);
    atom_setsym(&a, design.second);
    typedmess(f, gensym("dictionary"), 1, &a);
    FilterChain chain(f, impulse(4), 4, true);
    EXPECT_DOUBLE_EQ(chain.tick()[0], 0.25);
    for (auto *d : {other.first, empty.first, design.first})
        object_free(d);
}

// Two sets that give the same output for a constant input; any mix of
// the two gives another. Two producers publish them while the audio thread
// runs: every vector must come from one whole set.
TEST(Biquad, SetsPublishedFromOtherThreadsAreNeverSeenHalfWritten)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 1 0 0 0 0 @smooth 0");
    ASSERT_NE(f, nullptr);
    FilterChain chain(f, std::vector<double>(1, 1.0), 16, true);
    chain.tick();
    std::atomic<bool> stop{false};
    auto producer = [&](double a0, double a1, double a2) {
        const double sets[2][5] = {{1, 0, 0, 0, 0}, {a0, a1, a2, 0, 0}};
        for (int i = 0; !stop.load(); i++)
            object_method(f, gensym("doublecoeff"), (void *)sets[i & 1]);
    };
    std::thread p1(producer, 0.5, 0.25, 0.25), p2(producer, 0.25, 0.5, 0.25);
    int bad = 0;
    for (int v = 0; v < 3000; v++)
        for (double s : chain.tick())
            bad += s != 1.0;
    stop = true;
    p1.join();
    p2.join();
    EXPECT_EQ(bad, 0);
}

double rms(const std::vector<double> &v, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < v.size(); i++)
        sum += v[i] * v[i];
    return std::sqrt(sum / (double)(v.size() - from));
}

// A second-order low-pass of the usual design at `freq`.
std::string lowpass_args(double freq, double sr)
{
    double w = 2 * M_PI * freq / sr, q = M_SQRT1_2, alpha = std::sin(w) / (2 * q);
    double b0 = (1 - std::cos(w)) / 2, b1 = 1 - std::cos(w), a0 = 1 + alpha, a1 = -2 * std::cos(w),
           a2 = 1 - alpha;
    char text[256];
    snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g %.17g", b0 / a0, b1 / a0, b0 / a0, a1 / a0,
             a2 / a0);
    return text;
}

// The patcher as a user builds it: boxes and cords, run by the chain made
// from the patcher.
TEST(Biquad, APatcherFiltersNoiseAndALowPassAttenuatesA5kHzSine)
{
    ShippedPatch patch;
    object *noise = patch.make("noise~");
    object *sine = patch.make("cycle~ 5000");
    object *low = patch.make("cycle~ 200");
    object *f_noise = patch.make("biquad~ " + lowpass_args(1000, 44100));
    object *f_sine = patch.make("biquad~ " + lowpass_args(1000, 44100));
    object *f_low = patch.make("biquad~ " + lowpass_args(1000, 44100));
    object *cap_noise = patch.make("capture~ 8192");
    object *cap_raw = patch.make("capture~ 8192");
    object *cap_sine = patch.make("capture~ 8192");
    object *cap_low = patch.make("capture~ 8192");
    for (object *o :
         {noise, sine, low, f_noise, f_sine, f_low, cap_noise, cap_raw, cap_sine, cap_low})
        ASSERT_NE(o, nullptr);
    patch.connect(noise, 0, f_noise, 0);
    patch.connect(noise, 0, cap_raw, 0);
    patch.connect(f_noise, 0, cap_noise, 0);
    patch.connect(sine, 0, f_sine, 0);
    patch.connect(f_sine, 0, cap_sine, 0);
    patch.connect(low, 0, f_low, 0);
    patch.connect(f_low, 0, cap_low, 0);
    t_dspchain *chain = dspchain_new();
    EXPECT_EQ(dspchain_addpatcher(chain, patch.patcher), 10);
    ASSERT_EQ(dspchain_compile(chain, 44100, 64, 1), 0);
    for (int i = 0; i < 128; i++)
        dspchain_tick(chain);
    auto samples = [](object *cap) {
        std::vector<double> v(8192);
        long count = (long)v.size();
        object_method(cap, gensym("getsamples"), v.data(), &count);
        v.resize((size_t)count);
        return v;
    };
    std::vector<double> raw = samples(cap_raw), filtered = samples(cap_noise);
    std::vector<double> s5k = samples(cap_sine), s200 = samples(cap_low);
    ASSERT_EQ(s5k.size(), 8192u);
    // Past the filter's settling: the 5 kHz sine is at least 20 dB below the
    // level it had (a sine's RMS is 1/sqrt(2)), the 200 Hz one passes.
    EXPECT_LT(20 * std::log10(rms(s5k, 1024) / M_SQRT1_2), -20.0);
    EXPECT_GT(20 * std::log10(rms(s200, 1024) / M_SQRT1_2), -1.0);
    // White noise loses most of its power above 1 kHz.
    EXPECT_GT(rms(raw, 0), 0.3);
    EXPECT_LT(rms(filtered, 1024), rms(raw, 1024) * 0.5);
    EXPECT_GT(rms(filtered, 1024), 0.01);
    dspchain_free(chain);
}

}  // namespace

namespace {

// The same chain on the silent device of the audio device wrapper: its
// thread runs the vectors until stopped.
TEST(Biquad, TheChainRunsOnTheDummyDeviceOfTheWrapper)
{
    ShippedPatch patch;
    object *f = patch.make("biquad~ 0.5 0 0 0 0");
    ASSERT_NE(f, nullptr);
    object *source = play_new(std::vector<double>(1, 1.0));
    t_dspchain *chain = dspchain_new();
    dspchain_addobject(chain, source);
    dspchain_addobject(chain, f);
    dspchain_connect(chain, source, 0, f, 0);
    ASSERT_EQ(dspchain_compile(chain, 44100, 64, 1), 0);
    ASSERT_EQ(dspchain_startdevice(chain, gensym("dummy"), f, 0), 0);
    auto played = [&] { return std::atomic_ref<size_t>(((t_play *)source)->at).load(); };
    for (int i = 0; i < 2000 && played() < 4096; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dspchain_stopdevice(chain);
    EXPECT_GE(played(), 4096u);
    EXPECT_EQ(dspchain_getoutput64(chain, f, 0)[63], 0.5);
    dspchain_free(chain);
    object_free(source);
}

}  // namespace
