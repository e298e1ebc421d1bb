// Layer jpatcherlib/widgets; uses: the toolkit only.
// HierarchicalTableListBox: the sectioned form of the toolkit's table for
// the data views. Sections map to flat rows as in HierarchicalListBox; a
// header row is one HTLBSectionHeaderComponent laid over the whole row from
// the first visible column (a gradient strip with the disclosure triangle,
// the name and the show-more label); item rows are the model's cells. The
// table is its own juce::TableListBoxModel and never deletes its
// HierarchicalTableListBoxModel. Message thread.
#pragma once

#include "jpatcherlib/widgets/SectionRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Splits a sectioned table between a model, which is asked about sections through void pointers,
// and a table that is both toolkit list and toolkit model. Toolkit callbacks arrive at the table
// with flat rows; its conversion methods relate these to a section and a row in it, the form the
// model's hooks take. Open and show-all state has its getters and setters on the model, so the
// table declares no copy. The header strip refers back to both and is made for one row and one
// section.
class HierarchicalTableListBoxModel
{
public:
    // Virtual so that whoever owns a derived model can delete it through a pointer to this base.
    virtual ~HierarchicalTableListBoxModel() = default;

    // The arrow keys wrap around the ends of the list.
    bool selectionIsCircular = true;
    // Moving up past the first row (or down past the last of a circular
    // list) deselects everything and calls topWasSelected.
    bool topIsSelectable = false;

    // The defaults describe an empty table, so a model can start by overriding just the counts,
    // the section lookup and the hooks it cares about.
    virtual int getNumSections() { return 0; }
    // The pointer is an opaque key: the same value comes back as the section argument of the other
    // hooks, so a model must be able to recognise it for as long as the section is listed.
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    // Override this together with sectionSetOpen. The base setter discards the new state and this
    // getter goes on answering false, so one without the other loses the change.
    virtual bool isSectionOpen(void *) { return false; }
    virtual void sectionSetOpen(void *, bool) {}
    // Paired with sectionSetShowsAll in the same way: the base setter stores nothing, so a model
    // that overrides one needs the other.
    virtual bool sectionShowsAll(void *) { return false; }
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual bool sectionHeaderHasGradient(void *) { return true; }
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section)
    {
        // With 25 rows and a default count of 20 there are 5 extra rows and the answer is true;
        // with 20 rows it is false. The show-all state plays no part, so the answer stays true
        // after the section has been expanded.
        return getNumExtraRowsForSection(section) > 0;
    }
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    // Returning 0 lifts the limit: no row then counts as extra, and sectionShowsMoreOrLess answers
    // false by default.
    virtual int getSectionDefaultShowingItemCount(void *) { return 20; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *);
    virtual void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) {}
    virtual void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) {}
    virtual juce::Component *refreshComponentForSectionCell(void *, int, int, bool,
                                                            juce::Component *)
    {
        return nullptr;
    }
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowsAllChanged(void *) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void sectionCellClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void backgroundClicked() {}
    // Takes no section, unlike the cell hooks: a sort order belongs to the whole table, and the
    // model applies it to its sections itself.
    virtual void sortOrderChanged(int, bool) {}
    virtual juce::String getSectionCellTooltip(void *, int, int) { return {}; }
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &)
    {
        return {};
    }
    virtual void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
    virtual void returnKeyPressedInSection(void *, int) {}
    virtual void deleteKeyPressedInSection(void *, int) {}
    virtual bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) { return false; }
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress &) { return false; }
    virtual bool ignoreAllKeyPresses() { return false; }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool)
    {
        // Both arguments are ignored here, so selected and unselected headers get the same grey
        // unless a model overrides this.
        return juce::Colour(224, 224, 224);
    }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool)
    {
        return juce::Colour(68, 68, 68);
    }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool)
    {
        // Black whether or not the row is selected; a model with a dark selection background has
        // to override this as well.
        return juce::Colours::black;
    }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int row, bool selected);
    // The answer comes back through the two references, so an override should assign both; the
    // default asks for both edges.
    virtual void getSectionHeaderOutline(bool &top, bool &bottom)
    {
        top = true;
        bottom = true;
    }
    virtual int getRowHeight() { return 20; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    // The toolkit takes an automatic width of 0 to mean that the column keeps its present width.
    virtual int getColumnAutoSizeWidthForSection(void *, int) { return 0; }

    // Rows past the default showing count: n - d when d is not 0 and d < n.
    int getNumExtraRowsForSection(void *section);
    // Getters of the two movement flags, so the shared movement code reads
    // both models alike.
    bool getSelectionIsCircular() const { return selectionIsCircular; }
    bool getTopIsSelectable() const { return topIsSelectable; }
};

// Declared ahead because the strip below holds a reference to the table, whose own class comes
// later.
class HierarchicalTableListBox;

// The strip of a header row: laid over the whole row from the first visible
// column; rebuilt at every refresh of the row.
class HTLBSectionHeaderComponent : public juce::Component
{
public:
    HTLBSectionHeaderComponent(int row, HierarchicalTableListBox &table,
                               HierarchicalTableListBoxModel &model, void *section, bool selected);

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height, bool open,
                                bool selected);

    void *getSection() const noexcept { return section; }
    int getRow() const noexcept { return row; }
    int getMoreOrLessX() const noexcept { return moreOrLessX; }

private:
    int row;
    // References, so the table and the model must both outlive the strip, and a strip cannot be
    // moved to another model. A change of model needs new strips.
    HierarchicalTableListBox &table;
    HierarchicalTableListBoxModel &model;
    void *section;
    bool createdSelected;
    bool resizing = false;
    int moreOrLessX = 0;
};

// Two row numberings meet here. The toolkit's overrides take flat rows, while methods with a
// section argument take rows counted inside that section; convert between them before passing a
// row across.
class HierarchicalTableListBox : public juce::TableListBox, public juce::TableListBoxModel
{
public:
    HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override;

    void setHierarchicalModel(HierarchicalTableListBoxModel *newModel);
    HierarchicalTableListBoxModel *getHierarchicalModel() const noexcept { return model; }

    int sectionRowCount(void *section) const;
    void sectionAndRowToRow(void *section, int row, int &flatRow) const;
    // Gives three results through references. Look at isHeader before using rowInSection, since a
    // header row stands for no item.
    void rowToSectionAndRow(int flatRow, void *&section, int &rowInSection, bool &isHeader) const;
    // Returns a reference although the class has no set member to back it, so copy the result if
    // it must outlast another call.
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows,
                                              void *&section) const;
    void scrollToSectionHeader(void *section);
    void toggleMoreOrLess(void *section);
    void toggleHeaderOpen(void *section);
    void selectPrevious();
    void selectNext();

    // Section-relative access.
    void getSelectedRowsAndSection(juce::SparseSet<int> &rows, void *&section) const;
    bool isRowSelectedInSection(void *section, int row) const;
    void selectRowInSection(void *section, int row, bool dontScroll, bool deselectOthersFirst);
    void scrollToEnsureSectionRowIsOnscreen(void *section, int row);
    // The toolkit keeps components just for rows around the visible area and reuses them while
    // scrolling, so expect null for a distant row and don't store the pointer.
    juce::Component *getSectionRowComponent(void *section, int row) const;
    juce::Rectangle<int> getSectionCellPosition(void *section, int column, int row,
                                                bool relativeToComponentTopLeft) const;
    juce::Component *getSectionCellComponent(void *section, int column, int row) const;
    // Accepts the call and does nothing.
    void reportRowInSection(void *, int) {}

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics &g, int row, int width, int height,
                            bool selected) override;
    void paintCell(juce::Graphics &g, int row, int column, int width, int height,
                   bool selected) override;
    // By the toolkit's contract, existing must be returned again or deleted before something else,
    // or null, is returned. The table then owns what it gets back; a dropped pointer would leak.
    juce::Component *refreshComponentForCell(int row, int column, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int row, int column, const juce::MouseEvent &e) override;
    void cellDoubleClicked(int row, int column, const juce::MouseEvent &e) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int column) override;
    juce::String getCellTooltip(int row, int column) override;
    // The toolkit passes -1 once everything is deselected, so the argument must be checked before
    // it is mapped to a section.
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    // The hooks the toolkit's table model lacks (see HierarchicalListBox).
    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastRowSelected);
    virtual bool ignoreAllKeyPresses();
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);
    // These three are plain methods, not overrides: the toolkit's table model has no hover
    // callbacks, so mouse events must be forwarded to them explicitly.
    void mouseEnteredCell(int row, int column, const juce::MouseEvent &e);
    void mouseExitedCell(int row, int column, const juce::MouseEvent &e);
    void mouseMovedInCell(int row, int column, const juce::MouseEvent &e);

    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;

private:
    // Built anew from the current model pointer at each call, so the table holds no row map that
    // would need updating when the model changes.
    kivwidgets::SectionRows<HierarchicalTableListBoxModel> rows() const { return {model}; }
    void changed();
    bool itemRow(int flat, void *&section, int &row) const;

    // Starts null and is a plain pointer, so the model must outlive the table or be replaced
    // through setHierarchicalModel first.
    HierarchicalTableListBoxModel *model = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HierarchicalTableListBox)
};
