// CalendarStreamComponent: the tree that a "calendarstream" box shows in one
// patcher view: a hidden root, one header a non-empty date category and one
// row a file under it, painted in the box's stripe colours. A double click
// on a row asks the data model to open its file. Owned by the view's box
// component. Message thread.
#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CalendarStreamComponent : public juce::Component
{
public:
    CalendarStreamComponent(object *box, object *model);
    ~CalendarStreamComponent() override;

    // Builds the headers and rows again from the data model.
    void rebuild();
    // Has the tree lay its rows out again (after the row height changed).
    void relayout();
    // The number of headers and the number of rows under header h (tests).
    int getNumHeaders() const;
    int getNumRowsUnder(int header) const;

    void resized() override;

    object *const box;
    object *const model;

private:
    juce::TreeView tree;
    std::unique_ptr<juce::TreeViewItem> root;

    JUCE_DECLARE_NON_COPYABLE(CalendarStreamComponent)
};
