// The object search popup as the screen shows it: its size, typing into its
// field, a click on a row of its list, the list's rows and selection, and
// its picture with the colour of a row.

#include "jpatcherlib/view/popups/ObjectSearchComponent.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <cstdint>

namespace {

// The pointer starts out null and stays so without a search object, so callers need only test the
// result before using it.
ObjectSearchComponent *popup_of(object *search)
{
    ObjectSearchComponent *popup = nullptr;
    if (search)
        object_method(search, gensym("getcomponent"), &popup);
    return popup;
}

}  // namespace

// Each out pointer may be null. The values are filled in before visibility is tested, so a popup
// that exists but is not on screen still reports its size and rows although the result is -1. A
// list without a model gives -1 rows.
KIV_EXPORT long objectsearch_probe(object *search, long *width, long *height, long *rows,
                                   long *selected)
{
    ObjectSearchComponent *c = popup_of(search);
    if (!c)
        return -1;
    if (width)
        *width = c->getWidth();
    if (height)
        *height = c->getHeight();
    if (rows)
        *rows = c->getList().getModel() ? c->getList().getModel()->getNumRows() : -1;
    if (selected)
        *selected = c->getList().getSelectedRow();
    return c->isShowing() ? 0 : -1;
}

KIV_EXPORT long objectsearch_probe_type(object *search, const char *text)
{
    ObjectSearchComponent *c = popup_of(search);
    if (!c || !text)
        return -1;
    // The notification makes the field tell its listeners of the new text, as typing would; a
    // silent change would leave them unaware of it.
    c->getSearchField().setText(juce::String::fromUTF8(text), juce::sendNotification);
    return 0;
}

// A press and release in the middle of the row's component, as the mouse
// gives them.
KIV_EXPORT long objectsearch_probe_clickrow(object *search, long row)
{
    ObjectSearchComponent *c = popup_of(search);
    if (!c)
        return -1;
    juce::ListBox &list = c->getList();
    // The row's position is relative to the list's own corner, which is what getComponentAt
    // expects. A row scrolled out of sight has its centre outside the list and finds nothing, and
    // a point over bare list may find the list itself; both are refused below.
    juce::Component *r = list.getComponentAt(list.getRowPosition((int)row, true).getCentre());
    if (!r || r == &list)
        return -1;
    const juce::Point<float> at = r->getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                       juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                       0.0f, 0.0f, r, r, now, at, now, 1, false);
    // The handlers are called directly instead of through the event queue, so the click has been
    // handled by the time the probe returns. Press and release share one position, so the pair
    // does not count as a drag.
    r->mouseDown(e);
    r->mouseUp(e.withNewPosition(at));
    return 0;
}

KIV_EXPORT long objectsearch_probe_writeimage(object *search, const char *filename, long row,
                                              t_jrgba *rowcolor)
{
    ObjectSearchComponent *c = popup_of(search);
    if (!c || c->getWidth() <= 0)
        return -1;
    // A scale of 1 keeps one image pixel per component pixel, which the lookup of the row's colour
    // below depends on.
    const juce::Image image = c->createComponentSnapshot(c->getLocalBounds(), false, 1.0f);
    if (rowcolor) {
        juce::ListBox &list = c->getList();
        const juce::Rectangle<int> r = list.getRowPosition((int)row, true);
        // Samples just inside the row's top left corner. The list's place in the popup is added
        // because the row's position is relative to the list: a list at (4, 30) with the row at
        // (0, 40) reads pixel (7, 72). A point beyond the image reads as transparent.
        const juce::Colour p =
            image.getPixelAt(list.getX() + r.getX() + 3, list.getY() + r.getY() + 2);
        *rowcolor = {p.getFloatRed(), p.getFloatGreen(), p.getFloatBlue(), p.getFloatAlpha()};
    }
    // Without a filename the call still succeeds, so a caller can ask for the colour alone.
    if (!filename || !*filename)
        return 0;
    return probes::write_png(image, filename);
}
