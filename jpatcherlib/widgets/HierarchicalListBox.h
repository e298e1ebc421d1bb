// Layer jpatcherlib/widgets; uses: the toolkit only.
// HierarchicalListBox: a list box of collapsible sections of rows, for the
// windows and popups that list things by group. The list box is its own
// juce::ListBoxModel and asks a HierarchicalListBoxModel, which it does not
// own, what to show. The toolkit's list model here lacks the hooks the
// system's list boxes rely on (a key press the list did not use, ignoring
// every key press, painting behind the rows), so the list box supplies them
// itself: paint() fills the background and then calls paintBackground with
// the viewport's view position and visible size. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a HierarchicalListBox shows. The base answers rows 20 pixels high,
// no rows, and paints nothing.
class HierarchicalListBoxModel
{
public:
    virtual ~HierarchicalListBoxModel() = default;

    virtual int getRowHeight() { return 20; }
    virtual void paintBackground(juce::Graphics &, int /*x*/, int /*y*/, int /*width*/,
                                 int /*height*/)
    {}
    virtual int getNumRows() { return 0; }
    virtual void paintRow(int /*row*/, juce::Graphics &, int /*width*/, int /*height*/,
                          bool /*selected*/)
    {}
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

    // The x within a section-header row right of which a click toggles
    // showing more or fewer of the section's rows.
    int getMoreOrLessThreshold() const noexcept { return moreOrLessThreshold; }

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                          bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    // A key press the list did not use, with the selected row; false when
    // not used here either.
    virtual bool otherKeyPressed(const juce::KeyPress &key, int row);
    // True makes the list pass every key press on.
    virtual bool ignoreAllKeyPresses() { return false; }
    juce::Component *refreshComponentForRow(int rowNumber, bool isRowSelected,
                                            juce::Component *existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void selectedRowsChanged(int lastRowSelected) override;
    // Paints behind the rows, over the list's background colour: passed on
    // to the model unchanged.
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);

    void paint(juce::Graphics &g) override;
    void colourChanged() override;
    bool keyPressed(const juce::KeyPress &key) override;

private:
    HierarchicalListBoxModel *model = nullptr;
    int moreOrLessThreshold = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HierarchicalListBox)
};
