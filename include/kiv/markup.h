/* The "markup" box's shared helper: plain text made safe to place into a
   markup text, so that its "&", "<" and ">" show as themselves and can make
   no tags or links. Main thread. */
#ifndef KIV_MARKUP_H
#define KIV_MARKUP_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Stores in *out a new copy of text (free it with sysmem_freeptr) with every
   "&" replaced by "&#0038;", then every "<" by "&#0060;" and every ">" by
   "&#0062;"; a null text gives an empty copy. */
KIV_EXPORT void markup_escapedtext_util(const char *text, char **out);

KIV_END_C

#endif
