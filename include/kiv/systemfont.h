/* Variants of the system font's name: the light and bold faces of the
   system font, for text that the interface draws lighter or heavier. Main
   thread. */
#ifndef KIV_SYSTEMFONT_H
#define KIV_SYSTEMFONT_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The system font's name with "Regular" replaced by "Light" (or "Bold"),
   in double quotes when it holds white space. Each function keeps its own
   result, valid until its next call. */
KIV_EXPORT const char *systemfontsym_light(void);
KIV_EXPORT const char *systemfontsym_bold(void);

KIV_END_C

#endif
