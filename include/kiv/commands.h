/* Commands and attribute states. A class declares named commands (a handler
   and optionally an enabler) that menus and toolbars route to the object
   with the focus; the tables are filled while the class is made and read
   without locks afterwards. An object's attributes can be marked disabled,
   invisible or frozen (a frozen attribute keeps the value savers use); the
   states live in the object's extension or its own copy of the attribute,
   never in the class's shared attribute. Main thread. */
#ifndef KIV_COMMANDS_H
#define KIV_COMMANDS_H

#include "kiv/types.h"

KIV_BEGIN_C

/* handler(x, command, count, atoms, result) and enabler(x, command). */
typedef long (*command_handler_fn)(void *x, symbol *command, long count, atom *atoms,
                                   atom *result);
typedef long (*command_enabler_fn)(void *x, symbol *command);

KIV_EXPORT long class_addcommand(kivclass *c, method handler, method enabler, method message,
                                 const char *name);
KIV_EXPORT long object_getcommand(void *x, symbol *command, method *fn);
KIV_EXPORT long object_getenabler(void *x, symbol *command, method *fn);
KIV_EXPORT long object_handlecommand(void *x, symbol *command, long count, atom *atoms,
                                     atom *result);
KIV_EXPORT long object_commandenabled(void *x, symbol *command);

KIV_EXPORT long object_attr_setdisabled(void *x, symbol *name, long state);
KIV_EXPORT long object_attr_getdisabled(void *x, symbol *name);
KIV_EXPORT long object_attr_setinvisible(void *x, symbol *name, long state);
KIV_EXPORT long object_attr_freeze(void *x, symbol *name, long state);
KIV_EXPORT long object_attr_getvalueof_frozen(void *x, symbol *name, long frozen_only,
                                              long *count, atom **atoms);
KIV_EXPORT long object_attr_copyfrozenvalue(void *x, symbol *name);

KIV_END_C

#endif
