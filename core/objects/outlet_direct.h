// Direct sends: an object that sends one type out of a typed outlet keeps
// the outlet's resolved receiver and method in its own record, beside the
// fields its method reads anyway, so that a hop of a chain loads the next
// receiver from the sender's own line (what a plain function pointer costs)
// instead of from the outlet record a load further on. The kernel keeps the
// copy equal to the outlet's typed cache words, or empty, whenever they
// change; a send through it takes the outlet's own guards, and any case they
// refuse goes through the outlet as before. Used by the box classes whose
// sends make chains (the operators, the triggers of bangs). Declared in
// core/internal/methodtable.h, where those classes find them.

#pragma once

#include "core/internal/methodtable.h"
#include "core/objects/outlet.h"
