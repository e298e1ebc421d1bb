/* The Object Explorer ("explorer", an object of the "box" name space with no
   box of its own): a window of the object classes by category, narrowed by
   tag buttons and a filter text, that makes a box of the chosen class in
   its target patcher. The patcher sidebar makes explorers by name; these are
   the plain functions others reach it by. Main thread. */
#ifndef KIV_EXPLORER_H
#define KIV_EXPLORER_H

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* 1 when text matches the filter pattern. A pattern of one character never
   matches a description; a name matches it when it starts with it (case
   ignored) or when the character after its first "." (not its last) is that
   character exactly. Any other pattern matches text that contains it,
   case ignored. */
KIV_EXPORT long obc_searchtext(const char *text, const char *pattern, long asname);

/* The filter the explorer hands its content view: 1 keeps the item. */
KIV_EXPORT long explorer_filtermethod(void *explorer, symbol *name, symbol *description, long flags,
                                      symbol *kind);

/* The floating explorer shared by every patcher (made on first use and bound
   to "##explorer##"), aimed at the view and a point of its canvas and shown;
   answers the explorer's view, or null. */
KIV_EXPORT object *explorer_showfloating(object *targetview, double x, double y);

KIV_END_C

#endif
