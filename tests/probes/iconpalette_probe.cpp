// The icon palette as the tests drive it: clicks and drags on the icon
// under a point of its tree.

#include "jpatcherlib/browser/ContainedComponent.h"
#include "jpatcherlib/browser/PaletteItem.h"
#include "jpatcherlib/browser/iconpalette.h"
#include "tests/probes/probes.h"

#include <string>

// Finds the PaletteItem at height y in the palette's tree and calls its click, double-click or
// drag method directly, with a hand-built mouse event. Clicks return the selected index
// afterwards, a drag returns whether its description is non-empty, and -1 means no palette, no
// such item or an unknown action.
KIV_EXPORT long iconpalette_probe(object *box, const char *what, double x, double y, long alt)
{
    auto *p = (t_iconpalette *)box;
    if (!p || !p->component || !what)
        return -1;
    juce::TreeView &tree = p->component->getTree();
    auto *item = dynamic_cast<PaletteItem *>(tree.getItemAt((int)y));
    if (!item)
        return -1;
    // Makes the point relative to the item: (50, 70) over an item at (10, 60) becomes (40, 10).
    const auto at = item->getItemPosition(true);
    const juce::Point<float> local((float)x - (float)at.getX(), (float)y - (float)at.getY());
    const juce::ModifierKeys mods(alt ? juce::ModifierKeys::altModifier : 0);
    const auto now = juce::Time::getCurrentTime();
    const std::string w = what;
    const int clicks = w == "dblclick" ? 2 : 1;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), local, mods, 1.0f,
                             0, 0, 0, 0, &tree, &tree, now, local, now, clicks, false);
    if (w == "click")
        item->itemClicked(e);
    else if (w == "dblclick")
        item->itemDoubleClicked(e);
    else if (w == "drag")
        return item->getDragSourceDescription().toString().isNotEmpty() ? 1 : 0;
    else
        return -1;
    return item->getSelectedIndex();
}
