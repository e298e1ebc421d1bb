/* Named counting semaphores shared between processes. Results are 0 or -1.
   Semaphores are made for the current user only (mode 0600); creating one
   replaces an older semaphore of the same name only when it is our own. */
#ifndef KIV_SYSSEM_H
#define KIV_SYSSEM_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef void *t_syssem;

/* Creates the semaphore with the value into *handle (null on failure); -1 for
   a bad name or value, or when a semaphore of that name is another user's. */
KIV_EXPORT long syssem_create(t_syssem *handle, const char *name, long flags, long value);
/* Opens an existing semaphore into *handle (null on failure); -1 when there
   is none of that name. */
KIV_EXPORT long syssem_open(t_syssem *handle, const char *name, long flags);
/* Raises the count; -1 for a null handle or a failed post. */
KIV_EXPORT long syssem_post(t_syssem handle);
/* Waits until the count can be lowered (signals do not end the wait); -1 for
   a null handle or a failed wait. */
KIV_EXPORT long syssem_wait(t_syssem handle);
/* Lowers the count when it is above zero; -1 when it is not or the handle is
   null. */
KIV_EXPORT long syssem_trywait(t_syssem handle);
/* Closes the handle (0 for a null one); the semaphore stays for others. */
KIV_EXPORT long syssem_close(t_syssem handle);

KIV_END_C

#endif
