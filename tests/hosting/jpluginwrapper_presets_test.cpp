// The plug-in wrapper's presets and state blobs on real plug-ins: two VST 2
// reverbs from the system (one keeps its programs as parameters, one as a
// chunk of its own), an LV2 plug-in and the VST3 gain built beside the tests. States go out as text blobs and fxb
// and fxp files and come back; crafted files and blobs are refused with one
// console line before the toolkit reads them.

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "realplugins.h"

namespace {

using namespace realplugins;

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

struct Wrapper {
    object *x = nullptr;
    Wrapper(const char *format, const std::string &file, const char *name = "")
    {
        fs::path p(file);
        short folder = 0;
        if (path_fromnativefolder(p.parent_path().c_str(), &folder) == 0)
            x = (object *)object_new(_sym_nobox, S("jpluginwrapper"), S(format),
                                     p.filename().c_str(), (void *)(intptr_t)folder, nullptr, name,
                                     (void *)(intptr_t)0);
        // Before any value is set: preparing may make the instance anew.
        if (x)
            object_method(x, S("setsamplerateandvectorsize"), (void *)44100, (void *)64);
    }
    ~Wrapper()
    {
        if (x)
            object_free(x);
    }
};

double parameter(object *x, long index)
{
    double v = -1;
    object_method(x, S("getparameter"), (void *)(intptr_t)index, &v);
    return v;
}

// "setparameter" takes a double, which object_method cannot pass: its
// function is called directly.
void set_parameter(object *x, long index, double value)
{
    using setter = void (*)(object *, long, double);
    auto f =
        reinterpret_cast<setter>(reinterpret_cast<void *>(object_getmethod(x, S("setparameter"))));
    f(x, index, value);
}

// The first count parameters' values (all with -1).
long first(object *x, long count)
{
    const long all = object_attr_getlong(x, S("parametercount"));
    return count < 0 ? all : std::min(count, all);
}

std::vector<double> parameters(object *x, long count = -1)
{
    std::vector<double> values;
    for (long i = 0; i < first(x, count); i++)
        values.push_back(parameter(x, i));
    return values;
}

// Values spread over each parameter's range, different for each seed. Some
// formats hand values to the plug-in only when it processes, as a host would
// have it do: one block of silence passes them on.
void set_parameters(object *x, int seed, long count = -1)
{
    for (long i = 0; i < first(x, count); i++)
        set_parameter(x, i, (double)((i * 3 + seed) % 10) / 10.0 + 0.05);
    const long channels =
        std::max(object_attr_getlong(x, S("numinputs")), object_attr_getlong(x, S("numoutputs")));
    std::vector<std::vector<float>> block((size_t)std::max(channels, 1L), std::vector<float>(64));
    std::vector<float *> pointers;
    for (auto &c : block)
        pointers.push_back(c.data());
    object_method(x, S("perform"), pointers.data(), (void *)(intptr_t)pointers.size(), (void *)64,
                  nullptr, nullptr);
}

std::string blob(object *x, long bank)
{
    long size = -1;
    char *text = nullptr;
    object_method(x, S("getpresetblobbase64"), (void *)(intptr_t)bank, &size, &text);
    std::string out = text ? std::string(text, (size_t)size) : "(null)";
    sysmem_freeptr(text);
    return out;
}

void set_blob(object *x, long bank, const std::string &text)
{
    object_method(x, S("setpresetblobbase64"), (void *)(intptr_t)bank, text.c_str());
}

// The bytes of a blob text, decoded here independently of the wrapper.
Bytes decoded(const std::string &text)
{
    const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    size_t dot = text.find('.');
    Bytes out(std::stoul(text.substr(0, dot)));
    size_t bit = 0;
    for (char c : text.substr(dot + 1)) {
        size_t v = alphabet.find(c);
        for (int i = 0; i < 6; i++, bit++)
            if ((v >> i) & 1 && bit / 8 < out.size())
                out[bit / 8] |= (unsigned char)(1 << (bit % 8));
    }
    return out;
}

// The blob text of bytes, written here independently of the wrapper.
std::string encoded(const Bytes &b)
{
    const char *alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string(b.size()) + ".";
    for (size_t bit = 0; bit < b.size() * 8; bit += 6) {
        unsigned v = 0;
        for (unsigned i = 0; i < 6; i++)
            if ((bit + i) / 8 < b.size() && (b[(bit + i) / 8] >> ((bit + i) % 8)) & 1)
                v |= 1u << i;
        text += alphabet[v];
    }
    return text;
}

Bytes read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t be32(const Bytes &b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

float befloat(const Bytes &b, size_t at)
{
    uint32_t bits = be32(b, at);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}

std::string tag(const Bytes &b, size_t at) { return std::string((const char *)&b[at], 4); }

std::string name_at(const Bytes &b, size_t at)
{
    return std::string((const char *)&b[at], strnlen((const char *)&b[at], 28));
}

void expect_near_all(const std::vector<double> &got, const std::vector<double> &want,
                     const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], want[i], 0.01) << what << ", parameter " << i;
}

struct PluginCase {
    const char *label;
    const char *format;
    const char *file;
    const char *name;
    long kept = -1;            // the parameters its state keeps, from the first (-1: all)
    bool programstate = true;  // false: it has no state of the current program alone
};

const PluginCase kPlugins[] = {
    {"VstParameters", "VST", kEarlyReflections, ""},
    {"VstChunk", "VST", kRoomReverb, ""},
    {"LV2", "LV2", kLV2Bundle, kOverdriveUri},
    // The gain alone: its program and bypass parameters are the host's; the
    // format keeps no state of one program.
    {"VST3", "VST3", kGainPlugin, "", 1, false},
};

}  // namespace

class PluginState : public testing::TestWithParam<PluginCase>
{
};

TEST_P(PluginState, BlobsOfBankAndProgramBringTheValuesBack)
{
    const PluginCase &c = GetParam();
    for (long bank : {1L, 0L}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        Wrapper w(c.format, c.file, c.name);
        ASSERT_NE(w.x, nullptr);
        set_parameters(w.x, 1, c.kept);
        const std::vector<double> saved = parameters(w.x, c.kept);
        const std::string text = blob(w.x, bank);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(decoded(text).size(), std::stoul(text));

        if (!bank && !c.programstate) {
            // An empty state is the shortest text there is.
            EXPECT_EQ(text, "0.");
            continue;
        }
        set_parameters(w.x, 6, c.kept);
        ASSERT_NE(parameters(w.x, c.kept), saved);
        set_blob(w.x, bank, text);
        expect_near_all(parameters(w.x, c.kept), saved, "after the blob came back");
        EXPECT_EQ(blob(w.x, bank), text);
    }
}

INSTANTIATE_TEST_SUITE_P(RealPlugins, PluginState, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<PluginCase> &param) {
                             return std::string(param.param.label);
                         });

TEST(PluginPresets, VstStatesHaveTheBankAndProgramByteForms)
{
    // Early reflections keeps its program as parameter values: a bank of
    // one program record, and a program record of its seven values.
    Wrapper early("VST", kEarlyReflections);
    ASSERT_NE(early.x, nullptr);
    set_parameters(early.x, 2);
    object_method(early.x, S("setprogramname"), S("Bright"));
    const std::vector<double> values = parameters(early.x);
    ASSERT_EQ(values.size(), 7u);
    const Bytes bank = decoded(blob(early.x, 1));
    const Bytes program = decoded(blob(early.x, 0));
    ASSERT_EQ(bank.size(), 156u + 1 * (56 + 4 * 7));
    ASSERT_EQ(program.size(), 56u + 4 * 7);
    auto expect_header = [](const Bytes &b, const char *kind, uint32_t count, uint32_t id) {
        EXPECT_EQ(tag(b, 0), "CcnK");
        EXPECT_EQ(be32(b, 4), 0u);  // not the record's length
        EXPECT_EQ(tag(b, 8), kind);
        EXPECT_EQ(be32(b, 12), 1u);
        EXPECT_EQ(be32(b, 16), id);       // the plug-in's identifier
        EXPECT_EQ(be32(b, 20), 197128u);  // its version
        EXPECT_EQ(be32(b, 24), count);
    };
    expect_header(bank, "FxBk", 1, 0x64666572);
    EXPECT_EQ(Bytes(bank.begin() + 28, bank.begin() + 156), Bytes(128, 0));
    EXPECT_EQ(Bytes(bank.begin() + 156, bank.end()), program);
    expect_header(program, "FxCk", 7, 0x64666572);
    EXPECT_EQ(name_at(program, 28), "Bright");
    for (size_t i = 0; i < 7; i++)
        EXPECT_NEAR(befloat(program, 56 + 4 * i), values[i], 1e-6) << i;

    // The room reverb keeps its state as a chunk of its own.
    Wrapper room("VST", kRoomReverb);
    ASSERT_NE(room.x, nullptr);
    const Bytes bankchunk = decoded(blob(room.x, 1));
    const Bytes programchunk = decoded(blob(room.x, 0));
    ASSERT_GT(bankchunk.size(), 160u);
    ASSERT_GT(programchunk.size(), 60u);
    expect_header(bankchunk, "FBCh", 1, 0x64667232);
    EXPECT_EQ(Bytes(bankchunk.begin() + 28, bankchunk.begin() + 156), Bytes(128, 0));
    EXPECT_EQ(be32(bankchunk, 156), bankchunk.size() - 160);
    expect_header(programchunk, "FPCh", 1, 0x64667232);
    EXPECT_EQ(name_at(programchunk, 28), "Default");
    EXPECT_EQ(be32(programchunk, 56), programchunk.size() - 60);
}

TEST(PluginPresets, PresetFilesRoundTripAndHoldTheBlobsBytes)
{
    kivtest::TempTree tree;
    const short folder = tree.id();
    for (const PluginCase &c : kPlugins) {
        if (strcmp(c.format, "VST") != 0)
            continue;
        for (long bank : {1L, 0L}) {
            SCOPED_TRACE(std::string(c.label) + (bank ? ", bank" : ", program"));
            Wrapper w(c.format, c.file, c.name);
            ASSERT_NE(w.x, nullptr);
            const char *name = bank ? "saved.fxb" : "saved.fxp";
            set_parameters(w.x, 3);
            const std::vector<double> saved = parameters(w.x);
            object_method(w.x, S("savepresetfile"), name, (void *)(intptr_t)folder,
                          (void *)(intptr_t)bank);
            EXPECT_EQ(read_file(tree.root / name), decoded(blob(w.x, bank)));

            set_parameters(w.x, 8);
            kivtest::ConsoleCapture console;
            object_method(w.x, S("loadpresetfile"), name, (void *)(intptr_t)folder,
                          (void *)(intptr_t)bank);
            EXPECT_TRUE(console.texts().empty());
            expect_near_all(parameters(w.x), saved, "after the file was loaded");
        }
    }
    // A file that cannot be opened changes nothing and says nothing.
    Wrapper w("VST", kEarlyReflections);
    const std::vector<double> before = parameters(w.x);
    kivtest::ConsoleCapture console;
    object_method(w.x, S("loadpresetfile"), "missing.fxb", (void *)(intptr_t)folder,
                  (void *)(intptr_t)1);
    EXPECT_TRUE(console.texts().empty());
    EXPECT_EQ(parameters(w.x), before);
}

TEST(PluginPresets, CraftedFilesAndBlobsAreRefusedWithOneLine)
{
    Wrapper w("VST", kEarlyReflections);
    ASSERT_NE(w.x, nullptr);
    set_parameters(w.x, 4);
    const Bytes bank = decoded(blob(w.x, 1));
    const Bytes program = decoded(blob(w.x, 0));
    auto with = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (unsigned char)(v >> (24 - 8 * i));
        return b;
    };
    struct Case {
        const char *label;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"a bank cut inside its record", Bytes(bank.begin(), bank.begin() + 200)},
        {"a bank cut inside its values", Bytes(bank.begin(), bank.end() - 1)},
        {"a program cut inside its values", Bytes(program.begin(), program.end() - 4)},
        {"a program counting more parameters than the plug-in has", with(program, 24, 8)},
        {"a program counting 2^31 - 1 parameters", with(program, 24, 0x7fffffff)},
        {"a bank counting three programs of one", with(bank, 24, 3)},
        {"a bank whose record counts more parameters", with(bank, 156 + 24, 100)},
        {"a chunk running past the end", with(with(program, 8, 0x46504368 /* FPCh */), 56, 99)},
        {"a version above 1", with(bank, 12, 2)},
        {"no chunk magic", with(bank, 0, 0x52494646 /* RIFF */)},
    };
    kivtest::TempTree tree;
    const short folder = tree.id();
    const std::vector<double> before = parameters(w.x);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        tree.file("crafted.fxb", std::string(c.file.begin(), c.file.end()));
        {
            kivtest::ConsoleCapture console;
            object_method(w.x, S("loadpresetfile"), "crafted.fxb", (void *)(intptr_t)folder,
                          (void *)(intptr_t)1);
            EXPECT_EQ(console.texts().size(), 1u);
            EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
            for (const std::string &line : console.texts())
                EXPECT_EQ(line.rfind("crafted.fxb: not a preset of this plug-in: ", 0), 0u) << line;
        }
        {
            kivtest::ConsoleCapture console;
            set_blob(w.x, 1, encoded(c.file));
            EXPECT_EQ(console.texts().size(), 1u);
        }
        EXPECT_EQ(parameters(w.x), before);
    }
    // A text that asks for more bytes than it holds is not decoded at all.
    kivtest::ConsoleCapture console;
    set_blob(w.x, 1, "1000000000.gI1X");
    EXPECT_EQ(console.texts().size(), 1u);
    EXPECT_EQ(parameters(w.x), before);
}

TEST(PluginPresets, FormatsAnswerTheirFileTypesAndKeepNoUserPresets)
{
    struct Case {
        const PluginCase &plugin;
        std::vector<std::pair<uint32_t, std::string>> types;
    };
    const Case cases[] = {
        {kPlugins[0], {{0x41467850, "fxp"}, {0x41467842, "fxb"}}},
        {kPlugins[2], {}},
        {kPlugins[3], {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plugin.label);
        Wrapper w(c.plugin.format, c.plugin.file, c.plugin.name);
        ASSERT_NE(w.x, nullptr);
        uint32_t types[2] = {};
        symbol *extensions[2] = {};
        short count = -1;
        object_method(w.x, S("presetfiletypes"), types, extensions, &count);
        ASSERT_EQ(count, (short)c.types.size());
        for (short i = 0; i < count; i++) {
            EXPECT_EQ(types[i], c.types[i].first);
            EXPECT_STREQ(extensions[i]->name, c.types[i].second.c_str());
        }
        // No format here keeps presets of its own: no names, a count of 0.
        EXPECT_EQ(object_attr_getlong(w.x, S("presetcount")), 0);
        EXPECT_EQ(object_attr_getlong(w.x, S("savesuserpresets")), 0);
        for (long index : {-1L, 0L}) {
            const char *out = "untouched";
            object_method(w.x, S("getpresetname"), (void *)(intptr_t)index, &out);
            EXPECT_EQ(out, nullptr) << index;
        }
    }
}
