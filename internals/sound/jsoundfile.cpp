// The "jsoundfile" object (name space "nobox"): reads, writes and plays one
// sound file through JUCE's WAV, AIFF and FLAC formats and our raw format.
// Its messages are direct calls with C arguments. Opening, reading and
// writing run on the caller's thread; "playsamples" and the transport
// messages on the caller's audio thread. The object takes no lock: callers
// do not close it while a block is being rendered.

#include "internals/sound/jsoundfile.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"
#include "internals/sound/rawaudioformat.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/soundheader.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Also bounds the caller's channel count in readfloats, which sizes its buffers from it.
constexpr long kMaxChannels = 256;                  // more than any file holds
constexpr juce::int64 kMaxReadFrames = 0x7FFFFFFF;  // the toolkit's readers count in int

// Packs four characters with the first in the top byte, so "AIFF" gives 0x41494646. The casts to
// unsigned char keep a character above 127 from sign-extending into the other bytes.
constexpr uint32_t fourcc(const char *s)
{
    return (uint32_t)(unsigned char)s[0] << 24 | (uint32_t)(unsigned char)s[1] << 16 |
           (uint32_t)(unsigned char)s[2] << 8 | (uint32_t)(unsigned char)s[3];
}

// One entry of an AIFF marker chunk: the id that loop points refer to, and a position in sample
// frames.
struct Marker {
    int id;
    int64_t position;
};

// Playback pulls through a chain: resampler, transport, source, reader, then the bytes in data.
// Each link holds a plain pointer to the next and owns nothing, so this object frees them all. The
// whole file is kept in memory; readfloats uses the reader directly, and writefloats needs only
// file, format and sr.
struct t_jsoundfile {
    object ob;
    object *callback_object;
    void (*callback)(object *);
    // Set only when open gets a negative path. It is the target of writefloats.
    juce::File *file;
    juce::MemoryBlock *data;
    juce::AudioFormatReader *reader;
    juce::AudioFormatReaderSource *source;
    juce::ResamplingAudioSource *resampler;
    juce::AudioTransportSource *transport;
    // Ring that playsamples renders into; info->startSample keeps the ring position from one block
    // to the next.
    juce::AudioSampleBuffer *buffer;
    juce::AudioSourceChannelInfo *info;
    // The rate for playback and for written files, not the rate of the opened file, which getsr
    // takes from the reader.
    long sr;
    long blocksize;
    // Set by a successful open or by the "format" message, whichever came last; it picks the
    // writer in writefloats.
    uint32_t format;
    long sustainmode, sustainstart, sustainend;
    long releasemode, releasestart, releaseend;
    long basepitch, detune, lowpitch, highpitch, lowvelocity, highvelocity, gain;
    std::vector<Marker> *markers;
    long opened;
    // Set by start and cleared when the callback is due, so one start gives at most one callback.
    long started;
    char forcefloat;  // attribute: integer sample data read as float bit patterns
    double ratio;
};

kivclass *g_class;

// Serves both "stop" and "pause": the position is kept, so resume goes on from here while start
// goes back to 0.
void jsf_stop(t_jsoundfile *x)
{
    if (x->transport)
        x->transport->stop();
}

// Runs before each open and on free. Everything is deleted and set to null, so closing twice is
// harmless. The markers vector is only emptied, because it lives as long as the object.
void jsf_close(t_jsoundfile *x)
{
    jsf_stop(x);
    // The transport must let go of its source before the source is deleted below.
    if (x->transport)
        x->transport->setSource(nullptr);
    delete x->resampler;
    delete x->transport;
    delete x->source;
    delete x->reader;
    delete x->file;
    delete x->buffer;
    delete x->info;
    // Deleted after the reader, whose memory stream reads these bytes in place instead of holding
    // a copy.
    delete x->data;
    x->resampler = nullptr;
    x->transport = nullptr;
    x->source = nullptr;
    x->reader = nullptr;
    x->file = nullptr;
    x->buffer = nullptr;
    x->info = nullptr;
    x->data = nullptr;
    x->markers->clear();
    x->opened = 0;
    x->started = 0;
}

// Compares only the ending and ignores case, so "Take.RAW" counts as raw.
bool raw_name(const char *name)
{
    juce::String n = juce::String::fromUTF8(name);
    return n.endsWithIgnoreCase(".data") || n.endsWithIgnoreCase(".raw");
}

// Reads a big-endian value: bytes 01 02 give 258. Callers cast to int16_t where the sign matters,
// so FF FF becomes -1.
uint16_t get16(const unsigned char *p) { return (uint16_t)(p[0] << 8 | p[1]); }

// The instrument and marker chunks, as the sound-file header reader gives
// them: numbers in the processor's order, except the release loop, which
// stays big-endian.
void take_aiff_chunks(t_jsoundfile *x, const void *bytes, size_t size)
{
    // The header reader wants a file handle, so the bytes in memory are wrapped in one. If that
    // fails, the instrument fields and markers stay as they are and the open still succeeds.
    t_filehandle fh = nullptr;
    if (sysfile_openptrsize((char *)bytes, size, 0, &fh) != 0)
        return;
    soundfile_info_record info;
    // Zeroed first, so both chunk pointers have a known value at the frees below even if the
    // header reader fills in nothing.
    memset(&info, 0, sizeof info);
    if (sndfile_info_fromhandle(fh, fourcc("AIFF"), &info) == 0) {
        // The last field read is the two bytes at 26, hence at least 28. Offsets start at 8, past
        // the chunk's id and size.
        if (info.inst && sysmem_ptrsize(info.inst) >= 28) {
            auto *b = (unsigned char *)info.inst;
            // memcpy avoids an unaligned read, and going through int16_t keeps negative values
            // such as a gain of -6.
            auto h16 = [b](int at) {
                int16_t v;
                memcpy(&v, b + at, 2);
                return (long)v;
            };
            x->basepitch = b[8];
            x->detune = b[9];
            x->lowpitch = b[10];
            x->highpitch = b[11];
            x->lowvelocity = b[12];
            x->highvelocity = b[13];
            x->gain = h16(14);
            x->sustainmode = h16(16);
            x->sustainstart = h16(18);
            x->sustainend = h16(20);
            x->releasemode = (int16_t)get16(b + 22);
            x->releasestart = (int16_t)get16(b + 24);
            x->releaseend = (int16_t)get16(b + 26);
        }
        // The count is at byte 8 and the entries start at 10. Each entry is a 2-byte id, a 4-byte
        // position, a length byte and the name.
        if (info.mark) {
            auto *b = (unsigned char *)info.mark;
            size_t copied = sysmem_ptrsize(info.mark);
            uint16_t count = 0;
            if (copied >= 10)
                memcpy(&count, b + 8, 2);
            size_t at = 10;
            // Stops at the claimed count or where the copied bytes end, whichever comes first. The
            // 7 covers the fixed part of an entry with its length byte; the name itself is never
            // read.
            for (uint16_t i = 0; i < count && at + 7 <= copied; i++) {
                int16_t id;
                int32_t pos;
                memcpy(&id, b + at, 2);
                memcpy(&pos, b + at + 2, 4);
                x->markers->push_back({id, pos});
                // Entries are padded to an even size: a 4-letter name makes 7 + 4 = 11, so the
                // next entry is 12 bytes on; a 3-letter name makes 10 and needs no pad.
                size_t len = 7 + b[at + 6];
                at += len + (len & 1);
            }
        }
    }
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.mark);
    sysfile_close(fh);
}

// An AIFF file's chunks other than the sample data must lie within the file,
// and its marker and comment chunks must be able to hold the count they claim
// (each entry takes at least 8 bytes): the toolkit's reader allocates what a
// chunk claims and walks the claimed count whatever the chunk holds, which for
// a damaged header means gigabytes or minutes.
bool aiff_chunks_fit(const juce::MemoryBlock &data)
{
    const auto *b = static_cast<const unsigned char *>(data.getData());
    const size_t n = data.getSize();
    auto be32 = [b](size_t at) {
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 |
               b[at + 3];
    };
    // Anything that is not AIFF or AIFC passes, since this check says nothing about other formats.
    // The length test comes first so that the compares stay inside the data.
    if (n < 12 || memcmp(b, "FORM", 4) != 0 ||
        (memcmp(b + 8, "AIFF", 4) != 0 && memcmp(b + 8, "AIFC", 4) != 0))
        return true;
    // With at + 8 <= n, the subtraction n - at - 8 below cannot wrap around.
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = be32(at + 4);
        // Sample data may claim more than the file holds, as in a cut-off recording; jsf_open
        // lowers the frame count later instead of refusing the file.
        if (memcmp(b + at, "SSND", 4) != 0 && size > n - at - 8)
            return false;
        const bool list = memcmp(b + at, "MARK", 4) == 0 || memcmp(b + at, "COMT", 4) == 0;
        if (list) {
            const size_t held = std::min<size_t>(size, n - at - 8);
            if (held < 2)
                return false;
            const size_t count = (size_t)b[at + 8] << 8 | b[at + 9];
            // A marker chunk of 34 bytes has 32 left after its count, room for 4 entries; a
            // claimed 5 needs 40 and is refused.
            if (count * 8 > held - 2)
                return false;
        }
        // Skips the 8-byte header, the content and a pad byte after an odd size: a size of 5 moves
        // on by 14.
        at += 8 + (size_t)size + (size & 1);
    }
    return true;
}

// Returns 0 on success, otherwise -1 or the file error. A negative path means a name in the
// system's file tree, any other a path id. With a buffersize of 0 or less no playback chain is
// made, and the file can only be read and queried.
long jsf_open(t_jsoundfile *x, short path, const char *name, long channels, long buffersize)
{
    jsf_close(x);
    if (!name)
        return -1;
    if (path < 0) {
        char native[KIV_PATH_MAX];
        if (name[0] == '/')
            snprintf(native, sizeof native, "%s", name);
        else if (path_toabsolutesystempath(path, name, native) != 0)
            return -1;
        // Kept even when no such file exists. The open then returns -1, but writefloats has its
        // target, which is how a new file gets written.
        x->file = new juce::File(juce::String::fromUTF8(native));
        if (x->file->existsAsFile()) {
            x->data = new juce::MemoryBlock;
            x->file->loadFileAsData(*x->data);
        }
    } else {
        // This branch leaves x->file null, so a file opened by path id cannot be written with
        // writefloats.
        t_filehandle fh = nullptr;
        long err = path_opensysfile(name, path, &fh, 1);
        if (err)
            return err;
        char *bytes = nullptr;
        err = sysfile_readtoptr(fh, &bytes);
        sysfile_close(fh);
        if (err)
            return err;
        // The block takes its own copy of the bytes, so the pointer is freed at once.
        x->data = new juce::MemoryBlock(bytes, sysmem_ptrsize(bytes));
        sysmem_freeptr(bytes);
    }
    if (!x->data || x->data->getSize() == 0)
        return -1;
    if (!aiff_chunks_fit(*x->data))
        return -1;
    // The toolkit's formats, and the raw format for files named as raw ones:
    // it takes any bytes, so it cannot be asked about other files.
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    // The false makes the stream use x->data in place, so the block must outlive the reader.
    x->reader = manager.createReaderFor(std::make_unique<juce::MemoryInputStream>(*x->data, false));
    if (!x->reader && raw_name(name))
        x->reader =
            OQZRawAudioFormat().createReaderFor(new juce::MemoryInputStream(*x->data, false), true);
    if (!x->reader)
        return -1;
    // A damaged header can claim no channels or more than any file holds, or a
    // sample size the readers cannot step through (0 bits makes a frame 0 bytes).
    if (x->reader->numChannels == 0 || x->reader->numChannels > (unsigned)kMaxChannels ||
        x->reader->lengthInSamples < 0 || x->reader->bitsPerSample < 8 ||
        x->reader->bitsPerSample > 64) {
        // With the reader null again, the getters give 0 and readfloats returns without touching
        // its buffer.
        delete x->reader;
        x->reader = nullptr;
        return -1;
    }
    // The name also sets the format for a later write, so a file is written back in its own kind
    // unless "format" is sent in between.
    juce::String kind = x->reader->getFormatName();
    if (kind == "FLAC file")
        x->format = fourcc("FLAC");
    else if (kind == "WAV file")
        x->format = fourcc("WAVE");
    else if (kind == "AIFF file")
        x->format = fourcc("AIFF");
    else if (kind == "OQZ Raw file") {
        x->format = fourcc("DATA");
        // Counts 4 bytes to a frame: a raw file of 400 bytes has 100 frames.
        x->reader->lengthInSamples = (juce::int64)(x->data->getSize() / 4);
    } else
        x->format = fourcc("????");
    // An uncompressed file holds no more frames than its bytes make: a header
    // that claims more is not believed.
    if (x->format == fourcc("WAVE") || x->format == fourcc("AIFF")) {
        // Stereo at 16 bits makes 4 bytes a frame, so a file of 4044 bytes can hold at most 1011.
        // The header bytes are counted too, so this is an upper limit. The check for 8 bits above
        // keeps the divisor from being 0.
        juce::int64 frame = (juce::int64)x->reader->numChannels * (x->reader->bitsPerSample / 8);
        juce::int64 most = (juce::int64)x->data->getSize() / frame;
        if (x->reader->lengthInSamples > most)
            x->reader->lengthInSamples = most;
    }
    if (buffersize > 0) {
        // The false here and in the resampler means neither deletes its input; jsf_close does
        // that.
        x->source = new juce::AudioFormatReaderSource(x->reader, false);
        x->transport = new juce::AudioTransportSource;
        // No read-ahead and no background thread: samples are fetched during the render call, from
        // memory.
        x->transport->setSource(x->source, 0, nullptr, x->reader->sampleRate);
        x->resampler = new juce::ResamplingAudioSource(x->transport, false, 2);
        // A negative count takes the file's own channels; 0 becomes 1, so the ring has at least
        // one channel.
        int n = channels < 0 ? (int)x->reader->numChannels : (int)std::max(1L, channels);
        x->buffer = new juce::AudioSampleBuffer(n, (int)buffersize);
        x->buffer->clear();
        x->info = new juce::AudioSourceChannelInfo(x->buffer, 0, 0);
        x->transport->setPosition(0);
        // If preparetoplay came before open, its block size and rate are applied now; if it comes
        // later, it prepares the resampler itself. Either order works.
        if (x->blocksize > 0)
            x->resampler->prepareToPlay((int)x->blocksize, (double)x->sr);
    }
    if (x->format == fourcc("AIFF"))
        take_aiff_chunks(x, x->data->getData(), x->data->getSize());
    x->opened = 1;
    return 0;
}

// The caller's buffer holds frames * channels values; the frames the file
// does not have (before its start, past its end) are given as 0, and only
// the frames it has are read.
void jsf_readfloats(t_jsoundfile *x, float *dest, long start, long frames, long channels)
{
    if (!x->reader || !dest || frames <= 0 || channels <= 0 || channels > kMaxChannels)
        return;
    // Clearing the whole buffer first means the early return, a failed read and a short read all
    // leave silence where no samples arrive.
    std::fill(dest, dest + frames * channels, 0.0f);
    const juce::int64 length = x->reader->lengthInSamples;
    if (start < 0 || start >= length)
        return;
    // With 1000 frames in the file, a start of 900 and 200 asked for, 100 are read and the other
    // 100 stay 0.
    frames = (long)std::min<juce::int64>({(juce::int64)frames, length - start, kMaxReadFrames});
    long filechannels = (long)x->reader->numChannels;
    // One channel from a file with several is a mixdown, so all the file's channels are read. In
    // any other case just the channels asked for are read.
    long want = (filechannels >= 2 && channels == 1) ? filechannels : channels;
    std::vector<std::vector<int>> bufs((size_t)want, std::vector<int>((size_t)frames));
    std::vector<int *> ptrs;
    for (auto &b : bufs)
        ptrs.push_back(b.data());
    ptrs.push_back(nullptr);
    // The final true has JUCE fill channels the file lacks with copies, so a mono file read as
    // stereo gives the same signal on both sides.
    if (!x->reader->read(ptrs.data(), (int)want, start, (int)frames, true)) {
        cpost("jsoundfile fail\n");
        return;
    }
    // For float files JUCE delivers float bit patterns in the int buffers, so they are copied bit
    // for bit and not scaled.
    bool floats = x->reader->usesFloatingPointData || x->forcefloat;
    auto value = [floats](int v) {
        if (floats) {
            float f;
            memcpy(&f, &v, 4);
            return f;
        }
        // JUCE left-justifies integer samples to 32 bits, and the factor is about 1 / 2^31: a
        // 16-bit sample of 16384 arrives as 1073741824 and becomes 0.5.
        return (float)(v * 4.656613e-10);
    };
    for (long i = 0; i < frames; i++) {
        if (want != channels) {
            float sum = 0;
            for (long c = 0; c < want; c++)
                sum += value(bufs[(size_t)c][(size_t)i]);
            // The average, not the sum, so the mix cannot exceed the loudest channel: 1.0 and 0.0
            // give 0.5.
            dest[i] = sum / (float)want;
        } else
            for (long c = 0; c < channels; c++)
                dest[i * channels + c] = value(bufs[(size_t)c][(size_t)i]);
    }
}

// Writes interleaved samples to the file named in the last open, in x->format at the rate x->sr.
// Returns 0, or -1 on bad arguments or a failure.
long jsf_writefloats(t_jsoundfile *x, const float *samples, long frames, long channels, long bits,
                     long floatflag)
{
    if (frames <= 0 || channels <= 0 || !samples)
        return -1;
    if (!x->file) {
        error("jsoundfile_writefloats: could not create output stream. check permissions of "
              "output directory.");
        return -1;
    }
    // JUCE's output stream appends to an existing file, so the old one has to go first. An open
    // reader is not disturbed, as it works from memory.
    x->file->deleteFile();
    auto stream =
        std::make_unique<juce::FileOutputStream>(*x->file, (size_t)(frames * 4 * channels));
    if (stream->failedToOpen()) {
        error("jsoundfile_writefloats: could not create output stream. check permissions of "
              "output directory.");
        return -1;
    }
    if (bits == 0)
        bits = 24;
    juce::StringPairArray none;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    double rate = (double)x->sr;
    auto ch = (unsigned int)channels;
    if (x->format == fourcc("AIFF")) {
        if (floatflag)
            writer.reset(new AiffFloatWriter(stream.get(), rate, ch));
        else
            writer.reset(juce::AiffAudioFormat().createWriterFor(stream.get(), rate, ch, (int)bits,
                                                                 none, 0));
    } else if (x->format == fourcc("WAVE"))
        writer.reset(
            juce::WavAudioFormat().createWriterFor(stream.get(), rate, ch, (int)bits, none, 0));
    else if (x->format == fourcc("FLAC"))
        writer.reset(
            juce::FlacAudioFormat().createWriterFor(stream.get(), rate, ch, (int)bits, none, 0));
    else
        writer.reset(
            OQZRawAudioFormat().createWriterFor(stream.get(), rate, ch, (int)bits, floatflag != 0));
    // No writer means the format cannot take this rate, channel count or bit depth. The stream
    // still belongs to its unique_ptr here and is freed on return.
    if (!writer) {
        error("jsoundfile_writefloats: bogus format specified");
        return -1;
    }
    stream.release();  // the writer owns it now
    std::vector<std::vector<int>> bufs((size_t)channels, std::vector<int>((size_t)frames));
    for (long i = 0; i < frames; i++)
        for (long c = 0; c < channels; c++) {
            float f = samples[i * channels + c];
            int v;
            if (floatflag)
                memcpy(&v, &f, 4);
            else {
                // Held inside full scale: a larger value has no 32-bit form.
                double d = std::isnan(f) ? 0.0 : std::clamp((double)f, -1.0, 1.0);
                // Cuts toward zero: 0.5 becomes 1073741823, and -1.0 becomes -2147483647.
                v = (int)(d * 2147483647.0);
            }
            bufs[(size_t)c][(size_t)i] = v;
        }
    std::vector<const int *> ptrs;
    for (auto &b : bufs)
        ptrs.push_back(b.data());
    // JUCE's write takes a zero-terminated list of channels.
    ptrs.push_back(nullptr);
    bool ok = writer->write(ptrs.data(), (int)frames);
    // Deleting the writer completes the header and closes the stream, so the file is whole before
    // this returns.
    writer.reset();
    if (!ok) {
        error("jsoundfile_writefloats: not enough memory for file, try running in 64-bits");
        return -1;
    }
    return 0;
}

void jsf_sr(t_jsoundfile *x, double sr) { x->sr = (long)sr; }
// The rate of the opened file, or 0 with none open; the value set by "sr" is not reported here.
long jsf_getsr(t_jsoundfile *x) { return x->reader ? (long)x->reader->sampleRate : 0; }
void jsf_format(t_jsoundfile *x, long code) { x->format = (uint32_t)code; }
long jsf_getformat(t_jsoundfile *x) { return (long)x->format; }
long jsf_getchannelcount(t_jsoundfile *x) { return x->reader ? (long)x->reader->numChannels : 0; }
long jsf_getlength(t_jsoundfile *x) { return x->reader ? (long)x->reader->lengthInSamples : 0; }
void jsf_forcefloat(t_jsoundfile *x, long on) { x->forcefloat = on != 0; }

// The values come from the instrument chunk of an AIFF file. Loop starts and ends there are marker
// ids, which searchmarkers turns into frame positions.
#define GETTER(field)                                                                              \
    long jsf_get_##field(t_jsoundfile *x) { return x->field; }
GETTER(sustainmode)
GETTER(sustainstart)
GETTER(sustainend)
GETTER(releasemode)
GETTER(releasestart)
GETTER(releaseend)
GETTER(basepitch)
GETTER(detune)
GETTER(lowpitch)
GETTER(highpitch)
GETTER(lowvelocity)
GETTER(highvelocity)
GETTER(gain)
#undef GETTER

long jsf_searchmarkers(t_jsoundfile *x, long id)
{
    // The first marker with the id wins. An unknown id gives 0, which looks the same as a marker
    // on the first frame.
    for (const Marker &m : *x->markers)
        if (m.id == id)
            return (long)m.position;
    return 0;
}

// Plays from the beginning and arms the callback. Without a playback chain it does nothing, and
// started stays unset.
void jsf_start(t_jsoundfile *x)
{
    if (!x->transport)
        return;
    x->transport->setPosition(0);
    x->transport->start();
    x->started = 1;
}

// Goes on from the current position and leaves started alone, so it does not arm the callback
// again.
void jsf_resume(t_jsoundfile *x)
{
    if (x->transport)
        x->transport->start();
}

void jsf_loop(t_jsoundfile *x, long on)
{
    if (x->transport)
        x->transport->setLooping(on != 0);
    // The reader source does the actual wrapping at the end of the file. Each open makes a new
    // source, so looping has to be set again after it.
    if (x->source)
        x->source->setLooping(on != 0);
}

// A ratio of 2 uses up input twice as fast, which doubles the speed and raises the pitch an
// octave. Null and negative ratios are ignored.
void jsf_speed(t_jsoundfile *x, const double *ratio)
{
    if (!ratio || *ratio < 0)
        return;
    x->ratio = *ratio;
    if (x->resampler)
        x->resampler->setResamplingRatio(*ratio);
}

void jsf_getposition(t_jsoundfile *x, double *out)
{
    if (!out)
        return;
    *out = 0;
    // The position is a fraction of the length: 2.5 seconds into 10 gives 0.25. The length test
    // prevents a division by zero.
    if (x->transport && x->transport->getLengthInSeconds() > 0)
        *out = x->transport->getCurrentPosition() / x->transport->getLengthInSeconds();
}

// Both values are kept for a later open. A null sr leaves the rate alone; a given one also becomes
// the rate of files written afterwards.
void jsf_preparetoplay(t_jsoundfile *x, long blocksize, const double *sr)
{
    x->blocksize = blocksize;
    if (sr)
        x->sr = (long)*sr;
    if (x->resampler && blocksize > 0)
        x->resampler->prepareToPlay((int)blocksize, (double)x->sr);
}

// Renders n samples into the ring buffer at the channel info's start and
// copies them out; a block that runs past the end of the ring is rendered in
// two pieces, and only the channels both sides have are copied.
void jsf_playsamples(t_jsoundfile *x, long channels, long n, double **outs)
{
    if (!outs || n <= 0 || channels <= 0)
        return;
    // Without a playback chain the block is silence, so the caller never gets stale samples.
    if (!x->resampler || !x->buffer) {
        for (long c = 0; c < channels; c++)
            if (outs[c])
                std::fill(outs[c], outs[c] + n, 0.0);
        return;
    }
    int length = x->buffer->getNumSamples();
    long copy = std::min(channels, (long)x->buffer->getNumChannels());
    long done = 0;
    while (done < n) {
        int start = x->info->startSample;
        // With a ring of 512, a start of 448 and n of 128, the first piece is 64 samples and the
        // second 64 from the front, leaving the start at 64.
        int piece = (int)std::min<long>(n - done, length - start);
        x->info->numSamples = piece;
        x->resampler->getNextAudioBlock(*x->info);
        for (long c = 0; c < copy; c++)
            if (outs[c]) {
                const float *from = x->buffer->getReadPointer((int)c, start);
                for (int i = 0; i < piece; i++)
                    outs[c][done + i] = from[i];
            }
        done += piece;
        x->info->startSample = start + piece >= length ? 0 : start + piece;
    }
    // The transport stops itself at the end of the file, and this is noticed after the block is
    // rendered. The flag is cleared before the call, so a callback that starts playback again
    // keeps its new flag.
    if (!x->transport->isPlaying() && x->started && x->opened) {
        x->started = 0;
        if (x->callback)
            x->callback(x->callback_object);
    }
}

// The function runs inside playsamples, on the thread that renders, so it must be quick. A null
// function turns the notice off.
void jsf_setcallback(t_jsoundfile *x, object *owner, void (*fn)(object *))
{
    x->callback_object = owner;
    x->callback = fn;
}

// Fields not set here, above all the pointers that jsf_close deletes, are taken to be zero as
// object_alloc returns them.
void *jsf_new(void)
{
    auto *x = (t_jsoundfile *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->format = fourcc("FLAC");
    x->sr = 44100;
    x->ratio = 1.0;
    x->markers = new std::vector<Marker>;
    return x;
}

void jsf_free(t_jsoundfile *x)
{
    // Must come before the markers are deleted, because closing empties that vector.
    jsf_close(x);
    delete x->markers;
}

}  // namespace

void jsoundfile_initclass()
{
    // A second call returns here, so the class is registered once.
    if (g_class)
        return;
    kivclass *c = class_new("jsoundfile", as_method(jsf_new), as_method(jsf_free),
                            sizeof(t_jsoundfile), nullptr, 0);
    // as_method drops the argument types, so nothing checks a caller against these functions:
    // changing a signature means changing each caller of that message too.
    const class_methodentry entries[] = {
        {"open", as_method(jsf_open), ATOM_CANT},
        {"close", as_method(jsf_close), ATOM_CANT},
        {"readfloats", as_method(jsf_readfloats), ATOM_CANT},
        {"writefloats", as_method(jsf_writefloats), ATOM_CANT},
        {"sr", as_method(jsf_sr), ATOM_CANT},
        {"getsr", as_method(jsf_getsr), ATOM_CANT},
        {"format", as_method(jsf_format), ATOM_CANT},
        {"getformat", as_method(jsf_getformat), ATOM_CANT},
        {"getchannelcount", as_method(jsf_getchannelcount), ATOM_CANT},
        {"getlength", as_method(jsf_getlength), ATOM_CANT},
        {"forcefloat", as_method(jsf_forcefloat), ATOM_CANT},
        {"getsustainloopmode", as_method(jsf_get_sustainmode), ATOM_CANT},
        {"getsustainloopstart", as_method(jsf_get_sustainstart), ATOM_CANT},
        {"getsustainloopend", as_method(jsf_get_sustainend), ATOM_CANT},
        {"getreleaseloopmode", as_method(jsf_get_releasemode), ATOM_CANT},
        {"getreleaseloopstart", as_method(jsf_get_releasestart), ATOM_CANT},
        {"getreleaseloopend", as_method(jsf_get_releaseend), ATOM_CANT},
        {"getbasepitch", as_method(jsf_get_basepitch), ATOM_CANT},
        {"getdetune", as_method(jsf_get_detune), ATOM_CANT},
        {"getlowpitch", as_method(jsf_get_lowpitch), ATOM_CANT},
        {"gethighpitch", as_method(jsf_get_highpitch), ATOM_CANT},
        {"getlowvelocity", as_method(jsf_get_lowvelocity), ATOM_CANT},
        {"gethighvelocity", as_method(jsf_get_highvelocity), ATOM_CANT},
        {"getgain", as_method(jsf_get_gain), ATOM_CANT},
        {"searchmarkers", as_method(jsf_searchmarkers), ATOM_CANT},
        {"start", as_method(jsf_start), ATOM_CANT},
        {"stop", as_method(jsf_stop), ATOM_CANT},
        {"pause", as_method(jsf_stop), ATOM_CANT},
        {"resume", as_method(jsf_resume), ATOM_CANT},
        {"loop", as_method(jsf_loop), ATOM_CANT},
        {"speed", as_method(jsf_speed), ATOM_CANT},
        {"getposition", as_method(jsf_getposition), ATOM_CANT},
        {"preparetoplay", as_method(jsf_preparetoplay), ATOM_CANT},
        {"playsamples", as_method(jsf_playsamples), ATOM_CANT},
        {"setcallback", as_method(jsf_setcallback), ATOM_CANT},
    };
    class_addmethods(c, entries);
    // The attribute and the "forcefloat" message write the same field; its declared type must stay
    // char to match the symbol given here.
    class_addattr(c, (object *)attr_offset_new("forcefloat", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jsoundfile, forcefloat)));
    class_register(_sym_nobox, c);
    g_class = c;
}
