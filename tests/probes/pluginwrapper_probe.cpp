// The plug-in wrapper's probes (see probes.h): its play head and its MIDI
// conversions, reached by name from the tests.

#include "tests/probes/probes.h"

#include "jpatcherlib/hosting/jpluginwrapper.h"
#include "pluginhosting/HostedProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

// The wrapper must not be null. Without an instance the answer is -1 and neither out nor the
// present mask is written.
long jpluginwrapper_positionprobe(object *wrapper, double *out, long *present)
{
    auto *x = (t_jpluginwrapper *)wrapper;
    kiv::HostedProcessor *p = x->instance.load();
    if (!p)
        return -1;
    juce::AudioPlayHead *head = p->getInstance().getPlayHead();
    const auto position = head ? head->getPosition() : juce::nullopt;
    *present = 0;
    // A missing play head and one that has no position both end here, with an empty mask and out
    // untouched.
    if (!position)
        return 0;
    long bits = 0;
    // A field the position lacks leaves its slot in out as the caller had it, so the mask must be
    // checked before a slot is read. With only bpm and ppq position held, bits is 1 + 32 = 33, and
    // the two flags below make the mask 33 + 256 + 512 = 801.
    auto put = [&](int i, auto optional, auto value) {
        if (optional) {
            out[i] = value(*optional);
            bits |= 1L << i;
        }
    };
    auto same = [](double v) { return v; };
    put(0, position->getBpm(), same);
    // One optional fills slots 1 and 2, so their bits are set or missing together.
    put(1, position->getTimeSignature(),
        [](juce::AudioPlayHead::TimeSignature t) { return (double)t.numerator; });
    put(2, position->getTimeSignature(),
        [](juce::AudioPlayHead::TimeSignature t) { return (double)t.denominator; });
    put(3, position->getTimeInSeconds(), same);
    put(4, position->getEditOriginTime(), same);
    put(5, position->getPpqPosition(), same);
    put(6, position->getPpqPositionOfLastBarStart(), same);
    put(7, position->getFrameRate(),
        [](juce::AudioPlayHead::FrameRate f) { return (double)f.getType(); });
    // These two are plain flags rather than optionals, which is why their bits are set without a
    // test.
    out[8] = position->getIsPlaying() ? 1 : 0;
    out[9] = position->getIsRecording() ? 1 : 0;
    *present = bits | (1L << 8) | (1L << 9);
    return 1;
}

// The answer counts all events, also those past max that were not written, so a result above max
// tells the caller that the arrays were too short.
long jpluginwrapper_queueprobe(t_lockfreequeue *queue, unsigned char *bytes, long *lengths,
                               long *positions, long max)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 1, (juce::uint8)1), 5);  // must be cleared
    jpluginwrapper_queuetomidibuffer(queue, buffer);
    long n = 0;
    for (const juce::MidiMessageMetadata m : buffer) {
        if (n < max) {
            // Each event has a slot of four bytes, so event 2 starts at byte 8 and bytes needs
            // room for 4 * max. A longer event is cut, but its full length still goes into
            // lengths.
            std::memcpy(bytes + 4 * n, m.data, (size_t)juce::jmin(m.numBytes, 4));
            lengths[n] = m.numBytes;
            positions[n] = m.samplePosition;
        }
        ++n;
    }
    return n;
}

long jpluginwrapper_bufferprobe(const unsigned char *bytes, const long *lengths, long count,
                                t_lockfreequeue *queue)
{
    juce::MidiBuffer buffer;
    for (long i = 0; i < count; ++i) {
        // The event's index is its sample position, which keeps the events in the given order. The
        // bytes are packed without gaps: with lengths 3 and 2 the second event starts at byte 3.
        buffer.addEvent(bytes, (int)lengths[i], (int)i);
        bytes += lengths[i];
    }
    jpluginwrapper_midibuffertoqueue(buffer, queue);
    return 0;
}

long jpluginwrapper_processprobe(object *wrapper, float **channels, long numchannels,
                                 long numsamples)
{
    kiv::HostedProcessor *p = ((t_jpluginwrapper *)wrapper)->instance.load();
    if (!p)
        return -1;
    // This buffer refers to the caller's channels without copying them, so processBlock's output
    // replaces the input there.
    juce::AudioBuffer<float> audio(channels, (int)numchannels, (int)numsamples);
    juce::MidiBuffer midi;
    p->getInstance().processBlock(audio, midi);
    return 0;
}

long jpluginwrapper_instanceprobe(object *wrapper)
{
    // The pointer is only compared with null and never followed.
    return ((t_jpluginwrapper *)wrapper)->instance.load() ? 1 : 0;
}

long jpluginwrapper_formatsprobe(void) { return jpluginwrapper_formatsready() ? 1 : 0; }
