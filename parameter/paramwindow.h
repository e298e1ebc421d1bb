// The "Parameter Objects" window's two halves: the window object that ties a
// locked patcher to a hub (paramwindow.cpp) and the data-view box inside it
// that shows one row per parameter object and turns cell edits into undoable
// parameter edits (paramwindow_data.cpp). Main thread.

#pragma once

#include "kiv/atom.h"
#include "kiv/types.h"
#include "parameter/paramhub.h"

// ---- paramwindow_data.cpp ----

// Makes and registers the box class "param_hub_windata" once.
void param_hub_windata_initclass(void);
// The box (its object) listens to the hub and shows the hub's current list.
void param_hub_windata_attach(object *windata, t_param_hub *hub);
// The box stops listening; its rows stay until it goes.
void param_hub_windata_detach(object *windata);

// ---- paramwindow.cpp ----

// Makes and registers the window's class "param_hub_window" and its box's
// class once.
void param_window_initclass(void);

// How a cell edit of a column becomes the atoms of the attribute it sets: a
// number of the kind, the atoms as edited, or a menu label as its value.
enum param_window_conversion {
    PWC_LONG,
    PWC_FLOAT,
    PWC_SYMBOL,
    PWC_ATOMS,
    PWC_TYPE,
    PWC_MODMODE,
    PWC_VISIBILITY,
    PWC_UNITSTYLE,
};
// The atoms an edit of kind conv with the edited atoms sends; a missing
// value is 0, 0.0 or the empty symbol. Answers the count written (at most
// capacity).
long param_window_convert(long conv, long argc, const atom *argv, long capacity, atom *out);
