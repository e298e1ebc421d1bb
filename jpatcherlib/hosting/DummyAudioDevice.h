// A sound device of our own for machines without sound hardware: a device
// with a few silent inputs, whose thread calls the audio callback at about
// the pace a real device of that rate and buffer size would. The audio
// device wrapper puts one such type, named "dummy", at the end of its type
// list, so a patch runs its audio on a machine with no sound card. The type
// and its devices are driven from the main thread; the device's own thread
// only calls back.

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// What a dummy type offers. The wrapper's type uses the defaults; other
// settings describe devices that offer other rates or channels.
struct DummyAudioSettings {
    juce::String typeName{"dummy"};
    juce::StringArray deviceNames{"Dummy Device"};
    int numInputs = 2;
    int numOutputs = 2;
    juce::Array<double> sampleRates{44100.0, 48000.0, 96000.0};
    juce::Array<int> bufferSizes{64, 128, 256, 512, 1024};
    int defaultBufferSize = 512;
};

// What the devices of one type have done since it was made, counted so that
// whoever drives them can tell what reached the device. Written by the
// device's threads, read from anywhere.
struct DummyAudioCounts {
    std::atomic<int64_t> scans{0};
    std::atomic<int64_t> opens{0};
    std::atomic<int64_t> closes{0};
    std::atomic<int64_t> starts{0};
    std::atomic<int64_t> stops{0};
    std::atomic<int64_t> callbacks{0};
    // Blocks whose output the callback left other than silent.
    std::atomic<int64_t> audibleBlocks{0};
};

class DummyAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit DummyAudioIODeviceType(DummyAudioSettings settings = {});

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames = false) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice *device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice *createDevice(const juce::String &outputDeviceName,
                                      const juce::String &inputDeviceName) override;

    // Tells the type's listeners that its device list changed, as a device
    // that comes and goes would.
    void announceDeviceListChange() { callDeviceChangeListeners(); }

    const DummyAudioCounts &getCounts() const noexcept { return counts; }

private:
    const DummyAudioSettings settings;
    DummyAudioCounts counts;

    JUCE_DECLARE_NON_COPYABLE(DummyAudioIODeviceType)
};

class DummyAudioIODevice : public juce::AudioIODevice
{
public:
    DummyAudioIODevice(const juce::String &deviceName, const DummyAudioSettings &settings,
                       DummyAudioCounts &counts);
    ~DummyAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return settings.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return settings.bufferSizes; }
    int getDefaultBufferSize() override { return settings.defaultBufferSize; }

    // A rate or size of 0 picks the device's default; any other that the
    // device does not offer fails the open with a text that says so.
    juce::String open(const juce::BigInteger &inputChannels, const juce::BigInteger &outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback *callback) override;
    void stop() override;
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run();

    const DummyAudioSettings &settings;
    DummyAudioCounts &counts;

    bool opened = false, playing = false;
    juce::String lastError;
    double sampleRate = 0;
    int bufferSize = 0;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioBuffer<float> inputs, outputs;

    juce::AudioIODeviceCallback *callback = nullptr;
    std::thread thread;
    std::mutex quitLock;
    std::condition_variable quitSignal;
    bool quitting = false;

    JUCE_DECLARE_NON_COPYABLE(DummyAudioIODevice)
};
