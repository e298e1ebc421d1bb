// The file player, sound output and signal sampler of the audio framework,
// in a patcher run by ticking its chain directly (no sound card here): the
// output carries the file's samples, pause and resume hold the place, the
// end of play and the sampler's values come through the scheduler, and a
// file that cannot be played is a console line, not a crash.

#include "externals/shipped/shipped_patch.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"
#include "support/wave_file.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/kivaudio.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" long z_sysinit(long);

using kivtest::ConsoleCapture;
using kivtest::ShippedPatch;

namespace {

constexpr long kVector = 64;
constexpr double kRate = 44100;

// What outlets send to a "kivtest.sink" box; clocks may run on the timer
// thread, so the record is locked.
struct Sunk {
    std::mutex lock;
    std::vector<std::string> items;
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return items;
    }
};
Sunk g_sunk;

void sink_bang(object *)
{
    std::lock_guard<std::mutex> hold(g_sunk.lock);
    g_sunk.items.push_back("bang");
}

void sink_float(object *, double f)
{
    std::lock_guard<std::mutex> hold(g_sunk.lock);
    g_sunk.items.push_back(std::to_string(f));
}

void *sink_new(void);
kivclass *sink_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.sink", kivtest::as_method(sink_new), nullptr,
                                sizeof(object), nullptr, 0);
        class_addmethod(k, kivtest::as_method(sink_bang), "bang", 0);
        class_addmethod(k, kivtest::as_method(sink_float), "float", ATOM_FLOAT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}
void *sink_new(void) { return object_alloc(sink_class()); }

void send(object *x, const char *selector, std::vector<atom> args = {})
{
    object_method_typed(x, gensym(selector), (long)args.size(), args.data(), nullptr);
}

atom sym(const std::string &s)
{
    atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

atom num(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

// Polls the scheduler until `done` holds (bounded, not timed: each poll
// runs every clock due within the next ten seconds).
template <typename F> bool poll_until(F done)
{
    for (int i = 0; i < 2000; ++i) {
        double now = clock_gettime_ms() + 10000;
        sched_takepoll(1, &now);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// sfplay~ into dac~ (and its position into snapshot~, its end into a
// sink), the chain compiled from the patcher.
class PreviewSignals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        z_sysinit(0);
        sink_class();
        std::lock_guard<std::mutex> hold(g_sunk.lock);
        g_sunk.items.clear();
    }
    void TearDown() override
    {
        if (chain)
            dspchain_free(chain);
        patch.reset();
    }

    // A new patcher (and chain) each time.
    void build(const char *player_text, const char *sampler_text = "snapshot~ 5")
    {
        if (chain)
            dspchain_free(chain);
        chain = nullptr;
        patch = std::make_unique<ShippedPatch>();
        player = patch->make(player_text);
        output = patch->make("dac~ 1 2");
        sampler = patch->make(sampler_text);
        sink = patch->make("kivtest.sink");
        ASSERT_TRUE(player && output && sampler && sink);
        patch->connect(player, 0, output, 0);
        patch->connect(player, 1, output, 1);
        patch->connect(player, 2, sampler, 0);
        patch->connect(player, 3, sink, 0);
        patch->connect(sampler, 0, sink, 0);
        chain = dspchain_new();
        dspchain_addpatcher(chain, patch->patcher);
        ASSERT_EQ(dspchain_compile(chain, kRate, kVector, 1), 0);
        ASSERT_EQ(dspchain_getmixchannels(chain), 2);
    }

    // `ticks` vectors of the two output channels, one after the other.
    void run(long ticks, std::vector<double> *left, std::vector<double> *right)
    {
        for (long t = 0; t < ticks; ++t) {
            ASSERT_EQ(dspchain_tick(chain), 0);
            const double *l = dspchain_getmix(chain, 0), *r = dspchain_getmix(chain, 1);
            left->insert(left->end(), l, l + kVector);
            right->insert(right->end(), r, r + kVector);
        }
    }

    std::unique_ptr<ShippedPatch> patch;
    object *player = nullptr, *output = nullptr, *sampler = nullptr, *sink = nullptr;
    t_dspchain *chain = nullptr;
};

// A mono file sounds on both channels, a stereo file one channel each; the
// samples come out as the file holds them, then silence.
TEST_F(PreviewSignals, OutputCarriesTheFileSamples)
{
    struct Case {
        uint16_t channels;
        long frames;
    };
    for (const Case &c : {Case{1, 150}, Case{2, 200}}) {
        SCOPED_TRACE(c.channels);
        kivtest::TempTree tree;
        std::vector<int16_t> samples((size_t)(c.frames * c.channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (int16_t)((i * 7919) % 60000 - 30000);
        std::string file = tree.file("s.wav", kivtest::wave_file(samples, c.channels)).string();
        build("sfplay~ 2 120000 1");
        send(player, "open", {sym(file)});
        send(player, "int", {num(1)});
        std::vector<double> left, right;
        run(4, &left, &right);
        for (long f = 0; f < 4 * kVector; ++f) {
            double want_l = 0, want_r = 0;
            if (f < c.frames) {
                want_l = samples[(size_t)(f * c.channels)] / 32768.0;
                want_r = samples[(size_t)(f * c.channels + c.channels - 1)] / 32768.0;
            }
            ASSERT_NEAR(left[(size_t)f], want_l, 1e-6) << f;
            ASSERT_NEAR(right[(size_t)f], want_r, 1e-6) << f;
        }
        // The position signal stops at the file's length.
        const double *position = dspchain_getoutput64(chain, player, 2);
        ASSERT_NE(position, nullptr);
        EXPECT_NEAR(position[kVector - 1], c.frames * 1000.0 / kRate, 1e-9);
    }
}

// "pause" holds the place and sounds nothing; "resume" goes on from it; "1"
// starts over; "0" stops.
TEST_F(PreviewSignals, PauseResumeAndRestart)
{
    kivtest::TempTree tree;
    std::vector<int16_t> samples(400);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (int16_t)(i * 50 + 1);
    std::string file = tree.file("ramp.wav", kivtest::wave_file(samples, 1)).string();
    build("sfplay~ 2");
    send(player, "open", {sym(file)});
    send(player, "int", {num(1)});
    std::vector<double> left, right;
    run(2, &left, &right);
    send(player, "pause");
    std::vector<double> held, unused;
    run(1, &held, &unused);
    send(player, "resume");
    run(1, &left, &right);
    for (double v : held)
        ASSERT_EQ(v, 0.0);
    ASSERT_EQ(left.size(), (size_t)(3 * kVector));
    for (size_t f = 0; f < left.size(); ++f)
        ASSERT_NEAR(left[f], samples[f] / 32768.0, 1e-6) << f;
    send(player, "int", {num(1)});
    std::vector<double> again, r2;
    run(1, &again, &r2);
    EXPECT_NEAR(again[0], samples[0] / 32768.0, 1e-6);
    send(player, "int", {num(0)});
    std::vector<double> stopped, r3;
    run(1, &stopped, &r3);
    EXPECT_EQ(stopped, std::vector<double>(kVector, 0.0));
}

// The end of play is one bang, sent from the scheduler after the tick that
// played the last frame; pausing before the end sends none.
TEST_F(PreviewSignals, EndOfPlayBangsOnce)
{
    kivtest::TempTree tree;
    std::string file =
        tree.file("short.wav", kivtest::wave_file(std::vector<int16_t>(100, 1000), 1)).string();
    build("sfplay~ 2", "snapshot~ 0");
    send(player, "open", {sym(file)});
    send(player, "int", {num(1)});
    std::vector<double> l, r;
    run(1, &l, &r);  // 64 of 100 frames
    send(player, "pause");
    poll_until([] { return false; });
    EXPECT_TRUE(g_sunk.take().empty());
    send(player, "resume");
    run(3, &l, &r);
    ASSERT_TRUE(poll_until([] { return !g_sunk.take().empty(); }));
    poll_until([] { return g_sunk.take().size() > 1; });
    EXPECT_EQ(g_sunk.take(), std::vector<std::string>{"bang"});
}

// snapshot~ reports the last sample of the signal through the scheduler,
// and nothing while no vector has run.
TEST_F(PreviewSignals, SnapshotReportsTheSignal)
{
    kivtest::TempTree tree;
    std::string file =
        tree.file("long.wav", kivtest::wave_file(std::vector<int16_t>(4000, 0), 1)).string();
    build("sfplay~ 2", "snapshot~ 5");
    object_method(sink, gensym("bang"));  // a marker: nothing came before
    {
        std::lock_guard<std::mutex> hold(g_sunk.lock);
        g_sunk.items.clear();
    }
    poll_until([] { return false; });
    EXPECT_TRUE(g_sunk.take().empty());
    send(player, "open", {sym(file)});
    send(player, "int", {num(1)});
    std::vector<double> l, r;
    run(3, &l, &r);
    // The position outlet's last value after three vectors.
    const std::string want = std::to_string(3 * kVector * 1000.0 / kRate);
    ASSERT_TRUE(poll_until([] { return !g_sunk.take().empty(); }));
    EXPECT_EQ(g_sunk.take().front(), want);
    poll_until([] { return false; });
    EXPECT_EQ(g_sunk.take().size(), 1u);  // no new vector, no new value
}

// A file that cannot be played is a console line; the player stays silent
// and takes the next good file.
TEST_F(PreviewSignals, UnplayableFilesAreReported)
{
    kivtest::TempTree tree;
    std::string bad = tree.file("bad.wav", "RIFF but not really a sound file").string();
    std::string good =
        tree.file("good.wav", kivtest::wave_file(std::vector<int16_t>(64, 16384), 1)).string();
    build("sfplay~ 2");
    struct Case {
        std::vector<atom> args;
        std::string line;
    };
    const Case cases[] = {
        {{sym(tree.root.string() + "/missing.wav")}, "sfplay~: can't find file"},
        {{sym("no-such-sound-anywhere.wav")}, "sfplay~: can't find file"},
        {{sym(bad)}, "not a sound file it can read"},
        {{}, "sfplay~: open needs a file name"},
    };
    for (const Case &c : cases) {
        ConsoleCapture console;
        send(player, "open", c.args);
        send(player, "int", {num(1)});
        std::string all;
        for (const auto &line : console.lines())
            all += line.text + "\n";
        EXPECT_NE(all.find(c.line), std::string::npos) << all;
        EXPECT_NE(all.find("sfplay~: no file open"), std::string::npos) << all;
        std::vector<double> l, r;
        run(1, &l, &r);
        EXPECT_EQ(l, std::vector<double>(kVector, 0.0));
    }
    send(player, "open", {sym(good)});
    send(player, "int", {num(1)});
    std::vector<double> l, r;
    run(1, &l, &r);
    EXPECT_NEAR(l[0], 0.5, 1e-6);
}

// With no object named, the device plays the chain's own output channels:
// the dummy device hears the file through "dac~".
TEST_F(PreviewSignals, TheDevicePlaysTheOutputChannels)
{
    kivtest::TempTree tree;
    std::string file =
        tree.file("loud.wav", kivtest::wave_file(std::vector<int16_t>(441000, 16384), 1)).string();
    build("sfplay~ 2");
    send(player, "open", {sym(file)});
    send(player, "int", {num(1)});
    long before = dummyaudio_count("dummy", "audible");
    ASSERT_EQ(dspchain_startdevice(chain, gensym("dummy"), nullptr, 0), 0);
    for (int i = 0; i < 2000 && dummyaudio_count("dummy", "audible") <= before; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(dummyaudio_count("dummy", "audible"), before);
    // Freeing the boxes while the device plays them stops the device first.
    patch.reset();
    long stopped = dummyaudio_count("dummy", "callbacks");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dummyaudio_count("dummy", "callbacks"), stopped);
}

}  // namespace
