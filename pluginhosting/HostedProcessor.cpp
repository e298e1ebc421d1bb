#include "pluginhosting/HostedProcessor.h"

#include "pluginhosting/LV2Bundle.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace kiv {

HostedProcessor::HostedProcessor(std::unique_ptr<juce::AudioPluginInstance> i)
    : instance(std::move(i))
{
    jassert(instance != nullptr);
}

HostedProcessor::~HostedProcessor() = default;

std::unique_ptr<HostedProcessor>
HostedProcessor::forInstance(std::unique_ptr<juce::AudioPluginInstance> i, const juce::File &bundle)
{
    if (i == nullptr)
        return nullptr;

    const juce::PluginDescription d = i->getPluginDescription();
    auto hosted = std::make_unique<HostedProcessor>(std::move(i));
    if (d.pluginFormatName == "LV2" && bundle.isDirectory())
        hosted->portRanges = lv2ControlRanges(bundle, d.fileOrIdentifier);
    return hosted;
}

namespace {

// The end of the value after `lv2:symbol "SYM" ; pset:value ` in a state the
// toolkit's lilv wrote, or npos: [valueStart, returned end).
size_t findPortValue(const std::string &text, const std::string &symbol, size_t &valueStart)
{
    const std::string key = "lv2:symbol \"" + symbol + "\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t k = at + key.size();
        while (k < text.size() && (text[k] == ' ' || text[k] == ';' || text[k] == '\t' ||
                                   text[k] == '\n' || text[k] == '\r'))
            ++k;
        static const std::string value = "pset:value ";
        if (text.compare(k, value.size(), value) != 0)
            continue;
        valueStart = k + value.size();
        size_t end = valueStart;
        while (end < text.size() && !std::isspace((unsigned char)text[end]) && text[end] != ';' &&
               text[end] != ']')
            ++end;
        return end;
    }
    return std::string::npos;
}

}  // namespace

void HostedProcessor::stateAsSet(bool bank, juce::MemoryBlock &block)
{
    if (bank)
        instance->getStateInformation(block);
    else
        instance->getCurrentProgramStateInformation(block);
    if (portRanges.empty() || block.getSize() == 0)
        return;

    std::string text((const char *)block.getData(), block.getSize());
    for (auto *param : instance->getParameters()) {
        auto *hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter *>(param);
        if (!hosted || !hosted->getParameterID().startsWith("sym:"))
            continue;
        const juce::String symbol = hosted->getParameterID().substring(4);
        const auto range = portRanges.find(symbol);
        if (range == portRanges.end())
            continue;
        // As the toolkit's linear range turns a normalised value back. The
        // port designated "enabled" stands as the toolkit's bypass, whose
        // value is the port's turned over (1 bypassed, the port 0).
        const float normalised = juce::jlimit(0.0f, 1.0f, param->getValue());
        const bool bypass = param == instance->getBypassParameter();
        const float start = range->second.getStart(), end = range->second.getEnd();
        const float value = start + (end - start) * (bypass ? 1.0f - normalised : normalised);
        size_t from = 0;
        const size_t to = findPortValue(text, symbol.toStdString(), from);
        if (to == std::string::npos)
            continue;
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", (double)value);
        std::string written = number;
        // A Turtle number without "." or exponent would read as an integer.
        if (written.find_first_of(".en") == std::string::npos)
            written += ".0";
        text.replace(from, to - from, written);
    }
    block.replaceAll(text.data(), text.size());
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
