// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarViewZoomMenuComponent: the zoom factor of the window's patcher view
// as a percentage, and the menu of zoom percentages it opens. The item
// object shows the menu and sets the zoom through the function it sets.
// Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>
#include <vector>

class ToolbarViewZoomMenuComponent : public ToolbarControlComponent
{
public:
    ToolbarViewZoomMenuComponent(juce::Component *owner, void *itemObject, void *control);

    // "%d%%" of the integer part of zoom x 100: 1.256 is "125%".
    static juce::String label(double zoom);
    // The menu's entries: id i + 1, text, and whether it is ticked.
    struct Entry {
        int id;
        juce::String text;
        bool ticked;
    };
    static std::vector<Entry> menuEntries(const std::vector<double> &percentages, double zoom);

    void setZoom(double z);
    double getZoom() const noexcept { return zoom; }
    std::vector<double> percentages{25, 50, 75, 100, 125, 150, 200, 300, 400};
    // Shows the menu below the area (screen coordinates) and answers the
    // chosen id, below 1 when dismissed.
    std::function<int(const std::vector<Entry> &, juce::Rectangle<int>)> showMenu;
    std::function<void(double)> setZoomFactor;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    double zoom = 1.0;
    float fontHeight = 13.0f;
};
