// PaletteItem: the one child of a category header in the icon palette's
// tree, painting that category's icons in a grid of the box's cell size.
// Clicks select an icon (one at most, across the whole palette), a
// double-click on the selected icon asks the box's clients to make one, and
// dragging the selected icon carries the box as the drag's source. The tree
// owns the item.
#pragma once

#include "jpatcherlib/browser/IconPaletteGeometry.h"

#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct t_iconpalette;

// One icon: its texts and picture (from the SVG cache; never freed here).
struct PaletteIcon {
    juce::String caption, action, digest;
    t_jsvg *picture = nullptr;
};

// A category as the palette draws it.
struct Category {
    juce::String name;
    std::vector<PaletteIcon> icons;
};

class PaletteItem : public juce::TreeViewItem
{
public:
    PaletteItem(t_iconpalette *box, Category category);

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override;
    bool customComponentUsesTreeViewMouseHandler() const override { return true; }
    juce::String getUniqueName() const override { return category.name + category.name; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    juce::var getDragSourceDescription() override;

    icongeometry::Grid getGrid() const;
    int getSelectedIndex() const noexcept { return selected; }
    int getNumIcons() const noexcept { return (int)category.icons.size(); }
    // Selects icon index (-1: none) and tells the box; other items drop
    // their selection.
    void select(int index);
    // Forgets the selection without telling the box.
    void clearSelection();
    // Moves the selection by an arrow key; false when the key goes on to
    // the tree.
    bool moveSelection(icongeometry::Key key);
    // The icon under a point of the item, -1 for none.
    int iconAt(juce::Point<int> p) const;

private:
    double captionWidth(int index) const;
    void drawIcon(juce::Graphics &g, int index, bool isSelected) const;

    t_iconpalette *box;
    Category category;
    int paintedWidth = 0;
    int selected = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PaletteItem)
};
