// ResultsModel: what a "results" box's list box shows, read row by row from
// the box's controller through the results protocol. Each model builds the
// full message names from the box's prefix the first time it needs each
// one and keeps them, so a later change of prefix reaches only lists made
// afterwards. Owned by the ResultsComponent of one view.
#pragma once

#include "jpatcherlib/browser/results.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

class ResultsModel : public juce::ListBoxModel
{
public:
    explicit ResultsModel(t_results *owner) : box(owner) {}

    // The full name of a protocol message ("count" -> "results_count").
    symbol *message(const char *name);
    // The controller of the box now; null when it has none or it was freed.
    object *controller() const { return box->controller; }
    t_results *getBox() const { return box; }
    void setListBox(juce::ListBox *l) { list = l; }

    // Paints row r, its text inset from the left by the preview's width.
    void paintRow(int row, juce::Graphics &g, int width, int height, bool selected, int inset);
    long submenuCount(int row);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected,
                                            juce::Component *existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

private:
    t_results *box;
    juce::ListBox *list = nullptr;
    std::map<std::string, symbol *> names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResultsModel)
};
