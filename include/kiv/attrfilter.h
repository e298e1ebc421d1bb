/* Filters on attributes: a clip filter (with optional scaling) or a
   procedure filter put on an attribute as its set filter (values on their
   way in) or get filter (values on their way out). The attribute owns the
   filter. Called where the attribute is set up, on its owner's thread. */
#ifndef KIV_ATTRFILTER_H
#define KIV_ATTRFILTER_H

#include "kiv/attr.h"

KIV_BEGIN_C

/* Put a new clip filter (min, max, and whether each applies) on the
   attribute as its set or get filter (addfilter: set), scaled too in the
   _scale forms; 0 (also when the attribute refuses it, which frees it), or
   KIV_ERR_GENERIC for a null attribute or when the filter cannot be made. */
KIV_EXPORT long attr_addfilterset_clip(void *attr, double min, double vav, long usemin,
                                       long usemax);
KIV_EXPORT long attr_addfilterget_clip(void *attr, double min, double vav, long usemin,
                                       long usemax);
KIV_EXPORT long attr_addfilter_clip(void *attr, double min, double vav, long usemin, long usemax);
KIV_EXPORT long attr_addfilterset_clip_scale(void *attr, double scale, double min, double vav,
                                             long usemin, long usemax);
KIV_EXPORT long attr_addfilterget_clip_scale(void *attr, double scale, double min, double vav,
                                             long usemin, long usemax);
/* Scales on the way in and by 1/scale on the way out; a scale of 0 is
   refused with -1. */
KIV_EXPORT long attr_addfilter_clip_scale(void *attr, double scale, double min, double vav,
                                          long usemin, long usemax);
KIV_EXPORT long attr_addfilterset_proc(void *attr, method proc);
KIV_EXPORT long attr_addfilterget_proc(void *attr, method proc);

KIV_END_C

#endif
