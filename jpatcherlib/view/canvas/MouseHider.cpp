// The pointer hidden while typing into a box (see MouseHider.h). The
// toolkit's own cursor hiding is used, so the pointer comes back by itself
// when it enters another window.

#include "jpatcherlib/view/canvas/MouseHider.h"

MouseHider &MouseHider::getInstance()
{
    // Never freed: the instance must outlive every box that can type.
    static MouseHider *instance = new MouseHider();
    return *instance;
}

void MouseHider::hideUntilMouseMoves()
{
    if (hidden)
        return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener(this);
    hiddenAt = desktop.getMainMouseSource().getScreenPosition().roundToInt();
    // Without a display there is no pointer to hide; the state is kept all
    // the same, so that typing behaves alike with and without one.
    if (desktop.getDisplays().getPrimaryDisplay())
        desktop.getMainMouseSource().hideCursor();
    hidden = true;
}

void MouseHider::showIfMoved(juce::Point<int> screenPosition)
{
    if (hidden && (int)hiddenAt.getDistanceFrom(screenPosition) >= 4)
        show();
}

void MouseHider::show()
{
    if (!hidden)
        return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    desktop.removeGlobalMouseListener(this);
    if (desktop.getDisplays().getPrimaryDisplay())
        desktop.getMainMouseSource().revealCursor();
    hidden = false;
}

void MouseHider::mouseMove(const juce::MouseEvent &e) { showIfMoved(e.getScreenPosition()); }
