/* Message buffers: a binbuf holds a stream of messages as atoms (message
   boxes, text documents, preset data, old patcher text) in one compact
   handle: a type byte per atom, an end mark, then one 8-byte value word per
   atom that is not a separator. It converts to and from message text (with
   the quoting that makes text read back the same); kiv/binbuf_file.h reads
   and writes its text and old binary files and evaluates its messages. A binbuf belongs to one
   thread at a time; the process-wide error flag and the evaluation counter
   are meant for the main thread. */
#ifndef KIV_BINBUF_H
#define KIV_BINBUF_H

#include <stdarg.h>

#include "kiv/objectheader.h"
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

KIV_END_C

/* A binbuf's files and evaluation are the file layer's (kiv/binbuf_file.h),
   its messages from type letters the object layer's (kiv/binbuf_vinsert.h);
   code outside the kernel gets them, and the object calls of kiv/object.h,
   here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/binbuf_file.h"
#include "kiv/binbuf_vinsert.h"
#include "kiv/object.h"
#endif

#endif
