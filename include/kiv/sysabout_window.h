/* The about window of the application shell: its class, showing it, making and freeing it. The
   version texts are kiv/sysabout.h's. */
#ifndef KIV_SYSABOUT_WINDOW_H
#define KIV_SYSABOUT_WINDOW_H

#include "kiv/sysabout.h"

KIV_BEGIN_C

/* The "sysabout" class ("nobox"), made once. */
KIV_EXPORT void sysabout_initclass(void);

/* Shows the About window, building its patcher when there is none. */
KIV_EXPORT void sysabout_show(void);

/* The instance with its About patcher built; null without the class. */
KIV_EXPORT void *sysabout_new(void);

/* Frees the instance's patcher and forgets the instance. */
KIV_EXPORT void sysabout_free(void *instance);

KIV_END_C

#endif
