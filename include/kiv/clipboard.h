/* The patcher clipboard: the class "clipboard" (in "nobox") that reads and
   writes the forms clipboard text takes. Made for one message and freed;
   "datatypes" answers the bits below. Main thread. */
#ifndef KIV_CLIPBOARD_H
#define KIV_CLIPBOARD_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Data-type bits of "datatypes" and "hasdatatype". */
enum {
  CLIPBOARD_TEXT = 1,
  CLIPBOARD_OLDPATCHER = 2,
  CLIPBOARD_JSONPATCHER = 4,
  CLIPBOARD_IMAGE = 8,
  CLIPBOARD_JSONATTRIBUTES = 16
};

/* Registers the class; later calls do nothing. */
KIV_EXPORT void clipboard_initclass(void);

KIV_END_C

#endif
