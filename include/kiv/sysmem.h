/* Memory: plain blocks with a size-and-tag header, and relocatable handles
   (a pointer to the pointer to the data). Every kernel allocation and every
   allocation an external makes through the API goes through here. No locks:
   safe from any thread as far as the system allocator is; one block or handle
   must not be used by two threads at once without the caller's own locking. */
#ifndef KIV_SYSMEM_H
#define KIV_SYSMEM_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

typedef char *t_ptr;              /* a plain block */
typedef char **t_handle;          /* a handle: *h is the data, re-read after every resize */
typedef unsigned long t_ptr_size; /* a size in bytes */
typedef long t_ptr_int;           /* a signed size or offset */
typedef long t_max_err;           /* an error code: 0 or a negative code */

/* Returned by sysmem_lockhandle when the handle was locked before. */
enum { SYSMEM_HANDLE_WAS_LOCKED = 128 };

/* Plain blocks. Size 0 gives null. Freeing a pointer whose header carries no
   tag is reported and ignored. */
KIV_EXPORT t_ptr sysmem_newptr(t_ptr_size size);
KIV_EXPORT t_ptr sysmem_newptrclear(t_ptr_size size);
KIV_EXPORT t_ptr_size sysmem_ptrsize(void *ptr);
KIV_EXPORT void sysmem_freeptr(void *ptr);
/* Always a new block; the old one is freed even when the new one cannot be
   made (the result is then null). */
KIV_EXPORT t_ptr sysmem_resizeptr(void *ptr, t_ptr_size newsize);
KIV_EXPORT t_ptr sysmem_resizeptrclear(void *ptr, t_ptr_size newsize);
/* Source first; the two may overlap. */
KIV_EXPORT void sysmem_copyptr(const void *src, void *dst, t_ptr_int bytes);

/* Handles. */
KIV_EXPORT t_handle sysmem_newhandle(t_ptr_size size);
KIV_EXPORT t_handle sysmem_newhandleclear(t_ptr_size size);
KIV_EXPORT t_ptr_size sysmem_handlesize(t_handle handle);
/* 0, or a negative code with the handle unchanged. */
KIV_EXPORT t_max_err sysmem_resizehandle(t_handle handle, t_ptr_size newsize);
/* Returns SYSMEM_HANDLE_WAS_LOCKED when the handle was locked before, else 0. */
KIV_EXPORT long sysmem_lockhandle(t_handle handle, long lock);
KIV_EXPORT void sysmem_hlock(t_handle handle);
KIV_EXPORT void sysmem_hunlock(t_handle handle);
KIV_EXPORT void sysmem_freehandle(t_handle handle);
KIV_EXPORT t_max_err sysmem_nullterminatehandle(t_handle handle);
KIV_EXPORT t_max_err sysmem_appendtextptrtohand(const char *text, t_handle handle);
KIV_EXPORT t_max_err sysmem_ptrandhand(const void *src, t_handle handle, t_ptr_size count);
KIV_EXPORT t_max_err sysmem_ptrbeforehand(const void *src, t_handle handle, t_ptr_size count);

KIV_END_C

#endif
