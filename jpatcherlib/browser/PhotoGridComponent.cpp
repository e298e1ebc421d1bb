// One view's photo grid and its content (see PhotoGridComponent.h).

#include "jpatcherlib/browser/PhotoGridComponent.h"

#include "jpatcherlib/browser/PhotoGridGeometry.h"
#include "jpatcherlib/browser/PhotoItemComponent.h"

#include "kiv/method.h"
#include "kiv/symbol.h"

// Holds one view's photo items, places them in square cells and tracks the selection and the item
// being previewed. The viewport's resized() hands its visible width to layout(), which sets
// columns and side; addItem() reuses both to place a single new cell. Items are known by their
// position in the items vector, so selection, lastSelected and previewItem are all indices into
// it, and clear() has to reset them together with it. The multiselect flag is copied from the box
// at construction.
PhotoGridContentComponent::PhotoGridContentComponent(t_photogrid *b)
    : box(b), multiselect(b->multiselect != 0)
{}

PhotoGridContentComponent::~PhotoGridContentComponent() { clear(); }

void PhotoGridContentComponent::clear()
{
    // The components leave their parent before the vector that owns them deletes them.
    removeAllChildren();
    items.clear();
    selection.clear();
    lastSelected = -1;
    previewItem = -1;
    repaint();
}

void PhotoGridContentComponent::addItem(const PhotoEntry &entry)
{
    const int i = (int)items.size();
    items.push_back(std::make_unique<PhotoItemComponent>(*this, i, entry));
    addAndMakeVisible(*items.back());
    // Only the new cell is placed: a long list fills without laying every
    // earlier item out again.
    if (side <= 0) {
        // Without a positive side there is no cell size to reuse, so everything is laid out.
        layout(getWidth());
        return;
    }
    // Item 7 in 3 columns of side 100 goes to x 100, y 200.
    items.back()->setBounds((i % columns) * side, (i / columns) * side, side, side);
    setSize(getWidth(), photogeometry::contentHeight(getWidth(), columns, i + 1));
}

PhotoItemComponent *PhotoGridContentComponent::getItem(int index) const
{
    return index >= 0 && index < (int)items.size() ? items[(size_t)index].get() : nullptr;
}

void PhotoGridContentComponent::layout(int width)
{
    // The positions below divide by columns, so photogeometry::columns has to return at least 1
    // for whatever width arrives here.
    columns = photogeometry::columns(width, box->itemsize);
    side = photogeometry::cellSide(width, columns);
    setSize(width, photogeometry::contentHeight(width, columns, (int)items.size()));
    for (size_t i = 0; i < items.size(); i++)
        items[i]->setBounds((int)(i % (size_t)columns) * side, (int)(i / (size_t)columns) * side,
                            side, side);
    // The side is sent as both width and height, as integers cast to pointer size; the receiver
    // must read them as numbers, not addresses.
    if (box->imagesupplier)
        object_method(box->imagesupplier, gensym("imagedimensions"), (void *)(intptr_t)side,
                      (void *)(intptr_t)side);
}

void PhotoGridContentComponent::setSelection(const juce::SparseSet<int> &indices)
{
    // An index outside the items is skipped without using up a single-selection grid's one place:
    // given -1 and 4, it selects 4.
    selection.clear();
    // A single-selection grid keeps the first index given.
    for (int i = 0; i < indices.size() && (multiselect || selection.isEmpty()); i++)
        if (indices[i] >= 0 && indices[i] < (int)items.size())
            selection.addRange({indices[i], indices[i] + 1});
    // The starting point for shift ranges moves to the lowest selected index when the old one is
    // no longer selected.
    if (!selection.contains(lastSelected))
        lastSelected = selection.isEmpty() ? -1 : selection[0];
    repaint();
}

// Command toggles one item, shift selects a range, and a plain press selects the item alone,
// except that in a multiselect grid a press on a selected item keeps the whole selection.
void PhotoGridContentComponent::selectForPress(int index, const juce::ModifierKeys &mods)
{
    if (multiselect && mods.isCommandDown()) {
        if (selection.contains(index))
            selection.removeRange({index, index + 1});
        else
            selection.addRange({index, index + 1});
    } else if (multiselect && mods.isShiftDown() && lastSelected >= 0) {
        selection.clear();
        // The range's end is exclusive, hence the + 1: from 6, a press on 2 selects 2 to 6.
        selection.addRange({juce::jmin(index, lastSelected), juce::jmax(index, lastSelected) + 1});
    } else if (!(multiselect && selection.contains(index))) {
        selection.clear();
        selection.addRange({index, index + 1});
    }
    // Shift presses move the starting point too, so a further shift press on 4 selects 2 to 4, not
    // 4 to 6.
    lastSelected = index;
    repaint();
}

void PhotoGridContentComponent::setPreviewItem(int index)
{
    // Setting the same index again leaves its preview running; getItem gives null for -1, so there
    // is then nothing to stop.
    if (previewItem != index)
        if (PhotoItemComponent *earlier = getItem(previewItem))
            earlier->stopPreview();
    previewItem = index;
}

void PhotoGridContentComponent::paint(juce::Graphics &g)
{
    const t_jrgba &c = box->bgcolor;
    g.fillAll(
        juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha));
}

PhotoGridComponent::PhotoGridComponent(t_photogrid *box) : content(box)
{
    // The false keeps the viewport from deleting the content, which is a member of this object.
    setViewedComponent(&content, false);
    setScrollBarsShown(true, false);
}

// Detached here because the content member is destroyed before the Viewport base.
PhotoGridComponent::~PhotoGridComponent() { setViewedComponent(nullptr, false); }

void PhotoGridComponent::resized()
{
    // The base class runs first: it updates the visible area that the width below is read from.
    juce::Viewport::resized();
    content.layout(getMaximumVisibleWidth());
}
