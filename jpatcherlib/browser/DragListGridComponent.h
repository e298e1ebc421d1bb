// DragListGridComponent: the picture grid of a two-view "draglist": one
// square cell per item of the draglist's owner, laid out in columns of 80
// pixels (two below 160), with one selected item at most. Items whose owner
// manages the content are painted by the owner and report the mouse to it;
// the others show the picture file the owner names. Presses go to the
// draglist as "mouse". The draglist owns the grid (through the view's box
// component, which deletes it with the view); the grid owns its content and
// the content its items. It is the drag container of its items, since a
// patcher window has none. Main thread.
#pragma once

#include "jpatcherlib/widgets/DragListGridView.h"

#include <memory>
#include <vector>

class DragListPhotoComponent;

class DragListGridContentComponent : public juce::Component
{
public:
    DragListGridContentComponent(object *list, object *owner, object *view);
    ~DragListGridContentComponent() override;

    object *getList() const noexcept { return list; }
    object *getOwner() const noexcept { return owner; }
    object *getView() const noexcept { return view; }

    // Removes every item, then appends one per owner item.
    void fill();
    int getNumItems() const noexcept { return (int)items.size(); }
    DragListPhotoComponent *getItem(int index) const;
    int getColumns() const noexcept { return columns; }
    // Lays the items out for the width.
    void layout(int width);

    int getSelected() const noexcept { return selected; }
    // The item becomes the only selected one; both it and the one before
    // repaint.
    void select(int index);

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override {}

private:
    void addItem(const juce::String &name, short path, bool ownerPaints);

    object *list, *owner, *view;
    int columns = 2, selected = -1;
    std::vector<std::unique_ptr<DragListPhotoComponent>> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragListGridContentComponent)
};

class DragListGridComponent : public DragListGridView, public juce::DragAndDropContainer
{
public:
    DragListGridComponent(object *list, object *owner, object *view);
    ~DragListGridComponent() override;

    DragListGridContentComponent &getContent() noexcept { return content; }
    void updateContent() override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &) override {}

private:
    DragListGridContentComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragListGridComponent)
};
