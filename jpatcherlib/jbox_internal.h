// Parts of the box the other modules of the patcher library share: the
// cast, the saved-attribute writer, the drawing-order moves and the
// placeholder box's questions. Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/jbox.h"

// The box record when x is a box, else null.
t_jbox *jbox_cast(object *x);

// Writes the saved attributes that differ from their defaults.
void jbox_appendsaved(t_jbox *b, t_dictionary *d);

// The box moved between the background and the foreground layer: it goes
// to the back of its new layer.
void jbox_layer_changed(t_jbox *b);

// The class a placeholder box stands for, or null for other boxes.
symbol *jbogus_realclass(object *box);
// Gives a placeholder box inlets or outlets up to the index; the inlet or
// outlet, or null for other boxes.
void *jbogus_makeinlet(object *box, long index);
void *jbogus_makeoutlet(object *box, long index);
