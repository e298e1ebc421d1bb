// OQZRawAudioFormat and the AIFF-C float writer. The raw reader assumes one
// channel of 32-bit samples at 44100 Hz; its owner sets the length from the
// file size. Writers take JUCE's integer channel buffers (or the bit
// patterns of floats) and convert them to big-endian bytes.

#include "internals/sound/rawaudioformat.h"

#include "kiv/soundheader.h"

#include <cstring>

namespace {

const char *const kRawName = "OQZ Raw file";

// These are the depths of one to four whole bytes per sample; the writer divides the depth by 8
// and sends that many of the top bytes of each integer.
bool valid_depth(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

OQZRawAudioFormat::OQZRawAudioFormat() : juce::AudioFormat(kRawName, ".data .raw") {}

// The raw writer stores no header, so the rate is not recorded in the file, and createWriterFor
// does not check its rate against this list.
juce::Array<int> OQZRawAudioFormat::getPossibleSampleRates()
{
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

juce::Array<int> OQZRawAudioFormat::getPossibleBitDepths() { return {32}; }
bool OQZRawAudioFormat::canDoStereo() { return false; }
bool OQZRawAudioFormat::canDoMono() { return true; }

juce::AudioFormatReader *OQZRawAudioFormat::createReaderFor(juce::InputStream *stream,
                                                            bool deleteStreamIfOpeningFails)
{
    auto *r = new OQZRawAudioFormatReader(stream);
    if (r->bitsPerSample == 32)
        return r;
    // A JUCE reader deletes its input stream in its destructor, so the pointer is cleared first
    // when the caller is to keep the stream.
    if (!deleteStreamIfOpeningFails)
        r->input = nullptr;
    delete r;
    return nullptr;
}

juce::AudioFormatWriter *OQZRawAudioFormat::createWriterFor(juce::OutputStream *stream,
                                                            double sampleRate,
                                                            unsigned int numChannels,
                                                            int bitsPerSample,
                                                            const juce::StringPairArray &, int)
{
    // The general JUCE call always makes an integer writer and ignores metadata and quality; float
    // output needs the overload with the flag.
    return createWriterFor(stream, sampleRate, numChannels, bitsPerSample, false);
}

juce::AudioFormatWriter *OQZRawAudioFormat::createWriterFor(juce::OutputStream *stream,
                                                            double sampleRate,
                                                            unsigned int numChannels,
                                                            int bitsPerSample, bool floatSamples)
{
    // Any other depth would leave the scratch bytes unconverted.
    if (!stream || !valid_depth(bitsPerSample) || (floatSamples && bitsPerSample != 32) ||
        numChannels == 0)
        return nullptr;
    // From here the writer owns the stream and deletes it with itself; after a null return it
    // still belongs to the caller.
    return new OQZRawAudioFormatWriter(stream, sampleRate, numChannels, (unsigned)bitsPerSample,
                                       floatSamples);
}

OQZRawAudioFormatReader::OQZRawAudioFormatReader(juce::InputStream *stream)
    : juce::AudioFormatReader(stream, kRawName)
{
    sampleRate = 44100.0;
    bitsPerSample = 32;
    numChannels = 1;
    // Until the owner sets a length, each read gives silence.
    lengthInSamples = 0;
    usesFloatingPointData = false;
}

bool OQZRawAudioFormatReader::readSamples(int *const *destChannels, int numDestChannels,
                                          int startOffsetInDestBuffer,
                                          juce::int64 startSampleInFile, int numSamples)
{
    // This zeroes what lies past the end and shortens numSamples to what is left: with a length of
    // 100, a read of 64 from sample 80 goes on with 20. It must come before the test below, as the
    // count may drop to zero or less.
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer,
                                      startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0 || numDestChannels < 1 || !destChannels[0])
        return true;
    input->setPosition(startSampleInFile * 4);
    int *out = destChannels[0] + startOffsetInDestBuffer;
    for (int i = 0; i < numSamples; i++) {
        // The bytes start at zero so that a short read yields zero bits rather than stale ones.
        // Bytes 12 34 56 78 (hex) become 0x12345678.
        unsigned char b[4] = {0, 0, 0, 0};
        input->read(b, 4);
        out[i] = (int)((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
    }
    return true;
}

OQZRawAudioFormatWriter::OQZRawAudioFormatWriter(juce::OutputStream *stream, double rate,
                                                 unsigned int channels, unsigned int bits,
                                                 bool floats)
    : juce::AudioFormatWriter(stream, kRawName, rate, channels, bits), floatSamples(floats)
{
    // JUCE's base class looks at this flag to decide whether write receives float bit patterns or
    // integers scaled to 32 bits.
    usesFloatingPointData = floats;
}

bool OQZRawAudioFormatWriter::write(const int **samples, int numSamples)
{
    if (numSamples <= 0)
        return true;
    size_t bytesPerSample = bitsPerSample / 8;
    size_t bytes = bytesPerSample * numChannels * (size_t)numSamples;
    // The block only grows, so later writes of the same or a smaller size allocate nothing.
    if (scratch.getSize() < bytes)
        scratch.setSize(bytes, false);
    auto *out = (unsigned char *)scratch.getData();
    // JUCE may end the channel array with a null before numChannels entries. Nothing after that
    // null is read, and the remaining channels are written as zeros.
    bool ended = false;
    for (unsigned int c = 0; c < numChannels; c++) {
        const int *in = ended ? nullptr : samples[c];
        ended = ended || !in;
        for (int i = 0; i < numSamples; i++) {
            uint32_t v = in ? (uint32_t)in[i] : 0;
            // Samples are interleaved by frame: in 16-bit stereo, frame 2 of channel 1 starts at
            // byte (2 * 2 + 1) * 2 = 10.
            unsigned char *at = out + ((size_t)i * numChannels + c) * bytesPerSample;
            // JUCE's integers are left-justified, so the top bytes go out first and the low ones
            // are dropped without rounding: 0x12345678 at 24 bits gives 12 34 56.
            for (size_t k = 0; k < bytesPerSample; k++)
                at[k] = (unsigned char)(v >> (24 - 8 * k));
        }
    }
    return output->write(out, bytes);
}

// ---- AIFF-C float ----

AiffFloatWriter::AiffFloatWriter(juce::OutputStream *stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter(stream, "AIFF file", rate, channels, 32)
{
    usesFloatingPointData = true;
    // The stream need not be at its start, so the position is kept for the destructor's rewrite.
    // This first header has a frame count of zero and holds the place.
    headerStart = output->getPosition();
    writeHeader();
}

AiffFloatWriter::~AiffFloatWriter()
{
    // The rewrite has the same length as the first header, so it overlays no samples. After a
    // failed write or seek the first header stays as it was. The base class deletes the stream
    // only after this body.
    if (output && ok && output->setPosition(headerStart))
        writeHeader();
}

void AiffFloatWriter::writeHeader()
{
    static const char kName[] = "32-bit floating point";  // 21 characters, a pascal string of 22
    juce::int64 data = frames * numChannels * 4;
    juce::int64 comm = 18 + 4 + 22;
    // Everything after the FORM size field is counted: 84 bytes plus the samples. 100 stereo
    // frames make 800 bytes of data and a form of 884.
    juce::int64 form = 4 + (8 + 4) + (8 + comm) + (8 + 8 + data);
    output->write("FORM", 4);
    output->writeIntBigEndian((int)form);
    output->write("AIFC", 4);
    output->write("FVER", 4);
    output->writeIntBigEndian(4);
    output->writeIntBigEndian((int)0xA2805140);
    output->write("COMM", 4);
    output->writeIntBigEndian((int)comm);
    output->writeShortBigEndian((short)numChannels);
    output->writeIntBigEndian((int)frames);
    output->writeShortBigEndian(32);
    unsigned char rate[10];
    sndfile_double_to_ieee80(sampleRate, rate);
    output->write(rate, 10);
    output->write("fl32", 4);
    // The length byte is 21, leaving out C's closing zero; with it the string fills an even 22
    // bytes and needs no pad.
    output->writeByte((char)(sizeof kName - 1));
    output->write(kName, sizeof kName - 1);
    output->write("SSND", 4);
    output->writeIntBigEndian((int)(8 + data));
    // The extra 8 bytes are the offset and block size that follow, both zero, so samples begin
    // right after them.
    output->writeIntBigEndian(0);
    output->writeIntBigEndian(0);
}

bool AiffFloatWriter::write(const int **samples, int numSamples)
{
    for (int i = 0; i < numSamples && ok; i++)
        for (unsigned int c = 0; c < numChannels; c++) {
            const int *in = samples[c];
            // The integers already hold float bit patterns, so only the byte order changes. Once
            // ok turns false it stays so, and later calls write nothing.
            ok = ok && output->writeIntBigEndian(in ? in[i] : 0);
        }
    // Only complete blocks are counted.
    if (ok)
        frames += numSamples;
    return ok;
}
