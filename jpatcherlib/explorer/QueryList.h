// QueryList: what a "querylist" box's HierarchicalListBox shows: the shared
// sections, each header with its name and how many rows passed the filter,
// and the marked rows with their kind's icon, their name and their digest.
// Selection and double clicks go back to the box; the QueryListComponent
// that holds the list owns it.
#pragma once

#include "jpatcherlib/explorer/querylist.h"
#include "jpatcherlib/widgets/HierarchicalListBox.h"

class QueryList : public HierarchicalListBoxModel
{
public:
    explicit QueryList(t_querylist *box) : querylist(box) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 10; }
    void getSectionItem(void *section, int row, juce::Image &image, juce::String &title,
                        juce::String &detail) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::String getSectionDragSourceDescription(void *section,
                                                 const juce::SparseSet<int> &rows) override;

    // The header's text: "abstractions (12)", the count of marked rows.
    juce::String headerTitle(void *section);

private:
    t_querylist *querylist;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueryList)
};
