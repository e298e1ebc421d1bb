// RefbarListModel: what the reference list's HierarchicalListBox shows of
// its "refbar" box: the categories as sections, the marked records as rows
// with an icon, the name and the digest. It reads the box and reports clicks
// and drags back to it; the RefbarComponent that holds the list owns it.
#pragma once

#include "jpatcherlib/help/refbar.h"
#include "jpatcherlib/widgets/HierarchicalListBox.h"

class RefbarListModel : public HierarchicalListBoxModel
{
public:
    explicit RefbarListModel(t_refbar *box) : refbar(box) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 30; }
    bool getSectionHeaderShowItemCount(void *) override { return false; }
    juce::Font getSectionHeaderFont(void *) override;
    void getSectionItem(void *section, int row, juce::Image &icon, juce::String &title,
                        juce::String &detail) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override { return juce::Colours::white; }
    int getRowHeight() override { return 24; }

    // A row of any object list in the reference list's dark style: striped,
    // light text, the icon left of the name and its digest.
    static void paintDarkRow(HierarchicalListBoxModel &model, void *section, int row,
                             juce::Graphics &g, int width, int height, bool selected);
    // The icon a file kind keeps ("pfft_patcher" and "poly_patcher" show
    // the patcher's); none for another name.
    static juce::Image iconOfKind(symbol *kind);
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::String getSectionDragSourceDescription(void *section,
                                                 const juce::SparseSet<int> &rows) override;

private:
    t_refbar *refbar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RefbarListModel)
};
