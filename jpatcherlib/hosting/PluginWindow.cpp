#include "jpatcherlib/hosting/PluginWindow.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

namespace {

// Minimise and close: a plug-in editor has no size of its own to maximise to.
constexpr int kTitleBarButtons =
    juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton;

}  // namespace

PluginWindow::PluginWindow(juce::AudioProcessorEditor *e, object *w, const juce::String &title)
    : juce::DocumentWindow(title, juce::Colours::lightblue, kTitleBarButtons, true), wrapper(w),
      editor(e), hosted(kiv::HostedEditor::forEditor(*e)),
      nativeWindow(hosted->getSeparateNativeWindow())
{
    if (nativeWindow != nullptr) {
        // The editor shows itself; this window stays hidden and only hears of
        // the native window's activation and closing.
        hosted->setWindowListener(this);
        hosted->bringSeparateNativeWindowToFront(0, 0);
        return;
    }

    setUsingNativeTitleBar(true);
    setSize(400, 300);
    setContentOwned(editor, true);
    setTopLeftPosition(100, 100);
    setVisible(true);
    setBroughtToFrontOnMouseClick(true);
}

PluginWindow::~PluginWindow()
{
    hosted.reset();
    if (nativeWindow != nullptr)
        delete editor;
    else
        clearContentComponent();
    editor = nullptr;
}

void PluginWindow::closeEditorWindow()
{
    if (nativeWindow != nullptr) {
        hosted.reset();
        delete editor;
        editor = nullptr;
    } else {
        setVisible(false);
    }
}

juce::Rectangle<int> PluginWindow::getEditorWindowBounds()
{
    if (nativeWindow != nullptr)
        return hosted ? hosted->getSeparateNativeWindowBounds() : juce::Rectangle<int>();
    return getBounds();
}

void PluginWindow::bringEditorWindowToFront(int x, int y)
{
    if (nativeWindow != nullptr) {
        if (hosted)
            hosted->bringSeparateNativeWindowToFront(x, y);
        return;
    }
    toFront(true);
    if (x != 0 || y != 0)
        setTopLeftPosition(x, y);
}

void PluginWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    if (isActiveWindow())
        windowBecomingActive();
}

void PluginWindow::closeButtonPressed() { windowClosing(); }

// The wrapper stands for its editor window among the program's windows, so
// the menus and panels that follow the front window find the plug-in.
void PluginWindow::windowBecomingActive()
{
    if (object *kiv = _sym_kiv->thing) {
        object_attr_setobj(kiv, _sym_activewindow, wrapper);
        object_attr_setobj(kiv, gensym("activenonfloatingwindow"), wrapper);
    }
}

void PluginWindow::windowClosing()
{
    object_method(wrapper, gensym("notifyclose"));
    delete this;
}
