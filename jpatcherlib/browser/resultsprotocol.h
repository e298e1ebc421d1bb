// The questions a results list or photo grid asks the object that feeds it:
// the controller's messages are private and take plain arguments, so every
// out value starts empty and a controller that leaves one unset gives the
// empty answer. Also the two gestures the list and the grid share: the drag
// text of the selected rows and the context menu of a row. Main thread.
#pragma once

#include "jpatcherlib/widgets/ViewComponents.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace resultsprotocol {

// The drag text of the rows: the target's "getdrag" (row, object **item) is
// asked for each row in ascending order; the items given go into the
// process's drag object, which is cleared first. Empty when no row gave an
// item, so no drag begins.
juce::String dragDescription(object *target, symbol *getdrag, const juce::SparseSet<int> &rows);

// Shows the entries (count symbols) at the mouse in the standard menu look;
// a chosen entry n (from 1) is handed to chosen, unless the asking
// component is gone by then. A dismissed menu calls nothing. The entries'
// array, which the owner made with sysmem_newptr, is freed here.
void showContextMenu(long count, symbol **items, juce::Component *asking,
                     std::function<void(int)> chosen);

// The "selected" attribute of a list or grid: the rows as longs into a new
// array (0, or the allocation's error), and the rows of the atoms given
// (negative and oversized numbers left out).
long rowsToAtoms(const juce::SparseSet<int> &rows, long *count, atom **atoms);
juce::SparseSet<int> rowsFromAtoms(long count, atom *atoms);

// The component of the newest view still open: the one recorded last, else
// the last of the others.
template <class ComponentType>
ComponentType *newestOf(juce::Component::SafePointer<ComponentType> *recorded,
                        ViewComponents<ComponentType> *all)
{
    if (ComponentType *c = recorded ? recorded->getComponent() : nullptr)
        return c;
    ComponentType *last = nullptr;
    if (all)
        all->forEach([&](ComponentType &c) { last = &c; });
    return last;
}

// The text of a controller's answer, released with sysmem_freeptr when the
// controller said so.
juce::String takeText(char *text, char mustfree);

}  // namespace resultsprotocol
