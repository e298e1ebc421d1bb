// The drawing parameters of a box, shared by the tab placement, the hit
// test and the box view. Main thread only.

#pragma once

#include "kiv/jbox.h"

// What jbox_getdrawparams gives, with or without the box's own colours:
// the tab placement and the hit test need only the geometry, and reading
// colour attributes on every hit test would cost more than the test. The
// box's "getdrawparams" is asked either way, as it may change the geometry.
void jbox_drawparams_fill(object *box, object *view, t_jboxdrawparams *p, bool colours);
