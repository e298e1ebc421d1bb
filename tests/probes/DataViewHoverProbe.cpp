// The mouse over a data view on a display: a move given to its window as the
// display gives it, and the information button that the hover brings up.

#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/DataViewHover.h"
#include "jpatcherlib/dataview/InfoButtonComponent.h"
#include "jpatcherlib/dataview/jdataview_internal.h"
#include "tests/probes/probes.h"

#include <cstdio>

// Mouse moves are fed to the native windows' peers, so JUCE routes them to components as it would
// real input. One function moves the mouse over the list of the first view, and the other reports
// on the information button, optionally hovering it first. The move has to come first where the
// button is expected, since without one the report is just "none".
KIV_EXPORT long jdataview_mousemoveprobe(t_jdataview *dv, double x, double y)
{
    auto *view = dv ? dynamic_cast<DataViewComponent *>(jdataview_firstview(dv)) : nullptr;
    juce::TableListBox *list = view ? view->getListBox() : nullptr;
    juce::ComponentPeer *peer = list && list->isShowing() ? list->getPeer() : nullptr;
    if (!peer)
        return -1;
    // The point is relative to the list, while the peer wants it relative to its window, hence the
    // way through screen coordinates.
    const juce::Point<float> screen =
        list->localPointToGlobal(juce::Point<float>((float)x, (float)y));
    peer->handleMouseEvent(
        juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal(screen),
        juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    return 0;
}

KIV_EXPORT long jdataview_infobuttonprobe(t_jdataview *dv, long hover, char *out, long size)
{
    auto *view = dv ? dynamic_cast<DataViewComponent *>(jdataview_firstview(dv)) : nullptr;
    DataViewHover *h = view ? view->getHover() : nullptr;
    InfoButtonComponent *button = h ? h->getInfoButton() : nullptr;
    if (!out || size <= 0)
        return -1;
    if (!button) {
        // The return value is the length, 4 here; a value of size or more means the text was cut.
        return std::snprintf(out, (size_t)size, "none");
    }
    juce::ComponentPeer *peer = button->isOnDesktop() ? button->getPeer() : nullptr;
    // Hovering comes before the bounds and bubble text are read, so the report shows its effect.
    if (hover && peer)
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               button->getLocalBounds().getCentre().toFloat(), juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    const juce::Rectangle<int> b = button->getScreenBounds();
    return std::snprintf(out, (size_t)size, "%s %d %d %d %d bubble \"%s\"",
                         peer && button->isVisible() ? "shown" : "waiting", b.getX(), b.getY(),
                         b.getWidth(), b.getHeight(), button->getBubbleText().toRawUTF8());
}
