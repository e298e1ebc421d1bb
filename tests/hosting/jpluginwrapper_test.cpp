// The plug-in wrapper on real plug-ins: the test VST3 built beside the tests
// (gain + MIDI echo, so its output is known exactly), an LV2 bundle and a
// VST 2 plug-in from the system. A fake owner answers the three callbacks.

#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/lockfreequeue.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "realplugins.h"

namespace {

using namespace realplugins;

namespace fs = std::filesystem;

// The owner's transport record: only these fields are read, at these bytes.
struct Transport {
    // The padding arrays give each named field its byte: 24 unused bytes put position at 24, and
    // 48 + 24 put intobar at 72. Resizing one array moves every field after it.
    char unused0[24];
    double position;
    int64_t numerator;
    int64_t denominator;
    char unused1[24];
    double intobar;
    char unused2[16];
    int64_t flags;
    char unused3[16];
    double tempo;
};
// The wrapper reads the record by byte offset, not through this type, so a shifted field would
// silently feed it wrong numbers. These checks turn that into a build error.
static_assert(offsetof(Transport, position) == 24);
static_assert(offsetof(Transport, numerator) == 32);
static_assert(offsetof(Transport, denominator) == 40);
static_assert(offsetof(Transport, intobar) == 72);
static_assert(offsetof(Transport, flags) == 96);
static_assert(offsetof(Transport, tempo) == 120);

// The fake owner: records the callbacks and hands out its transport record.
struct Owner {
    // Has to stay the first member: the tests pass an Owner as an object pointer and the class
    // allocates it as one.
    object ob;
    // Borrowed, usually from a test's stack. Null means the owner has no transport to give.
    Transport *transport;
    // Nothing here sets the counters or pointers at creation. The tests count from zero and test
    // for null, so they rely on object_alloc handing out zeroed memory.
    long parameterchanges;
    int32_t lastindex;
    float lastvalue;
    long processorchanges;
    // For the free test: set by "timeupdate" on the audio thread.
    std::atomic<bool> *entered;
    // The wrapper whose instance the waiting callback watches; it has to be set before entered
    // arms the wait.
    object *waitfor;
    // Set once that instance is gone, while the block is still running, so the freeing thread can
    // tell that it waited.
    std::atomic<bool> *left;
};

void owner_parameterchanged(Owner *o, int32_t index, float value)
{
    // Counts each report but keeps just the latest index and value, so a test has to look before
    // it causes another change.
    ++o->parameterchanges;
    o->lastindex = index;
    o->lastvalue = value;
}

// Carries no detail; a test reads what changed, such as the delay, from the wrapper's attributes.
void owner_processorchanged(Owner *o) { ++o->processorchanges; }

// While the free test runs, the first call waits inside the block until the
// wrapper has let go of its instance: a free that did not wait for the block
// would delete the instance under it.
void owner_timeupdate(Owner *o, void **record)
{
    *record = o->transport;
    // With entered null, as in all tests but the free test, the callback returns at once.
    // Otherwise exchange returns the old value, so the first call gets false and waits while later
    // calls get true and pass. The same exchange tells the main thread that the block is inside.
    if (o->entered && !o->entered->exchange(true)) {
        // Ends when the wrapper no longer holds an instance. The free therefore has to take the
        // instance away before it waits for the block; in the other order both threads would wait
        // for ever.
        while (jpluginwrapper_instanceprobe(o->waitfor))
            std::this_thread::yield();
        // Stored before the callback returns, hence before the block can end. A free that waited
        // for the block must find it true.
        o->left->store(true);
    }
}

kivclass *owner_class()
{
    // The static local registers the class once per process, however many owners the tests make.
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.pluginowner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0, 0);
        // The method names are what the wrapper sends to its owner, so they have to match its
        // messages letter for letter.
        class_addmethod(k, kivtest::as_method(owner_parameterchanged), "parameterchanged",
                        ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(owner_processorchanged), "processorchanged",
                        ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(owner_timeupdate), "timeupdate", ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// Declare it before the Wrapper that uses it: locals are destroyed in reverse order, so the
// wrapper goes first and can still call its owner while it is being freed.
struct OwnerPtr {
    Owner *o = (Owner *)object_alloc(owner_class());
    ~OwnerPtr() { object_free(o); }
    object *get() const { return (object *)o; }
};

object *make_wrapper(const char *format, const std::string &file, object *owner,
                     const char *name = "", long id = 0)
{
    // Splits the path into a folder number and a file name: "/a/b/mda.lv2" becomes the number for
    // "/a/b" plus "mda.lv2".
    fs::path p(file);
    short folder = 0;
    // An unknown folder also gives null, but without reaching the wrapper. The failure test
    // compares the console text too, so this null cannot pass there for a refused plug-in.
    if (path_fromnativefolder(p.parent_path().c_str(), &folder) != 0)
        return nullptr;
    // Arguments travel as pointer-sized values, hence the casts of folder and id through intptr_t.
    // The string from p.filename() lives until the end of this statement, which covers the call.
    return (object *)object_new(_sym_nobox, S("jpluginwrapper"), S(format), p.filename().c_str(),
                                (void *)(intptr_t)folder, owner, name, (void *)(intptr_t)id);
}

struct Wrapper {
    object *x;
    explicit Wrapper(object *w) : x(w) {}
    ~Wrapper()
    {
        // Creation may have given null; the tests build the Wrapper first and assert on x
        // afterwards, so the destructor has to cope with both.
        if (x)
            object_free(x);
    }
};

std::string text(object *x, const char *message, long index)
{
    // Starts as null so that a message which writes nothing shows up as "(null)", which the tests
    // compare against. Building a std::string from the null itself would be undefined. The
    // returned string is a copy, independent of the wrapper's buffer.
    const char *out = nullptr;
    object_method(x, S(message), (void *)(intptr_t)index, &out);
    return out ? out : "(null)";
}

std::string text(object *x, const char *message)
{
    const char *out = nullptr;
    object_method(x, S(message), &out);
    return out ? out : "(null)";
}

double parameter(object *x, long index)
{
    // -1 marks a message that wrote nothing; none of the tests expects that value.
    double v = -1;
    object_method(x, S("getparameter"), (void *)(intptr_t)index, &v);
    return v;
}

void set_parameter(object *x, long index, double value)
{
    // A double cannot travel through object_method: the extension calls the
    // method's function itself.
    method m = object_getmethod(x, S("setparameter"));
    // The type has to match the method's real signature exactly, because the double is passed
    // differently from the integers. The step through void (*)(void) is the usual way to convert
    // between unrelated function types without a compiler warning.
    reinterpret_cast<void (*)(object *, long, double)>(reinterpret_cast<void (*)(void)>(m))(
        x, index, value);
}

long attr(object *x, const char *name) { return (long)object_attr_getlong(x, S(name)); }

void perform(object *x, std::vector<std::vector<float>> &channels, t_lockfreequeue *in = nullptr,
             t_lockfreequeue *out = nullptr)
{
    // Holds one pointer per channel into the caller's vectors, so the wrapper writes its output
    // over the input. The caller keeps a copy if it needs the input later.
    std::vector<float *> pointers;
    for (auto &c : channels)
        pointers.push_back(c.data());
    // The block length is taken from channel 0, so there has to be at least one channel and the
    // others have to be as long.
    object_method(x, S("perform"), pointers.data(), (void *)(intptr_t)pointers.size(),
                  (void *)(intptr_t)channels[0].size(), in, out);
}

std::vector<std::vector<float>> sine_block(int channels, int samples, int offset)
{
    // The sample value depends on offset + i, so consecutive blocks join without a jump: offset 64
    // starts where a 64-sample block at offset 0 ended. Each channel is shifted by one radian, so
    // swapped channels would be noticed. Equal arguments give equal samples, which lets a test
    // rebuild its input.
    std::vector<std::vector<float>> block(channels, std::vector<float>(samples));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block[c][i] = 0.5f * std::sin(0.05f * (float)(offset + i) + (float)c);
    return block;
}

struct QueuePtr {
    t_lockfreequeue *q;
    // Room for count entries of four bytes each, the size that push and drain work with.
    explicit QueuePtr(long count) : q(lockfreequeue_new(count, 4)) {}
    ~QueuePtr()
    {
        // Works on the queue, so it has to come before the memory of the queue itself is released.
        lockfreequeue_free(q);
        sysmem_freeptr(q);
    }
    void push(std::vector<uint8_t> e)
    {
        // Pads a short event with zeros to the entry size: {0xC5, 0x07} goes in as C5 07 00 00.
        // Without it the push would read past the end of the vector.
        e.resize(4);
        lockfreequeue_push(q, e.data());
    }
    std::vector<std::vector<uint8_t>> drain()
    {
        std::vector<std::vector<uint8_t>> all;
        uint8_t e[4];
        // Pops until the queue reports something other than OK, so it returns the entries in order
        // and leaves the queue empty.
        while (lockfreequeue_pop(q, e) == LOCKFREEQUEUE_OK)
            all.push_back({e[0], e[1], e[2], e[3]});
        return all;
    }
};

// ---- creation, attributes, parameters and programs ------------------------

struct PluginCase {
    const char *format;
    std::string file;
    const char *name;        // given at creation
    const char *pluginname;  // as the instance names itself
    long inputs, outputs;
};

class RealPlugin : public testing::TestWithParam<PluginCase>
{
};

TEST_P(RealPlugin, LoadsByFormatAndFileAndListsAndSetsItsParametersAndPrograms)
{
    const PluginCase &c = GetParam();
    OwnerPtr owner;
    Wrapper w(make_wrapper(c.format, c.file, owner.get(), c.name));
    // Has to stop the test here, since everything below sends messages to the object.
    ASSERT_NE(w.x, nullptr);
    EXPECT_EQ(text(w.x, "getpluginname"), c.pluginname);
    EXPECT_EQ(attr(w.x, "numinputs"), c.inputs);
    EXPECT_EQ(attr(w.x, "numoutputs"), c.outputs);
    EXPECT_EQ(attr(w.x, "uniqueid"), 0);
    EXPECT_EQ(attr(w.x, "listwindow"), 1);
    EXPECT_EQ(attr(w.x, "dirty"), 0);

    const long count = attr(w.x, "parametercount");
    ASSERT_GT(count, 0);
    for (long i = 0; i < count; ++i) {
        const std::string name = text(w.x, "getparametername", i);
        EXPECT_NE(name, "(null)");
        EXPECT_NE(text(w.x, "getparametertext", i), "(null)");
        EXPECT_NE(text(w.x, "getparameterlabel", i), "(null)");
        // Looks each name up again and expects its own index, which holds just when no two
        // parameters of the plug-in share a name.
        EXPECT_EQ((long)object_method(w.x, S("getparameterindex"), S(name.c_str())), i) << name;
    }
    EXPECT_EQ((long)object_method(w.x, S("getparameterindex"), S("no such parameter")), -1);

    // A value set comes back (within the plug-in's own steps) and tells the owner.
    set_parameter(w.x, 0, 0.25);
    EXPECT_NEAR(parameter(w.x, 0), 0.25, 0.01);
    // At least one report, not exactly one, since the plug-ins differ. It also gives the next line
    // its meaning: lastindex is 0 in an owner that was never called.
    EXPECT_GE(owner.o->parameterchanges, 1);
    EXPECT_EQ(owner.o->lastindex, 0);

    const long programs = attr(w.x, "programcount");
    for (long i = 0; i < programs; ++i)
        EXPECT_NE(text(w.x, "getprogramname", i), "(null)");
    // A plug-in may have no programs or a single one; index 1 exists from two programs on.
    if (programs > 1)
        object_method(w.x, S("setprogram"), (void *)1);
}

INSTANTIATE_TEST_SUITE_P(
    Wrapper, RealPlugin,
    testing::Values(PluginCase{"VST3", kGainPlugin, "", "KivTestGain", 2, 2},
                    PluginCase{"LV2", kLV2Bundle, kOverdriveUri, "MDA Overdrive", 2, 2},
                    PluginCase{"VST", kEarlyReflections, "", "Dragonfly Early Reflections", 2, 2}),
    [](const auto &p) { return std::string(p.param.format); });

TEST(PluginWrapper, TheGainPluginDescribesItselfAndItsGainParameter)
{
    OwnerPtr owner;
    // The format's name is found in any letter case.
    Wrapper w(make_wrapper("vst3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    // No plug-in name was given, so the title is the file's name and not "KivTestGain".
    EXPECT_EQ(object_attr_getsym(w.x, S("title")), S(fs::path(kGainPlugin).filename().c_str()));
    EXPECT_EQ(attr(w.x, "acceptsmidi"), 1);
    EXPECT_EQ(attr(w.x, "producesmidi"), 1);
    EXPECT_EQ(attr(w.x, "issynth"), 0);
    EXPECT_EQ(attr(w.x, "haseditor"), 0);
    EXPECT_EQ(attr(w.x, "initialdelay"), 0);
    EXPECT_EQ(attr(w.x, "savesuserpresets"), 0);
    EXPECT_EQ(attr(w.x, "programcount"), 2);
    EXPECT_EQ(text(w.x, "getprogramname", 1), "Quarter");
    EXPECT_EQ(text(w.x, "getparametername", 0), "Gain");
    EXPECT_EQ(text(w.x, "getparameterlabel", 0), "x");
    EXPECT_EQ(parameter(w.x, 0), 0.5);
    // Starts as a value that is neither null nor a table, so the null expected below proves that
    // the message wrote it.
    t_hashtab *idtab = (t_hashtab *)-1;
    object_method(w.x, S("getidtab"), &idtab);
    EXPECT_EQ(idtab, nullptr);  // the file holds one plug-in
    EXPECT_EQ((long)object_method(w.x, S("canclose")), 1);

    // What the plug-in told at creation cannot be set from outside.
    for (const char *name : {"acceptsmidi", "producesmidi", "parametercount", "programcount",
                             "presetcount", "haseditor", "issynth", "uniqueid", "initialdelay",
                             "numinputs", "savesuserpresets", "numoutputs"}) {
        // The result of the set is not looked at; what counts is that the value reads the same
        // afterwards as before.
        const long before = attr(w.x, name);
        atom v;
        atom_setlong(&v, 77);
        object_attr_setvalueof(w.x, S(name), 1, &v);
        EXPECT_EQ(attr(w.x, name), before) << name;
    }
}

TEST(PluginWrapper, ABundleOfSeveralPluginsGivesTheFirstAndAnIdTableOfAll)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("LV2", kLV2Bundle, owner.get(), "", 12345));
    ASSERT_NE(w.x, nullptr);
    // An empty plug-in name gives the file name as title; an id no plug-in
    // has falls back to the first.
    EXPECT_EQ(object_attr_getsym(w.x, S("title")), S("mda.lv2"));
    t_hashtab *idtab = nullptr;
    object_method(w.x, S("getidtab"), &idtab);
    ASSERT_NE(idtab, nullptr);
    // The table covers the whole bundle even though the wrapper hosts one plug-in of it.
    EXPECT_GE(hashtab_getsize(idtab), 30);

    Wrapper named(make_wrapper("LV2", kLV2Bundle, owner.get(), kOverdriveUri));
    ASSERT_NE(named.x, nullptr);
    // The title is the name as given, here the URI, while "getpluginname" gives the plug-in's own
    // name.
    EXPECT_EQ(object_attr_getsym(named.x, S("title")), S(kOverdriveUri));
    EXPECT_EQ(attr(named.x, "issynth"), 0);

    // An id from the table picks its plug-in out of the bundle, and "issynth"
    // is that plug-in's.
    long id = 0;
    // The table maps a plug-in's name to its id; a return of 0 means the name was found.
    ASSERT_EQ(hashtab_lookuplong(idtab, S("MDA JX10"), &id), 0);
    Wrapper synth(make_wrapper("LV2", kLV2Bundle, owner.get(), "", (long)id));
    ASSERT_NE(synth.x, nullptr);
    EXPECT_EQ(text(synth.x, "getpluginname"), "MDA JX10");
    EXPECT_EQ(attr(synth.x, "issynth"), 1);
}

TEST(PluginWrapper, EachCreationFailureWritesItsLineAndGivesNoObject)
{
    kivtest::TempTree tree;
    // Exists but holds no plug-in, so it gets past the search for the file and fails later, with
    // another line than the missing one.
    const fs::path junk = tree.file("notaplugin.vst3", "no plug-in here");
    // A bundle whose manifest nests blank nodes deeper than the toolkit's
    // reader can recurse is never handed to it.
    std::string deep = "<urn:a> <urn:b> ";
    for (int i = 0; i < 20000; ++i)
        deep += "[ <urn:p> ";
    // The bundle is the folder that holds the manifest, hence the parent of the file just written.
    const fs::path hostile = tree.file("evil.lv2/manifest.ttl", deep).parent_path();
    struct Case {
        const char *format;
        std::string file;
        std::string line;
        const char *name;
    };
    const Case cases[] = {
        {"AudioUnit", kGainPlugin, "AudioUnit: not a valid plug-in format", ""},
        {"VST3", (fs::path(kGainPlugin).parent_path() / "missing.vst3").string(),
         "missing.vst3: plugin file not found", ""},
        {"VST3", junk.string(), "notaplugin.vst3: no format VST3 exists", ""},
        // A plug-in name the file does not hold finds no plug-in.
        {"LV2", kLV2Bundle, "mda.lv2: no format LV2 exists", "urn:nowhere:plugin"},
        {"LV2", hostile.string(),
         "evil.lv2: failed, not read: manifest.ttl: blank nodes or lists nested deeper than 64",
         ""},
        {"VST3", kGainPlugin, fs::path(kGainPlugin).filename().string() + ": no format VST3 exists",
         "NoSuchGain"},
    };
    for (const Case &c : cases) {
        OwnerPtr owner;
        // Starts after the owner is made and ends with each case, so it holds what this one
        // creation wrote.
        kivtest::ConsoleCapture console;
        EXPECT_EQ(make_wrapper(c.format, c.file, owner.get(), c.name), nullptr) << c.line;
        // Compares the whole list, so a second line fails the test just as a missing one does.
        EXPECT_EQ(console.texts(), std::vector<std::string>{c.line});
    }
}

// The formats are set up when the first plug-in is asked for. A bundle in
// the user's LV2 folder that the toolkit's reader could not survive is then
// listed as failed and keeps the LV2 format out (the toolkit reads every
// bundle there as the format is made); the other formats work.
TEST(PluginWrapperFormats, AFailingBundleInTheUsersFolderIsListedAndTheOtherFormatsWork)
{
    // Setup happens once per process, so the bundle below would come too late if a wrapper had
    // already been asked for. The test runs its checks just when it comes first in its process.
    if (jpluginwrapper_formatsprobe())
        GTEST_SKIP() << "the formats were set up by an earlier test of this process";
    const fs::path bundle = fs::path(std::getenv("HOME")) / ".lv2" / "evil.lv2";
    fs::create_directories(bundle);
    std::string deep = "<urn:a> <urn:b> ";
    for (int i = 0; i < 20000; ++i)
        deep += "[ <urn:p> ";
    // The stream is a temporary and closes at the end of this statement, so the whole manifest is
    // on disk before the first wrapper is made.
    std::ofstream(bundle / "manifest.ttl") << deep;
    {
        OwnerPtr owner;
        kivtest::ConsoleCapture console;
        Wrapper gain(make_wrapper("VST3", kGainPlugin, owner.get()));
        EXPECT_NE(gain.x, nullptr);
        EXPECT_EQ(make_wrapper("LV2", kLV2Bundle, owner.get()), nullptr);
        // The first two lines come from the setup that the VST3 request starts, the last from the
        // LV2 request. Asking in the other order would still set up the formats, but the lines
        // would belong to another request.
        EXPECT_EQ(console.texts(),
                  (std::vector<std::string>{
                      "LV2 bundle failed, not read: " + bundle.string() +
                          ": manifest.ttl: blank nodes or lists nested deeper than 64",
                      "LV2 plug-ins are off until the failing bundles are removed",
                      "LV2: not a valid plug-in format"}));
    }
    fs::remove_all(bundle.parent_path());
}

TEST(PluginWrapper, WindowRectTakesFourValuesAndRefusesFewer)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("VST3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    atom four[4], three[3];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(four + i, 10.0 * (i + 1));
    for (int i = 0; i < 3; ++i)
        atom_setfloat(three + i, 10.0 * (i + 1));
    // Three values have to give an error, so the return is expected to be non-zero; 0 means
    // accepted.
    EXPECT_NE(object_attr_setvalueof(w.x, S("windowrect"), 3, three), 0);
    EXPECT_EQ(object_attr_setvalueof(w.x, S("windowrect"), 4, four), 0);
    double rect[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(w.x, S("windowrect"), 4, rect), 4);
    // The reading is 0, 0, 500, 200 and not the 10, 20, 30, 40 just passed: a return of 0 says
    // that the count was accepted, not that these numbers can be read back.
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{0, 0, 500, 200}));
}

// ---- processing --------------------------------------------------------------

TEST(PluginWrapper, TheGainPluginScalesABlockInPlaceExactly)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("VST3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    object_method(w.x, S("setsamplerateandvectorsize"), (void *)44100, (void *)64);
    for (double gain : {0.5, 0.25, 1.0}) {
        // The first pass sets nothing, so it checks the gain of 0.5 that the plug-in starts with.
        if (gain != 0.5)
            set_parameter(w.x, 0, gain);
        auto block = sine_block(2, 64, 0);
        // Copied before the call, because perform overwrites the block.
        const auto input = block;
        perform(w.x, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(block[c][i], input[c][i] * (float)gain) << gain << " " << c << " " << i;
    }
    // A program sets the gain as well.
    object_method(w.x, S("setprogram"), (void *)1);
    auto block = sine_block(2, 64, 0);
    const auto input = block;
    perform(w.x, block);
    // The loop left the gain at 1, so a factor of 0.25 can come just from program 1, "Quarter".
    EXPECT_EQ(block[1][7], input[1][7] * 0.25f);
}

TEST(PluginWrapper, ThirdPartyPluginsGiveFiniteSoundAndTheSameForTheSameInput)
{
    struct Case {
        const char *format;
        const char *file;
        const char *name;
    };
    for (const Case &c :
         {Case{"LV2", kLV2Bundle, kOverdriveUri}, Case{"VST", kEarlyReflections, ""}}) {
        std::vector<std::vector<std::vector<float>>> outputs;
        // Each run makes a new owner and wrapper, so no tail or filter state from the first run
        // reaches the second.
        for (int run = 0; run < 2; ++run) {
            OwnerPtr owner;
            Wrapper w(make_wrapper(c.format, c.file, owner.get(), c.name));
            ASSERT_NE(w.x, nullptr) << c.file;
            object_method(w.x, S("setsamplerateandvectorsize"), (void *)44100, (void *)64);
            std::vector<std::vector<float>> all(2);
            // 32 blocks of 64 give 2048 samples per channel, and the offset b * 64 keeps the sine
            // continuous across them.
            for (int b = 0; b < 32; ++b) {
                auto block = sine_block(2, 64, b * 64);
                perform(w.x, block);
                for (int ch = 0; ch < 2; ++ch)
                    all[ch].insert(all[ch].end(), block[ch].begin(), block[ch].end());
            }
            outputs.push_back(all);
        }
        double energy = 0;
        for (const auto &ch : outputs[0])
            for (float v : ch) {
                ASSERT_TRUE(std::isfinite(v)) << c.file;
                energy += (double)v * v;
            }
        // Silence would be finite and identical in both runs, so the sum of squares has to show
        // that there was sound.
        EXPECT_GT(energy, 1e-3) << c.file;
        EXPECT_EQ(outputs[0], outputs[1]) << c.file;
    }
}

TEST(PluginWrapper, MidiGoesInThroughOneQueueAndTheEchoComesOutThroughTheOther)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("VST3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    object_method(w.x, S("setsamplerateandvectorsize"), (void *)44100, (void *)64);
    QueuePtr in(16), out(16);
    in.push({0x90, 0x3C, 0x64});
    in.push({0x80, 0x3C, 0x00});
    auto block = sine_block(2, 64, 0);
    perform(w.x, block, in.q, out.q);
    // One block has to take every waiting event; anything left would arrive a block late.
    EXPECT_TRUE(in.drain().empty());
    EXPECT_EQ(out.drain(),
              (std::vector<std::vector<uint8_t>>{{0x90, 0x3C, 0x64, 0}, {0x80, 0x3C, 0x00, 0}}));
    // Null queues: nothing goes in, nothing comes out, the audio still runs.
    perform(w.x, block, nullptr, nullptr);
    // The block is the output of the first perform, so the gain of 0.5 has now been applied twice:
    // 0.5 * 0.5 = 0.25 of the original sine.
    EXPECT_EQ(block[0][3], sine_block(2, 64, 0)[0][3] * 0.25f);
}

TEST(PluginWrapper, QueuedEventsBecomeTwoOrThreeBytesAtTheBlockStart)
{
    QueuePtr in(16);
    in.push({0x90, 0x3C, 0x64});  // note on
    in.push({0xC5, 0x07});        // program change
    in.push({0xD0, 0x40});        // channel pressure
    in.push({0xB1, 0x07, 0x7F});  // controller
    unsigned char bytes[16] = {};
    // The positions start at -1 so that the expected zeros prove that the probe wrote them.
    long lengths[4] = {}, positions[4] = {-1, -1, -1, -1};
    ASSERT_EQ(jpluginwrapper_queueprobe(in.q, bytes, lengths, positions, 4), 4);
    // The status byte decides the length: 0xC5 and 0xD0 carry one data byte and give 2, while 0x90
    // and 0xB1 carry two and give 3. The zero padding from push is not counted.
    EXPECT_EQ(std::vector<long>(lengths, lengths + 4), (std::vector<long>{3, 2, 2, 3}));
    EXPECT_EQ(std::vector<long>(positions, positions + 4), (std::vector<long>{0, 0, 0, 0}));
    // Each event takes four bytes in the output whatever its length, so the second one starts at
    // 4, not at 3.
    EXPECT_EQ(bytes[4], 0xC5);
    EXPECT_EQ(bytes[5], 0x07);
    // An empty queue and no queue both give an empty buffer.
    EXPECT_EQ(jpluginwrapper_queueprobe(in.q, bytes, lengths, positions, 4), 0);
    EXPECT_EQ(jpluginwrapper_queueprobe(nullptr, bytes, lengths, positions, 4), 0);
}

TEST(PluginWrapper, BufferedEventsLeaveAsThreeBytesAndAZero)
{
    const unsigned char events[] = {0xC5, 0x07,                          // program change
                                    0xF0, 0x7E, 0x01, 0x02, 0x03, 0xF7,  // system exclusive
                                    0x90, 0x3C, 0x64};
    // The events lie end to end without gaps, so the lengths alone mark where each begins: at 0, 2
    // and 8.
    const long lengths[] = {2, 6, 3};
    QueuePtr out(16);
    jpluginwrapper_bufferprobe(events, lengths, 3, out.q);
    // The short event is filled with zeros, and the six-byte system exclusive is cut to its first
    // three bytes, so its closing 0xF7 is lost.
    EXPECT_EQ(out.drain(), (std::vector<std::vector<uint8_t>>{
                               {0xC5, 0x07, 0, 0}, {0xF0, 0x7E, 0x01, 0}, {0x90, 0x3C, 0x64, 0}}));
    // A full queue keeps what fitted and drops the rest.
    QueuePtr small(2);
    jpluginwrapper_bufferprobe(events, lengths, 3, small.q);
    // A queue made for two entries really holds two, so the third event is the one dropped.
    EXPECT_EQ(small.drain().size(), 2u);
}

// ---- the owner's callbacks ------------------------------------------------

TEST(PluginWrapper, TheTransportRecordBecomesThePlayHeadsPosition)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("VST3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    // One slot for each of the ten bits in present: bit i says whether out[i] holds a value.
    double out[10];
    long present = 0;
    // No record: no position.
    EXPECT_EQ(jpluginwrapper_positionprobe(w.x, out, &present), 0);

    Transport t{};
    t.position = 9.5;
    t.intobar = 1.5;
    t.numerator = 0x100000003;  // only the low 32 bits count
    t.denominator = 8;
    t.tempo = 96;
    owner.o->transport = &t;
    // Each name is the bit of one slot, in slot order, except Flags, which covers the last two
    // slots, 8 and 9.
    enum {
        Bpm = 1,
        Num = 2,
        Den = 4,
        Seconds = 8,
        Origin = 16,
        Ppq = 32,
        Bar = 64,
        Fps = 128,
        Flags = 256 | 512
    };
    struct Case {
        int64_t flags;
        long present;
        std::vector<double> expected;  // the fields present, in order
    };
    // With flags 0, the time fields, the frame rate and the two flag slots remain. Bit 2 adds the
    // position, 9.5, and the start of its bar, 9.5 - 1.5 = 8. With 4, 8 and 16 set as well, tempo
    // and both halves of the time signature appear and slot 8 turns from 0 to 1, so all ten bits
    // are present: 1023.
    const Case cases[] = {
        {0, Seconds | Origin | Fps | Flags, {0, 0, 99 /* fpsUnknown */, 0, 0}},
        {2, Seconds | Origin | Ppq | Bar | Fps | Flags, {0, 0, 9.5, 8.0, 99, 0, 0}},
        {2 | 4 | 8 | 16, 1023, {96, 3, 8, 0, 0, 9.5, 8.0, 99, 1, 0}},
    };
    for (const Case &c : cases) {
        // The same record is changed between probes, so each probe has to ask the owner again and
        // not reuse an earlier answer.
        t.flags = c.flags;
        ASSERT_EQ(jpluginwrapper_positionprobe(w.x, out, &present), 1);
        EXPECT_EQ(present, c.present) << c.flags;
        std::vector<double> got;
        // Skips the slots whose bit is clear, so whatever they hold does not affect the
        // comparison.
        for (int i = 0; i < 10; ++i)
            if (present & (1L << i))
                got.push_back(out[i]);
        EXPECT_EQ(got, c.expected) << c.flags;
    }
}

TEST(PluginWrapper, ALatencyChangeTellsTheOwnerTheProcessorChanged)
{
    OwnerPtr owner;
    Wrapper w(make_wrapper("VST3", kGainPlugin, owner.get()));
    ASSERT_NE(w.x, nullptr);
    object_method(w.x, S("setlatency"), (void *)32);
    // Exactly one report for one change, and the new delay can already be read from the attribute
    // when the message returns.
    EXPECT_EQ(owner.o->processorchanges, 1);
    EXPECT_EQ(attr(w.x, "initialdelay"), 32);

    set_parameter(w.x, 0, 0.75);
    EXPECT_EQ(owner.o->lastindex, 0);
    EXPECT_EQ(owner.o->lastvalue, 0.75f);
}

// ---- destruction --------------------------------------------------------------

TEST(PluginWrapperThreads, FreeWaitsForABlockRunningOnAnotherThread)
{
    OwnerPtr owner;
    // A bare pointer instead of a Wrapper, because the test frees the object itself and a second
    // free would follow.
    object *x = make_wrapper("VST3", kGainPlugin, owner.get());
    ASSERT_NE(x, nullptr);
    object_method(x, S("setsamplerateandvectorsize"), (void *)44100, (void *)64);
    Transport t{};
    std::atomic<bool> entered{false}, left{false};
    owner.o->transport = &t;
    owner.o->waitfor = x;
    owner.o->left = &left;
    // Arms the wait in the callback, so it comes after the fields the callback uses. All of them
    // are set before the thread starts, which makes them visible to it.
    owner.o->entered = &entered;

    // The block asks the owner for the transport from inside the instance
    // and stays there until the free has taken the instance away.
    std::thread audio([&] {
        auto block = sine_block(2, 64, 0);
        perform(x, block);
    });
    // Frees no earlier than when the block is known to be inside the callback; otherwise the free
    // could finish before the block began and prove nothing.
    while (!entered.load())
        std::this_thread::yield();
    // The free takes the instance away, the callback sees that and sets left, the block ends, and
    // then the free returns.
    object_free(x);
    // An EXPECT, not an ASSERT: leaving the test here would destroy a thread that is not joined,
    // which ends the process.
    EXPECT_TRUE(left.load());
    audio.join();
}

}  // namespace
