// Sound-file headers. The WAVE and AIFF readers walk chunks from the start of
// the file: every chunk is an identifier and a 32-bit size (little-endian in
// WAVE, big-endian in AIFF) followed by the data and a pad byte when the size
// is odd. Sizes come from outside: every read is bounded by the chunk and by
// the file, and a copied chunk is walked only inside the bytes copied.

#include "kiv/soundheader.h"

#include "kiv/console.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/strings.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <cstring>

namespace {

// Takes exactly four characters plus the terminator, so a literal of another length does not
// compile. The readers compare the result with get32be() of the file bytes, in the little-endian
// WAVE format too, because identifiers are stored as text in reading order.
constexpr uint32_t FOURCC(const char (&s)[5])
{
    return SNDFILE_FOURCC((unsigned char)s[0], (unsigned char)s[1], (unsigned char)s[2],
                          (unsigned char)s[3]);
}

// These helpers work byte by byte, so they need no alignment and give the same result on any
// processor. The bytes 2C 01 read here as 0x012C, 300.
uint16_t get16le(const unsigned char *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t get32le(const unsigned char *p)
{
    // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t get16be(const unsigned char *p) { return (uint16_t)((p[0] << 8) | p[1]); }
uint32_t get32be(const unsigned char *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}
// Takes a 32-bit value and keeps its low 16 bits, so callers can pass computed fields without a
// cast.
void put16le(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
void put32le(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}
void put16be(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}
void put32be(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (24 - 8 * i));
}

// Reads exactly count bytes at a position; false when the file is shorter.
bool read_at(t_filehandle fh, uint64_t pos, void *buf, uint64_t count)
{
    if (sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)pos))
        return false;
    uint64_t n = count;
    long err = sysfile_read(fh, &n, buf);
    // The count decides: an end-of-file error is accepted when all the bytes asked for arrived, as
    // with a chunk that ends the file. Any other error fails even with a full count.
    return n == count && (!err || err == KIV_FILEERR_EOF);
}

// Subformat identifiers of the extensible WAVE format: the first field is the
// format tag, the rest is the common base, fields stored little-endian.
void subformat_guid(uint32_t tag, unsigned char *guid)
{
    static const unsigned char base[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                           0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Tag 3 gives 03 00 00 00 followed by the twelve base bytes, 16 bytes in all.
    put32le(guid, tag);
    memcpy(guid + 4, base, sizeof base);
}

// The same identifier with its first three fields in the other byte order.
void swap_guid_fields(unsigned char *g)
{
    // Only the 4-byte field and the two 2-byte fields are turned; the last eight bytes are a plain
    // byte string. Tag 1 then starts 00 00 00 01 00 00 00 10.
    std::swap(g[0], g[3]);
    std::swap(g[1], g[2]);
    std::swap(g[4], g[5]);
    std::swap(g[6], g[7]);
}

// Maps a WAVE format tag to the format code kept in the info record. samplesize is in bytes.
// Integer samples wider than one byte all share "NONE", and the width stays in samplesize;
// one-byte samples get a code of their own because WAVE stores them unsigned. 0 means an unknown
// tag, which wave_parse() tests for.
uint32_t format_of_tag(uint32_t tag, int64_t samplesize)
{
    switch (tag) {
    case 1:
        return samplesize == 1 ? FOURCC("UNSN") : FOURCC("NONE");
    case 3:
        return samplesize == 8 ? FOURCC("FL64") : FOURCC("FL32");
    case 6:
        return FOURCC("ALAW");
    case 7:
        return FOURCC("ULAW");
    default:
        return 0;
    }
}

// Finds the real format of a chunk tagged 0xFFFE by building each known identifier and comparing
// it with the 16 stored bytes. The chunk must hold at least 16 bytes, which wave_parse() checks
// before the call; the extension size at offset 16 is looked at only when size reaches 18.
uint32_t extensible_format(const unsigned char *chunk, uint32_t size, int64_t samplesize)
{
    // The standard layout (extension size 22) has the identifier at offset 24;
    // the system's own older files put it at 28.
    uint32_t at = size >= 18 && get16le(chunk + 16) == 22 ? 24 : 28;
    // The identifier must lie wholly in the chunk: 40 bytes for the standard layout, 44 for the
    // older one. The 44 is also the size of the buffer in wave_parse().
    if (size < at + 16)
        return FOURCC("????");
    // The first pass tries the standard byte order for all four tags, the second the swapped one.
    for (int swapped = 0; swapped < 2; ++swapped) {
        for (uint32_t tag : {1u, 3u, 6u, 7u}) {
            unsigned char guid[16];
            subformat_guid(tag, guid);
            if (swapped)
                swap_guid_fields(guid);
            if (!memcmp(chunk + at, guid, 16))
                return format_of_tag(tag, samplesize);
        }
    }
    return FOURCC("????");
}

// Returns 0 even when no format chunk turned up: channels and samplesize then keep the zeros set
// by sndfile_info_fromhandle(), which rejects them. Chunks may come in any order, and a repeated
// one overwrites the fields of the earlier one.
long wave_parse(t_filehandle fh, uint64_t eof, soundfile_info_record *info)
{
    info->bigendian = 0;
    uint64_t pos = 0;
    // Goes on only while a whole 8-byte chunk header fits. pos is 64 bits wide, so adding 32-bit
    // chunk sizes to it does not wrap at 4 GB.
    while (pos + 8 <= eof) {
        unsigned char head[8];
        if (!read_at(fh, pos, head, 8))
            break;
        uint32_t id = get32be(head), size = get32le(head + 4);
        if (id == FOURCC("RIFF")) {
            unsigned char form[4];
            if (!read_at(fh, pos + 8, form, 4) || get32be(form) != FOURCC("WAVE"))
                return -1;
            pos += 12;  // the chunks of the form follow
            continue;
        }
        if (id == FOURCC("fmt ")) {
            unsigned char chunk[44];
            // The upper limit is the buffer, the lower one the last field read below, the bits per
            // sample at offset 14. Both must be tested before the read.
            if (size > 44 || size < 16 || !read_at(fh, pos + 8, chunk, size))
                return -1;
            uint32_t tag = get16le(chunk);
            info->channels = get16le(chunk + 2);
            info->srate = (int32_t)get32le(chunk + 4);
            // The field is in bits and the record in bytes: 24 becomes 3.
            info->samplesize = get16le(chunk + 14) / 8;
            if (tag == 0xFFFE) {
                info->format = extensible_format(chunk, size, info->samplesize);
            } else {
                info->format = format_of_tag(tag, info->samplesize);
                if (!info->format) {
                    error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
                    info->format = FOURCC("????");
                }
            }
        } else if (id == FOURCC("data")) {
            // Only the place and length of the samples are noted; the data itself is stepped over,
            // so chunks behind it are still seen.
            info->datasize = size;
            info->dataoffset = (int64_t)(pos + 8);
        }
        // The pad byte is not part of the stored size. A chunk of size 5 moves pos by 8 + 5 + 1 =
        // 14.
        pos += 8 + (uint64_t)size + (size & 1);
    }
    return 0;
}

// Copies a whole chunk (header included) into a zeroed block of at least
// minimum bytes; the copy is cut where the file ends. Null without memory.
char *copy_chunk(t_filehandle fh, uint64_t pos, uint32_t size, uint64_t eof, uint64_t minimum,
                 uint64_t *copied)
{
    // Computed in 64 bits, since 8 plus a size near the 32-bit limit would wrap. The callers have
    // checked that pos + 8 lies within the file, so after the cut below at least the header
    // remains.
    uint64_t want = 8 + (uint64_t)size;
    if (pos + want > eof)
        want = eof - pos;
    // Padding to the minimum with zeros lets the fixed fields of a short or cut chunk be reached
    // without leaving the block; they then read as 0.
    char *block = sysmem_newptrclear(want > minimum ? want : minimum);
    if (!block)
        return nullptr;
    if (!read_at(fh, pos, block, want)) {
        sysmem_freeptr(block);
        return nullptr;
    }
    *copied = want;
    return block;
}

// Reads big-endian and writes little-endian in place; the value is complete before the first byte
// is stored. Calling it twice on the same bytes undoes the swap.
void swap16_at(unsigned char *p) { put16le(p, get16be(p)); }
void swap32_at(unsigned char *p) { put32le(p, get32be(p)); }

// Turns the numbers of a copied "INST" chunk into the processor's order:
// the size, the gain and the sustain loop (the release loop stays as stored).
void inst_swap(unsigned char *b)
{
    // Offsets count from the chunk header, so the size is at 4 and the data starts at 8. The
    // highest byte touched is 21, inside the 28 bytes that copy_chunk() is asked for.
    swap32_at(b + 4);
    for (int at : {14, 16, 18, 20})
        swap16_at(b + at);
}

// The same for "MARK": the size, the count and each marker's identifier and
// position. Markers are walked only inside the bytes copied, whatever the
// count says.
void mark_swap(unsigned char *b, uint64_t copied)
{
    // Needs no length test, as the block has at least 272 bytes however few were copied.
    swap32_at(b + 4);
    if (copied < 10)
        return;
    // The count must be taken before its bytes are swapped, or the loop would run on the reversed
    // number.
    uint16_t count = get16be(b + 8);
    swap16_at(b + 8);
    uint64_t at = 10;
    // A marker's fixed part is 7 bytes: identifier 2, position 4, name length 1. All of it must be
    // inside the copied bytes before anything is swapped.
    for (uint16_t i = 0; i < count && at + 7 <= copied; ++i) {
        swap16_at(b + at);
        swap32_at(b + at + 2);
        // The name follows its length byte and the whole marker is padded to an even size. A name
        // of 4 characters gives 7 + 4 = 11, so the next marker starts 12 bytes on.
        uint64_t len = 7 + b[at + 6];
        at += len + (len & 1);
    }
}

// Walks the chunks like wave_parse(), but also keeps copies of the instrument and marker chunks.
// Those blocks belong to the info record and stay in it even when a later chunk makes the parse
// fail.
long aiff_parse(t_filehandle fh, uint64_t eof, soundfile_info_record *info)
{
    info->bigendian = 1;
    uint64_t pos = 0;
    while (pos + 8 <= eof) {
        unsigned char head[8];
        if (!read_at(fh, pos, head, 8))
            break;
        uint32_t id = get32be(head), size = get32be(head + 4);
        if (id == FOURCC("FORM")) {
            unsigned char form[4];
            if (!read_at(fh, pos + 8, form, 4))
                return -1;
            uint32_t type = get32be(form);
            if (type != FOURCC("AIFF") && type != FOURCC("AIFC"))
                return -1;
            // Steps over identifier, size and form type only, so the next turn of the loop meets
            // the first chunk inside the form.
            pos += 12;
            continue;
        }
        if (id == FOURCC("COMM")) {
            unsigned char chunk[32];
            // A longer chunk is cut to the buffer; what is lost is the end of the compression
            // name, which is not used. The first 18 bytes are required: channels 2, frame count 4,
            // sample bits 2, rate 10.
            uint32_t n = size < 32 ? size : 32;
            if (n < 18 || !read_at(fh, pos + 8, chunk, n))
                return -1;
            info->channels = get16be(chunk);
            info->samplesize = get16be(chunk + 6) / 8;
            double rate = sndfile_ieee80_to_double(chunk + 8);
            // An infinite, NaN, negative or oversized rate is no rate at all.
            if (!std::isfinite(rate) || rate < 0 || rate > 2147483647.0)
                return -1;
            // The tests above must come first, because converting a double that does not fit an
            // int32_t is undefined. A fraction of a hertz is dropped.
            info->srate = (int32_t)rate;
            // Without the four bytes at offset 18 there is no compression type, as in plain AIFF,
            // and the samples are taken as uncompressed.
            if (size < 19 || n < 22) {
                info->format = FOURCC("NONE");
            } else {
                uint32_t comp = get32be(chunk + 18);
                struct Comp {
                    uint32_t upper, lower, format;
                    int64_t samplesize;
                };
                // Each type is matched in capitals or small letters. The sample size of the table
                // replaces the one derived from the chunk's bits, which can differ:
                // sndfile_writeheader() stores 16 there for every AIFC file.
                static const Comp table[] = {
                    {FOURCC("ALAW"), FOURCC("alaw"), FOURCC("ALAW"), 1},
                    {FOURCC("ULAW"), FOURCC("ulaw"), FOURCC("ULAW"), 1},
                    {FOURCC("FL32"), FOURCC("fl32"), FOURCC("FL32"), 4},
                    {FOURCC("FL64"), FOURCC("fl64"), FOURCC("FL64"), 8},
                    {FOURCC("IN24"), FOURCC("in24"), FOURCC("NONE"), 3},
                    {FOURCC("IN32"), FOURCC("in32"), FOURCC("NONE"), 4},
                };
                const Comp *found = nullptr;
                for (const Comp &c : table)
                    if (comp == c.upper || comp == c.lower)
                        found = &c;
                if (found) {
                    info->format = found->format;
                    info->samplesize = found->samplesize;
                } else if (comp == FOURCC("NONE")) {
                    info->format = FOURCC("NONE");
                    if (info->samplesize != 1 && info->samplesize != 2)
                        info->samplesize = 2;
                } else if (comp == FOURCC("sowt")) {
                    // "sowt" is 16-bit data with the low byte first, so it clears the big-endian
                    // flag set at the top.
                    info->format = FOURCC("NONE");
                    info->samplesize = 2;
                    info->bigendian = 0;
                } else {
                    return -1;
                }
            }
        } else if (id == FOURCC("SSND")) {
            if (size < 8)
                return -1;
            // The data starts with two 4-byte fields, offset and block size, which are not
            // samples. A chunk at 38 with size 1008 gives 1000 bytes of sound at 54. The size test
            // above keeps the result from going negative.
            info->datasize = (int64_t)size - 8;
            info->dataoffset = (int64_t)(pos + 16);
        } else if (id == FOURCC("INST") || id == FOURCC("MARK")) {
            bool inst = id == FOURCC("INST");
            uint64_t copied = 0;
            // Without a block the chunk is skipped and the parse goes on; the file is still
            // readable without its loops or markers.
            char *block = copy_chunk(fh, pos, size, eof, inst ? 28 : 272, &copied);
            if (block) {
                // A reference to the record's own pointer, so the assignment below changes the
                // record itself.
                char *&slot = inst ? info->inst : info->mark;
                sysmem_freeptr(slot);  // a second chunk of the kind replaces the first
                slot = block;
                if (inst)
                    inst_swap(reinterpret_cast<unsigned char *>(block));
                else
                    mark_swap(reinterpret_cast<unsigned char *>(block), copied);
            }
        }
        pos += 8 + (uint64_t)size + (size & 1);
    }
    return 0;
}

// This format has no chunks: one 24-byte big-endian header gives everything, and the samples begin
// at the offset it names.
long au_parse(t_filehandle fh, uint64_t eof, soundfile_info_record *info)
{
    unsigned char h[24];
    if (!read_at(fh, 0, h, 24) || get32be(h) != FOURCC(".snd"))
        return -1;
    uint32_t offset = get32be(h + 4), size = get32be(h + 8), encoding = get32be(h + 12);
    info->dataoffset = offset;
    // A size of all ones means the length was not known when the header was written, so the rest
    // of the file counts as data. With offset 24 in a file of 1024 bytes that is 1000; an offset
    // at or past the end gives 0.
    info->datasize = size != 0xFFFFFFFFu ? (int64_t)size
                     : offset < eof      ? (int64_t)(eof - offset)
                                         : 0;
    info->srate = (int32_t)get32be(h + 16);
    info->channels = (int32_t)get32be(h + 20);
    info->bigendian = 1;
    struct Enc {
        uint32_t format;
        int64_t samplesize;
    };
    // Indexed by the encoding number of the header; entry 0 only fills the place.
    // sndfile_writeheader() holds the reverse mapping, and the two must agree.
    static const Enc encodings[] = {{0, 0},
                                    {FOURCC("ULAW"), 1},
                                    {FOURCC("NONE"), 1},
                                    {FOURCC("NONE"), 2},
                                    {FOURCC("NONE"), 3},
                                    {FOURCC("NONE"), 4},
                                    {FOURCC("FL32"), 4},
                                    {FOURCC("FL64"), 8}};
    // Any other encoding leaves samplesize at 0, which sndfile_info_fromhandle() turns into an
    // error.
    if (encoding >= 1 && encoding <= 7) {
        info->format = encodings[encoding].format;
        info->samplesize = encodings[encoding].samplesize;
    }
    return 0;
}

// The types sndfile_info_fromhandle() has a reader for. A type added there must be added here too,
// or one found by the registry is ignored in favour of the header's.
bool reads_type(uint32_t t)
{
    for (const char *name : {"WAVE", ".WAV", "AIFF", "AIFC", "ULAW", "NxTS"})
        if (t == SNDFILE_FOURCC(name[0], name[1], name[2], name[3]))
            return true;
    return false;
}

// The type of a file from its first bytes, for callers that pass no type.
uint32_t sniff_type(t_filehandle fh)
{
    unsigned char h[12];
    if (!read_at(fh, 0, h, 12)) {
        // A file under 12 bytes can match only by its first four, and au_parse() will still ask
        // for its full 24-byte header.
        if (read_at(fh, 0, h, 4) && get32be(h) == FOURCC(".snd"))
            return FOURCC("NxTS");
        return 0;
    }
    // The form type is at offset 8, behind the identifier and the size, which is not checked.
    if (get32be(h) == FOURCC("RIFF") && get32be(h + 8) == FOURCC("WAVE"))
        return FOURCC("WAVE");
    if (get32be(h) == FOURCC("FORM") && get32be(h + 8) == FOURCC("AIFC"))
        return FOURCC("AIFC");
    if (get32be(h) == FOURCC("FORM") && get32be(h + 8) == FOURCC("AIFF"))
        return FOURCC("AIFF");
    if (get32be(h) == FOURCC(".snd"))
        return FOURCC("NxTS");
    return 0;
}

// Writes at the handle's current position without seeking. A write that reports no error but
// stores fewer bytes is turned into -1.
long write_all(t_filehandle fh, const unsigned char *bytes, uint64_t count)
{
    uint64_t n = count;
    long err = sysfile_write(fh, &n, bytes);
    if (err)
        return err;
    return n == count ? 0 : -1;
}

}  // namespace

// Reads the 10-byte big-endian extended number AIFF uses for its rate: a sign bit, 15 exponent
// bits with a bias of 16383, and a 64-bit mantissa whose leading 1 is stored.
double sndfile_ieee80_to_double(const unsigned char *b)
{
    int exponent = ((b[0] & 0x7F) << 8) | b[1];
    uint32_t hi = get32be(b + 2), lo = get32be(b + 6);
    double sign = (b[0] & 0x80) ? -1.0 : 1.0;
    if (exponent == 0 && hi == 0 && lo == 0)
        return sign * 0.0;
    // The stored leading bit is masked out, so infinity is recognised with or without it; any
    // other mantissa bit makes a NaN.
    if (exponent == 0x7FFF)
        return (hi & 0x7FFFFFFF) || lo ? NAN : sign * INFINITY;
    // The top bit of hi stands for 1, so hi is scaled by the exponent less 16383 + 31, and lo by
    // 32 more. For 44100 the exponent is 16398 and hi 0xAC440000; scaled by 2^-16 that is 0xAC44,
    // 44100.
    return sign *
           (std::ldexp((double)hi, exponent - 16414) + std::ldexp((double)lo, exponent - 16446));
}

// The reverse of sndfile_ieee80_to_double(); b must have room for 10 bytes.
void sndfile_double_to_ieee80(double value, unsigned char *b)
{
    memset(b, 0, 10);
    if (std::signbit(value))
        b[0] = 0x80;
    value = std::fabs(value);
    if (value == 0)
        return;
    if (!std::isfinite(value)) {
        b[0] |= 0x7F;
        b[1] = 0xFF;
        if (std::isnan(value))
            b[2] = 0xC0;
        return;
    }
    int exp;
    double mant = std::frexp(value, &exp);  // value = mant * 2^exp, 0.5 <= mant < 1
    // frexp() gives a mantissa below 1 while the format wants one from 1 up to 2, hence the 1
    // taken off. 44100 has exp 16 and so 16398, stored as 40 0E.
    int biased = exp - 1 + 16383;
    if (biased <= 0)
        return;  // below the extended range that doubles reach: zero
    mant = std::ldexp(mant, 32);
    // As mant was at least 0.5, the top bit of hi is set, which is the leading 1 the format
    // stores. The remainder goes to lo, so no bits of the double are lost.
    uint32_t hi = (uint32_t)mant;
    uint32_t lo = (uint32_t)std::ldexp(mant - hi, 32);
    b[0] |= (unsigned char)((biased >> 8) & 0x7F);
    b[1] = (unsigned char)biased;
    put32be(b + 2, hi);
    put32be(b + 6, lo);
}

// The handle stays open and its position is moved. On failure the record may be partly filled, so
// only a return of 0 makes its fields usable.
long sndfile_info_fromhandle(t_filehandle fh, uint32_t filetype, soundfile_info_record *info)
{
    if (!fh || !info)
        return -1;
    // The parsers and the check below rely on these zeros for fields a file does not supply.
    // Pointers to chunk copies are cleared without being freed, so a record used again must have
    // given up its blocks first.
    memset(info, 0, sizeof *info);
    if (!filetype)
        filetype = sniff_type(fh);
    uint64_t eof = 0;
    if (sysfile_geteof(fh, &eof))
        return -1;
    info->filetype = filetype;
    long err;
    if (filetype == FOURCC("WAVE") || filetype == FOURCC(".WAV"))
        err = wave_parse(fh, eof, info);
    else if (filetype == FOURCC("AIFF") || filetype == FOURCC("AIFC"))
        err = aiff_parse(fh, eof, info);
    else if (filetype == FOURCC("ULAW") || filetype == FOURCC("NxTS"))
        err = au_parse(fh, eof, info);
    else
        err = -1;
    // Catches files whose format or common chunk is missing, and keeps the division below from
    // meeting a zero frame size.
    if (!err && (info->samplesize <= 0 || info->channels <= 0))
        err = -1;
    if (err)
        return err;
    info->framesize = info->channels * info->samplesize;
    // A partial last frame is dropped: 1001 bytes of 16-bit stereo, 4 bytes a frame, give 250
    // frames.
    info->frames = info->datasize / info->framesize;
    return 0;
}

long soundfile_info(const char *filename, short path, uint32_t filetype,
                    soundfile_info_record *info)
{
    if (!filename || !info)
        return -1;
    // The registry's type first; a type it does not know, or one these readers
    // do not read, is taken from the header itself.
    if (!filetype) {
        // Asked only when the caller gave no type. If nothing usable comes back, filetype stays 0
        // and sndfile_info_fromhandle() looks at the header; a type given by the caller is taken
        // as it is, with no such fallback.
        t_fourcc registered = 0;
        if (!getfiletype(filename, path, &registered) && reads_type(registered))
            filetype = registered;
    }
    t_filehandle fh = nullptr;
    long err = path_opensysfile(filename, path, &fh, READ_PERM);
    if (err)
        return err;
    err = sndfile_info_fromhandle(fh, filetype, info);
    // Has to follow the parse, which clears the whole record, the name included.
    if (!err)
        strncpy_zero(info->name, filename, sizeof info->name);
    sysfile_close(fh);
    return err;
}

long sndfile_info(const char *filename, short path, uint32_t filetype, soundfile_info_record *info)
{
    return soundfile_info(filename, path, filetype, info);
}

// Builds the header in memory and writes it in one go at the handle's current position, so the
// caller must be at the start of the file. samplesize is in bytes. AIFC is chosen through format,
// not through filetype.
long sndfile_writeheader(t_filehandle fh, uint32_t filetype, int64_t datasize, long channels,
                         long samplesize, long srate, uint32_t format)
{
    if (!fh)
        return -1;
    // The longest header, AIFC, takes 72 bytes. The zero fill supplies the fields not set below,
    // such as the last four bytes of the short format chunk.
    unsigned char h[80];
    memset(h, 0, sizeof h);
    uint32_t size32 = (uint32_t)datasize;
    uint32_t bits = (uint32_t)(samplesize * 8);
    uint32_t align = (uint32_t)(channels * samplesize);
    if (filetype == FOURCC("WAVE")) {
        uint32_t tag = format == FOURCC("FL32") || format == FOURCC("FL64") ? 3
                       : format == FOURCC("ALAW")                           ? 6
                       : format == FOURCC("ULAW")                           ? 7
                                                                            : 1;
        // More than two channels take the standard extensible layout: a
        // 40-byte format chunk, extension size 22, the identifier at 24.
        bool ext = channels > 2;
        uint32_t fmtsize = ext ? 40 : 20;
        put32be(h, FOURCC("RIFF"));
        // Counts everything behind the first 8 bytes: form type 4, two chunk headers 16, the
        // format chunk and the data. For 1000 bytes of stereo that is 1000 + 20 + 20 = 1040.
        put32le(h + 4, size32 + 20 + fmtsize);
        put32be(h + 8, FOURCC("WAVE"));
        put32be(h + 12, FOURCC("fmt "));
        put32le(h + 16, fmtsize);
        unsigned char *f = h + 20;
        put16le(f, ext ? 0xFFFE : tag);
        put16le(f + 2, (uint32_t)channels);
        put32le(f + 4, (uint32_t)srate);
        put32le(f + 8, (uint32_t)(srate * channels * samplesize));
        put16le(f + 12, align);
        put16le(f + 14, bits);
        if (ext) {
            put16le(f + 16, 22);
            put16le(f + 18, bits);
            // One speaker bit for each channel from the lowest up: 6 channels give 0x3F. 32 or
            // more are handled apart, since shifting a 32-bit value by 32 is undefined.
            put32le(f + 20, channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1);
            // The same place extensible_format() looks in when the extension size is 22, so the
            // header reads back with its real format.
            subformat_guid(tag, f + 24);
        }
        unsigned char *d = f + fmtsize;
        put32be(d, FOURCC("data"));
        put32le(d + 4, size32);
        return write_all(fh, h, (uint64_t)(d + 8 - h));
    }
    if (filetype == FOURCC("AIFF")) {
        bool aifc = format != FOURCC("NONE");
        unsigned char *p = h;
        put32be(p, FOURCC("FORM"));
        // Form type 4, common chunk 26 and sound chunk header 16 make 46. AIFC adds 12 for the
        // version chunk and 6 for the compression type with its empty name: 64.
        put32be(p + 4, size32 + (aifc ? 64 : 46));
        put32be(p + 8, aifc ? FOURCC("AIFC") : FOURCC("AIFF"));
        p += 12;
        if (aifc) {
            put32be(p, FOURCC("FVER"));
            put32be(p + 4, 4);
            put32be(p + 8, 0xA2805140u);
            p += 12;
        }
        put32be(p, FOURCC("COMM"));
        put32be(p + 4, aifc ? 24 : 18);
        put16be(p + 8, (uint32_t)channels);
        // The count is in frames, not samples; a zero channel count or sample size gives 0 instead
        // of a division by zero.
        put32be(p + 10, align ? (uint32_t)(datasize / align) : 0);
        put16be(p + 14, aifc ? 16 : bits);
        sndfile_double_to_ieee80((double)srate, p + 16);
        p += 26;
        if (aifc) {
            uint32_t comp = format == FOURCC("ALAW")   ? FOURCC("alaw")
                            : format == FOURCC("FL32") ? FOURCC("fl32")
                            : format == FOURCC("FL64") ? FOURCC("fl64")
                            : format == FOURCC("ULAW") ? FOURCC("ulaw")
                                                       : FOURCC("NONE");
            put32be(p, comp);
            p += 6;  // and an empty name: a zero count and its pad byte
        }
        put32be(p, FOURCC("SSND"));
        // The 8 covers the offset and block size fields, which aiff_parse() takes off again.
        put32be(p + 4, size32 + 8);
        p += 16;  // offset and block size, both 0
        return write_all(fh, h, (uint64_t)(p - h));
    }
    if (filetype == FOURCC("ULAW")) {
        // 16-bit samples, and any size not named here, fall to 3.
        uint32_t enc = format == FOURCC("FL32")   ? 6
                       : format == FOURCC("FL64") ? 7
                       : format == FOURCC("ULAW") ? 1
                       : samplesize == 1          ? 2
                       : samplesize == 3          ? 4
                       : samplesize == 4          ? 5
                                                  : 3;
        put32be(h, FOURCC(".snd"));
        put32be(h + 4, 24);
        put32be(h + 8, size32);
        put32be(h + 12, enc);
        put32be(h + 16, (uint32_t)srate);
        put32be(h + 20, (uint32_t)channels);
        return write_all(fh, h, 24);
    }
    // Nothing has been written at this point. Of the types the readers accept, ".WAV", "AIFC" and
    // "NxTS" end here.
    return -1;
}
