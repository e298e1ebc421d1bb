// The answers attribute getters give and the setter of read-only
// attributes, shared by every class whose getters compute a single value.
// Any thread that may call the getter.

#pragma once

#include "kiv/atom.h"

#include <cstdint>

// One value into the caller's atoms, allocated when the caller gave none;
// *argc becomes 1. 0, or -1 when memory runs out.
long attr_answerlong(int64_t value, long *argc, atom **argv);
long attr_answerfloat(double value, long *argc, atom **argv);
long attr_answersym(symbol *value, long *argc, atom **argv);
long attr_answerobj(void *value, long *argc, atom **argv);

// The setter of a read-only attribute: refuses every value (-1).
long attr_setreadonly(void *owner, void *attr, long argc, atom *argv);
