// The project window's tree: one header row per category that has items,
// the category's files below it. It knows nothing of projects: every row's
// text, flags and menus come from the model object by message, and clicks,
// selections, menus, keys and dropped files go back to it. One component per
// patcher view showing a "projectview" box; the view owns it.
#pragma once

// Registers the "projectview" box class the project window shows; once.
void projectview_initclass();

#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ProjectViewComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    // The row height of items in every project view (headers stay 24).
    static int itemHeight;
    static constexpr int headerHeight = 24;

    ProjectViewComponent(object *box, object *model);
    ~ProjectViewComponent() override;

    // Rebuilds every row from the model, keeping the selected item through
    // the model's cache and restore messages.
    void regenerateTree(bool selectionCached = false);
    // The first selected item's category and index; false when none is.
    bool getSelection(symbol **category, long *index) const;
    // Selects that item alone; nothing for a null category or index < 0.
    void restoreSelection(symbol *category, long index);
    void deselectAll();

    object *getModel() const { return model; }
    object *getBox() const { return box; }
    juce::TreeView &getTreeView() { return tree; }

    // A colour of the look by name, or the fallback when it has none.
    static juce::Colour lookColour(const char *name, juce::Colour fallback);
    // Asks the model whether it takes the files at the row, or drops them
    // there (then rebuilds); header rows pass index 0, the root -1.
    bool modelTakesFiles(symbol *category, long index, const juce::StringArray &files, bool drop);

    // A row dragged out: the drag's text when the model lets the row go (the
    // box then carries the row's name and drag role), else empty.
    juce::var dragDescription(symbol *category, long index);
    // Asks the model whether it takes the dragged row at the row, or drops
    // it there (then rebuilds); the root passes index -1.
    bool modelTakesDrag(symbol *category, long index, const juce::var &description, bool drop);

    // Shows the model's menu for the row and sends back what is chosen.
    void showMenu(symbol *category, long index, bool header);

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void resized() override;
    // Heard from the tree: a click away from its rows, on the empty
    // project's "+" or a right click below the rows, offers files to add.
    void mouseDown(const juce::MouseEvent &e) override;

private:
    // Asks the model to remember the selected row; false when none is.
    bool cacheSelection();
    // After a drop: the rows again when it changed them, the remembered
    // selection given back either way.
    void dropped(bool changed, bool selectionCached);

    object *box;
    object *model;
    juce::TreeView tree;
    std::unique_ptr<juce::TreeViewItem> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProjectViewComponent)
};
