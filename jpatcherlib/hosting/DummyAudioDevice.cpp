// The dummy sound device (see DummyAudioDevice.h). Its thread hands the
// callback silent inputs and silent outputs once per buffer period, timed
// against a steady clock, so a patch's audio runs at its real rate; after a
// stall it goes on from the present instead of catching up in a burst.

#include "jpatcherlib/hosting/DummyAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// The type hands each device it makes references to its own settings and counts, so it has to
// outlive those devices. A device moves through open, start, stop and close, where close stops
// first and destruction closes. While it plays, run() reads the format, channel masks and buffers
// without a lock, so they change only after stop() has joined the thread; only the quit flag
// passes between the threads under quitLock.
DummyAudioIODeviceType::DummyAudioIODeviceType(DummyAudioSettings s)
    : AudioIODeviceType(s.typeName), settings(std::move(s))
{}

void DummyAudioIODeviceType::scanForDevices() { ++counts.scans; }

juce::StringArray DummyAudioIODeviceType::getDeviceNames(bool) const
{
    return settings.deviceNames;
}

int DummyAudioIODeviceType::getDefaultDeviceIndex(bool) const { return 0; }

int DummyAudioIODeviceType::getIndexOfDevice(juce::AudioIODevice *device, bool) const
{
    return device ? settings.deviceNames.indexOf(device->getName()) : -1;
}

juce::AudioIODevice *DummyAudioIODeviceType::createDevice(const juce::String &outputDeviceName,
                                                          const juce::String &inputDeviceName)
{
    // One device serves both directions: the output's name wins, as the
    // toolkit's own types name a device after its output.
    const auto &names = settings.deviceNames;
    if (names.contains(outputDeviceName))
        return new DummyAudioIODevice(outputDeviceName, settings, counts);
    // Reached when the output name is empty or unknown, as for an input-only request; with neither
    // name known the caller gets null.
    if (names.contains(inputDeviceName))
        return new DummyAudioIODevice(inputDeviceName, settings, counts);
    return nullptr;
}

DummyAudioIODevice::DummyAudioIODevice(const juce::String &deviceName, const DummyAudioSettings &s,
                                       DummyAudioCounts &c)
    : AudioIODevice(deviceName, s.typeName), settings(s), counts(c)
{}

// A std::thread destroyed while still joinable ends the program, so the thread must be joined
// here, before the members it uses go.
DummyAudioIODevice::~DummyAudioIODevice() { close(); }

namespace {

juce::StringArray channel_names(const char *prefix, int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add(juce::String(prefix) + " " + juce::String(i));
    return names;
}

// Whole rates without a fraction, as they are usually written.
juce::String rate_text(double rate)
{
    // The bound keeps the integer cast in range and turns infinity away: 44100.0 gives "44100",
    // 22050.5 keeps its fraction.
    const bool whole = rate == std::floor(rate) && std::abs(rate) < 1e15;
    return whole ? juce::String((juce::int64)rate) : juce::String(rate);
}

}  // namespace

juce::StringArray DummyAudioIODevice::getOutputChannelNames()
{
    return channel_names("Output", settings.numOutputs);
}

juce::StringArray DummyAudioIODevice::getInputChannelNames()
{
    return channel_names("Input", settings.numInputs);
}

juce::String DummyAudioIODevice::open(const juce::BigInteger &inputChannels,
                                      const juce::BigInteger &outputChannels, double rate, int size)
{
    // Joins a running thread before its buffers are resized. A failed open therefore leaves the
    // device closed, even if it was open before.
    close();
    if (rate <= 0) {
        const auto &rates = settings.sampleRates;
        rate = rates.contains(44100.0) ? 44100.0 : rates.isEmpty() ? 0.0 : rates[0];
    }
    if (size <= 0)
        size = settings.defaultBufferSize;
    // A rate still at 0 here means the settings list no rates. Defaults pass the same checks as
    // requested values, and a bad rate is reported ahead of a bad size.
    if (rate <= 0 || !settings.sampleRates.contains(rate))
        lastError = "The dummy device has no sample rate of " + rate_text(rate) + " Hz";
    else if (!settings.bufferSizes.contains(size))
        lastError = "The dummy device has no buffer size of " + juce::String(size) + " samples";
    else
        lastError = {};
    if (lastError.isNotEmpty())
        return lastError;

    activeInputs = inputChannels;
    // Drops channels the device lacks: with 2 inputs and bits 0 to 4 set, the highest bit is 4, so
    // 5 bits from bit 2 are cleared and 0 and 1 stay. An empty mask has highest bit -1, which
    // clears nothing.
    activeInputs.setRange(settings.numInputs, std::max(0, activeInputs.getHighestBit() + 1), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange(settings.numOutputs, std::max(0, activeOutputs.getHighestBit() + 1),
                           false);
    sampleRate = rate;
    bufferSize = size;
    // Active channels are packed together, so a mask with only bit 1 set uses buffer channel 0.
    // One channel is kept even for an empty mask, while run() still reports 0.
    inputs.setSize(std::max(1, activeInputs.countNumberOfSetBits()), size);
    outputs.setSize(std::max(1, activeOutputs.countNumberOfSetBits()), size);
    opened = true;
    ++counts.opens;
    return {};
}

void DummyAudioIODevice::close()
{
    stop();
    if (!opened)
        return;
    opened = false;
    ++counts.closes;
}

void DummyAudioIODevice::start(juce::AudioIODeviceCallback *newCallback)
{
    if (!opened || !newCallback || (playing && newCallback == callback))
        return;
    stop();
    callback = newCallback;
    // Comes before the thread exists, so the callback can prepare from the opened rate and size
    // ahead of its first block.
    callback->audioDeviceAboutToStart(this);
    quitting = false;
    playing = true;
    ++counts.starts;
    thread = std::thread([this] { run(); });
}

void DummyAudioIODevice::stop()
{
    if (!playing)
        return;
    {
        // Setting the flag under the lock keeps it from falling between the thread's check and its
        // sleep, where the notification would be lost.
        std::lock_guard<std::mutex> hold(quitLock);
        quitting = true;
    }
    quitSignal.notify_all();
    // After the join no block is under way, so audioDeviceStopped() comes last. The callback must
    // not call stop() itself, as the thread would then join itself.
    thread.join();
    playing = false;
    ++counts.stops;
    auto *stopped = callback;
    callback = nullptr;
    stopped->audioDeviceStopped();
}

void DummyAudioIODevice::run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(bufferSize / sampleRate));
    const int numIn = activeInputs.countNumberOfSetBits();
    const int numOut = activeOutputs.countNumberOfSetBits();
    auto due = clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(quitLock);
            // True means quit; false means the block is due. The flag is tested even when the due
            // time has passed, so a late thread still stops.
            if (quitSignal.wait_until(hold, due, [this] { return quitting; }))
                return;
        }
        inputs.clear();
        outputs.clear();
        callback->audioDeviceIOCallbackWithContext(inputs.getArrayOfReadPointers(), numIn,
                                                   outputs.getArrayOfWritePointers(), numOut,
                                                   bufferSize, {});
        ++counts.callbacks;
        for (int ch = 0; ch < numOut; ++ch) {
            // Silence spans 0 to 0, the default range; a constant 0.5 spans 0.5 to 0.5 and counts
            // as audible. The break counts a block once, however many channels sound.
            if (outputs.findMinMax(ch, 0, bufferSize) != juce::Range<float>()) {
                ++counts.audibleBlocks;
                break;
            }
        }
        // Stepping from the due time keeps callback time from adding up: at 512 samples and 44100
        // Hz the period is about 11.6 ms, so a 3 ms callback leaves a wait of about 8.6 ms.
        due += period;
        if (auto now = clock::now(); due < now)
            due = now;
    }
}
