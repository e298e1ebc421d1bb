// The code editor of a text editor object on a display: a wheel movement
// given to its window as the display gives it, the time after scrolling
// allowed to pass, and what the editor then shows.

#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/codeedit/jed_internal.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

KIV_EXPORT long jed_scrollprobe(object *jed, double wheel, long idle, const char *png, double *out,
                                long n)
{
    auto *x = (t_jed *)jed;
    JedTextEditor *text = x ? x->editor : nullptr;
    JedCodeEditorComponent *editor = text ? text->editorIfMade() : nullptr;
    if (!editor || !editor->isShowing())
        return -1;
    if (wheel != 0.0) {
        juce::ComponentPeer *peer = editor->getPeer();
        const auto at = editor->localPointToGlobal(editor->getLocalBounds().getCentre().toFloat());
        juce::MouseWheelDetails details{0.0f, (float)wheel, false, false, false};
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                               peer->globalToLocal(at), juce::Time::currentTimeMillis(), details);
        // The bars tell the editor of their move through the toolkit's
        // queue: delivered now, the answer shows the scrolled text.
        for (juce::ScrollBar *bar : {editor->getVerticalBar(), editor->getHorizontalBar()})
            if (bar)
                bar->handleUpdateNowIfNeeded();
    }
    if (idle && editor->isDynamicScrollingEnabled()) {
        // As if the grace time had passed when the hide timer next looks,
        // and the fade had run to its end.
        if (auto *listener = editor->getScrollBarManager().getListener()) {
            listener->lastEventTime -= juce::DSBMMouseListener::graceMs;
            listener->timerCallback();
        }
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(true);
    }
    if (png && *png) {
        if (probes::write_component_png(editor->getParentComponent(), png) != 0)
            return -1;
    }
    juce::ScrollBar *v = editor->getVerticalBar(), *h = editor->getHorizontalBar();
    return probes::answer(
        out, n,
        {editor->isDynamicScrollingEnabled() ? 1.0 : 0.0, (double)editor->getWidth(),
         (double)editor->getHeight(), (double)editor->getNumColumnsOnScreen(),
         (double)editor->getNumLinesOnScreen(), (double)editor->getFirstLineOnScreen(),
         v && v->isVisible() ? 1.0 : 0.0, h && h->isVisible() ? 1.0 : 0.0,
         v ? (double)v->getX() : -1.0, v ? (double)v->getWidth() : -1.0,
         (double)editor->getCharWidth(), (double)editor->getX()});
}
