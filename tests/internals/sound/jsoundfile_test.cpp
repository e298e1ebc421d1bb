// "jsoundfile": WAV, AIFF, AIFF-C float, FLAC and raw files written and read
// back give the same samples, and the kernel's sound-file header reader
// agrees with what was written; the raw format's byte layout; refused bit
// depths and clamped samples; channel averaging; AIFF instrument and marker
// chunks; playback position, ring wrap and the end callback.

#include "kiv/attribute_access.h"
#include "kiv/object.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "kiv/soundheader.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Packs four characters into a number, first character highest: "WAVE" gives 0x57415645. The casts
// to unsigned char keep a character above 0x7F from spreading its sign over the higher bytes.
long F(const char *s)
{
    return (long)((uint32_t)(unsigned char)s[0] << 24 | (uint32_t)(unsigned char)s[1] << 16 |
                  (uint32_t)(unsigned char)s[2] << 8 | (uint32_t)(unsigned char)s[3]);
}

// A path in TMPDIR, or in /tmp if that is unset. An empty name gives the folder itself with a
// slash at its end.
std::string scratch(const std::string &name)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// Reads in binary mode, so the bytes can be compared exactly.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns one jsoundfile object and frees it at the end of the scope. Tests that write and then read
// put the writer in an inner block, so it is gone before the reader opens the file.
struct SoundFile {
    object *x = (object *)object_new(gensym("nobox"), gensym("jsoundfile"));
    ~SoundFile() { object_free(x); }

    // Passes up to five arguments as pointers, with integers cast on the way. A double does not
    // fit this form, so "sr" goes through object_method directly and rates elsewhere go by
    // address.
    long call(const char *m, void *a = nullptr, void *b = nullptr, void *c = nullptr,
              void *d = nullptr, void *e = nullptr)
    {
        return (long)(intptr_t)object_method(x, gensym(m), a, b, c, d, e);
    }
    long open(const std::string &path, long channels = 0, long buffer = 0)
    {
        return call("open", (void *)(intptr_t)-1, (void *)path.c_str(), (void *)(intptr_t)channels,
                    (void *)(intptr_t)buffer);
    }
    long write(const std::vector<float> &samples, long channels, long bits, long floats)
    {
        // The method counts frames, not samples: six samples in two channels are passed as 3.
        return call("writefloats", (void *)samples.data(),
                    (void *)(intptr_t)(samples.size() / channels), (void *)(intptr_t)channels,
                    (void *)(intptr_t)bits, (void *)(intptr_t)floats);
    }
    std::vector<float> read(long start, long frames, long channels)
    {
        // Filled with -99, a value no test writes, so a sample the method leaves untouched can't
        // pass for a zero.
        std::vector<float> out((size_t)(frames * channels), -99.0f);
        call("readfloats", out.data(), (void *)(intptr_t)start, (void *)(intptr_t)frames,
             (void *)(intptr_t)channels);
        return out;
    }
    // Creates the file at path with the given format.
    long create(const std::string &path, const char *format, const std::vector<float> &samples,
                long channels, long bits, long floats)
    {
        // The result is not checked, since the file usually does not exist yet. The call gives the
        // object its path; format and rate must be set before the write uses them.
        open(path);
        call("format", (void *)(intptr_t)F(format));
        double sr = 48000;
        object_method(x, gensym("sr"), sr);
        return write(samples, channels, bits, floats);
    }
};

TEST(JSoundFile, RoundTripsEveryFormat)
{
    // Three stereo frames, with values that are exact in binary and include the lower limit, -1.
    const std::vector<float> samples = {0.5f, -0.25f, 0.125f, 0.75f, -1.0f, 0.0f};
    struct Case {
        const char *name, *format;
        long bits, floats;
        // One step of the bit depth, for instance 1/32768 for 16 bits. It is 0 for float files,
        // which must return the same values.
        double tolerance;
        uint32_t header_type;  // for the kernel's header reader; 0 for none
        long samplesize;
    } cases[] = {
        {"a.wav", "WAVE", 16, 0, 1.0 / 32768, SNDFILE_FOURCC('W', 'A', 'V', 'E'), 2},
        {"b.wav", "WAVE", 24, 0, 1.0 / (1 << 23), SNDFILE_FOURCC('W', 'A', 'V', 'E'), 3},
        {"c.aif", "AIFF", 16, 0, 1.0 / 32768, SNDFILE_FOURCC('A', 'I', 'F', 'F'), 2},
        {"d.aif", "AIFF", 32, 1, 0, SNDFILE_FOURCC('A', 'I', 'F', 'F'), 4},
        {"e.flac", "FLAC", 16, 0, 1.0 / 32768, 0, 0},
        {"f.flac", "FLAC", 24, 0, 1.0 / (1 << 23), 0, 0},
    };
    for (Case &c : cases) {
        std::string path = scratch(c.name);
        {
            SoundFile w;
            ASSERT_EQ(w.create(path, c.format, samples, 2, c.bits, c.floats), 0) << c.name;
        }
        SoundFile r;
        ASSERT_EQ(r.open(path), 0) << c.name;
        EXPECT_EQ(r.call("getformat"), F(c.format)) << c.name;
        EXPECT_EQ(r.call("getchannelcount"), 2) << c.name;
        // Six samples in two channels make a length of three frames.
        EXPECT_EQ(r.call("getlength"), 3) << c.name;
        EXPECT_EQ(r.call("getsr"), 48000) << c.name;
        std::vector<float> back = r.read(0, 3, 2);
        for (size_t i = 0; i < samples.size(); i++)
            EXPECT_NEAR(back[i], samples[i], c.tolerance + 1e-7) << c.name << " sample " << i;
        // The same file is read a second time through the kernel's header reader, independently of
        // jsoundfile. The FLAC cases have no type for it and are skipped.
        if (c.header_type) {
            soundfile_info_record info;
            memset(&info, 0, sizeof info);
            short folder = 0;
            // The reader wants a folder number and a bare file name, so the scratch folder is
            // converted first.
            ASSERT_EQ(path_fromnativefolder(scratch("").c_str(), &folder), 0);
            ASSERT_EQ(sndfile_info(c.name, folder, c.header_type, &info), 0) << c.name;
            EXPECT_EQ(info.channels, 2) << c.name;
            EXPECT_EQ(info.frames, 3) << c.name;
            EXPECT_EQ(info.srate, 48000) << c.name;
            EXPECT_EQ(info.samplesize, c.samplesize) << c.name;
            if (c.floats) {
                EXPECT_EQ(info.format, SNDFILE_FOURCC('F', 'L', '3', '2'));
            }
            // The instrument and marker data in the record are the caller's to free. Clearing the
            // record beforehand keeps these pointers from holding stray values.
            sysmem_freeptr(info.inst);
            sysmem_freeptr(info.mark);
        }
    }
}

// The expected integers are the sample times 2147483647, cut to a whole number, with only the top
// bytes kept. 0.5 gives 0x3FFFFFFF, so 3F FF in 16 bits; -0.5 gives 0xC0000001, so C0 00. The
// float case is the plain IEEE pattern of 1.0.
TEST(JSoundFile, RawFilesAreBigEndianSamples)
{
    struct Case {
        long bits, floats, channels;
        std::vector<float> samples;
        // Built with an explicit length, because some of the expected bytes are zero and would end
        // a C string.
        std::string bytes;
    } cases[] = {
        {32, 1, 1, {1.0f}, std::string("\x3F\x80\x00\x00", 4)},
        {16, 0, 2, {0.5f, -0.5f}, std::string("\x3F\xFF\xC0\x00", 4)},
        {24, 0, 1, {(float)(0x12345678 / 2147483647.0)}, std::string("\x12\x34\x56", 3)},
        {8, 0, 1, {-1.0f}, std::string("\x80", 1)},
    };
    int i = 0;
    for (Case &c : cases) {
        std::string path = scratch("raw" + std::to_string(i++) + ".data");
        SoundFile w;
        ASSERT_EQ(w.create(path, "DATA", c.samples, c.channels, c.bits, c.floats), 0);
        EXPECT_EQ(slurp(path), c.bytes) << c.bits;
    }
    // Read back: one channel of 32-bit samples, as floats when forced.
    std::string path = scratch("floats.data");
    {
        SoundFile w;
        ASSERT_EQ(w.create(path, "DATA", {0.25f, -0.5f}, 1, 32, 1), 0);
    }
    SoundFile r;
    ASSERT_EQ(r.open(path), 0);
    EXPECT_EQ(r.call("getformat"), F("DATA"));
    // A raw file has no header to state its layout. Its 8 bytes are taken as one channel of 32-bit
    // samples, hence two frames.
    EXPECT_EQ(r.call("getlength"), 2);
    r.call("forcefloat", (void *)1);
    EXPECT_EQ(object_attr_getlong(r.x, gensym("forcefloat")), 1);
    EXPECT_EQ(r.read(0, 2, 1), (std::vector<float>{0.25f, -0.5f}));
    // Starts at the last frame and asks for two: the second lies past the end and comes back as
    // zero.
    EXPECT_EQ(r.read(1, 2, 1), (std::vector<float>{-0.5f, 0.0f}));
    // The attribute is the same switch: off, the bits read as integers.
    object_attr_setlong(r.x, gensym("forcefloat"), 0);
    // The float 0.25 is stored as 0x3E800000, which read as an integer sample is about 0.488. The
    // switch takes effect on the open file, without opening it again.
    EXPECT_NE(r.read(0, 1, 1), (std::vector<float>{0.25f}));
    object_attr_setlong(r.x, gensym("forcefloat"), 1);
    EXPECT_EQ(r.read(0, 1, 1), (std::vector<float>{0.25f}));
}

TEST(JSoundFile, RefusesDepthsItCannotWrite)
{
    kivtest::ConsoleCapture console;
    SoundFile w;
    // 12 bits is not a depth the writer supports, so the call reports -1 and posts an error.
    EXPECT_EQ(w.create(scratch("odd.data"), "DATA", {0.1f}, 1, 12, 0), -1);
    EXPECT_TRUE(console.contains("jsoundfile_writefloats: bogus format specified"));
    // The depth is a normal one here, but there are no samples and so zero frames, and the result
    // is -1 as well.
    EXPECT_EQ(w.write({}, 1, 16, 0), -1);
}

TEST(JSoundFile, ClampsSamplesAndAveragesChannels)
{
    std::string path = scratch("loud.wav");
    {
        SoundFile w;
        // Two frames, (2.0, 0.5) and (-3.0, -0.5). The left samples lie outside the range and must
        // be held at 1 and -1 instead of wrapping round.
        ASSERT_EQ(w.create(path, "WAVE", {2.0f, 0.5f, -3.0f, -0.5f}, 2, 16, 0), 0);
    }
    SoundFile r;
    ASSERT_EQ(r.open(path), 0);
    std::vector<float> both = r.read(0, 2, 2);
    EXPECT_NEAR(both[0], 1.0, 1e-4);
    EXPECT_NEAR(both[2], -1.0, 1e-4);
    // Asking for one channel of a stereo file averages the two: (1.0 + 0.5) / 2 is 0.75. The
    // average of the unclamped values would have been 1.25.
    std::vector<float> mono = r.read(0, 2, 1);
    EXPECT_NEAR(mono[0], 0.75, 1e-4);
    EXPECT_NEAR(mono[1], -0.75, 1e-4);
}

TEST(JSoundFile, UnreadableFilesGiveMinusOne)
{
    std::string path = scratch("noise.bin");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the open.
    std::ofstream(path, std::ios::binary) << "this is no sound file";
    SoundFile r;
    EXPECT_EQ(r.open(path), -1);
    // After a failed open the object still answers, with a length of 0.
    EXPECT_EQ(r.call("getlength"), 0);
    EXPECT_EQ(r.open(scratch("missing.wav")), -1);
}

// Appends the low 16 bits, high byte first, as AIFF stores them. A negative value keeps its two's
// complement form: -3 becomes FF FD.
void put16(std::string &s, int v)
{
    s.push_back((char)(v >> 8));
    s.push_back((char)v);
}

void put32(std::string &s, long v)
{
    put16(s, (int)(v >> 16));
    put16(s, (int)(v & 0xFFFF));
}

// Builds a small AIFF file by hand, so that the instrument and marker values are known exactly.
// The chunks all have even sizes (18, 20, 18 and 16 bytes), so none needs a padding byte.
TEST(JSoundFile, AiffInstrumentAndMarkers)
{
    std::string comm, inst, mark, ssnd, body;
    // One channel, 4 frames, 16 bits, then the sample rate as an 80-bit float. The exponent 0x400E
    // stands for 2^15, and the mantissa starts with 0xAC44, which is 44100.
    put16(comm, 1);
    put32(comm, 4);
    put16(comm, 16);
    comm += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44100
    // Base pitch 60, detune 5, pitches 16 to 112 and velocities 1 to 127, one byte each.
    inst += std::string("\x3C\x05\x10\x70\x01\x7F", 6);
    put16(inst, -3);  // gain
    put16(inst, 1);   // sustain loop: forward, markers 1 and 2
    put16(inst, 1);
    put16(inst, 2);
    put16(inst, 2);  // release loop: forward and back, markers 2 and 1
    put16(inst, 2);
    put16(inst, 1);
    // Two markers, each with an id, a frame position and a name that starts with its length.
    // Marker 1 is at frame 1 and marker 2 at frame 3.
    put16(mark, 2);
    put16(mark, 1);
    put32(mark, 1);
    // The literal is split because "a" is a hex digit: written in one piece, it would be read as
    // part of the \x escape. The same holds for the "b" below.
    mark += std::string("\x01"
                        "a",
                        2);
    put16(mark, 2);
    put32(mark, 3);
    mark += std::string("\x01"
                        "b",
                        2);
    // Offset and block size, both zero, come before the samples. The 8 zero bytes after them are
    // the 4 frames of 16 bits.
    put32(ssnd, 0);
    put32(ssnd, 0);
    ssnd += std::string(8, '\0');
    auto chunk = [&body](const char *id, const std::string &data) {
        body += id;
        put32(body, (long)data.size());
        body += data;
    };
    chunk("COMM", comm);
    chunk("INST", inst);
    chunk("MARK", mark);
    chunk("SSND", ssnd);
    std::string file = "FORM";
    // The FORM size also counts the four letters of "AIFF" that follow it.
    put32(file, (long)body.size() + 4);
    file += "AIFF" + body;
    std::string path = scratch("inst.aif");
    std::ofstream(path, std::ios::binary) << file;

    SoundFile r;
    ASSERT_EQ(r.open(path), 0);
    // The loop start and end messages return marker ids, not frame positions. Positions come from
    // "searchmarkers".
    struct Case {
        const char *message;
        long expected;
    } cases[] = {{"getbasepitch", 60},     {"getdetune", 5},          {"getlowpitch", 16},
                 {"gethighpitch", 112},    {"getlowvelocity", 1},     {"gethighvelocity", 127},
                 {"getgain", -3},          {"getsustainloopmode", 1}, {"getsustainloopstart", 1},
                 {"getsustainloopend", 2}, {"getreleaseloopmode", 2}, {"getreleaseloopstart", 2},
                 {"getreleaseloopend", 1}};
    for (Case &c : cases)
        EXPECT_EQ(r.call(c.message), c.expected) << c.message;
    // Looks up a marker by id and returns its position, or 0 for an id the file does not have.
    EXPECT_EQ(r.call("searchmarkers", (void *)2), 3);
    EXPECT_EQ(r.call("searchmarkers", (void *)9), 0);
}

int g_ended = 0;
// A plain function that counts its calls, so the test can tell one end callback from several.
void ended(object *) { g_ended++; }

TEST(JSoundFile, PlaysWrapsAndCallsBackAtTheEnd)
{
    // Two seconds of a constant at 1000 Hz, stereo.
    std::string path = scratch("two.wav");
    {
        SoundFile w;
        w.open(path);
        w.call("format", (void *)F("WAVE"));
        object_method(w.x, gensym("sr"), 1000.0);
        // 4000 samples in two channels are 2000 frames, two seconds at 1000 Hz.
        std::vector<float> samples(4000, 0.5f);
        ASSERT_EQ(w.write(samples, 2, 16, 0), 0);
    }
    SoundFile p;
    double rate = 1000.0;
    // Sets the block size and output rate before the file is opened for playing. The rate is a
    // double and goes by address.
    p.call("preparetoplay", (void *)64, &rate);
    // A ring of 100 samples is no multiple of the block of 64.
    ASSERT_EQ(p.open(path, 2, 100), 0);
    p.call("setcallback", nullptr, (void *)ended);
    p.call("start");
    std::vector<double> left(64), right(64);
    double *outs[2] = {left.data(), right.data()};
    double *one[1] = {left.data()};
    // 1000 / 64 is 15 whole blocks, or 960 frames. The call after the loop plays the other 40, so
    // exactly 1000 of the 2000 frames are used.
    for (int i = 0; i < 1000 / 64; i++)
        p.call("playsamples", (void *)1, (void *)64, one);  // fewer outputs than the ring has
    p.call("playsamples", (void *)2, (void *)(intptr_t)(1000 - (1000 / 64) * 64), outs);
    double position = 0;
    p.call("getposition", &position);
    // The position is a fraction of the file's length: 1000 of 2000 frames is 0.5.
    EXPECT_NEAR(position, 0.5, 0.01);
    EXPECT_NEAR(left[0], 0.5, 1e-3);
    // The 1000 frames left take 16 blocks of 64. The limit of 40 ends the loop even if the
    // callback does not come.
    for (int i = 0; i < 40 && g_ended == 0; i++)
        p.call("playsamples", (void *)2, (void *)64, outs);
    EXPECT_EQ(g_ended, 1);
    // One more block after the end: the callback must not be repeated.
    p.call("playsamples", (void *)2, (void *)64, outs);
    EXPECT_EQ(g_ended, 1);
}

// First a file whose header promises more than it holds, then a normal file read from starting
// points outside it.
TEST(JSoundFile, CallerFramesAreCheckedAgainstTheFilesRealLength)
{
    // A 108-byte WAV whose data chunk claims 2^31 frames of 16-bit mono.
    auto le = [](uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; i++)
            out.push_back((char)(v >> (8 * i)));
        return out;
    };
    std::string liar = "RIFF" + le(100, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                       le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" +
                       le(0x80000000u, 4);
    // The header takes 44 bytes, so this adds 64 bytes of sample data. The RIFF size of 100 is the
    // true one, the whole 108 less the first 8.
    liar += std::string(108 - liar.size(), '\x10');
    ASSERT_EQ(liar.size(), 108u);
    std::string path = scratch("liar.wav");
    std::ofstream(path, std::ios::binary) << liar;
    {
        SoundFile r;
        ASSERT_EQ(r.open(path), 0);
        // The length must come from what is there. The 64 data bytes hold 32 frames, the lower
        // bound; 54 would be the whole file read as 16-bit samples.
        EXPECT_LE(r.call("getlength"), 54);
        EXPECT_GE(r.call("getlength"), 32);
    }
    // A normal file: starts outside it read nothing and give zeros; a count
    // past its end reads what it has and zeros for the rest.
    std::string normal = scratch("normal.wav");
    {
        SoundFile w;
        ASSERT_EQ(w.create(normal, "WAVE", {0.5f, 0.5f, 0.5f, 0.5f}, 1, 16, 0), 0);
    }
    SoundFile r;
    ASSERT_EQ(r.open(normal), 0);
    ASSERT_EQ(r.call("getlength"), 4);
    // 4 is the first frame past the end. 1 << 32 and -(1 << 40) have zeros in their low 32 bits,
    // so a start cut to 32 bits would become 0 and return 0.5 instead of zeros.
    for (long start : {4L, 1L << 32, -1L, -(1L << 40)}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(r.read(start, 3, 1), std::vector<float>(3, 0.0f));
    }
    // Frames 2 and 3 come from the file and the other three are zeros. The buffer began at -99, so
    // the zeros were really written.
    std::vector<float> tail = r.read(2, 5, 1);
    EXPECT_NEAR(tail[0], 0.5f, 1e-3);
    EXPECT_NEAR(tail[1], 0.5f, 1e-3);
    EXPECT_EQ(std::vector<float>(tail.begin() + 2, tail.end()), std::vector<float>(3, 0.0f));
}

}  // namespace
