/* Popup holder windows ("jpopupholder"), the window kind of a patcher view
   that floats beside its owner view. Views make and talk to them by
   message; this header has what the tests ask of one. Main thread. */
#ifndef KIV_POPUPHOLDER_H
#define KIV_POPUPHOLDER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* For the tests: writes a PNG picture of the holder's window (outline,
   arrow and content) to the file; 0, or -1 for anything but a holder or a
   file that cannot be written. */
KIV_EXPORT long jpopupholder_writeimage(object *holder, const char *filename);
/* For the tests: the arrow's tip (screen x, y), its edge (0 top, 1 left, 2
   bottom, 3 right), the window's bounds (x, y, w, h) and whether its click
   screen takes clicks (1, 0, or -1 without one) into out (8 values); the
   count written, or -1 for anything but a holder. */
KIV_EXPORT long jpopupholder_probe(object *holder, double *out, long n);

KIV_END_C

#endif
