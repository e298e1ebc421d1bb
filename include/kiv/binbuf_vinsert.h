/* Message buffers' messages made from type letters and values, as vfun reads them (the object
   layer: its letters may name objects). The binbuf itself is kiv/binbuf.h's. */
#ifndef KIV_BINBUF_VINSERT_H
#define KIV_BINBUF_VINSERT_H

#include "kiv/binbuf.h"

KIV_BEGIN_C

/* One message made from type letters and values, as vfun reads them ('f'
   double at single precision, 'l' 32-bit int, 's' symbol, 'o' object; at most
   32 atoms), inserted with binbuf_insert. */
KIV_EXPORT void binbuf_vinsert(t_binbuf *x, const char *letters, ...);
KIV_EXPORT void binbuf_valistinsert(t_binbuf *x, const char *letters, va_list ap);

KIV_END_C

#endif
