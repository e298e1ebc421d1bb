// DragListPhotoComponent: one cell of a draglist's picture grid. An item of
// an owner that manages its content has no file: the owner paints it
// ("paintphoto") and hears every mouse action on it ("photomouse..."),
// drags included. Any other item shows its picture file, loaded when the
// item is made and scaled to the cell on its first paint, and starts a drag
// of what the draglist answers to "getdrag". The tooltip is the file name,
// centred under the cell. Owned by the grid content that shows it.
#pragma once

#include "jpatcherlib/look/TrackingTooltipWindow.h"

#include "kiv/jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragListGridContentComponent;

class DragListPhotoComponent : public juce::Component, public PlacedTooltipClient
{
public:
    // owner: the owner that paints the item, or null for a picture file.
    DragListPhotoComponent(DragListGridContentComponent &grid, object *owner, int index,
                           const juce::String &fileName, short path);
    ~DragListPhotoComponent() override;

    int getIndex() const noexcept { return index; }
    const juce::String &getFileName() const noexcept { return fileName; }
    bool hasPicture() const noexcept { return surface || picture.isValid(); }
    double getPaintedWidth() const noexcept { return paintedWidth; }
    bool isDragStarted() const noexcept { return dragStarted; }

    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

    juce::String getTooltip() override { return fileName; }
    void setTooltipBounds(juce::Rectangle<int> &tip) override;

private:
    void tellOwner(const char *message, const juce::MouseEvent &e);
    void hover(const char *message, const juce::MouseEvent &e);
    void paintItem(juce::Graphics &g, bool withSelection);

    DragListGridContentComponent &grid;
    t_jsurface *surface = nullptr;  // the picture file until the first paint
    object *owner;
    int index;
    bool mouseIsDown = false, dragStarted = false;
    juce::String fileName;
    short path;
    juce::Image picture;
    long sourceWidth = 0, sourceHeight = 0;
    double paintedWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragListPhotoComponent)
};
