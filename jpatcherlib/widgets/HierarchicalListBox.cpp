// HierarchicalListBox: the section mapping, the painting of header and item
// rows, clicks on the disclosure triangle and the more-or-less label, and
// the keyboard movement that skips headers the user cannot select.
// Message thread.

#include "jpatcherlib/widgets/HierarchicalListBox.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

using kivwidgets::Move;

// ---- The model's defaults ----

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    // The label names what the next click does, not the present state: a section that already
    // shows all its rows offers "Show Less".
    return kivwidgets::translate(sectionShowsAll(section) ? "Show Less" : "Show More");
}

juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void *)
{
    return kivwidgets::systemFont(13.0f, juce::Font::bold);
}

juce::Font HierarchicalListBoxModel::getSectionItemFont(void *, int)
{
    return kivwidgets::systemFont(13.0f);
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void *, int row,
                                                                      bool selected)
{
    if (selected)
        return juce::Colour(173, 216, 230);
    // The row number counts within the section, so the stripes restart at every header: row 0 is
    // grey, row 1 white.
    return (row & 1) ? juce::Colours::white : juce::Colour(245, 245, 245);
}

int HierarchicalListBoxModel::getNumExtraRowsForSection(void *section)
{
    const int n = getNumRowsForSection(section);
    // A default count of 0 means no limit. With 50 rows and a default of 20 the result is 30; with
    // exactly 20 rows, or a default of 0, it is 0 and sectionShowsMoreOrLess by default reports no
    // label.
    const int d = getSectionDefaultShowingItemCount(section);
    return d != 0 && n > d ? n - d : 0;
}

namespace kivwidgets {
// Pointing down when open, right when closed; the table's header uses the
// same shapes.
void fillDisclosureTriangle(juce::Graphics &g, int height, bool open, juce::Colour colour)
{
    // Only the vertical position follows the height. At height 20, m is 10: the open shape runs
    // from y 6 down to its tip at 14, the closed one has its tip at (17, 10). Both stay left of x
    // 26, where the header text begins.
    const float m = (float)height / 2.0f;
    juce::Path p;
    if (open)
        p.addTriangle(9.0f, m - 4.0f, 13.5f, m + 4.0f, 18.0f, m - 4.0f);
    else
        p.addTriangle(10.0f, m - 4.5f, 17.0f, m, 10.0f, m + 4.5f);
    g.setColour(colour);
    g.fillPath(p);
}
}  // namespace kivwidgets

void HierarchicalListBoxModel::drawDisclosureTriangle(void *section, juce::Graphics &g, int,
                                                      int height, bool open, bool selected, bool)
{
    kivwidgets::fillDisclosureTriangle(g, height, open,
                                       getSectionHeaderTextColour(section, selected));
}

void HierarchicalListBoxModel::drawMoreOrLess(void *section, juce::Graphics &g, int width,
                                              int height)
{
    const juce::String text = getSectionHeaderShowMoreText(section);
    // Measures with the font already set in g, so the caller must set the header font first.
    // paintListBoxItem computes moreOrLessThreshold with the same formula; an override that places
    // the label elsewhere no longer agrees with it.
    const int w = g.getCurrentFont().getStringWidth(text);
    g.drawText(text, width - 5 - w, 0, w + 5, height, juce::Justification::centredLeft, true);
}

// ---- Construction and model ----

HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *m)
    : juce::ListBox(name, nullptr), model(m)
{
    // The base was given null because this object was not yet complete. By now the model field is
    // set, so a getNumRows call made from setModel finds it. The qualified name is needed because
    // this class has its own setModel for another model type.
    juce::ListBox::setModel(this);
    if (model)
        setRowHeight(model->getRowHeight());
    // Called once by hand so that the viewport is already transparent before the first colour
    // change.
    colourChanged();
}

// The ListBoxModel base is destroyed before the ListBox base, so the list must let go of this
// object as its model while both still exist.
HierarchicalListBox::~HierarchicalListBox() { juce::ListBox::setModel(nullptr); }

// The toolkit makes the viewport opaque with the list, which would hide what
// paint() draws behind the rows: the list box paints the viewport's
// background itself.
void HierarchicalListBox::colourChanged()
{
    // The base call has to come first: it sets the viewport's opacity again and would undo the
    // line below.
    juce::ListBox::colourChanged();
    if (juce::Viewport *v = getViewport())
        v->setOpaque(false);
}

void HierarchicalListBox::setModel(HierarchicalListBoxModel *newModel)
{
    // Passing the same pointer does nothing, not even a refresh, so a model whose content changed
    // needs updateContent instead.
    if (newModel == model)
        return;
    model = newModel;
    // With a null model the previous row height stays in force.
    if (model)
        setRowHeight(model->getRowHeight());
    repaint();
    updateContent();
}

// ---- Mapping ----

int HierarchicalListBox::sectionRowCount(void *section) const { return rows().rowCount(section); }

void HierarchicalListBox::sectionAndRowToRow(void *section, int row, int &flatRow) const
{
    // Row -1 stands for the section's header, as scrollToSectionHeader uses it; items start at 0.
    flatRow = rows().toFlat(section, row);
}

void HierarchicalListBox::rowToSectionAndRow(int flatRow, void *&section, int &rowInSection,
                                             bool &isHeader) const
{
    rows().fromFlat(flatRow, section, rowInSection, isHeader);
}

void HierarchicalListBox::getSelectedSectionAndRow(int &rowInSection, void *&section,
                                                   bool &isHeader) const
{
    // Only the first selected row is looked at. Mind the parameter order: the row comes before the
    // section here, the other way round in rowToSectionAndRow.
    rowToSectionAndRow(getSelectedRow(0), section, rowInSection, isHeader);
}

const juce::SparseSet<int> &HierarchicalListBox::transformRows(const juce::SparseSet<int> &flat,
                                                               void *&section) const
{
    // One set serves all instances, so a caller that keeps the result while other code runs must
    // copy it, as getDragSourceDescription does.
    static juce::SparseSet<int> shared;
    shared = rows().transform(flat, section);
    return shared;
}

// ---- Scrolling, selection and sections ----

void HierarchicalListBox::scrollToSectionHeader(void *section)
{
    if (!model)
        return;
    const int total = getNumRows();
    const int visible = getNumRowsOnScreen();
    // The scroll position is a fraction of the rows that do not fit. With 100 rows, 20 visible and
    // the header at flat row 40 it is 40 / 80 = 0.5. The test also keeps the divisor from being
    // zero when everything fits.
    if (total - visible > 0) {
        int flat = 0;
        // A section without a visible header has no row -1 to scroll to, so its first item is the
        // target.
        sectionAndRowToRow(section, model->isSectionHeaderVisible(section) ? -1 : 0, flat);
        setVerticalPosition((double)flat / (double)(total - visible));
    } else {
        setVerticalPosition(0.0);
    }
}

void HierarchicalListBox::selectPrevious()
{
    if (!model)
        return;
    const auto r = rows();
    kivwidgets::MoveRules rules{model->getSelectionIsCircular(), model->getTopIsSelectable(),
                                false};
    // The work has two halves: movePrevious picks the target from the row count, the current row,
    // the rules and the acceptable test, then applyMove carries it out on the list and the model.
    kivwidgets::applyMove(*this, *model,
                          kivwidgets::movePrevious(
                              getNumRows(), getSelectedRow(0), rules,
                              [&](int row) { return r.acceptable(row); },
                              r.firstHeaderBlocksTop()));
}

void HierarchicalListBox::selectNext()
{
    if (!model)
        return;
    const auto r = rows();
    kivwidgets::MoveRules rules{model->getSelectionIsCircular(), model->getTopIsSelectable(),
                                false};
    kivwidgets::applyMove(*this, *model,
                          kivwidgets::moveNext(getNumRows(), getSelectedRow(0), rules,
                                               [&](int row) { return r.acceptable(row); }));
}

void HierarchicalListBox::changed()
{
    // Opening, closing or showing more changes the number of rows, so the list must ask getNumRows
    // again; the repaint then covers headers whose triangle or label changed.
    updateContent();
    repaint();
}

void HierarchicalListBox::toggleMoreOrLess(void *section)
{
    if (!model)
        return;
    // The state lives in the model alone. It is set before the notification, so the callback sees
    // the new value, and the refresh comes last to include whatever the callback changed.
    model->sectionSetShowsAll(section, !model->sectionShowsAll(section));
    model->sectionShowingAllChanged(section);
    changed();
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open)
{
    if (!model)
        return;
    // There is no comparison with the current state: setting a section to what it already is still
    // notifies the model and refreshes the list.
    model->sectionSetOpen(section, open);
    model->sectionOpeningChanged(section);
    changed();
}

void HierarchicalListBox::toggleHeaderOpen(void *section)
{
    if (model)
        setHeaderOpen(section, !model->isSectionOpen(section));
}

// ---- The toolkit's model ----

int HierarchicalListBox::getNumRows() { return rows().total(); }

void HierarchicalListBox::paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                                           bool rowSelected)
{
    void *s = nullptr;
    int row = 0;
    bool header = false;
    rowToSectionAndRow(rowNumber, s, row, header);
    // This test also stands in for a null check on model, which is used below without one.
    if (!s)
        return;
    const auto centred = juce::Justification::centredLeft;
    if (header) {
        // A model that returns true has painted the whole header; the default drawing is skipped
        // and moreOrLessThreshold keeps its earlier value.
        if (model->paintSectionHeader(s, g, width, height, rowSelected))
            return;
        // A header that cannot be selected keeps its unselected background even if the list
        // reports the row as selected. The text colour and the triangle still receive the real
        // flag.
        g.fillAll(model->getSectionHeaderBackgroundColour(
            s, model->sectionHeaderIsSelectable(s) ? rowSelected : false));
        model->drawDisclosureTriangle(s, g, width, height, model->isSectionOpen(s), rowSelected,
                                      false);
        g.setFont(model->getSectionHeaderFont(s));
        // Set after the triangle, whose drawing leaves its own colour in g.
        g.setColour(model->getSectionHeaderTextColour(s, rowSelected));
        juce::String text = model->getSectionHeaderName(s);
        // The count covers all rows of the section, not those on show: 50 rows with 20 visible
        // still read "(50)".
        if (model->getSectionHeaderShowItemCount(s))
            text << " (" << model->getNumRowsForSection(s) << ")";
        g.drawText(text, 26, 0, width - 26, height, centred, true);
        if (model->isSectionOpen(s) && model->sectionShowsMoreOrLess(s)) {
            const juce::Font &f = g.getCurrentFont();
            const int more = f.getStringWidth(model->getSectionHeaderShowMoreText(s));
            // The label is left out where it would run into the header text.
            if (more < (width - 26) - f.getStringWidth(text)) {
                // With width 300, a header text of 150 and a label of 70, 70 is less than 274 -
                // 150 = 124, so the label is drawn and begins at 225. With a header text of 210
                // only 64 remain and the threshold is left unchanged.
                moreOrLessThreshold = width - 5 - more;
                model->drawMoreOrLess(s, g, width, height);
            }
        }
        return;
    }
    if (model->paintSectionRowItem(s, row, g, width, height, rowSelected))
        return;
    g.fillAll(model->getSectionItemBackgroundColour(s, row, rowSelected));
    const juce::Font font = model->getSectionItemFont(s, row);
    g.setColour(model->getSectionItemTextColour(s, row, rowSelected));
    juce::Image image;
    juce::String text, secondary;
    model->getSectionItem(s, row, image, text, secondary);
    // Drawn unscaled at x 16 while the text starts at 36, so an image wider than 20 pixels runs
    // under the text.
    if (image.isValid())
        g.drawImageAt(image, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(text, 36, 0, width - 36, height, centred, true);
    if (secondary.isNotEmpty()) {
        // The main text is measured in the bold font it was drawn with; measuring in the plain
        // font would misplace the secondary text. A main text 80 pixels wide puts it at 116, with
        // a leading space as the gap.
        const int x = 36 + bold.getStringWidth(text);
        g.setFont(font);
        g.drawText(" " + secondary, x, 0, width - x, height, centred, true);
    }
}

void HierarchicalListBox::listBoxItemClicked(int flat, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = 0;
    bool header = false;
    rowToSectionAndRow(flat, s, row, header);
    if (!s)
        return;
    if (!header) {
        model->sectionItemClicked(s, row, e);
        return;
    }
    // The model sees a header click first and can consume it by returning true, which suppresses
    // both toggles below.
    if (model->sectionHeaderClicked(s, e))
        return;
    if (e.x <= 17)
        toggleHeaderOpen(s);
    else if (model->sectionShowsMoreOrLess(s))
        toggleMoreOrLess(s);
}

void HierarchicalListBox::listBoxItemDoubleClicked(int flat, const juce::MouseEvent &e)
{
    void *s = nullptr;
    int row = 0;
    bool header = false;
    rowToSectionAndRow(flat, s, row, header);
    if (!s)
        return;
    if (header)
        toggleHeaderOpen(s);
    else
        model->sectionItemDoubleClicked(s, row, e);
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &key, int lastSelected)
{
    // Both arrows count as used even when the selection cannot move or there is no model, so the
    // toolkit's own arrow handling, which knows nothing of headers, does not run. Modifier keys
    // are not looked at.
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        selectPrevious();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        selectNext();
        return true;
    }
    // The model gets the flat row here, not a row within a section as in its section callbacks.
    return model ? model->otherKeyPressed(key, lastSelected) : false;
}

juce::Component *HierarchicalListBox::refreshComponentForRow(int flat, bool rowSelected,
                                                             juce::Component *existing)
{
    void *s = nullptr;
    int row = 0;
    bool header = false;
    rowToSectionAndRow(flat, s, row, header);
    if (!s)
        return nullptr;
    // Headers are painted, not built from components. A component left from when this row showed
    // an item is handed to this method to reuse or delete, so it is deleted here.
    if (header) {
        delete existing;
        return nullptr;
    }
    return model->refreshComponentForSectionRow(s, row, rowSelected, existing);
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &flat)
{
    if (!model)
        return {};
    void *s = nullptr;
    // A copy, so that a further transformRows call inside the model cannot change the set it is
    // reading. The call also fills s, so it must come before the next line.
    const juce::SparseSet<int> within = transformRows(flat, s);
    return model->getSectionDragSourceDescription(s, within);
}

void HierarchicalListBox::selectedRowsChanged(int lastSelected)
{
    void *s = nullptr;
    int row = 0;
    bool header = false;
    rowToSectionAndRow(lastSelected, s, row, header);
    // Selecting a header or clearing the selection is not reported through this callback.
    if (s && !header)
        model->selectedRowsChangedInSection(s, row);
}

void HierarchicalListBox::paintBackground(juce::Graphics &g, int x, int y, int width, int height)
{
    if (model)
        model->paintBackground(g, x, y, width, height);
}

void HierarchicalListBox::paint(juce::Graphics &g)
{
    // The base fills the background first and child components paint after this method returns,
    // which puts the hook between the background and the rows.
    juce::ListBox::paint(g);
    juce::Viewport *v = getViewport();
    if (!v)
        return;
    // The hook paints in the coordinates of the rows, clipped to the
    // viewport, so (x, y, width, height) is exactly the visible area.
    juce::Graphics::ScopedSaveState state(g);
    // The clip is given in the list box's coordinates, so it must be set before the origin moves.
    // With the viewport at y 24 and scrolled by 100, the origin goes to -76, and content row y 100
    // lands at 24.
    g.reduceClipRegion(v->getBounds());
    juce::Point<int> at = v->getViewPosition();
    g.setOrigin(v->getPosition() - at);
    paintBackground(g, at.x, at.y, v->getMaximumVisibleWidth(), v->getMaximumVisibleHeight());
}

bool HierarchicalListBox::keyPressed(const juce::KeyPress &key)
{
    if (ignoreAllKeyPresses())
        return false;
    // Asked before the toolkit so that the arrows can skip headers; the toolkit gets just the keys
    // refused here.
    if (otherKeyPressed(key, getLastRowSelected()))
        return true;
    return juce::ListBox::keyPressed(key);
}
