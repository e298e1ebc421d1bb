// The audio device wrapper, driven as the audio extension drives it: classes
// found by name in "nobox", every operation through object_method with plain
// arguments. The devices are dummy ones (the machine needs no sound card);
// the probes count what reached them, and the tests wait on those counts,
// never on time.

#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/test_classes.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hosting.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;

namespace {

object *make_wrapper(void *owner, symbol *type)
{
    return (object *)object_new(_sym_nobox, S("jaudiowrapper"), owner, type);
}

struct WrapperDeleter {
    void operator()(object *x) const { object_free(x); }
};
using Wrapper = std::unique_ptr<object, WrapperDeleter>;

Wrapper wrapper_of(const char *type, void *owner = nullptr)
{
    return Wrapper(make_wrapper(owner, S(type)));
}

void call(object *x, const char *message) { object_method(x, S(message)); }
void call(object *x, const char *message, void *a) { object_method(x, S(message), a); }
void call(object *x, const char *message, void *a, void *b) { object_method(x, S(message), a, b); }
void call(object *x, const char *message, void *a, void *b, void *c)
{
    object_method(x, S(message), a, b, c);
}
void *as_arg(long value) { return (void *)(intptr_t)value; }

// Takes an array handed out by a list operation, frees it, keeps the values.
template <typename T> std::vector<T> take(T *array, long count)
{
    std::vector<T> values(array, array + count);
    sysmem_freeptr(array);
    return values;
}

std::vector<std::string> texts_of(const std::vector<symbol *> &symbols)
{
    std::vector<std::string> texts;
    for (symbol *s : symbols)
        texts.push_back(s->name);
    return texts;
}

std::vector<std::string> names(object *x, const char *message)
{
    symbol **array = nullptr;
    long count = -1;
    call(x, message, &array, &count);
    return texts_of(take(array, count));
}

std::vector<std::string> device_names(object *x, long output)
{
    symbol **array = nullptr;
    long count = -1;
    call(x, "getdevicenames", as_arg(output), &array, &count);
    return texts_of(take(array, count));
}

std::vector<std::string> type_names()
{
    object *list = (object *)object_new(_sym_nobox, S("jaw_typelist"));
    symbol **types = nullptr;
    long count = 0;
    call(list, "gettypes", &types, &count);
    object_free(list);
    return texts_of(std::vector<symbol *>(types, types + count));
}

long query_long(object *x, const char *message)
{
    long value = -77;
    call(x, message, &value);
    return value;
}

double query_double(object *x, const char *message)
{
    double value = -77;
    call(x, message, &value);
    return value;
}

// A dummy type of the test's own shape, added once per process.
const char *shaped_type(const char *name, long devices, long inputs, long outputs,
                        std::vector<double> rates)
{
    dummyaudio_addtype(name, devices, inputs, outputs, rates.data(), (long)rates.size());
    return name;
}

// What the devices of a type did since the snapshot was taken.
class DeviceCounts
{
public:
    explicit DeviceCounts(const char *t) : type(t)
    {
        for (const char *what : kWords)
            base[what] = dummyaudio_count(type, what);
    }
    long since(const char *what) const { return dummyaudio_count(type, what) - base.at(what); }
    std::map<std::string, long> all() const
    {
        std::map<std::string, long> delta;
        for (const char *what : {"opens", "closes", "starts", "stops"})
            delta[what] = since(what);
        return delta;
    }

private:
    static constexpr const char *kWords[] = {"scans", "opens",     "closes", "starts",
                                             "stops", "callbacks", "audible"};
    const char *type;
    std::map<std::string, long> base;
};

std::map<std::string, long> counts(long opens, long closes, long starts, long stops)
{
    return {{"opens", opens}, {"closes", closes}, {"starts", starts}, {"stops", stops}};
}

// Waits for a count that a device's thread raises; false after a generous
// deadline, so a fault fails the test instead of hanging it.
bool eventually(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The owner the extension would give: records the io callbacks it gets and
// writes a known value into every output.
struct Listener {
    std::mutex lock;
    std::condition_variable called;
    long calls = 0;
    std::vector<std::string> problems;
    int inputs = -1, outputs = -1, frames = -1;
    std::atomic<long> hardware{0};

    bool wait_for_calls(long n)
    {
        std::unique_lock<std::mutex> hold(lock);
        return called.wait_for(hold, std::chrono::seconds(30), [&] { return calls >= n; });
    }
};

void record_io(void *owner, const float *const *in, int32_t nin, float *const *out, int32_t nout,
               int32_t frames)
{
    auto *l = (Listener *)owner;
    std::string problem;
    for (int c = 0; c < nin; ++c) {
        for (int i = 0; i < frames; ++i) {
            if (in[c][i] != 0.0f)
                problem = "an input was not silent";
        }
    }
    for (int c = 0; c < nout; ++c) {
        for (int i = 0; i < frames; ++i)
            out[c][i] = 0.5f;
    }
    std::lock_guard<std::mutex> hold(l->lock);
    if (!problem.empty())
        l->problems.push_back(problem);
    l->inputs = nin;
    l->outputs = nout;
    l->frames = frames;
    ++l->calls;
    l->called.notify_all();
}

void record_hardware(void *owner) { ++((Listener *)owner)->hardware; }

TEST(AudioWrapperTypes, TheListIsSharedAndEndsWithTheDummy)
{
    object *list = (object *)object_new(_sym_nobox, S("jaw_typelist"));
    ASSERT_NE(list, nullptr);
    symbol **first = nullptr, **second = nullptr;
    long count1 = 0, count2 = 0;
    call(list, "gettypes", &first, &count1);
    call(list, "gettypes", &second, &count2);
    object_free(list);
    EXPECT_EQ(first, second);
    EXPECT_EQ(count1, count2);
    // The toolkit's types first, then the dummy (the probes add theirs after).
    std::vector<std::string> types = type_names();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], "ALSA");
    EXPECT_NE(std::find(types.begin() + 1, types.end(), "dummy"), types.end());
}

TEST(AudioWrapperTypes, UnknownTypeNamesItAndMakesNothing)
{
    ConsoleCapture console;
    EXPECT_EQ(make_wrapper(nullptr, S("no such type")), nullptr);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"unknown audio device type no such type"});
}

// The empty type picks the first type that makes its default device: a real
// one on a machine with sound hardware, the dummy on one without.
TEST(AudioWrapperTypes, EmptyTypeTakesTheFirstTypeWithADevice)
{
    std::string expected;
    for (const std::string &type : type_names()) {
        Wrapper w = wrapper_of(type.c_str());
        ASSERT_TRUE(w) << type;
        if (query_long(w.get(), "getnumoutputchannels") != -77) {
            expected = type;
            break;
        }
    }
    ASSERT_FALSE(expected.empty()) << "the dummy always has a device";
    Wrapper chosen(make_wrapper(nullptr, _sym_nothing));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::string(jaudiowrapper_typeprobe(chosen.get())->name), expected);
}

TEST(AudioWrapperDevices, NamesIndicesChannelsRatesAndSizesOfTheDummy)
{
    Wrapper w = wrapper_of("dummy");
    ASSERT_TRUE(w);
    DeviceCounts dummy("dummy");
    EXPECT_EQ(device_names(w.get(), 1), std::vector<std::string>{"Dummy Device"});
    EXPECT_EQ(device_names(w.get(), 0), std::vector<std::string>{"Dummy Device"});
    EXPECT_EQ(dummy.since("scans"), 2) << "each listing rescans";

    for (long output : {1, 0}) {
        long index = -1;
        void *answer = object_method(w.get(), S("getdefaultdeviceindex"), as_arg(output), &index);
        EXPECT_EQ(index, 0);
        EXPECT_EQ((long)(intptr_t)answer, 0);
    }

    EXPECT_EQ(query_long(w.get(), "getnuminputchannels"), 2);
    EXPECT_EQ(query_long(w.get(), "getnumoutputchannels"), 2);
    EXPECT_EQ(names(w.get(), "getinputchannelnames"),
              (std::vector<std::string>{"Input 1", "Input 2"}));
    EXPECT_EQ(names(w.get(), "getoutputchannelnames"),
              (std::vector<std::string>{"Output 1", "Output 2"}));

    double *rates = nullptr;
    long nrates = -1;
    call(w.get(), "getsamplerates", &rates, &nrates);
    EXPECT_EQ(take(rates, nrates), (std::vector<double>{44100, 48000, 96000}));
    int64_t *sizes = nullptr;
    long nsizes = -1;
    call(w.get(), "getvectorsizes", &sizes, &nsizes);
    EXPECT_EQ(take(sizes, nsizes), (std::vector<int64_t>{64, 128, 256, 512, 1024}));
    EXPECT_EQ(query_long(w.get(), "getdefaultvectorsize"), 512);
    EXPECT_EQ(query_double(w.get(), "getdefaultsamplerate"), 44100);
}

TEST(AudioWrapperDevices, CurrentIndicesAreZeroUntilADeviceIsChosenByName)
{
    const char *type = shaped_type("three devices", 3, 1, 1, {44100});
    Wrapper w = wrapper_of(type);
    ASSERT_TRUE(w);
    EXPECT_EQ(device_names(w.get(), 1),
              (std::vector<std::string>{"Device 1", "Device 2", "Device 3"}));
    EXPECT_EQ(query_long(w.get(), "getcurrentinputdeviceindex"), 0);
    EXPECT_EQ(query_long(w.get(), "getcurrentoutputdeviceindex"), 0);

    struct Case {
        const char *input, *output;
        long inputIndex, outputIndex;
    } cases[] = {
        {"Device 3", "Device 2", 2, 1},
        {"Device 1", "Device 3", 0, 2},
    };
    for (const Case &c : cases) {
        call(w.get(), "createdevice", S(c.input), S(c.output));
        EXPECT_EQ(query_long(w.get(), "getcurrentinputdeviceindex"), c.inputIndex) << c.input;
        EXPECT_EQ(query_long(w.get(), "getcurrentoutputdeviceindex"), c.outputIndex) << c.output;
    }
}

// A device the type cannot make leaves every query's answer as it was.
TEST(AudioWrapperDevices, WithoutADeviceEveryDeviceOperationDoesNothing)
{
    Wrapper w = wrapper_of("dummy");
    ASSERT_TRUE(w);
    call(w.get(), "createdevice", S("nowhere"), S("nothing"));
    DeviceCounts dummy("dummy");
    for (const char *query :
         {"getnuminputchannels", "getnumoutputchannels", "getdefaultvectorsize"})
        EXPECT_EQ(query_long(w.get(), query), -77) << query;
    EXPECT_EQ(query_double(w.get(), "getdefaultsamplerate"), -77);
    symbol **symbols = (symbol **)&dummy;
    long count = -77;
    for (const char *list :
         {"getinputchannelnames", "getoutputchannelnames", "getsamplerates", "getvectorsizes"}) {
        call(w.get(), list, &symbols, &count);
        EXPECT_EQ(count, -77) << list;
        EXPECT_EQ(symbols, (symbol **)&dummy) << list;
    }
    EXPECT_EQ(query_long(w.get(), "getcurrentinputdeviceindex"), 0);
    EXPECT_EQ(query_long(w.get(), "getcurrentoutputdeviceindex"), 0);
    call(w.get(), "start");
    call(w.get(), "setsamplerate", as_arg(48000));
    call(w.get(), "stop");
    EXPECT_EQ(dummy.all(), counts(0, 0, 0, 0));
    EXPECT_EQ(device_names(w.get(), 1), std::vector<std::string>{"Dummy Device"})
        << "the type still lists its devices";
}

// 44100 Hz when offered exactly, else the first rate; no rates leave the
// answer alone instead of reading past an empty list.
TEST(AudioWrapperDevices, DefaultRateIs44100WhenOfferedElseTheFirst)
{
    struct Case {
        const char *type;
        std::vector<double> rates;
        double expected;
    } cases[] = {
        {"rates with 44100 second", {22050, 44100, 48000}, 44100},
        {"rates without 44100", {48000, 96000}, 48000},
        {"rates near 44100", {44100.5, 88200}, 44100.5},
        {"no rates", {}, -77},
    };
    for (const Case &c : cases) {
        Wrapper w = wrapper_of(shaped_type(c.type, 1, 2, 2, c.rates));
        ASSERT_TRUE(w) << c.type;
        EXPECT_EQ(query_double(w.get(), "getdefaultsamplerate"), c.expected) << c.type;
    }
}

TEST(AudioWrapperDevices, ListsOfNothingAreEmptyArrays)
{
    Wrapper w = wrapper_of(shaped_type("no inputs", 1, 0, 1, {}));
    ASSERT_TRUE(w);
    EXPECT_EQ(query_long(w.get(), "getnuminputchannels"), 0);
    EXPECT_EQ(names(w.get(), "getinputchannelnames"), std::vector<std::string>{});
    double *rates = (double *)&w;
    long count = -1;
    call(w.get(), "getsamplerates", &rates, &count);
    EXPECT_EQ(count, 0);
    sysmem_freeptr(rates);
}

// Open, start, stop and the reopen rules, as the device sees them.
TEST(AudioWrapperPlaying, ANewRateOrSizeReopensAndRestartsOnlyWhatWasRunning)
{
    Wrapper w = wrapper_of("dummy");
    ASSERT_TRUE(w);
    DeviceCounts dummy("dummy");
    struct Step {
        const char *message;
        long value;
        std::map<std::string, long> since;
    } steps[] = {
        {"setsamplerate", 48000, counts(0, 0, 0, 0)},  // closed: kept for the open
        {"start", 0, counts(1, 0, 1, 0)},
        {"start", 0, counts(1, 0, 1, 0)},              // playing: neither reopened nor restarted
        {"setsamplerate", 48000, counts(1, 0, 1, 0)},  // the same rate: nothing
        {"setsamplerate", 96000, counts(2, 1, 2, 1)},  // playing: stop, close, open, start
        {"setvectorsize", 256, counts(3, 2, 3, 2)},
        {"setvectorsize", 256, counts(3, 2, 3, 2)},
        {"stop", 0, counts(3, 2, 3, 3)},               // stays open
        {"setsamplerate", 44100, counts(4, 3, 3, 3)},  // open, not playing: close, open
        {"start", 0, counts(4, 3, 4, 3)},              // already open
        {"stop", 0, counts(4, 3, 4, 4)},
    };
    for (const Step &s : steps) {
        if (s.value)
            call(w.get(), s.message, as_arg(s.value));
        else
            call(w.get(), s.message);
        EXPECT_EQ(dummy.all(), s.since) << s.message << " " << s.value;
    }
    call(w.get(), "createdevice", S("Dummy Device"), S("Dummy Device"));
    EXPECT_EQ(dummy.all(), counts(4, 4, 4, 4)) << "the old device closes as it goes";
    call(w.get(), "setsamplerate", as_arg(48000));
    EXPECT_EQ(dummy.all(), counts(4, 4, 4, 4)) << "the new device is closed";
}

TEST(AudioWrapperPlaying, TheIoCallbackGetsTheOwnerChannelsAndFrames)
{
    Listener owner;
    Wrapper w = wrapper_of("dummy", &owner);
    ASSERT_TRUE(w);
    DeviceCounts dummy("dummy");
    call(w.get(), "setvectorsize", as_arg(64));
    call(w.get(), "setiocallback", (void *)as_method(record_io));
    call(w.get(), "start");
    ASSERT_TRUE(owner.wait_for_calls(3));
    call(w.get(), "stop");
    std::lock_guard<std::mutex> hold(owner.lock);
    EXPECT_EQ(owner.inputs, 2);
    EXPECT_EQ(owner.outputs, 2);
    EXPECT_EQ(owner.frames, 64);
    EXPECT_EQ(owner.problems, std::vector<std::string>{});
    EXPECT_EQ(dummy.since("callbacks"), owner.calls);
    EXPECT_EQ(dummy.since("audible"), owner.calls) << "every block carried the owner's output";
}

TEST(AudioWrapperPlaying, WithoutAnIoCallbackTheDeviceRunsSilent)
{
    Wrapper w = wrapper_of("dummy");
    ASSERT_TRUE(w);
    DeviceCounts dummy("dummy");
    call(w.get(), "setvectorsize", as_arg(64));
    call(w.get(), "start");
    ASSERT_TRUE(eventually([&] { return dummy.since("callbacks") >= 3; }));
    call(w.get(), "stop");
    EXPECT_EQ(dummy.since("audible"), 0);
}

// A failed open says why and starts nothing; the next good rate plays.
TEST(AudioWrapperPlaying, AFailedOpenIsReportedAndNotStarted)
{
    Wrapper w = wrapper_of("dummy");
    ASSERT_TRUE(w);
    DeviceCounts dummy("dummy");
    ConsoleCapture console;
    call(w.get(), "setsamplerate", as_arg(12345));
    call(w.get(), "start");
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"The dummy device has no sample rate of 12345 Hz"});
    EXPECT_EQ(dummy.all(), counts(0, 0, 0, 0));
    call(w.get(), "setsamplerate", as_arg(48000));
    call(w.get(), "start");
    EXPECT_EQ(dummy.all(), counts(1, 0, 1, 0));
    console.clear();
    call(w.get(), "setvectorsize", as_arg(100));  // reopened while playing, and refused
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"The dummy device has no buffer size of 100 samples"});
    EXPECT_EQ(dummy.all(), counts(1, 1, 1, 1));
}

TEST(AudioWrapperPlaying, TheHardwareCallbackHearsListChangesUntilTheWrapperGoes)
{
    Listener owner;
    object *w = make_wrapper(&owner, S("dummy"));
    ASSERT_NE(w, nullptr);
    dummyaudio_announcechange("dummy");
    EXPECT_EQ(owner.hardware.load(), 0) << "no callback installed";
    call(w, "sethardwarecallback", (void *)as_method(record_hardware));
    dummyaudio_announcechange("dummy");
    EXPECT_EQ(owner.hardware.load(), 1);
    object_free(w);
    dummyaudio_announcechange("dummy");
    EXPECT_EQ(owner.hardware.load(), 1) << "a freed wrapper no longer listens";
}

void count_a(void *owner, const float *const *, int32_t, float *const *, int32_t, int32_t)
{
    ++((std::atomic<long> *)owner)[0];
}
void count_b(void *owner, const float *const *, int32_t, float *const *, int32_t, int32_t)
{
    ++((std::atomic<long> *)owner)[1];
}

// The extension may change the io callback while the device plays, and may
// free the wrapper mid-stream: the device's thread sees one callback or the
// other, whole, and the free stops the device before the wrapper goes.
TEST(AudioWrapperThreads, TheIoCallbackChangesWhileTheDevicePlays)
{
    std::atomic<long> calls[2] = {0, 0};
    object *w = make_wrapper(calls, S("dummy"));
    ASSERT_NE(w, nullptr);
    DeviceCounts dummy("dummy");
    call(w, "setvectorsize", as_arg(64));
    call(w, "setiocallback", (void *)as_method(count_a));
    call(w, "start");
    ASSERT_TRUE(eventually([&] { return calls[0] >= 2; }));
    call(w, "setiocallback", (void *)as_method(count_b));
    ASSERT_TRUE(eventually([&] { return calls[1] >= 2; }));
    call(w, "setiocallback", nullptr);
    call(w, "setiocallback", (void *)as_method(count_a));
    const long a = calls[0];
    ASSERT_TRUE(eventually([&] { return calls[0] >= a + 2; }));
    object_free(w);
    EXPECT_EQ(dummy.all(), counts(1, 1, 1, 1));
    EXPECT_GE(dummy.since("callbacks"), calls[0] + calls[1]);
}

// A wrapper whose owner is kept for the run (an audio preview's patcher) is
// still playing when the program quits and its types go: the device's
// thread, which reads its type, is stopped and joined first, and the
// wrapper freed after that touches no type. A fresh process: the quit tasks
// end the wrapper types for the whole program.
TEST(AudioWrapperThreads, QuittingStopsTheDevicesOfWrappersStillPlaying)
{
    kivtest::in_fresh_process([] {
        Listener owner;
        object *w = make_wrapper(&owner, S("dummy"));
        ASSERT_NE(w, nullptr);
        call(w, "setvectorsize", as_arg(64));
        call(w, "setiocallback", (void *)as_method(record_io));
        call(w, "start");
        ASSERT_TRUE(owner.wait_for_calls(3));
        quittask_exec();
        long after = 0;
        {
            std::lock_guard<std::mutex> hold(owner.lock);
            after = owner.calls;
        }
        object_free(w);
        std::lock_guard<std::mutex> hold(owner.lock);
        EXPECT_EQ(owner.calls, after) << "no callback once the quit tasks have run";
    });
}

}  // namespace
