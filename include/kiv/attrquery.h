/* What an attribute's own attributes say about it, as the inspector and
   the edit controller ask: whether it belongs to the box rather than to the
   object inside it, and whether it declares a default. Stateless; main
   thread, like the attributes it reads. */
#ifndef KIV_ATTRQUERY_H
#define KIV_ATTRQUERY_H

#include "kiv/types.h"

KIV_BEGIN_C

/* 1 when the attribute exists and has "default" or "defaultname". */
KIV_EXPORT long object_attr_hasdefault(void *x, symbol *name);
/* 1 when the attribute exists and has "appearance_default". */
KIV_EXPORT long object_attr_hasappearancedefault(void *x, symbol *name);
/* 1 when the attribute's "jboxattr" is not 0: it belongs to the box. */
KIV_EXPORT long object_attr_jboxattr(void *x, symbol *name);

KIV_END_C

#endif
