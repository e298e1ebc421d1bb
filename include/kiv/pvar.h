/* The "pvar" box: talks to the box of its own patcher that has the scripting
   name it is given, without a patch cord. Messages into its inlet go to that
   box's object; its outlets repeat that object's outlets. The patcher tells
   its pvars when a box takes or gives up a name. Main thread. */
#ifndef KIV_PVAR_H
#define KIV_PVAR_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Makes and registers the class "pvar" in "box"; later calls do nothing. */
KIV_EXPORT void pvar_initclass(void);

/* The patcher's name events, called on each of its pvars: a box now has the
   name (join it when it is the pvar's name), a box gave the name up
   (disconnect), or the named object is already gone (forget the joins
   without touching it). */
KIV_EXPORT void pvar_connectsym(object *pvar, symbol *name);
KIV_EXPORT void pvar_disconnectsym(object *pvar, symbol *name);
KIV_EXPORT void pvar_clearconnectsym(object *pvar, symbol *name);

KIV_END_C

#endif
