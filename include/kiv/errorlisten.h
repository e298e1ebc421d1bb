/* Error listeners: objects whose "error" method receives every error posted
   with error or object_error, as the poster's console name with a colon
   followed by the words of the text. Any thread. */
#ifndef KIV_ERRORLISTEN_H
#define KIV_ERRORLISTEN_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Puts the object first among the listeners (no check for duplicates). */
KIV_EXPORT void error_subscribe(object *x);
/* Removes the object's first entry; once it returns the object is not called
   again (it waits for other threads' dispatches). Nothing when absent. */
KIV_EXPORT void error_unsubscribe(object *x);
/* Passes an error text, attributed to x or to nobody, to every listener. */
KIV_EXPORT void error_dispatch(object *x, const char *text);

KIV_END_C

#endif
