/* Process services: this process's id, finding, launching and watching
   processes. A watcher calls back on its own thread when its process ends; a
   callback that touches patcher objects moves its work to the main thread. */
#ifndef KIV_SYSPROCESS_H
#define KIV_SYSPROCESS_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef long t_procid;
typedef void (*sysprocesswatcher_fn)(void *arg, long status);

/* This process's id. */
KIV_EXPORT t_procid sysprocess_getcurrentid(void);
/* 1 when this process is the foreground application, else 0. */
KIV_EXPORT long sysprocess_isfront(void);
/* 1 when the process's executable is a 64-bit ELF file like this one's, else
   0 (also when it cannot be read). */
KIV_EXPORT long sysprocess_fitsarch(t_procid pid);
/* The application path in a new block (sysmem_freeptr). */
KIV_EXPORT long sysprocess_getpath(t_procid pid, char **path);
KIV_EXPORT t_procid sysprocess_getid(const char *path);
KIV_EXPORT long sysprocess_activate(t_procid pid);
/* The new process id, or 0. */
KIV_EXPORT t_procid sysprocess_launch(const char *path, const char *arguments);
KIV_EXPORT long sysprocess_isrunning(t_procid pid);
KIV_EXPORT void *sysprocesswatcher_new(t_procid pid, sysprocesswatcher_fn callback, void *arg);

KIV_END_C

#endif
