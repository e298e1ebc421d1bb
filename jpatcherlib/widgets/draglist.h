// The "draglist" object (draglist.cpp): a list of an owner box's items in
// the box, painted and answered by the owner. Main thread.
#pragma once

#include "kiv/types.h"

KIV_BEGIN_C
/* Registers "draglist" in the "nobox" name space; later calls do nothing. */
void draglist_initclass(void);
KIV_END_C
