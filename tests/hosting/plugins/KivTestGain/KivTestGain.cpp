/*
    KivTestGain: the plug-in the hosting tests load. Stereo in and out, one
    parameter "Gain" (0 to 1, default 0.5) that multiplies every sample, and
    every incoming MIDI event echoed to the output unchanged. Two programs set
    the gain to 1 ("Unity") and 0.25 ("Quarter"). The state is the gain.
*/

#include <juce_audio_processors/juce_audio_processors.h>

namespace {

struct Program {
    const char *name;
    float gain;
};

const Program programs[] = {{"Unity", 1.0f}, {"Quarter", 0.25f}};

class KivTestGain final : public juce::AudioProcessor
{
public:
    KivTestGain()
        : AudioProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo())
                             .withOutput("Output", juce::AudioChannelSet::stereo()))
    {
        addParameter(gain = new juce::AudioParameterFloat(
                         juce::ParameterID{"gain", 1}, "Gain",
                         juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f,
                         juce::AudioParameterFloatAttributes().withLabel("x")));
    }

    const juce::String getName() const override { return "KivTestGain"; }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    bool isBusesLayoutSupported(const BusesLayout &layout) const override
    {
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo() &&
               layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    // The MIDI buffer is left as it came in: that is the echo.
    void processBlock(juce::AudioBuffer<float> &audio, juce::MidiBuffer &) override
    {
        audio.applyGain(gain->get());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor *createEditor() override { return nullptr; }

    int getNumPrograms() override { return (int)std::size(programs); }
    int getCurrentProgram() override { return current; }

    void setCurrentProgram(int index) override
    {
        if (!juce::isPositiveAndBelow(index, getNumPrograms()))
            return;

        current = index;
        *gain = programs[index].gain;
    }

    const juce::String getProgramName(int index) override
    {
        return juce::isPositiveAndBelow(index, getNumPrograms()) ? programs[index].name : "";
    }

    void changeProgramName(int, const juce::String &) override {}

    void getStateInformation(juce::MemoryBlock &state) override
    {
        juce::MemoryOutputStream(state, false).writeFloat(gain->get());
    }

    void setStateInformation(const void *data, int size) override
    {
        if (size >= 4)
            *gain = juce::MemoryInputStream(data, (size_t)size, false).readFloat();
    }

private:
    juce::AudioParameterFloat *gain = nullptr;
    int current = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KivTestGain)
};

}  // namespace

juce::AudioProcessor *JUCE_CALLTYPE createPluginFilter() { return new KivTestGain(); }
