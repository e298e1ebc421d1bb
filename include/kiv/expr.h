/* The expression object, for objects that compute an expression of the
   expression language without a box (the "if" box among them). Compiling
   runs on the main thread; evaluating one object runs on one thread at a
   time. */
#ifndef KIV_EXPR_H
#define KIV_EXPR_H

#include "kiv/atom.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* An expression object compiled from the atoms, without inlets or outlet.
   types[k] gets the kind of inlet k+1: 0 not named, 1 $i, 2 $f, 3 $s, 4 $~.
   Null, after posting "bad expression %s", when the text does not compile. */
KIV_EXPORT object *expr_new(long argc, atom *argv, atom types[9]);
/* Stores the atoms into the inlet cells whose kind they agree with (cells at
   or above argc become the integer 0), evaluates, and writes the result:
   1, or 0 when the evaluation failed or x is no expression object. */
KIV_EXPORT long expr_eval(object *x, long argc, atom *argv, atom *result);
/* The "expr" class. */
KIV_EXPORT kivclass *expr_getclass(void);

KIV_END_C

#endif
