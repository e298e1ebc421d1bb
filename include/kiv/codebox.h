/* The code box "codebox" ("box"): source text kept in the patcher under
   "code" and edited in place with syntax colouring (its "syntax", ".js" by
   default). Registered with the text window class. Main thread only. */
#ifndef KIV_CODEBOX_H
#define KIV_CODEBOX_H

#include "kiv/types.h"

KIV_BEGIN_C

KIV_EXPORT void codebox_initclass(void);

KIV_END_C

#endif
