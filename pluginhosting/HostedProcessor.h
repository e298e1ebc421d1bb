/*
    HostedProcessor: the operations Kiv's plug-in wrapper asks of a hosted
    plug-in beyond what the toolkit's AudioPluginInstance offers (a parameter's
    unit label, presets the instance keeps itself, an editor on request). The
    toolkit's classes cannot gain virtual functions, so each hosted instance is
    owned by one of these, which answers for it. Main thread, except
    getInstance(), which the audio thread uses to process.
*/

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace kiv {

class HostedProcessor
{
public:
    /** Takes ownership of the instance. */
    explicit HostedProcessor(std::unique_ptr<juce::AudioPluginInstance> instance);
    virtual ~HostedProcessor();

    /** Wraps an instance of any of the formats hosted on this platform (VST, VST3,
        LV2); they all answer alike. An LV2 instance made from a bundle folder
        learns its control ports' ranges from it (see stateAsSet). */
    static std::unique_ptr<HostedProcessor> forInstance(std::unique_ptr<juce::AudioPluginInstance>,
                                                        const juce::File &bundle = {});

    /** The instance's state (bank: the whole state, else the current program's)
        with the parameter values as they were last set. The toolkit's LV2
        instance hands a value to its port only when it next processes a block,
        and writes its state from the ports, so a state taken before then would
        miss what was set: the port values in it are put right here. */
    void stateAsSet(bool bank, juce::MemoryBlock &block);

    juce::AudioPluginInstance &getInstance() const noexcept { return *instance; }

    /** The unit label of a parameter: the plug-in's own label, empty for an index
        it does not have. */
    virtual juce::String getParameterLabel(int index) const;

    /** Presets the instance keeps itself. None here: presets go through the state
        blobs and preset files. */
    virtual int getNumUserPresets() const { return 0; }
    virtual juce::String getUserPresetName(int /*index*/) const { return {}; }
    virtual void loadUserPreset(const juce::String & /*name*/) {}
    virtual void saveUserPreset(const juce::String & /*name*/, bool /*replace*/) {}
    virtual bool canSaveUserPresets() const { return false; }

    /** A new editor of the plug-in's own, or null when flag is set or the plug-in
        has none. The caller owns it; it is not recorded as the active editor. */
    virtual juce::AudioProcessorEditor *createEditor(bool flag);

    /** The instance's active editor when it has one; else one made as createEditor
        would and recorded as the active editor (the toolkit forgets it when the
        editor is deleted). Null when none can be made. */
    juce::AudioProcessorEditor *createEditorIfNeeded(bool flag);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // LV2: each input control port's symbol -> its range, as the toolkit's
    // parameters normalise over it. Empty for the other formats.
    std::map<juce::String, juce::Range<float>> portRanges;

    JUCE_DECLARE_NON_COPYABLE(HostedProcessor)
};

}  // namespace kiv
