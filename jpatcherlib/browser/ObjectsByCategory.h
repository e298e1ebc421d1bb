// ObjectsByCategory: what the "obc" box's HierarchicalListBox shows: the
// box's categories as sections (a header with the category's name and its
// count) and its classes as rows with the object icon, the name and the
// digest. It reads the box and reports selection, clicks and drags back to
// it; the ObjectsByCategoryComponent that holds the list owns it.
#pragma once

#include "jpatcherlib/browser/obc.h"
#include "jpatcherlib/widgets/HierarchicalListBox.h"

class ObjectsByCategory : public HierarchicalListBoxModel
{
public:
    explicit ObjectsByCategory(t_obc *box) : obc(box) {}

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
    juce::String getSectionDragSourceDescription(void *section,
                                                 const juce::SparseSet<int> &rows) override;

    // The header's text: the name and, in parentheses, the entries shown:
    // "Timing (25)", or "Timing (10 of 25)" while it shows its first rows.
    juce::String headerTitle(void *section);

private:
    t_obc *obc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObjectsByCategory)
};
