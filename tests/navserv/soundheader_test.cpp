// Sound-file headers: the reader's cases for WAVE (plain, 8-bit, extensible
// in the standard and the older layout), AIFF and AIFC (compression types,
// markers), AU (size to the end of the file), the fatal chunks, the 80-bit
// rates (exact, infinite, NaN), and headers written and read back.

#include "kiv/path.h"
#include "kiv/soundheader.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads exactly four characters, so a three-letter code has to carry its space, as "mp3 " does.
uint32_t fcc(const char *s) { return SNDFILE_FOURCC(s[0], s[1], s[2], s[3]); }

void tag(Bytes &b, const char *id) { b.insert(b.end(), id, id + 4); }
void le16(Bytes &b, uint32_t v)
{
    // Byte order comes from shifts and masks and not from copying memory, so the test files are
    // the same on any host: 0x1234 gives 34 12 here and 12 34 in be16.
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void le32(Bytes &b, uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
void be16(Bytes &b, uint32_t v)
{
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
void be32(Bytes &b, uint32_t v)
{
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}
void zeros(Bytes &b, size_t n) { b.insert(b.end(), n, 0); }

// Sixteen bytes, of which just the first four vary: they carry the same kind of number as the
// format tag, so 3 is expected to read as "FL32" and 1 as "NONE".
void guid(Bytes &b, uint32_t first)
{
    le32(b, first);
    const unsigned char base[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                    0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), base, base + 12);
}

// A WAVE file: RIFF, a "fmt " chunk with the given body, then data bytes.
Bytes wave(const Bytes &fmt, uint32_t datasize)
{
    Bytes b;
    tag(b, "RIFF");
    // The RIFF size leaves out its own eight header bytes. A 16-byte format and 400 data bytes
    // give 4 + 8 + 16 + 8 + 400 = 436 in a file of 444 bytes. No pad byte is added after an odd
    // data size.
    le32(b, 4 + 8 + (uint32_t)fmt.size() + 8 + datasize);
    tag(b, "WAVE");
    tag(b, "fmt ");
    le32(b, (uint32_t)fmt.size());
    b.insert(b.end(), fmt.begin(), fmt.end());
    tag(b, "data");
    le32(b, datasize);
    zeros(b, datasize);
    return b;
}

// The 16-byte body shared by the plain formats; the extensible cases append to it. For 2 channels,
// 44100 and 16 bits the byte rate is 176400 and the frame is 4 bytes.
Bytes pcm_fmt(uint32_t tagvalue, uint32_t channels, uint32_t rate, uint32_t bits)
{
    Bytes f;
    le16(f, tagvalue);
    le16(f, channels);
    le32(f, rate);
    le32(f, rate * channels * bits / 8);
    le16(f, channels * bits / 8);
    le16(f, bits);
    return f;
}

// 80-bit extended bytes of a rate.
Bytes ext80(double rate)
{
    unsigned char x[10];
    sndfile_double_to_ieee80(rate, x);
    return Bytes(x, x + 10);
}

// An AIFF or AIFC file with a COMM body and an SSND chunk.
Bytes aiff(const char *form, uint32_t channels, uint32_t bits, const Bytes &rate, const char *comp,
           uint32_t datasize, const Bytes &extra = {})
{
    Bytes comm;
    be16(comm, channels);
    // The frame count is left at zero, so the 100 frames the cases expect can come just from the
    // size of the sound data.
    be32(comm, 0);
    be16(comm, bits);
    comm.insert(comm.end(), rate.begin(), rate.end());
    // The compression type makes the difference between an 18-byte COMM body and a 24-byte one.
    // The two zeros are an empty name: a length byte and its padding.
    if (comp) {
        tag(comm, comp);
        zeros(comm, 2);
    }
    Bytes b;
    tag(b, "FORM");
    // The FORM size stays zero, and the cases still expect success, so the reader must not depend
    // on it. The reverse check, that a written FORM size is right, is in WrittenHeadersReadBack.
    be32(b, 0);
    tag(b, form);
    tag(b, "COMM");
    be32(b, (uint32_t)comm.size());
    b.insert(b.end(), comm.begin(), comm.end());
    // Extra chunks go in ahead of SSND, so the reader has to pass them to reach the sound. They
    // need an even length, because nothing is padded here.
    b.insert(b.end(), extra.begin(), extra.end());
    tag(b, "SSND");
    // The SSND size covers eight bytes of offset and block size, written as zeros, before the
    // samples. That is why the data starts 16 bytes after the chunk does.
    be32(b, datasize + 8);
    zeros(b, 8 + datasize);
    return b;
}

// Runs the reader on bytes in memory and returns its error, leaving the check to the caller. The
// file works on the vector's own storage, so the vector must outlive the handle, which is closed
// before the return. EXPECT is used because ASSERT cannot appear in a function that returns a
// value.
long info_of(const Bytes &bytes, uint32_t type, soundfile_info_record *info)
{
    t_filehandle fh;
    EXPECT_EQ(sysfile_openptrsize((char *)bytes.data(), bytes.size(), 0, &fh), 0);
    long err = sndfile_info_fromhandle(fh, type, info);
    sysfile_close(fh);
    return err;
}

struct Expected {
    int32_t srate;
    int32_t channels;
    // In bytes, not bits: 24-bit sound has 3 here, and a frame is this times the channels.
    int64_t samplesize;
    int64_t frames;
    const char *format;
    int32_t bigendian;
};

void expect_info(const soundfile_info_record &r, const Expected &e, const std::string &what)
{
    EXPECT_EQ(r.srate, e.srate) << what;
    EXPECT_EQ(r.channels, e.channels) << what;
    EXPECT_EQ(r.samplesize, e.samplesize) << what;
    EXPECT_EQ(r.frames, e.frames) << what;
    EXPECT_EQ(r.format, fcc(e.format)) << what;
    EXPECT_EQ(r.bigendian, e.bigendian) << what;
    // The frame size is derived here and not listed in the cases: six channels of 4 bytes must
    // give 24.
    EXPECT_EQ(r.framesize, (int64_t)e.channels * e.samplesize) << what;
}

// Writes a header into a growing memory file.
Bytes header_of(uint32_t type, int64_t datasize, long channels, long samplesize, long rate,
                const char *format)
{
    // The handle starts empty and grows as the header is written. Its block can move while
    // growing, so *h is read after the writing is done, and the bytes are copied out before the
    // handle is freed.
    char **h = sysmem_newhandle(0);
    t_filehandle fh;
    EXPECT_EQ(sysfile_openhandle(h, SYSFILE_WRITABLE | SYSFILE_GROWS, &fh), 0);
    EXPECT_EQ(sndfile_writeheader(fh, type, datasize, channels, samplesize, rate, fcc(format)), 0);
    uint64_t eof = 0;
    sysfile_geteof(fh, &eof);
    Bytes out(*h, *h + eof);
    sysfile_close(fh);
    sysmem_freehandle(h);
    return out;
}

}  // namespace

TEST(Soundheader, ReadsWaveFiles)
{
    // Standard extensible: 40-byte chunk, extension size 22, identifier at 24.
    Bytes ext = pcm_fmt(0xFFFE, 6, 48000, 32);
    // After the 16 basic bytes come the extension size (2), valid bits (2) and channel mask (4),
    // which puts the identifier at 24. With 16 bytes of its own the chunk comes to 40.
    le16(ext, 22);
    le16(ext, 32);
    le32(ext, 0x3F);
    guid(ext, 3);
    // The system's older layout: 44 bytes, extension size 24, identifier at 28.
    Bytes old = pcm_fmt(0xFFFE, 4, 48000, 16);
    le16(old, 24);
    // Two bytes of padding and a 4-byte bit count are what move the identifier to 28 in this
    // layout: 16 + 2 + 2 + 4 + 4.
    zeros(old, 2);
    le32(old, 16);
    le32(old, 0xF);
    guid(old, 1);
    // An identifier at 24 of a 40-byte chunk that says 24 is not found.
    Bytes misplaced = pcm_fmt(0xFFFE, 4, 48000, 16);
    le16(misplaced, 24);
    le16(misplaced, 16);
    le32(misplaced, 0xF);
    guid(misplaced, 1);
    struct Case {
        const char *name;
        Bytes file;
        Expected e;
    } cases[] = {
        {"16-bit stereo", wave(pcm_fmt(1, 2, 44100, 16), 176400), {44100, 2, 2, 44100, "NONE", 0}},
        {"8-bit", wave(pcm_fmt(1, 1, 8000, 8), 100), {8000, 1, 1, 100, "UNSN", 0}},
        {"double", wave(pcm_fmt(3, 1, 8000, 64), 80), {8000, 1, 8, 10, "FL64", 0}},
        {"mu-law", wave(pcm_fmt(7, 1, 8000, 8), 10), {8000, 1, 1, 10, "ULAW", 0}},
        {"standard extensible", wave(ext, 2400), {48000, 6, 4, 100, "FL32", 0}},
        {"older extensible", wave(old, 800), {48000, 4, 2, 100, "NONE", 0}},
        {"misplaced identifier", wave(misplaced, 800), {48000, 4, 2, 100, "????", 0}},
    };
    for (const Case &c : cases) {
        soundfile_info_record r;
        ASSERT_EQ(info_of(c.file, fcc("WAVE"), &r), 0) << c.name;
        expect_info(r, c.e, c.name);
        // The data chunk comes last, so its offset is the file size less the data: 44 for a
        // 16-byte format chunk, 72 for the 44-byte one.
        EXPECT_EQ(r.dataoffset, (int64_t)(c.file.size() - r.datasize)) << c.name;
    }
}

TEST(Soundheader, RefusesBrokenWaveFiles)
{
    Bytes big = pcm_fmt(1, 2, 44100, 16);
    zeros(big, 34);  // a 50-byte format chunk
    Bytes notwave = wave(pcm_fmt(1, 2, 44100, 16), 4);
    // Offset 8 holds the form type, after "RIFF" and its size, so the file is still a RIFF file
    // but no longer a WAVE one.
    memcpy(&notwave[8], "AVI ", 4);
    Bytes nochannels = wave(pcm_fmt(1, 0, 44100, 16), 4);
    Bytes truncated = wave(pcm_fmt(1, 2, 44100, 16), 4);
    // The format body starts at 20, so 10 of its 16 bytes are left.
    truncated.resize(30);  // inside the format chunk
    for (const Bytes &b : {wave(big, 4), notwave, nochannels, truncated}) {
        soundfile_info_record r;
        EXPECT_EQ(info_of(b, fcc("WAVE"), &r), -1);
    }
    soundfile_info_record r;
    // The file itself is good here; it is the unknown type passed in that must be refused.
    EXPECT_EQ(info_of(wave(pcm_fmt(1, 2, 44100, 16), 4), fcc("mp3 "), &r), -1);
}

TEST(Soundheader, ReadsAiffAndAifcFiles)
{
    // For AIFC the compression type decides the sample size and byte order: "ulaw" gives 1 byte
    // although COMM says 16 bits, and "sowt" is the one little-endian case. A fractional rate is
    // cut and not rounded, so 44100.7 reads as 44100.
    struct Case {
        const char *name;
        Bytes file;
        Expected e;
    } cases[] = {
        {"AIFF 8-bit",
         aiff("AIFF", 1, 8, ext80(22050), nullptr, 100),
         {22050, 1, 1, 100, "NONE", 1}},
        {"AIFF 24-bit",
         aiff("AIFF", 2, 24, ext80(96000), nullptr, 600),
         {96000, 2, 3, 100, "NONE", 1}},
        {"AIFC sowt",
         aiff("AIFC", 2, 16, ext80(44100), "sowt", 400),
         {44100, 2, 2, 100, "NONE", 0}},
        {"AIFC fl32",
         aiff("AIFC", 1, 32, ext80(44100), "fl32", 400),
         {44100, 1, 4, 100, "FL32", 1}},
        {"AIFC FL64",
         aiff("AIFC", 1, 64, ext80(44100), "FL64", 800),
         {44100, 1, 8, 100, "FL64", 1}},
        {"AIFC ulaw", aiff("AIFC", 1, 16, ext80(8000), "ulaw", 100), {8000, 1, 1, 100, "ULAW", 1}},
        {"AIFC in24", aiff("AIFC", 1, 24, ext80(8000), "in24", 300), {8000, 1, 3, 100, "NONE", 1}},
        {"AIFC NONE 24",
         aiff("AIFC", 1, 24, ext80(8000), "NONE", 200),
         {8000, 1, 2, 100, "NONE", 1}},
        {"fractional rate",
         aiff("AIFF", 1, 16, ext80(44100.7), nullptr, 200),
         {44100, 1, 2, 100, "NONE", 1}},
    };
    for (const Case &c : cases) {
        soundfile_info_record r;
        // Type 0 leaves the reader to work out the kind of file from its first bytes.
        ASSERT_EQ(info_of(c.file, 0, &r), 0) << c.name;
        expect_info(r, c.e, c.name);
        EXPECT_EQ(r.datasize, (int64_t)c.e.frames * c.e.samplesize * c.e.channels) << c.name;
        EXPECT_EQ(r.dataoffset, (int64_t)(c.file.size() - r.datasize)) << c.name;
        // The record is not initialised by the test, so the reader itself must set these to null
        // when the file has no INST or MARK chunk. Callers rely on that to know whether there is
        // something to free.
        EXPECT_EQ(r.inst, nullptr);
        EXPECT_EQ(r.mark, nullptr);
    }
}

TEST(Soundheader, InfiniteOrNanRatesAndUnknownCompressionAreRefused)
{
    // An exponent of all ones marks both special values. With just the top mantissa bit set it is
    // infinity; the next bit (0xC0 for 0x80) makes it NaN.
    Bytes inf = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    Bytes nan = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isinf(sndfile_ieee80_to_double(inf.data())));
    EXPECT_TRUE(std::isnan(sndfile_ieee80_to_double(nan.data())));
    // The last file has a rate that is finite but does not fit: 1e12 is beyond the 2147483647 that
    // the 32-bit srate can hold.
    for (const Bytes &file :
         {aiff("AIFF", 1, 16, inf, nullptr, 20), aiff("AIFF", 1, 16, nan, nullptr, 20),
          aiff("AIFC", 1, 16, ext80(8000), "mp3 ", 20),
          aiff("AIFF", 1, 16, ext80(1e12), nullptr, 20)}) {
        soundfile_info_record r;
        EXPECT_EQ(info_of(file, fcc("AIFF"), &r), -1);
    }
}

TEST(Soundheader, EightyBitRatesAreExact)
{
    // Exact comparison is right here: the 80-bit format has 64 mantissa bits against 53 in a
    // double, so nothing may be lost on the way out and back.
    for (double rate : {44100.0, 48000.0, 8000.0, 1.0, 0.5, 192000.0, 11025.0, 44100.5}) {
        Bytes x = ext80(rate);
        EXPECT_EQ(sndfile_ieee80_to_double(x.data()), rate);
    }
    Bytes x = ext80(44100);
    // 0x400E less the bias of 16383 is 15, the power of two below 44100 (32768). The mantissa
    // starts with its top bit set, so its first 16 bits are 44100 itself, 0xAC44.
    EXPECT_EQ(x, (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    // Zero has no leading bit to normalise, so it must come out as ten zero bytes.
    EXPECT_EQ(ext80(0), Bytes(10, 0));
}

TEST(Soundheader, MarkersAreCopiedAndSwappedWithinTheChunk)
{
    // Two markers; the count claims 200, which must not take the walk past
    // the chunk.
    Bytes body;
    be16(body, 200);
    be16(body, 1);
    be32(body, 1000);
    body.push_back(3);
    // The helper appends four characters, so the spare underscore is taken off again to leave a
    // three-letter name after its length byte.
    tag(body, "abc_");
    body.pop_back();  // name "abc": 7 + 3 = 10 bytes, even
    be16(body, 2);
    be32(body, 2000);
    body.push_back(0);  // empty name: 7 bytes, padded to 8
    body.push_back(0);
    Bytes mark;
    tag(mark, "MARK");
    be32(mark, (uint32_t)body.size());
    mark.insert(mark.end(), body.begin(), body.end());
    Bytes inst;
    tag(inst, "INST");
    be32(inst, 20);
    Bytes ib = {60, 0, 0, 127, 1, 127};
    inst.insert(inst.end(), ib.begin(), ib.end());
    be16(inst, 0xFFFE);  // gain -2
    be16(inst, 1);       // sustain: forward
    be16(inst, 1);
    be16(inst, 2);
    be16(inst, 3);  // release loop, left as stored
    be16(inst, 4);
    be16(inst, 5);
    Bytes extra = mark;
    extra.insert(extra.end(), inst.begin(), inst.end());
    Bytes file = aiff("AIFF", 1, 16, ext80(44100), nullptr, 20, extra);
    soundfile_info_record r;
    ASSERT_EQ(info_of(file, fcc("AIFF"), &r), 0);
    ASSERT_NE(r.mark, nullptr);
    ASSERT_NE(r.inst, nullptr);
    EXPECT_GE(sysmem_ptrsize(r.mark), 272u);
    EXPECT_GE(sysmem_ptrsize(r.inst), 28u);
    // The copied chunk keeps its 8-byte header, then the count at 8. The first marker takes 10 to
    // 19, so the second has its id at 20 and its position at 22. Values are taken out with memcpy
    // because 22 is not aligned for a 32-bit read.
    int16_t count, id2;
    int32_t pos1, pos2, size;
    memcpy(&size, r.mark + 4, 4);
    memcpy(&count, r.mark + 8, 2);
    memcpy(&pos1, r.mark + 12, 4);
    memcpy(&id2, r.mark + 20, 2);
    memcpy(&pos2, r.mark + 22, 4);
    EXPECT_EQ(size, (int32_t)body.size());
    // The false count is kept as it was stored. Code that walks the markers must therefore stop at
    // the chunk size and not trust the count.
    EXPECT_EQ(count, 200);
    EXPECT_EQ(pos1, 1000);
    EXPECT_EQ(id2, 2);
    EXPECT_EQ(pos2, 2000);
    int16_t gain, release_mode;
    memcpy(&gain, r.inst + 14, 2);
    memcpy(&release_mode, r.inst + 22, 2);
    EXPECT_EQ(gain, -2);
    // Gain and size arrive in host order, but the release loop does not: the stored bytes 00 03
    // read as 0x0300 on a little-endian host, which this check assumes.
    EXPECT_EQ(release_mode, 0x0300);  // still big-endian 3
    // Both chunks belong to the caller once the read succeeds, and are freed with sysmem_freeptr.
    sysmem_freeptr(r.mark);
    sysmem_freeptr(r.inst);
}

TEST(Soundheader, ReadsAuFiles)
{
    Bytes b;
    tag(b, ".snd");
    be32(b, 28);
    // This size means "not known", so the length is taken from the end of the file: 1028 - 28 =
    // 1000 bytes, or 500 frames of 2 bytes.
    be32(b, 0xFFFFFFFF);
    be32(b, 3);
    be32(b, 8000);
    be32(b, 1);
    // The six fields take 24 bytes but the stated offset is 28, so a reader that assumed the data
    // follows the fields would be wrong by 4.
    zeros(b, 1028 - b.size());
    soundfile_info_record r;
    ASSERT_EQ(info_of(b, 0, &r), 0);
    EXPECT_EQ(r.filetype, fcc("NxTS"));
    expect_info(r, {8000, 1, 2, 500, "NONE", 1}, "au");
    EXPECT_EQ(r.datasize, 1000);
    EXPECT_EQ(r.dataoffset, 28);
    // The encoding is the big-endian word at 12, so byte 15 is its low byte and 3 becomes 23.
    b[15] = 23;  // an encoding this reader does not know
    EXPECT_EQ(info_of(b, fcc("ULAW"), &r), -1);
}

TEST(Soundheader, WrittenHeadersReadBack)
{
    // More than two channels give the longer WAVE header, 68 bytes and not 48. With 24-byte frames
    // 1000 bytes hold 41 whole frames; the 16 bytes left over are not counted as a frame but stay
    // in datasize.
    struct Case {
        uint32_t type;
        long channels, samplesize;
        const char *format;
        size_t bytes;
        Expected e;
    } cases[] = {
        {fcc("WAVE"), 2, 2, "NONE", 48, {44100, 2, 2, 250, "NONE", 0}},
        {fcc("WAVE"), 1, 4, "FL32", 48, {44100, 1, 4, 250, "FL32", 0}},
        {fcc("WAVE"), 6, 4, "FL32", 68, {44100, 6, 4, 41, "FL32", 0}},
        {fcc("WAVE"), 8, 3, "NONE", 68, {44100, 8, 3, 41, "NONE", 0}},
        {fcc("AIFF"), 1, 2, "NONE", 54, {44100, 1, 2, 500, "NONE", 1}},
        {fcc("AIFF"), 2, 4, "FL32", 72, {44100, 2, 4, 125, "FL32", 1}},
        {fcc("AIFF"), 1, 1, "ULAW", 72, {44100, 1, 1, 1000, "ULAW", 1}},
        {fcc("ULAW"), 2, 2, "NONE", 24, {44100, 2, 2, 250, "NONE", 1}},
        {fcc("ULAW"), 1, 8, "FL64", 24, {44100, 1, 8, 125, "FL64", 1}},
    };
    for (const Case &c : cases) {
        Bytes h = header_of(c.type, 1000, c.channels, c.samplesize, 44100, c.format);
        std::string what = std::string(c.format) + " x" + std::to_string(c.channels);
        // The length is checked first, since the later check that the data starts at c.bytes makes
        // sense just when the header is that long.
        ASSERT_EQ(h.size(), c.bytes) << what;
        Bytes file = h;
        zeros(file, 1000);
        soundfile_info_record r;
        ASSERT_EQ(info_of(file, 0, &r), 0) << what;
        expect_info(r, c.e, what);
        EXPECT_EQ(r.datasize, 1000) << what;
        EXPECT_EQ(r.dataoffset, (int64_t)c.bytes) << what;
    }
    // The mono AIFF header: FORM size 1046, 500 frames, form "AIFF".
    Bytes h = header_of(fcc("AIFF"), 1000, 1, 2, 44100, "NONE");
    // 1046 is the 54-byte header plus 1000 data bytes less the 8 bytes of FORM and size, 0x0416.
    EXPECT_EQ(Bytes(h.begin() + 4, h.begin() + 12), (Bytes{0, 0, 0x04, 0x16, 'A', 'I', 'F', 'F'}));
    // The frame count follows the 12-byte form header, the 8-byte chunk header and the 2-byte
    // channel count, at 22; 0x01F4 is 500.
    EXPECT_EQ(Bytes(h.begin() + 22, h.begin() + 26), (Bytes{0, 0, 0x01, 0xF4}));
    char **mem = sysmem_newhandle(0);
    t_filehandle fh;
    sysfile_openhandle(mem, SYSFILE_WRITABLE | SYSFILE_GROWS, &fh);
    EXPECT_EQ(sndfile_writeheader(fh, fcc("MP3 "), 10, 1, 2, 44100, fcc("NONE")), -1);
    sysfile_close(fh);
    sysmem_freehandle(mem);
}

TEST(Soundheader, ReadsFilesByNameInAFolder)
{
    namespace fs = std::filesystem;
    // TMPDIR must be set in the environment, because a path cannot be built from the null that
    // getenv returns otherwise. A folder left by an earlier run is no problem, and its files are
    // overwritten.
    fs::path folder = fs::path(std::getenv("TMPDIR")) / "sounds";
    fs::create_directories(folder);
    Bytes w = wave(pcm_fmt(1, 2, 44100, 16), 400);
    Bytes a = aiff("AIFF", 1, 16, ext80(22050), nullptr, 200);
    // Names without a known extension are read from their headers.
    for (auto [name, bytes] :
         {std::pair<const char *, Bytes *>{"take.wav", &w}, {"take.aiff", &a}, {"noextension", &a}})
        std::ofstream(folder / name, std::ios::binary)
            .write((const char *)bytes->data(), (long)bytes->size());
    // The output streams above were temporaries, so the files are closed and flushed before the
    // first read.
    short path;
    ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
    soundfile_info_record r;
    ASSERT_EQ(sndfile_info("take.wav", path, 0, &r), 0);
    EXPECT_STREQ(r.name, "take.wav");
    expect_info(r, {44100, 2, 2, 100, "NONE", 0}, "wav by name");
    ASSERT_EQ(sndfile_info("take.aiff", path, 0, &r), 0);
    expect_info(r, {22050, 1, 2, 100, "NONE", 1}, "aiff by name");
    ASSERT_EQ(sndfile_info("noextension", path, 0, &r), 0);
    EXPECT_EQ(r.filetype, fcc("AIFF"));
    // Just a nonzero result is required for a missing file, while the refusals by the reader are
    // checked for -1.
    EXPECT_NE(sndfile_info("absent.wav", path, 0, &r), 0);
    EXPECT_EQ(sndfile_info("take.wav", path, fcc("AIFF"), &r), -1);  // read as the type given
}
