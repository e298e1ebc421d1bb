/* A box's text into the recent and favourite texts of its class (the lists
   themselves: objectcollection_addtext and objectcollection_getitems in
   kiv/filedb.h). Main thread. */

#pragma once

#include "kiv/types.h"

KIV_BEGIN_C

/* Adds the text of the box's text field to the list ("recent", "favorite")
   of the box's class in the name space; nonzero when it was added (a box
   without text adds nothing). */
KIV_EXPORT long objectcollection_addobject(symbol *name_space, symbol *list, object *box);

KIV_END_C
