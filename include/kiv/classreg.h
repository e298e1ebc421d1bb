/* The class registry beyond the calls in kiv/class.h: case-free lookup,
   loading by name, the class names of a name space, the path of a class
   loaded from an external, and class prototypes. Main thread, like
   registration. */
#ifndef KIV_CLASSREG_H
#define KIV_CLASSREG_H

#include "kiv/class.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* As class_findbyname (loading the class when needed), names compared
   without regard to case; null when there is no such class. */
KIV_EXPORT kivclass *class_findbyname_casefree(symbol *name_space, symbol *name);
/* The loaded class of the name, matched exactly, then without regard to
   case, then without an external's suffix; null when none is loaded. */
KIV_EXPORT kivclass *class_getifloaded_casefree(symbol *name_space, symbol *name);
/* The keys of a name space's class table (hashtab_getkeys); null means
   "nobox". */
KIV_EXPORT long class_namespace_getclassnames(symbol *name_space, long *count, symbol ***keys);
/* Whether the "box" class of that name came from an external, and its path. */
KIV_EXPORT long classname_isexternal(symbol *name);
KIV_EXPORT short classname_getpath(symbol *name);

KIV_END_C

/* Loading a class's external is the file layer's (kiv/loader.h); code outside
   the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/loader.h"
#endif

#endif
