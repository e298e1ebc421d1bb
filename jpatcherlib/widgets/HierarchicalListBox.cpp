// HierarchicalListBox: construction, the model's row height, and the
// background hook painted behind the rows. Message thread.

#include "jpatcherlib/widgets/HierarchicalListBox.h"

HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *m)
    : juce::ListBox(name, nullptr), model(m)
{
    juce::ListBox::setModel(this);
    if (model)
        setRowHeight(model->getRowHeight());
    colourChanged();
}

// The toolkit makes the viewport opaque with the list, which would hide what
// paint() draws behind the rows: the list box paints the viewport's
// background itself.
void HierarchicalListBox::colourChanged()
{
    juce::ListBox::colourChanged();
    if (juce::Viewport *rows = getViewport())
        rows->setOpaque(false);
}

HierarchicalListBox::~HierarchicalListBox() { juce::ListBox::setModel(nullptr); }

void HierarchicalListBox::setModel(HierarchicalListBoxModel *newModel)
{
    model = newModel;
    if (model)
        setRowHeight(model->getRowHeight());
    updateContent();
    repaint();
}

int HierarchicalListBox::getNumRows() { return model ? model->getNumRows() : 0; }

void HierarchicalListBox::paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                                           bool rowIsSelected)
{
    if (model)
        model->paintRow(rowNumber, g, width, height, rowIsSelected);
}

void HierarchicalListBox::listBoxItemClicked(int, const juce::MouseEvent &) {}

void HierarchicalListBox::listBoxItemDoubleClicked(int, const juce::MouseEvent &) {}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &, int) { return false; }

juce::Component *HierarchicalListBox::refreshComponentForRow(int, bool, juce::Component *existing)
{
    jassert(existing == nullptr);
    return existing;
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &) { return {}; }

void HierarchicalListBox::selectedRowsChanged(int) {}

void HierarchicalListBox::paintBackground(juce::Graphics &g, int x, int y, int width, int height)
{
    if (model)
        model->paintBackground(g, x, y, width, height);
}

void HierarchicalListBox::paint(juce::Graphics &g)
{
    juce::ListBox::paint(g);
    juce::Viewport *rows = getViewport();
    if (!rows)
        return;
    // The hook paints in the coordinates of the rows, clipped to the
    // viewport, so (x, y, width, height) is exactly the visible area.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(rows->getBounds());
    juce::Point<int> at = rows->getViewPosition();
    g.setOrigin(rows->getPosition() - at);
    paintBackground(g, at.x, at.y, rows->getMaximumVisibleWidth(), rows->getMaximumVisibleHeight());
}

bool HierarchicalListBox::keyPressed(const juce::KeyPress &key)
{
    if (ignoreAllKeyPresses())
        return false;
    if (juce::ListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, getSelectedRow());
}
