/* Named counting semaphores shared between processes. Results are 0 or -1.
   Semaphores are made for the current user only (mode 0600); creating one
   replaces an older semaphore of the same name only when it is our own. */
#ifndef KIV_SYSSEM_H
#define KIV_SYSSEM_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef void *t_syssem;

KIV_EXPORT long syssem_create(t_syssem *handle, const char *name, long flags, long value);
KIV_EXPORT long syssem_open(t_syssem *handle, const char *name, long flags);
KIV_EXPORT long syssem_post(t_syssem handle);
KIV_EXPORT long syssem_wait(t_syssem handle);
KIV_EXPORT long syssem_trywait(t_syssem handle);
KIV_EXPORT long syssem_close(t_syssem handle);

KIV_END_C

#endif
