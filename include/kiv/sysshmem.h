/* Named shared memory between processes. Results are 0 or -1. Objects are
   made for the current user only (mode 0600); allocating replaces an older
   object of the same name only when it is our own. */
#ifndef KIV_SYSSHMEM_H
#define KIV_SYSSHMEM_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _sysshmem *t_sysshmem;

enum { SYSSHMEM_FLAGS_READONLY = 1 };

/* A nonzero size makes a new object of that size; 0 opens an existing one. */
KIV_EXPORT long sysshmem_alloc(t_sysshmem *record, const char *name, long size, long flags);
KIV_EXPORT long sysshmem_open(t_sysshmem *record, const char *name, long flags);
KIV_EXPORT unsigned long sysshmem_getsize(t_sysshmem record);
KIV_EXPORT void *sysshmem_getptr(t_sysshmem record);
KIV_EXPORT long sysshmem_close(t_sysshmem record);

KIV_END_C

#endif
