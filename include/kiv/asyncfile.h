/* Asynchronous file I/O: reads, writes, length queries and closes of a file
   handed to one worker thread, which serves them strictly in queue order with
   reads and writes that keep the data out of the system's cache. A caller
   waits for its request (flag ASYNCFILE_WAIT) or is called back on the
   worker thread; its parameters must stay valid until the request is done.
   Any thread may queue. */
#ifndef KIV_ASYNCFILE_H
#define KIV_ASYNCFILE_H

#include <stdint.h>

#include "kiv/sysfile.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _asyncfile {
  t_filehandle fh; /* null once closed */
  long flags;      /* the caller's, stored and not used here */
  short permission;
} t_asyncfile;

/* Request codes. */
enum {
  ASYNCFILE_READ = 1,
  ASYNCFILE_WRITE = 2,
  ASYNCFILE_CLOSE = 3,
  ASYNCFILE_GETEOF = 4,
  ASYNCFILE_SETEOF = 5,
  ASYNCFILE_QUIT = 116
};

/* Request flags: the caller sleeps until the request is done. */
enum { ASYNCFILE_WAIT = 1 };

/* Slots of the request ring. */
enum { ASYNCFILE_QUEUE_SIZE = 4096 };

typedef struct _asyncfile_params t_asyncfile_params;
typedef void (*asyncfile_callback)(t_asyncfile_params *params);

struct _asyncfile_params {
  t_asyncfile *file;
  long request;                /* ASYNCFILE_* code */
  long flags;                  /* ASYNCFILE_WAIT */
  uint64_t count;              /* bytes asked for */
  uint64_t count_done;         /* bytes transferred */
  char *buffer;                /* read into or written from */
  uint64_t position;           /* from the start; the length for the length requests */
  asyncfile_callback callback; /* called on the worker when done, or null */
  long result;                 /* the request's error code */
};

/* Opens the file (created when the permission writes) into *file, starting
   the worker; 0, the open's error, or -1 for a null file or when memory runs
   out (*file stays null). */
KIV_EXPORT long asyncfile_create(const char *name, short path, short permission, uint32_t filetype,
                                 t_asyncfile **file, long flags);
/* Queue a read or a write of the parameters; as asyncfile_makerequest (-1
   also for null parameters). The outcome is in the parameters when done. */
KIV_EXPORT long asyncfile_read(t_asyncfile_params *params);
KIV_EXPORT long asyncfile_write(t_asyncfile_params *params);
/* Read or set the file's length, waiting for the worker; the request's
   error code, or -1 when it cannot be queued (or for a null length). */
KIV_EXPORT long asyncfile_geteof(t_asyncfile *file, uint64_t *length);
KIV_EXPORT long asyncfile_seteof(t_asyncfile *file, uint64_t length);
/* Closes the file through the worker (here when the worker is gone) and
   frees the record; always 0. */
KIV_EXPORT long asyncfile_close(t_asyncfile *file);
/* Queues a request; -1 for null parameters, a full queue or an ending worker. */
KIV_EXPORT long asyncfile_makerequest(t_asyncfile_params *params);

/* New cleared parameters (null when memory runs out), clearing them, and
   freeing them. */
KIV_EXPORT t_asyncfile_params *asyncfile_params_new(void);
KIV_EXPORT void asyncfile_params_default(t_asyncfile_params *params);
KIV_EXPORT void asyncfile_params_free(t_asyncfile_params *params);
/* The callback itself, and nothing: callbacks need no wrapping here. */
KIV_EXPORT asyncfile_callback asyncfile_callback_new(asyncfile_callback callback);
KIV_EXPORT void asyncfile_callback_free(asyncfile_callback callback);

/* Starts the worker once; a quit task ends it. */
KIV_EXPORT void asyncfile_init(void);

KIV_END_C

#endif
