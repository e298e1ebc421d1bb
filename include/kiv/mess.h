/* Typed message dispatch: typedmess sends a selector and atoms to an object,
   finding the entry that handles it, converting the atoms to its declared
   types and calling it; getfn, egetfn and zgetfn find an object's function
   by selector. Dispatch takes no locks and allocates nothing; it runs on the
   thread that sends. */
#ifndef KIV_MESS_H
#define KIV_MESS_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The method's result, or 0 when nothing was called. */
KIV_EXPORT void *typedmess(object *x, symbol *s, short argc, atom *argv);

/* The function for s: getfn reports a miss ("doesn't understand") and gives
   nullfn; egetfn gives nullfn silently; zgetfn gives null. All three give
   nullfn for a corrupt object. */
KIV_EXPORT method getfn(object *x, symbol *s);
KIV_EXPORT method egetfn(object *x, symbol *s);
KIV_EXPORT method zgetfn(object *x, symbol *s);

/* Takes any arguments, does nothing, returns null. */
KIV_EXPORT void *nullfn(void *x, ...);

KIV_END_C

#endif
