/* The clue window of the application shell: its class, showing it, the one instance and its
   shutdown. The clue texts themselves are kiv/jclue.h's. */
#ifndef KIV_JCLUE_WINDOW_H
#define KIV_JCLUE_WINDOW_H

#include "kiv/jclue.h"

KIV_BEGIN_C

/* The window. */
KIV_EXPORT void jclue_initclass(void);
KIV_EXPORT void jclue_show(void);

/* The one instance, made when needed, not shown. */
KIV_EXPORT object *jclue_getinstance(void);
KIV_EXPORT void jclue_shutdown(void);

KIV_END_C

#endif
