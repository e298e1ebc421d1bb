// The plug-in wrapper's editor window and editor views (see probes.h): what
// they show, the window manager's close request, and an editor view placed
// in a patcher view. Main thread.

#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "jpatcherlib/hosting/PluginWindow.h"
#include "jpatcherlib/hosting/jpluginwrapper.h"
#include "jpatcherlib/shell/jwind.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "kiv/method.h"
#include "kiv/symbol.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace {

// dynamic_cast of a null pointer is null, so a window without content counts as not generic.
bool is_generic(juce::Component *c)
{
    return dynamic_cast<juce::GenericAudioProcessorEditor *>(c) != nullptr;
}

// A click on the title bar's close button, as the window manager hands it
// to the window's peer. (The request itself cannot be sent here: without a
// window manager the display server has no WM_DELETE_WINDOW atom.)
long press_close_button(juce::Component &window)
{
    juce::ComponentPeer *peer = window.getPeer();
    // A component that is in no desktop window has no peer.
    if (!peer)
        return -1;
    peer->handleUserClosingWindow();
    return 0;
}

juce::Viewport *viewport_of(object *view)
{
    // The view writes its component through this pointer. Starting from null means that a view
    // which writes nothing ends in a null viewport, which the caller turns into -1.
    juce::Component *c = nullptr;
    object_method(view, gensym("patchercomponent"), &c);
    return dynamic_cast<juce::Viewport *>(c);
}

}  // namespace

long jpluginwrapper_editorprobe(object *wrapper, const char *what, double *out, const char *png)
{
    // Answered before the wrapper is touched, as this question needs none. The pointer what is
    // compared unchecked and must not be null; out is written only by "window", which needs room
    // for seven values, and png is read only by "image".
    if (!std::strcmp(what, "desktop"))
        return juce::Desktop::getInstance().getNumComponents();
    PluginWindow *w = wrapper ? ((t_jpluginwrapper *)wrapper)->editorwindow : nullptr;
    if (!w)
        return -1;
    if (!std::strcmp(what, "window")) {
        const juce::Rectangle<int> b = w->getBounds();
        out[0] = b.getX();
        out[1] = b.getY();
        out[2] = b.getWidth();
        out[3] = b.getHeight();
        out[4] = w->isShowing() ? 1 : 0;
        out[5] = is_generic(w->getContentComponent()) ? 1 : 0;
        out[6] = w->getContentComponent() == ((t_jpluginwrapper *)wrapper)->editorcomponent;
        return 1;
    }
    if (!std::strcmp(what, "activate")) {
        // The 0 says that the request was made, not that the window has become active; "active"
        // reads that separately.
        w->toFront(true);
        return 0;
    }
    if (!std::strcmp(what, "active"))
        return w->isActiveWindow() ? 1 : 0;
    if (!std::strcmp(what, "closebutton"))
        return press_close_button(*w);
    if (!std::strcmp(what, "image"))
        return probes::write_component_png(w, png);
    return -1;
}

long jpluginwrapper_editorviewprobe(object *view, const char *what, object *into, double *io)
{
    // Resolved ahead of the view because "viewports" needs only the patcher view, and "place"
    // needs both.
    juce::Component *patcher =
        into ? static_cast<juce::Component *>(patcherview_getcomponent(into)) : nullptr;
    if (!std::strcmp(what, "viewports")) {
        if (!patcher)
            return -1;
        long n = 0;
        // Only direct children are counted, each comparison adding 1 or 0; a viewport nested
        // deeper is not seen.
        for (juce::Component *child : patcher->getChildren())
            n += dynamic_cast<juce::Viewport *>(child) != nullptr;
        return n;
    }
    juce::Viewport *viewport = view ? viewport_of(view) : nullptr;
    if (!viewport)
        return -1;
    juce::Component *content = viewport->getViewedComponent();
    if (!std::strcmp(what, "content")) {
        // An empty viewport answers 0 and leaves io alone, which keeps it apart from the -1 of a
        // view without a viewport.
        if (!content)
            return 0;
        // The position is relative to the viewport's content area, so scrolling shows in it:
        // scrolled down by 40 pixels, y reads -40.
        io[0] = content->getX();
        io[1] = content->getY();
        io[2] = content->getWidth();
        io[3] = content->getHeight();
        io[4] = is_generic(content) ? 1 : 0;
        return 1;
    }
    if (!std::strcmp(what, "scrollbars")) {
        io[0] = viewport->isHorizontalScrollBarShown() ? 1 : 0;
        io[1] = viewport->isVerticalScrollBarShown() ? 1 : 0;
        return 0;
    }
    if (!std::strcmp(what, "place")) {
        if (!patcher)
            return -1;
        // The bounds are in the patcher component's coordinates, with fractions cut off, and are
        // set before the viewport becomes visible there. Adding it passes no ownership to the
        // patcher component, and JUCE takes it out of any earlier parent.
        viewport->setBounds((int)io[0], (int)io[1], (int)io[2], (int)io[3]);
        patcher->addAndMakeVisible(viewport);
        return 0;
    }
    if (!std::strcmp(what, "parent"))
        return viewport->getParentComponent() != nullptr ? 1 : 0;
    return -1;
}
