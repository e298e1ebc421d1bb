/* Message buffers' files and evaluation (the file layer): reading and writing text and old
   binary files, and evaluating a binbuf's messages, receivers named in the text. The binbuf
   itself is kiv/binbuf.h's. */
#ifndef KIV_BINBUF_FILE_H
#define KIV_BINBUF_FILE_H

#include "kiv/binbuf.h"

KIV_BEGIN_C

/* Files: the path id names the folder; 0 takes the name as a path. */
KIV_EXPORT long binbuf_read(t_binbuf *x, const char *name, short path, short binary);
KIV_EXPORT long binbuf_write(t_binbuf *x, const char *name, short path, short binary);
KIV_EXPORT long readtohandle(const char *name, short path, char ***h, long *size);

/* Evaluation: the atoms as messages, receivers named in the text. */
KIV_EXPORT void *binbuf_eval(t_binbuf *x, short argc, atom *argv, void *target);
KIV_EXPORT void *binbuf_eval_dynamic(t_binbuf *x, short argc, atom *argv, void *target,
                                     long capacity);
KIV_EXPORT void *binbuf_make(t_binbuf *x, short argc, atom *argv, void *target);
KIV_EXPORT long binbuf_chkload(t_binbuf *x);
KIV_EXPORT long binbuf_gethandle(t_binbuf *x, int64_t ***h, long *count, symbol *s);
KIV_EXPORT void *binbuf_loadeval(t_binbuf *x, short argc, atom *argv, void *target);
KIV_EXPORT void *binbuf_binload(t_binbuf *x, const char *name, short argc, atom *argv);

KIV_END_C

#endif
