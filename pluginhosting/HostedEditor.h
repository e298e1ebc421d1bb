/*
    HostedEditor: the operations Kiv's plug-in window asks of a hosted plug-in's
    editor about a native window of the editor's own. None of the editors hosted
    here opens one (their views are embedded in the editor component), so every
    operation answers "no such window". Owned by the plug-in window beside the
    editor it describes; main thread.
*/

#pragma once

#include "pluginhosting/AudioEditorWindowListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kiv {

class HostedEditor
{
public:
    /** The editor is not owned and must outlive this. */
    explicit HostedEditor(juce::AudioProcessorEditor &editor);
    virtual ~HostedEditor();

    static std::unique_ptr<HostedEditor> forEditor(juce::AudioProcessorEditor &editor);

    juce::AudioProcessorEditor &getEditor() const noexcept { return editor; }

    /** The native window the editor shows itself in, or null when it is embedded. */
    virtual void *getSeparateNativeWindow() { return nullptr; }
    /** The listener is not owned; it must exist until the native window closes. */
    virtual void setWindowListener(AudioEditorWindowListener *) {}
    virtual void bringSeparateNativeWindowToFront(int /*x*/, int /*y*/) {}
    virtual juce::Rectangle<int> getSeparateNativeWindowBounds() { return {}; }

private:
    juce::AudioProcessorEditor &editor;

    JUCE_DECLARE_NON_COPYABLE(HostedEditor)
};

}  // namespace kiv
