/* The user key commands ("definecommand") the "kiv" receiver keeps, read by
   the patcher view and the interface's key handling. Main thread. */
#ifndef KIV_KEYCOMMANDS_H
#define KIV_KEYCOMMANDS_H

#include "kiv/atomarray.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* User key commands ("definecommand"), as the patcher view lists them: the
   keys of a context in case-insensitive order with their instruction texts
   (the empty symbol when none), only those enabled in the name space; the
   two arrays are new blocks the caller frees (sysmem_freeptr); count 0 and
   no arrays when none is left. A record is enabled when its selector is
   "keycommandmenu", in the name space "box", or for "insertobj" when the
   name space has the class. */
KIV_EXPORT void interface_getkeycommands(symbol *name_space, symbol *context, long *count,
                                         symbol ***keys, symbol ***instructions);
KIV_EXPORT long interface_keycommand_enabled(t_atomarray *record, symbol *name_space);
/* The key that inserts an object of the class, or null. */
KIV_EXPORT symbol *interface_insertobj_lookup(symbol *classname);

KIV_END_C

#endif
