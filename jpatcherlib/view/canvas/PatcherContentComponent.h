// Layer jpatcherlib/view/canvas. The scrolled surface of a patcher view: behind the
// boxes and cords it paints the locked background, or the editing
// background with the device area and the grid, tiled from one cached brush
// image of about 512 pixels. Owned by the PatcherComponent's viewport; main
// thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherContentComponent : public juce::Component
{
public:
    explicit PatcherContentComponent(PatcherComponent &owner);
    ~PatcherContentComponent() override;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;

    // Rebuilds the brush when the grid size, zoom, style or colour changed.
    void makeGridBrushImageCurrent();
    const juce::Image &getGridBrush() const { return gridBrush; }
    double getGridCellWidth() const { return cellWidth; }
    double getGridCellHeight() const { return cellHeight; }
    double getDriftX() const { return driftX; }
    double getDriftY() const { return driftY; }
    // How often the brush was rebuilt (the cache's test hook).
    int getGridBrushBuilds() const { return brushBuilds; }
    void setDragActive(bool active);
    // Keys: the patcher component handles them.
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;

    // Mouse editing: each event goes on to the patcher component (its mouse editor).
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;

private:
    void paintLocked(juce::Graphics &g);
    void paintUnlocked(juce::Graphics &g);
    juce::Colour editingColour() const;

    PatcherComponent &owner;
    juce::Image gridBrush;
    double cellWidth = 0, cellHeight = 0, driftX = 0, driftY = 0;
    juce::Colour cachedColour = juce::Colours::white;
    bool cachedLines = true;
    int brushBuilds = 0;
    bool dragActive = false;

    JUCE_DECLARE_NON_COPYABLE(PatcherContentComponent)
};
