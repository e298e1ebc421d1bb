// The plug-in wrapper's processing: "perform" runs one block of the hosted
// instance in place on the caller's channels, with MIDI from and to the
// extension's lock-free queues of 4-byte events (status, two data bytes, a
// reserved 0). WrapperInterface is the instance's listener and play head: it
// tells the owner of parameter and processor changes and asks it for the
// transport. "perform" and getPosition run on the audio thread and take no
// lock; the owner's "timeupdate" must answer there without blocking.

#include "jpatcherlib/hosting/jpluginwrapper.h"

#include "pluginhosting/HostedProcessor.h"

#include "core/internal/callcast.h"

#include "kiv/lockfreequeue.h"
#include "kiv/mess.h"
#include "kiv/method.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr long kMidiElementSize = 4;

// Flags of the owner's transport record.
enum : int64_t {
    kTransportPosition = 2,
    kTransportTimeSignature = 4,
    kTransportTempo = 8,
    kTransportPlaying = 16
};

// Byte offsets of the fields read from the owner's transport record; the
// rest of the record is the owner's own.
enum : std::size_t {
    kAtPosition = 24,     // double, quarter notes
    kAtNumerator = 32,    // 64-bit integer, low 32 bits used
    kAtDenominator = 40,  // 64-bit integer, low 32 bits used
    kAtIntoBar = 72,      // double, quarter notes since the bar began
    kAtFlags = 96,        // 64-bit flags
    kAtTempo = 120        // double, beats per minute
};

template <typename T> T read_at(const void *record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char *>(record) + offset, sizeof value);
    return value;
}

// A queue of another element size would be copied past our 4 bytes: such a
// queue counts as none.
bool usable(const t_lockfreequeue *queue)
{
    return queue && queue->element_size == kMidiElementSize;
}

// Nothing waits in the queue: the writer's counter stands where ours does.
// Most blocks come without MIDI, and they pass here without a pop; read_count
// is ours, as the queue's only reader.
bool holds_nothing(const t_lockfreequeue *queue)
{
    return __atomic_load_n(&queue->write_count, __ATOMIC_ACQUIRE) ==
           __atomic_load_n(&queue->read_count, __ATOMIC_RELAXED);
}

// Adds every queued event to the buffer at sample 0.
void append_queued(t_lockfreequeue *queue, juce::MidiBuffer &buffer)
{
    if (!usable(queue) || holds_nothing(queue))
        return;
    uint8_t event[kMidiElementSize];
    while (lockfreequeue_pop(queue, event) == LOCKFREEQUEUE_OK) {
        // Program change and channel pressure carry one data byte.
        const int length = (event[0] & 0xE0) == 0xC0 ? 2 : 3;
        buffer.addEvent(event, length, 0);
    }
}

}  // namespace

class WrapperInterface : public juce::AudioProcessorListener, public juce::AudioPlayHead
{
public:
    explicit WrapperInterface(object *o)
        : owner(o), sym_parameterchanged(gensym("parameterchanged")),
          sym_processorchanged(gensym("processorchanged")), sym_timeupdate(gensym("timeupdate"))
    {}

    void audioProcessorParameterChanged(juce::AudioProcessor *, int index, float value) override
    {
        if (!owner)
            return;
        method m = object_method_direct_getmethod(owner, sym_parameterchanged);
        object *target = object_method_direct_getobject(owner, sym_parameterchanged);
        if (m && m != as_method(nullfn) && target)
            as_fn<void (*)(object *, int32_t, float)>(m)(target, (int32_t)index, value);
    }

    void audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) override
    {
        if (owner)
            object_method(owner, sym_processorchanged);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!owner)
            return {};
        void *record = nullptr;
        object_method(owner, sym_timeupdate, &record);
        if (!record)
            return {};

        PositionInfo info;
        const auto flags = read_at<int64_t>(record, kAtFlags);
        if (flags & kTransportTempo)
            info.setBpm(read_at<double>(record, kAtTempo));
        if (flags & kTransportTimeSignature)
            info.setTimeSignature(
                TimeSignature{(int)(int32_t)read_at<int64_t>(record, kAtNumerator),
                              (int)(int32_t)read_at<int64_t>(record, kAtDenominator)});
        info.setTimeInSeconds(0.0);
        info.setEditOriginTime(0.0);
        if (flags & kTransportPosition) {
            const double position = read_at<double>(record, kAtPosition);
            info.setPpqPosition(position);
            info.setPpqPositionOfLastBarStart(position - read_at<double>(record, kAtIntoBar));
        }
        info.setFrameRate(FrameRate(fpsUnknown));
        if (flags & kTransportPlaying)
            info.setIsPlaying(true);
        info.setIsRecording(false);
        return info;
    }

private:
    object *owner;  // not owned
    // Looked up once here, on the main thread, never on the audio thread.
    symbol *sym_parameterchanged;
    symbol *sym_processorchanged;
    symbol *sym_timeupdate;
};

WrapperInterface *jpluginwrapper_newinterface(object *owner) { return new WrapperInterface(owner); }

void jpluginwrapper_attachinterface(t_jpluginwrapper *x)
{
    kiv::HostedProcessor *p = x->instance.load();
    if (!p || !x->listener)
        return;
    p->getInstance().addListener(x->listener);
    p->getInstance().setPlayHead(x->listener);
}

void jpluginwrapper_freeinterface(t_jpluginwrapper *x)
{
    delete x->listener;
    x->listener = nullptr;
}

void jpluginwrapper_queuetomidibuffer(t_lockfreequeue *queue, juce::MidiBuffer &buffer)
{
    buffer.clear();
    append_queued(queue, buffer);
}

void jpluginwrapper_midibuffertoqueue(const juce::MidiBuffer &buffer, t_lockfreequeue *queue)
{
    if (!usable(queue))
        return;
    for (const juce::MidiMessageMetadata m : buffer) {
        uint8_t event[kMidiElementSize] = {0, 0, 0, 0};
        std::memcpy(event, m.data, (std::size_t)juce::jmin(m.numBytes, 3));
        // A full queue loses the event: the audio thread cannot wait.
        lockfreequeue_push(queue, event);
    }
}

void jpluginwrapper_perform(t_jpluginwrapper *x, float **channels, long numchannels,
                            long numsamples, t_lockfreequeue *in, t_lockfreequeue *out)
{
    // Busy is set before the instance is read, and free clears the instance
    // before it reads busy, both in one total order: one of the two always
    // sees the other. Clearing needs only release: the block's work is then
    // done before free, which reads busy, deletes the instance.
    x->busy.store(true);
    kiv::HostedProcessor *p = x->instance.load();
    if (!p) {
        x->busy.store(false, std::memory_order_release);
        return;
    }
    juce::AudioBuffer<float> audio(channels, (int)numchannels, (int)numsamples);
    juce::MidiBuffer midi;  // fresh, so nothing to clear
    append_queued(in, midi);
    p->getInstance().processBlock(audio, midi);
    if (!midi.isEmpty())
        jpluginwrapper_midibuffertoqueue(midi, out);
    x->busy.store(false, std::memory_order_release);
}
