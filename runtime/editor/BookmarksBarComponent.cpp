// The run-only bookmarks bar (see BookmarksBarComponent.h).

#include "runtime/editor/BookmarksBarComponent.h"

#include "jpatcherlib/look/KivLookAndFeel.h"

// Gives the bar its starting size and paints it through a free function that other bars can call,
// which draws only when the look-and-feel in force is a KivLookAndFeel.
BookmarksBarComponent::BookmarksBarComponent(PatcherFrameComponent &f) : frame(f)
{
    setSize(1000, barHeight);
}

void BookmarksBarComponent::paint(juce::Graphics &g) { paintRunOnlyBarBackground(*this, g); }

void paintRunOnlyBarBackground(juce::Component &bar, juce::Graphics &g)
{
    if (auto *look = dynamic_cast<KivLookAndFeel *>(&bar.getLookAndFeel()))
        look->paintBarBackground(g, bar.getWidth(), bar.getHeight(), false,
                                 KivLookAndFeel::isActive(&bar));
}
