// Kernel-internal parts of attribute filters: telling a filter object from
// any other, running one, and registering the two filter classes (called by
// attr_init). The exported layer is include/kiv/attrfilter.h.

#pragma once

#include "kiv/attrfilter.h"

bool attr_filter_answers(object *filter);
// filter(filter, "filter", count, atoms, owner, attr) on the atoms in place.
long attr_filter_run(object *filter, long count, atom *atoms, void *owner, void *attr);
void attrfilter_initclasses(void);
