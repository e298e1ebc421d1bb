// The "results" box: a list of query results that holds no data of its
// own. Its controller, the object bound to "controllername" when the box is
// made, answers the results protocol under names made from the box's
// "prefix" ("results_count", "filtertab_getitem" ...). The box attaches to
// its controller and forgets it when it is freed; each view shows its own
// list, and the box forgets a view's list when the view deletes it, so
// nothing reaches a freed list or controller. Main thread.
#pragma once

#include "jpatcherlib/widgets/ViewComponents.h"

#include "kiv/jbox.h"

class ResultsComponent;

struct t_results {
    t_jbox box;
    ViewComponents<ResultsComponent> *components;            // owned; one for each view
    juce::Component::SafePointer<ResultsComponent> *newest;  // owned; the latest view's list
    object *controller;  // attached; null once freed or when none was bound
    symbol *controllername;
    symbol *prefix;
    symbol *kind;
    char multiselect;
};
