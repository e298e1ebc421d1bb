/*
 * Wraps any editor in a plain HostedEditor, so the header's default answers apply whatever the
 * plug-in.
 */
#include "pluginhosting/HostedEditor.h"

namespace kiv {

HostedEditor::HostedEditor(juce::AudioProcessorEditor &e) : editor(e) {}

HostedEditor::~HostedEditor() = default;

std::unique_ptr<HostedEditor> HostedEditor::forEditor(juce::AudioProcessorEditor &e)
{
    return std::make_unique<HostedEditor>(e);
}

}  // namespace kiv
