/*
    PluginWindow: the top-level window in which a hosted plug-in's editor is
    shown ("openeditor" of the plug-in wrapper). It owns the editor. An editor
    that brings its own native window keeps it: the document window is then
    never shown and only relays that window's events through its listener
    role. Owned by the wrapper record (its editor window field); it deletes
    itself when the user closes it, after telling the wrapper with
    "notifyclose". Main thread.
*/

#pragma once

#include "pluginhosting/AudioEditorWindowListener.h"
#include "pluginhosting/HostedEditor.h"

#include "kiv/object.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginWindow : public juce::DocumentWindow, public kiv::AudioEditorWindowListener
{
public:
    /** Takes ownership of the editor; the wrapper is not owned and must outlive
        this window. */
    PluginWindow(juce::AudioProcessorEditor *editor, object *wrapper, const juce::String &title);
    ~PluginWindow() override;

    /** Hides the window, or with a native editor window deletes the editor,
        which closes that window. */
    void closeEditorWindow();
    /** The native editor window's bounds when there is one, else this window's. */
    juce::Rectangle<int> getEditorWindowBounds();
    /** Brings the window to the front, taking focus, and moves its top-left
        corner to (x, y) unless both are 0. */
    void bringEditorWindowToFront(int x, int y);

    // juce::DocumentWindow
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    // kiv::AudioEditorWindowListener
    void windowBecomingActive() override;
    void windowClosing() override;

private:
    object *wrapper;
    // Owned only while the editor lives in its own native window; otherwise
    // the window's content component owns it.
    juce::AudioProcessorEditor *editor;
    std::unique_ptr<kiv::HostedEditor> hosted;
    void *nativeWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginWindow)
};
