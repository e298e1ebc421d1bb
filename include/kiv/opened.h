/* The "opened" boxes: they tell a patch about files handed to the
   application that it did not open itself. Main thread. */
#ifndef KIV_OPENED_H
#define KIV_OPENED_H

#include "kiv/filetypes.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Offers the file to every opened box whose filter is the type or "----";
   1 when at least one took it, 0 otherwise. */
KIV_EXPORT long opened_load(const char *name, short path, t_fourcc type);

KIV_END_C

#endif
