// Audio formats of our own beside JUCE's: OQZRawAudioFormat for headerless
// big-endian sample files (".data", ".raw"), read as one channel of 32-bit
// samples and written at 8, 16, 24 or 32 bits, integer or float; and the
// AIFF-C writer of 32-bit floating-point samples (compression "fl32"),
// which JUCE 7's AIFF writer lacks. Writers are used by one thread at a time.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class OQZRawAudioFormat : public juce::AudioFormat
{
public:
    OQZRawAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;

    juce::AudioFormatReader *createReaderFor(juce::InputStream *stream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *stream, double sampleRate,
                                             unsigned int numChannels, int bitsPerSample,
                                             const juce::StringPairArray &metadata,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

    // The writer with the float flag; null (the stream not taken) for a bit
    // depth other than 8, 16, 24 or 32, or float at another depth than 32.
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *stream, double sampleRate,
                                             unsigned int numChannels, int bitsPerSample,
                                             bool floatSamples);
};

class OQZRawAudioFormatReader : public juce::AudioFormatReader
{
public:
    explicit OQZRawAudioFormatReader(juce::InputStream *stream);
    bool readSamples(int *const *destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
};

class OQZRawAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    OQZRawAudioFormatWriter(juce::OutputStream *stream, double sampleRate, unsigned int numChannels,
                            unsigned int bits, bool floatSamples);
    bool write(const int **samplesToWrite, int numSamples) override;

private:
    bool floatSamples;
    juce::MemoryBlock scratch;
};

// AIFF-C with 32-bit big-endian floats. The header's sizes are written when
// the writer is deleted, once the frame count is known.
class AiffFloatWriter : public juce::AudioFormatWriter
{
public:
    AiffFloatWriter(juce::OutputStream *stream, double sampleRate, unsigned int numChannels);
    ~AiffFloatWriter() override;
    bool write(const int **samplesToWrite, int numSamples) override;

private:
    void writeHeader();
    juce::int64 headerStart = 0;
    juce::int64 frames = 0;
    bool ok = true;
};
