#include "pluginhosting/HostedProcessor.h"

namespace kiv {

HostedProcessor::HostedProcessor(std::unique_ptr<juce::AudioPluginInstance> i)
    : instance(std::move(i))
{
    jassert(instance != nullptr);
}

HostedProcessor::~HostedProcessor() = default;

std::unique_ptr<HostedProcessor>
HostedProcessor::forInstance(std::unique_ptr<juce::AudioPluginInstance> i)
{
    if (i == nullptr)
        return nullptr;

    return std::make_unique<HostedProcessor>(std::move(i));
}

juce::String HostedProcessor::getParameterLabel(int index) const
{
    if (auto *p = instance->getParameters()[index])
        return p->getLabel();

    return {};
}

juce::AudioProcessorEditor *HostedProcessor::createEditor(bool flag)
{
    if (flag || !instance->hasEditor())
        return nullptr;

    return instance->createEditor();
}

juce::AudioProcessorEditor *HostedProcessor::createEditorIfNeeded(bool flag)
{
    if (auto *active = instance->getActiveEditor())
        return active;

    // Only the toolkit can record its active editor, so the editor is made through
    // its own createEditorIfNeeded, after the checks createEditor makes here.
    if (flag || !instance->hasEditor())
        return nullptr;

    return instance->createEditorIfNeeded();
}

}  // namespace kiv
