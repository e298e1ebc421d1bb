// PhotoItemComponent: one cell of a photo grid: the item's thumbnail, a
// darkening overlay with its name and information that fades in while the
// mouse is over it, the selection frame, and, when the grid plays
// previews, a play button. The thumbnail is asked for on the first paint at
// the cell's size; picture files are read off the main thread. Owned by the
// grid content that shows it.
#pragma once

#include "jpatcherlib/browser/photogrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PhotoGridContentComponent;

class PhotoItemComponent : public juce::Component, private juce::Timer
{
public:
    PhotoItemComponent(PhotoGridContentComponent &grid, int index, const PhotoEntry &entry);
    ~PhotoItemComponent() override;

    const PhotoEntry &getEntry() const noexcept { return entry; }
    bool hasPicture() const noexcept { return picture.isValid(); }
    bool hasNoPicture() const noexcept { return noPicture; }
    void stopPreview();
    void repaintPreview() { repaint(); }

    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

    // Item paints since the start, for checking that only visible cells
    // are painted.
    static int paintCount();

private:
    void timerCallback() override;
    void askPicture();
    juce::Image supplied(int side);
    void takePicture(const juce::Image &image);
    bool overButton(juce::Point<int> p) const;
    void paintTexts(juce::Graphics &g);

    PhotoGridContentComponent &grid;
    int index;
    PhotoEntry entry;
    juce::Image picture;
    int pictureSide = 0;
    bool mouseIsDown = false, dragStarted = false, noPicture = false, pending = false;
    bool hovered = false, previewStarted = false, previewPlaying = false, playEnabled,
         onButton = false;
    float overlayAlpha = 0, alphaStep = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PhotoItemComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhotoItemComponent)
};
