// The adapters around the toolkit's hosted processor and editor: the answers
// of a processor and editor that add nothing of their own, and the active
// editor made once. A small in-process instance stands in for a plug-in.

#include "pluginhosting/HostedEditor.h"
#include "pluginhosting/HostedProcessor.h"

#include <gtest/gtest.h>

namespace {

class CountingEditor : public juce::AudioProcessorEditor
{
public:
    explicit CountingEditor(juce::AudioProcessor &p) : AudioProcessorEditor(p) { setSize(40, 30); }
};

// An instance with one labelled parameter and an editor of its own; it
// counts how often the toolkit asks it for an editor.
class FakeInstance : public juce::AudioPluginInstance
{
public:
    FakeInstance() { addHostedParameter(std::make_unique<Parameter>()); }

    int editorsMade = 0;
    bool withEditor = true;

    void fillInPluginDescription(juce::PluginDescription &d) const override { d.name = "Fake"; }
    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float> &, juce::MidiBuffer &) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return withEditor; }
    juce::AudioProcessorEditor *createEditor() override
    {
        ++editorsMade;
        return withEditor ? new CountingEditor(*this) : nullptr;
    }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String &) override {}
    void getStateInformation(juce::MemoryBlock &) override {}
    void setStateInformation(const void *, int) override {}

private:
    struct Parameter : public HostedParameter {
        float value = 0;
        float getValue() const override { return value; }
        void setValue(float v) override { value = v; }
        float getDefaultValue() const override { return 0; }
        juce::String getName(int) const override { return "Level"; }
        juce::String getLabel() const override { return "dB"; }
        float getValueForText(const juce::String &) const override { return 0; }
        juce::String getParameterID() const override { return "level"; }
    };
};

struct Hosted {
    juce::ScopedJuceInitialiser_GUI gui;
    FakeInstance *fake = new FakeInstance();
    std::unique_ptr<kiv::HostedProcessor> hosted =
        kiv::HostedProcessor::forInstance(std::unique_ptr<juce::AudioPluginInstance>(fake));
};

TEST(HostedProcessor, AnswersTheAdditionsWithItsDefaultsAndThePluginsLabels)
{
    Hosted h;
    EXPECT_EQ(h.hosted->getParameterLabel(0), "dB");
    EXPECT_EQ(h.hosted->getParameterLabel(5), "");  // no such parameter
    EXPECT_EQ(h.hosted->getNumUserPresets(), 0);
    EXPECT_EQ(h.hosted->getUserPresetName(0), "");
    EXPECT_FALSE(h.hosted->canSaveUserPresets());
    h.hosted->loadUserPreset("any");
    h.hosted->saveUserPreset("any", true);
    EXPECT_EQ(h.fake->editorsMade, 0);
}

TEST(HostedProcessor, CreateEditorIfNeededTwiceGivesTheSameEditor)
{
    Hosted h;
    juce::AudioProcessorEditor *first = h.hosted->createEditorIfNeeded(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h.hosted->createEditorIfNeeded(false), first);
    EXPECT_EQ(h.hosted->createEditorIfNeeded(true), first);  // the active one, whatever the flag
    EXPECT_EQ(h.fake->editorsMade, 1);
    // Once the window holding it lets the instance know the editor is going,
    // the next request makes a new one.
    h.fake->editorBeingDeleted(first);
    delete first;
    EXPECT_EQ(h.fake->getActiveEditor(), nullptr);
    juce::AudioProcessorEditor *second = h.hosted->createEditorIfNeeded(false);
    ASSERT_NE(second, nullptr);
    h.fake->editorBeingDeleted(second);
    delete second;
    EXPECT_EQ(h.fake->editorsMade, 2);
}

TEST(HostedProcessor, TheFlagOrAPluginWithoutEditorGivesNone)
{
    Hosted h;
    EXPECT_EQ(h.hosted->createEditor(true), nullptr);
    EXPECT_EQ(h.hosted->createEditorIfNeeded(true), nullptr);
    h.fake->withEditor = false;
    EXPECT_EQ(h.hosted->createEditor(false), nullptr);
    EXPECT_EQ(h.hosted->createEditorIfNeeded(false), nullptr);
    EXPECT_EQ(h.fake->editorsMade, 0);
}

TEST(HostedEditor, AnEmbeddedEditorHasNoNativeWindowOfItsOwn)
{
    Hosted h;
    std::unique_ptr<juce::AudioProcessorEditor> editor(h.hosted->createEditor(false));
    ASSERT_NE(editor, nullptr);
    auto hosted = kiv::HostedEditor::forEditor(*editor);
    kiv::AudioEditorWindowListener listener;
    hosted->setWindowListener(&listener);
    hosted->bringSeparateNativeWindowToFront(10, 20);
    EXPECT_EQ(hosted->getSeparateNativeWindow(), nullptr);
    EXPECT_EQ(hosted->getSeparateNativeWindowBounds(), juce::Rectangle<int>());
    EXPECT_EQ(&hosted->getEditor(), editor.get());
}

}  // namespace
