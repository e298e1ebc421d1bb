// The walk of an expression's compiled list, which the tests hold its node
// tree to.

#include "tests/probes/probes.h"

#include "internals/expr/expr.h"

KIV_EXPORT long expr_listprobe(object *x, atom *result) { return expr_eval_list(x, result); }
