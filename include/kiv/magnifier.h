/* The magnifier: one round lens window, made on the first toggle, that
   shows the patcher under the mouse at twice its size ("kiv" receiver's
   "magnifier" message). Main thread. */
#ifndef KIV_MAGNIFIER_H
#define KIV_MAGNIFIER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Shows the magnifier, or hides it when it shows; the first call makes it. */
KIV_EXPORT void magnifier_toggle(void);
/* Frees the magnifier, if there is one (at quit). */
KIV_EXPORT void magnifier_shutdown(void);
/* A new magnifier object (class "magnifier"), hidden; the toggle keeps one. */
KIV_EXPORT object *magnifier_new(void);

KIV_END_C

#endif
