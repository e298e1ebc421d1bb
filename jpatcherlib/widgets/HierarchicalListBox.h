// Layer jpatcherlib/widgets; uses: the toolkit only.
// HierarchicalListBox: a list box whose rows are grouped into sections, each
// with an optional header row (a disclosure triangle opens and closes it)
// and, for long sections, a "Show More" / "Show Less" label that shows all
// rows or only the first ones. The list box keeps no data: it asks a
// HierarchicalListBoxModel, which it does not own, about sections, rows,
// texts, colours and fonts, and reports every user action back to it. It is
// its own juce::ListBoxModel and turns sections into the toolkit's flat rows
// and back. The toolkit's list model lacks three hooks the system relies on
// (a key the list did not use, ignoring every key, painting behind the
// rows); the list box supplies them itself. Message thread.
#pragma once

#include "jpatcherlib/widgets/SectionRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What a HierarchicalListBox shows. A section is an opaque pointer of the
// model; rows are numbered from 0 within their section.
class HierarchicalListBoxModel
{
public:
    virtual ~HierarchicalListBoxModel() = default;

    virtual int getNumSections() { return 0; }
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *) { return false; }
    virtual void sectionSetOpen(void *, bool) {}
    virtual bool sectionShowsAll(void *) { return false; }
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section)
    {
        return getNumExtraRowsForSection(section) > 0;
    }
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    virtual int getSectionDefaultShowingItemCount(void *) { return 20; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual bool getSectionHeaderShowItemCount(void *) { return true; }
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *);
    virtual void getSectionItem(void *, int, juce::Image &image, juce::String &text,
                                juce::String &secondary)
    {
        image = {};
        text = {};
        secondary = {};
    }
    virtual juce::Font getSectionItemFont(void *, int);
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowingAllChanged(void *) {}
    virtual void sectionItemSelected(void *, int) {}
    virtual void sectionItemClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    virtual bool paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool)
    {
        return false;
    }
    virtual bool paintSectionHeader(void *, juce::Graphics &, int, int, bool) { return false; }
    virtual void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height,
                                        bool open, bool selected, bool unused);
    virtual void drawMoreOrLess(void *section, juce::Graphics &g, int width, int height);
    virtual juce::Component *refreshComponentForSectionRow(void *, int, bool, juce::Component *)
    {
        return nullptr;
    }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool)
    {
        return juce::Colour(211, 211, 211);
    }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool)
    {
        return juce::Colour(85, 85, 85);
    }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool)
    {
        return juce::Colours::black;
    }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int row, bool selected);
    virtual int getRowHeight() { return 20; }
    virtual bool otherKeyPressed(const juce::KeyPress &, int) { return false; }
    virtual bool getSelectionIsCircular() { return true; }
    virtual bool getTopIsSelectable() { return false; }
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &)
    {
        return {};
    }
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}

    // Rows past the default showing count: n - d when d is not 0 and n > d.
    int getNumExtraRowsForSection(void *section);
};

class HierarchicalListBox : public juce::ListBox, public juce::ListBoxModel
{
public:
    // model may be null; it must outlive the list box.
    HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model);
    ~HierarchicalListBox() override;

    // Shows another model (null allowed) and takes its row height.
    void setModel(HierarchicalListBoxModel *newModel);
    HierarchicalListBoxModel *getHierarchicalModel() const noexcept { return model; }

    // Mapping between sections and flat rows.
    int sectionRowCount(void *section) const;
    void sectionAndRowToRow(void *section, int row, int &flatRow) const;
    void rowToSectionAndRow(int flatRow, void *&section, int &rowInSection, bool &isHeader) const;
    void getSelectedSectionAndRow(int &rowInSection, void *&section, bool &isHeader) const;
    // The rows as rows of one section; the result is shared by all list
    // boxes and valid until the next call.
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows,
                                              void *&section) const;

    // Scrolling, selection and sections.
    void scrollToSectionHeader(void *section);
    void selectPrevious();
    void selectNext();
    void toggleMoreOrLess(void *section);
    void setHeaderOpen(void *section, bool open);
    void toggleHeaderOpen(void *section);

    // Where the last painted more-or-less label began (0 before any); a
    // header click anywhere right of the triangle toggles it.
    int getMoreOrLessThreshold() const noexcept { return moreOrLessThreshold; }

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                          bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    juce::Component *refreshComponentForRow(int rowNumber, bool isRowSelected,
                                            juce::Component *existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void selectedRowsChanged(int lastRowSelected) override;

    // The hooks the toolkit's model lacks. otherKeyPressed is offered every
    // key before the toolkit's own handling: the arrows move the selection,
    // everything else goes to the model.
    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastRowSelected);
    virtual bool ignoreAllKeyPresses() { return false; }
    // Paints behind the rows, over the list's background colour.
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);

    void paint(juce::Graphics &g) override;
    void colourChanged() override;
    bool keyPressed(const juce::KeyPress &key) override;

private:
    kivwidgets::SectionRows<HierarchicalListBoxModel> rows() const { return {model}; }
    void changed();

    HierarchicalListBoxModel *model = nullptr;
    int moreOrLessThreshold = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HierarchicalListBox)
};
