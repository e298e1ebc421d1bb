// The "expr" box (internals/expr/expr.cpp). Main thread.
#pragma once

#include "kiv/atom.h"
#include "kiv/types.h"

// Makes and registers "expr" in "box"; later calls do nothing.
void expr_initclass(void);

// Evaluates the expression object as its inlet cells stand, walking the
// compiled list instead of running the node tree, as expr_eval writes its
// result: what a test holds the tree to.
long expr_eval_list(object *ob, atom *result);
