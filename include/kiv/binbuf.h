/* Message buffers: a binbuf holds a stream of messages as atoms (message
   boxes, text documents, preset data, old patcher text) in one compact
   handle: a type byte per atom, an end mark, then one 8-byte value word per
   atom that is not a separator. It converts to and from message text (with
   the quoting that makes text read back the same), reads and writes text and
   old binary files, and evaluates its messages. A binbuf belongs to one
   thread at a time; the process-wide error flag and the evaluation counter
   are meant for the main thread. */
#ifndef KIV_BINBUF_H
#define KIV_BINBUF_H

#include <stdarg.h>

#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The record after the object header. Storage bytes 0 .. count-1 are type
   codes, byte count is 0; value words start at valoffset (always greater
   than count) and end at size. */
typedef struct binbuf {
  object ob;
  t_handle storage;
  int64_t valoffset;
  int64_t count;
  int64_t size;
} t_binbuf;

/* Construction and contents. */
KIV_EXPORT void *binbuf_new(void);
KIV_EXPORT void binbuf_free(t_binbuf *x);
KIV_EXPORT void binbuf_clear(t_binbuf *x);
/* Symbols "$1".."$9…", ";…", ",…" become placeholders and separators and
   backslashes are removed, in the caller's atoms, before they are stored. */
KIV_EXPORT void binbuf_set(t_binbuf *x, symbol *s, short argc, atom *argv);
KIV_EXPORT void binbuf_append(t_binbuf *x, symbol *s, short argc, atom *argv);
/* One message: at most 4096 atoms, "#N" symbols as placeholders, then ";". */
KIV_EXPORT void binbuf_insert(t_binbuf *x, symbol *s, short argc, atom *argv);
/* One message made from type letters and values, as vfun reads them ('f'
   double at single precision, 'l' 32-bit int, 's' symbol, 'o' object; at most
   32 atoms), inserted with binbuf_insert. */
KIV_EXPORT void binbuf_vinsert(t_binbuf *x, const char *letters, ...);
KIV_EXPORT void binbuf_valistinsert(t_binbuf *x, const char *letters, va_list ap);
KIV_EXPORT void binbuf_inshandle(t_binbuf *x, t_handle h, long n);
/* The storage step: 0, or non-zero after "couldn't grow binbuf to %ld". */
KIV_EXPORT long binbuf_insq(t_binbuf *x, long n, const atom *atoms, long grow, long sizecheck);
KIV_EXPORT void binbuf_delete(t_binbuf *x, long fromtype, long totype, long fromval, long toval);
KIV_EXPORT long binbuf_countatoms(t_binbuf *x);

/* Reading with a cursor (type index, value offset from the value area). */
KIV_EXPORT long binbuf_getatom(t_binbuf *x, long *typeoffset, long *valoffset, atom *a);
KIV_EXPORT long binbuf_getint32(t_binbuf *x, long *typeoffset, long *valoffset, int32_t *value);
KIV_EXPORT long binbuf_getsemi(t_binbuf *x, long *typeoffset, long *valoffset);

/* Text. */
KIV_EXPORT long binbuf_text(t_binbuf *x, char **text, long length);
KIV_EXPORT long binbuf_addtext(t_binbuf *x, char **text, long length);
KIV_EXPORT long binbuf_totext(t_binbuf *x, t_handle text, long *length);
KIV_EXPORT void binbuf_smartquotestoquotes(char *text, long length);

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
