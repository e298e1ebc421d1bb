// The plug-in wrapper on the LV2 plug-ins Debian ships (swh-lv2, mda-lv2,
// lsp-plugins-lv2, calf-plugins), driven as the audio extension drives it and compared
// sample by sample with a plain lilv host (kiv_lv2host, tests/hosting/lv2host_main.cpp)
// on the same input, block size and control values. A plug-in whose package is absent is skipped with the reason.

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lv2/core/lv2.h>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 22050;
constexpr int kRate = 44100;
const char *const kLv2host = KIV_LV2HOST_PATH;

struct Control {
    const char *symbol;  // the port's, for the plain host
    const char *name;    // the wrapper's parameter name
    float min, max, value;
};

struct Plugin {
    const char *bundle;
    const char *uri;
    int channels;  // audio inputs = outputs
    std::vector<Control> controls;
};

void PrintTo(const Plugin &p, std::ostream *os) { *os << p.uri; }

// Plug-ins with a helper named like a kernel export (sc4, the limiter) and
// plain ones; every control is set off its default.
const Plugin kPlugins[] = {
    {"/usr/lib/lv2/sc4-swh.lv2",
     "http://plugin.org.uk/swh-plugins/sc4",
     2,
     {{"attack", "Attack time (ms)", 1.5f, 400.0f, 10.0f},
      {"release", "Release time (ms)", 2.0f, 800.0f, 120.0f},
      {"threshold", "Threshold level (dB)", -30.0f, 0.0f, -18.0f},
      {"ratio", "Ratio (1:n)", 1.0f, 20.0f, 6.0f},
      {"makeup_gain", "Makeup gain (dB)", 0.0f, 24.0f, 6.0f}}},
    // Limiting, its sound depends on the block size: lv2apply, which runs
    // one frame a block, gives what the plain host gives at one frame, and
    // both differ from 64 frames a block by a relative RMS of 0.06.
    {"/usr/lib/lv2/lookahead_limiter_const-swh.lv2",
     "http://plugin.org.uk/swh-plugins/lookaheadLimiterConst",
     2,
     {{"limit", "Limit (dB)", -20.0f, 0.0f, -6.0f},
      {"delay_s", "Lookahead time (s)", 0.001f, 0.15f, 0.01f}}},
    {"/usr/lib/lv2/ringmod-swh.lv2",
     "http://plugin.org.uk/swh-plugins/ringmod_1i1o1l",
     1,
     {{"depthp", "Modulation depth (0=none, 1=AM, 2=RM)", 0.0f, 2.0f, 1.5f},
      {"freq", "Frequency (Hz)", 1.0f, 1000.0f, 220.0f}}},
    {"/usr/lib/lv2/lsp-plugins.lv2",
     "http://lsp-plug.in/plugins/lv2/compressor_mono",
     1,
     {{"al", "Attack threshold", 0.001f, 1.0f, 0.1f},
      {"at", "Attack time", 0.0f, 2000.0f, 5.0f},
      {"rt", "Release time", 0.0f, 5000.0f, 80.0f},
      {"cr", "Ratio", 1.0f, 100.0f, 6.0f}}},
    {"/usr/lib/lv2/lsp-plugins.lv2",
     "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_mono",
     1,
     {{"ft_0", "Filter type 0", 0.0f, 8.0f, 1.0f},
      {"g_0", "Gain 0", 0.01585f, 63.095749f, 4.0f},
      {"q_0", "Quality factor 0", 0.0f, 100.0f, 2.0f},
      {"frqs", "Frequency shift", -120.0f, 120.0f, 96.0f}}},
    {"/usr/lib/lv2/calf.lv2",
     "http://calf.sourceforge.net/plugins/Equalizer5Band",
     2,
     {{"p1_active", "F1 Active", 0.0f, 5.0f, 1.0f},
      {"p1_level", "Level 1", 0.015625f, 64.0f, 4.0f},
      {"p1_q", "Q 1", 0.1f, 100.0f, 3.0f}}},
    {"/usr/lib/lv2/calf.lv2",
     "http://calf.sourceforge.net/plugins/Equalizer8Band",
     2,
     {{"hp_active", "HP Active", 0.0f, 5.0f, 1.0f},
      {"hp_freq", "HP Freq", 10.0f, 20000.0f, 120.0f},
      {"p1_active", "F1 Active", 0.0f, 5.0f, 1.0f},
      {"p1_level", "Level 1", 0.015625f, 64.0f, 4.0f},
      {"p1_q", "Q 1", 0.1f, 100.0f, 3.0f}}},
    {"/usr/lib/lv2/calf.lv2",
     "http://calf.sourceforge.net/plugins/Equalizer12Band",
     2,
     {{"hp_active", "HP Active", 0.0f, 5.0f, 1.0f},
      {"hp_freq", "HP Freq", 10.0f, 20000.0f, 120.0f},
      {"p1_active", "F1 Active", 0.0f, 5.0f, 1.0f},
      {"p1_level", "Level 1", 0.015625f, 64.0f, 4.0f},
      {"p1_q", "Q 1", 0.1f, 100.0f, 3.0f}}},
    {"/usr/lib/lv2/mda.lv2",
     "http://drobilla.net/plugins/mda/Overdrive",
     2,
     {{"drive", "Drive", 0.0f, 1.0f, 0.7f}, {"muffle", "Muffle", 0.0f, 1.0f, 0.3f}}},
    {"/usr/lib/lv2/mda.lv2",
     "http://drobilla.net/plugins/mda/Delay",
     2,
     {{"l_delay", "L Delay", 0.0f, 1.0f, 0.1f},
      {"feedback", "Feedback", 0.0f, 1.0f, 0.4f},
      {"fx_mix", "FX Mix", 0.0f, 1.0f, 0.6f}}},
};

// Plug-ins that crash when cleaned up without having been activated.
const char *const kCrashProne[][2] = {
    {"/usr/lib/lv2/buttlow_iir-swh.lv2", "http://plugin.org.uk/swh-plugins/buttlow_iir"},
    {"/usr/lib/lv2/butthigh_iir-swh.lv2", "http://plugin.org.uk/swh-plugins/butthigh_iir"},
    {"/usr/lib/lv2/lowpass_iir-swh.lv2", "http://plugin.org.uk/swh-plugins/lowpass_iir"},
    {"/usr/lib/lv2/highpass_iir-swh.lv2", "http://plugin.org.uk/swh-plugins/highpass_iir"},
    {"/usr/lib/lv2/bandpass_iir-swh.lv2", "http://plugin.org.uk/swh-plugins/bandpass_iir"},
};

std::string skip_reason(const char *bundle)
{
    if (!fs::exists(bundle))
        return std::string(bundle) + " is not installed";
    return {};
}

// A second of music-like input: two sines, a swell and a little noise.
std::vector<std::vector<float>> test_input(int channels)
{
    std::vector<std::vector<float>> in(channels, std::vector<float>(kFrames));
    uint32_t noise = 12345;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < kFrames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float t = (float)i / kRate;
            const float swell = 0.2f + 0.8f * std::fabs(std::sin(3.0f * t));
            in[c][i] = swell * (0.5f * std::sin(2.0f * 3.14159265f * (220.0f + 110.0f * c) * t) +
                                0.2f * std::sin(2.0f * 3.14159265f * 1375.0f * t)) +
                       0.02f * ((float)(noise >> 8) / (float)(1u << 24) - 0.5f);
        }
    return in;
}

// The plain lilv host's output for the plug-in on the input at this block
// size, with the controls set: the frames of every whole block.
std::vector<std::vector<float>> run_lv2host(const Plugin &p, const fs::path &folder,
                                            const std::vector<std::vector<float>> &input,
                                            long block)
{
    const fs::path in = folder / "in.raw", out = folder / "out.raw";
    {
        std::ofstream file(in, std::ios::binary);
        for (const std::vector<float> &c : input)
            file.write(reinterpret_cast<const char *>(c.data()), (std::streamsize)c.size() * 4);
    }
    std::vector<std::string> args = {
        kLv2host, p.uri, std::to_string(kRate), std::to_string(block), in.string(), out.string()};
    for (const Control &c : p.controls) {
        args.push_back(c.symbol);
        args.push_back(std::to_string(c.value));
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Plug-ins keep what they allocate for the life of their library.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execv(kLv2host, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream file(out, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t frames = (size_t)(kFrames / block * block);
    if (s.size() != (size_t)p.channels * frames * 4)
        return {};
    std::vector<std::vector<float>> result((size_t)p.channels, std::vector<float>(frames));
    for (size_t c = 0; c < result.size(); ++c)
        std::memcpy(result[c].data(), s.data() + c * frames * 4, frames * 4);
    return result;
}

// --- the wrapper, as the extension calls it ---------------------------------

struct Wrapper {
    object *x = nullptr;
    Wrapper(const char *bundle, const char *uri)
    {
        const fs::path b(bundle);
        short folder = 0;
        if (path_fromnativefolder(b.parent_path().c_str(), &folder) == 0)
            x = (object *)object_new(_sym_nobox, S("jpluginwrapper"), S("LV2"),
                                     b.filename().c_str(), (void *)(intptr_t)folder, nullptr, uri,
                                     nullptr);
    }
    ~Wrapper()
    {
        if (x)
            object_free(x);
    }
    void prepare(long block)
    {
        object_method(x, S("setsamplerateandvectorsize"), (void *)(intptr_t)kRate,
                      (void *)(intptr_t)block);
    }
    // Sets each control by its name, normalised over its range as the
    // toolkit's parameters take it. False when a name is not a parameter.
    bool set(const std::vector<Control> &controls)
    {
        method m = object_getmethod(x, S("setparameter"));
        auto setparameter =
            reinterpret_cast<void (*)(object *, long, double)>(reinterpret_cast<void (*)(void)>(m));
        for (const Control &c : controls) {
            const long index = (long)(intptr_t)object_method(x, S("getparameterindex"), S(c.name));
            if (index < 0)
                return false;
            setparameter(x, index, (c.value - c.min) / (c.max - c.min));
        }
        return true;
    }
    std::string state()
    {
        long size = 0;
        char *text = nullptr;
        object_method(x, S("getpresetblobbase64"), (void *)1, &size, &text);
        std::string s = text ? std::string(text, (size_t)size) : "";
        if (text)
            sysmem_freeptr(text);
        return s;
    }
    void set_state(const std::string &blob)
    {
        object_method(x, S("setpresetblobbase64"), (void *)1, blob.c_str());
    }
    // The input run through "perform" in blocks of the given size, in place.
    std::vector<std::vector<float>> run(std::vector<std::vector<float>> audio, long block)
    {
        std::vector<float *> pointers(audio.size());
        for (long at = 0; at + block <= kFrames; at += block) {
            for (size_t c = 0; c < audio.size(); ++c)
                pointers[c] = audio[c].data() + at;
            object_method(x, S("perform"), pointers.data(), (void *)(intptr_t)audio.size(),
                          (void *)(intptr_t)block, nullptr, nullptr);
        }
        return audio;
    }
};

// Largest difference and the difference's RMS relative to the reference's,
// over the frames both have, every channel.
struct Difference {
    double maxdiff = 0, relrms = 0;
    bool finite = true;
};

Difference compare(const std::vector<std::vector<float>> &ours,
                   const std::vector<std::vector<float>> &ref, size_t frames)
{
    Difference d;
    double diff2 = 0, ref2 = 0;
    for (size_t c = 0; c < ours.size() && c < ref.size(); ++c)
        for (size_t i = 0; i < frames; ++i) {
            if (!std::isfinite(ours[c][i]))
                d.finite = false;
            const double e = (double)ours[c][i] - (double)ref[c][i];
            d.maxdiff = std::max(d.maxdiff, std::fabs(e));
            diff2 += e * e;
            ref2 += (double)ref[c][i] * ref[c][i];
        }
    d.relrms = ref2 > 0 ? std::sqrt(diff2 / ref2) : std::sqrt(diff2);
    return d;
}

class LV2Plugins : public ::testing::TestWithParam<Plugin>
{
};

// The same sound as the plain host at 64 and 512 frames a block, whether the values
// are set before or after the instance is prepared, or travel as a state blob
// taken before the first block into a fresh wrapper, set there before or
// after it is prepared; a state set reads back as it was set. (LSP's state
// carries a key-value store beside the ports, and its "enabled" port is the
// toolkit's bypass, whose value is the port's turned over.)
TEST_P(LV2Plugins, SoundsAsAnIndependentHostWhateverTheBlockSizeAndOrderOfSetting)
{
    const Plugin &p = GetParam();
    if (const std::string why = skip_reason(p.bundle); !why.empty())
        GTEST_SKIP() << why;
    kivtest::TempTree tree;
    const std::vector<std::vector<float>> input = test_input(p.channels);
    // A block size that does not divide the input leaves a tail unprocessed.
    for (long block : {64L, 512L}) {
        const size_t frames = (size_t)(kFrames / block * block);
        const std::vector<std::vector<float>> ref = run_lv2host(p, tree.root, input, block);
        ASSERT_EQ(ref.size(), (size_t)p.channels) << "the plain host gave no output";
        std::string blob;
        for (const char *order : {"before", "after", "state", "stateafter"}) {
            SCOPED_TRACE(std::string(p.uri) + ", " + std::to_string(block) + " frames, values " +
                         order + " preparing");
            Wrapper w(p.bundle, p.uri);
            ASSERT_NE(w.x, nullptr);
            if (std::string(order) == "before") {
                ASSERT_TRUE(w.set(p.controls));
                blob = w.state();
                w.prepare(block);
            } else if (std::string(order) == "after") {
                w.prepare(block);
                ASSERT_TRUE(w.set(p.controls));
            } else if (std::string(order) == "state") {
                w.set_state(blob);
                EXPECT_EQ(w.state(), blob);
                w.prepare(block);
            } else {
                w.prepare(block);
                w.set_state(blob);
            }
            const std::vector<std::vector<float>> ours = w.run(input, block);
            const Difference d = compare(ours, ref, frames);
            EXPECT_TRUE(d.finite);
            EXPECT_LE(d.maxdiff, 1e-5);
            EXPECT_LE(d.relrms, 1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Debian, LV2Plugins, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<Plugin> &row) {
                             std::string name = fs::path(row.param.uri).filename().string();
                             for (char &c : name)
                                 if (!std::isalnum((unsigned char)c))
                                     c = '_';
                             return name;
                         });

// Plug-ins that tear down in cleanup what they set up in activate: loaded and
// freed untouched, prepared twice at two rates and freed, none crashes.
TEST(LV2CrashProne, LoadedPreparedAndFreedInAnyOrderNoneCrashes)
{
    int ran = 0;
    for (const auto &row : kCrashProne) {
        if (!fs::exists(row[0]))
            continue;
        ++ran;
        SCOPED_TRACE(row[1]);
        {
            Wrapper untouched(row[0], row[1]);
            ASSERT_NE(untouched.x, nullptr);
        }
        Wrapper w(row[0], row[1]);
        ASSERT_NE(w.x, nullptr);
        w.prepare(64);
        object_method(w.x, S("setsamplerateandvectorsize"), (void *)48000, (void *)256);
        std::vector<std::vector<float>> audio = test_input(1);
        audio = w.run(audio, 256);
        for (float v : audio[0])
            ASSERT_TRUE(std::isfinite(v));
    }
    if (ran == 0)
        GTEST_SKIP() << "swh-lv2 is not installed";
}

// Whether the page holding the address is mapped read-only (a descriptor
// in the library's relocated read-only data, not on the heap).
bool read_only_page(const void *address)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 &&
            (uintptr_t)address >= from && (uintptr_t)address < to)
            return perms[1] != 'w';
    }
    return false;
}

// Counts the instances a plug-in makes: its descriptor's instantiate,
// replaced in the loaded library by one that counts and calls it. The
// library is the one the wrapper opened (a wrapper made first opens it).
struct InstantiateCounter {
    static inline int made = 0;
    static inline LV2_Handle (*original)(const LV2_Descriptor *, double, const char *,
                                         const LV2_Feature *const *) = nullptr;
    static LV2_Handle counting(const LV2_Descriptor *d, double rate, const char *bundle,
                               const LV2_Feature *const *features)
    {
        ++made;
        return original(d, rate, bundle, features);
    }
    void *library = nullptr;
    LV2_Descriptor *descriptor = nullptr;
    InstantiateCounter(const char *so, const char *uri)
    {
        library = dlopen(so, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        auto *entry = library
                          ? (const LV2_Descriptor *(*)(uint32_t))dlsym(library, "lv2_descriptor")
                          : nullptr;
        for (uint32_t i = 0; entry && entry(i) && !descriptor; ++i)
            if (std::strcmp(entry(i)->URI, uri) == 0)
                descriptor = const_cast<LV2_Descriptor *>(entry(i));
        if (descriptor) {
            original = descriptor->instantiate;
            replace(counting);
        }
    }
    void replace(decltype(original) f)
    {
        const long page = sysconf(_SC_PAGESIZE);
        auto *start = (char *)((uintptr_t)&descriptor->instantiate & ~(uintptr_t)(page - 1));
        const bool locked = read_only_page(start);
        if (locked)
            mprotect(start, (size_t)page, PROT_READ | PROT_WRITE);
        descriptor->instantiate = f;
        if (locked)
            mprotect(start, (size_t)page, PROT_READ);
    }
    ~InstantiateCounter()
    {
        if (descriptor)
            replace(original);
        if (library)
            dlclose(library);
    }
};

// A wrapper first prepared at the rate it was made for (44100 Hz, blocks of
// up to 512 frames) runs on the one instance made with it; another rate or a
// larger block needs one more (LV2 fixes an instance's rate and largest
// block), and a later change of rate one more again. LSP's compressor has a
// worker, which the toolkit keeps per instance.
TEST(LV2Instances, OneInstanceWhenFirstPreparedAtTheRateMadeForAndOneMorePerChange)
{
    const char *const plugins[][3] = {{"/usr/lib/lv2/ringmod-swh.lv2", "plugin-linux.so",
                                       "http://plugin.org.uk/swh-plugins/ringmod_1i1o1l"},
                                      {"/usr/lib/lv2/lsp-plugins.lv2", "lsp-plugins-lv2-1.2.5.so",
                                       "http://lsp-plug.in/plugins/lv2/compressor_mono"}};
    struct Case {
        long rate, block;
        int made;
    } const cases[] = {{44100, 512, 1}, {44100, 64, 1}, {48000, 512, 2}, {44100, 1024, 2}};
    int ran = 0;
    for (const auto &plugin : plugins) {
        const fs::path so = fs::path(plugin[0]) / plugin[1];
        if (!fs::exists(so))
            continue;
        ++ran;
        {
            Wrapper opens(plugin[0], plugin[2]);
        }
        InstantiateCounter counter(so.c_str(), plugin[2]);
        ASSERT_NE(counter.descriptor, nullptr) << plugin[2];
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(plugin[2]) + ", " + std::to_string(c.rate) + " Hz, " +
                         std::to_string(c.block) + " frames");
            InstantiateCounter::made = 0;
            Wrapper w(plugin[0], plugin[2]);
            ASSERT_NE(w.x, nullptr);
            EXPECT_EQ(InstantiateCounter::made, 1);
            object_method(w.x, S("setsamplerateandvectorsize"), (void *)(intptr_t)c.rate,
                          (void *)(intptr_t)c.block);
            EXPECT_EQ(InstantiateCounter::made, c.made);
            std::vector<std::vector<float>> audio = w.run(test_input(1), c.block);
            EXPECT_TRUE(std::isfinite(audio[0][1000]));
            object_method(w.x, S("setsamplerateandvectorsize"), (void *)(intptr_t)96000,
                          (void *)(intptr_t)c.block);
            EXPECT_EQ(InstantiateCounter::made, c.made + 1);
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "neither swh-lv2 nor lsp-plugins-lv2 is installed";
}

// A URI named together with a bundle that does not hold it is refused with
// the line of a name the file does not hold, though the plug-in is installed.
TEST(LV2Bundles, AUriFromAnotherBundleIsRefused)
{
    if (!fs::exists("/usr/lib/lv2/mda.lv2") || !fs::exists("/usr/lib/lv2/sc4-swh.lv2"))
        GTEST_SKIP() << "mda-lv2 or swh-lv2 is not installed";
    kivtest::ConsoleCapture console;
    Wrapper w("/usr/lib/lv2/mda.lv2", "http://plugin.org.uk/swh-plugins/sc4");
    EXPECT_EQ(w.x, nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"mda.lv2: no format LV2 exists"});
}

}  // namespace
