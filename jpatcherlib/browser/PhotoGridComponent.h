// PhotoGridComponent: one view's photo grid: a viewport over the content
// that lays the items out in square cells as wide as the view allows. The
// view's box component owns it; it owns its content and the content its
// items, so no item is shared between grids. It is the drag container of its
// items, since the browser panel's window has none.
#pragma once

#include "jpatcherlib/browser/photogrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PhotoItemComponent;

class PhotoGridContentComponent : public juce::Component
{
public:
    explicit PhotoGridContentComponent(t_photogrid *owner);
    ~PhotoGridContentComponent() override;

    t_photogrid *getBox() const noexcept { return box; }
    void clear();
    void addItem(const PhotoEntry &entry);
    int getNumItems() const noexcept { return (int)items.size(); }
    PhotoItemComponent *getItem(int index) const;
    // Lays the items out for the width; asks the supplier for the cell size.
    void layout(int width);
    int getCellSide() const noexcept { return side; }

    bool isSelected(int index) const { return selection.contains(index); }
    const juce::SparseSet<int> &getSelection() const noexcept { return selection; }
    // Exactly the indices given below the item count become selected.
    void setSelection(const juce::SparseSet<int> &indices);
    // The press rules of the results list: command toggles, shift extends,
    // a press on a selected item with multiselect keeps the others.
    void selectForPress(int index, const juce::ModifierKeys &mods);
    // The item whose preview now plays; an earlier one stops.
    void setPreviewItem(int index);

    void paint(juce::Graphics &g) override;

private:
    t_photogrid *box;
    std::vector<std::unique_ptr<PhotoItemComponent>> items;
    juce::SparseSet<int> selection;
    int columns = 2, side = 0, lastSelected = -1, previewItem = -1;
    bool multiselect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhotoGridContentComponent)
};

class PhotoGridComponent : public juce::Viewport, public juce::DragAndDropContainer
{
public:
    explicit PhotoGridComponent(t_photogrid *owner);
    ~PhotoGridComponent() override;

    PhotoGridContentComponent &getContent() noexcept { return content; }
    void resized() override;
    void mouseDown(const juce::MouseEvent &) override {}

private:
    PhotoGridContentComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhotoGridComponent)
};
