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
typedef long (*command_handler_fn)(void *x, symbol *command, long count, atom *atoms, atom *result);
typedef long (*command_enabler_fn)(void *x, symbol *command);

/* Adds the command to the class: a message of that name (the message
   function, or the handler) and the handler and enabler in the class's
   command tables; 0, or KIV_ERR_INVALID_PTR for a null class or name. */
KIV_EXPORT long class_addcommand(kivclass *c, method handler, method enabler, method message,
                                 const char *name);
/* The command's handler or enabler into *fn (null when none); 0, or
   KIV_ERR_GENERIC when the object's class has no such command. */
KIV_EXPORT long object_getcommand(void *x, symbol *command, method *fn);
KIV_EXPORT long object_getenabler(void *x, symbol *command, method *fn);
/* Calls the command's handler and answers what it answers; 0 when there is
   no handler. */
KIV_EXPORT long object_handlecommand(void *x, symbol *command, long count, atom *atoms,
                                     atom *result);
/* The enabler's answer for the command; 0 when there is no enabler. */
KIV_EXPORT long object_commandenabled(void *x, symbol *command);

/* Marks the object's attribute disabled (or not) and notifies
   "attr_setdisabled"; 0, KIV_ERR_GENERIC when there is no such attribute,
   KIV_ERR_OUT_OF_MEM. */
KIV_EXPORT long object_attr_setdisabled(void *x, symbol *name, long state);
/* 1 when the attribute is disabled, else 0. */
KIV_EXPORT long object_attr_getdisabled(void *x, symbol *name);
/* Sets the attribute's "invisible" state and notifies "attr_setinvisible";
   0, or KIV_ERR_GENERIC when there is no such attribute. */
KIV_EXPORT long object_attr_setinvisible(void *x, symbol *name, long state);
/* Freezes the attribute at its current value (or thaws it) and notifies
   "attr_freeze"; 0, or KIV_ERR_GENERIC when there is no such attribute or
   one never frozen is thawed. */
KIV_EXPORT long object_attr_freeze(void *x, symbol *name, long state);
/* The frozen value when the attribute is frozen, else (unless frozen_only,
   which answers KIV_ERR_GENERIC) the current value; in result room
   (kiv/atom.h), with object_attr_getvalueof's answer. */
KIV_EXPORT long object_attr_getvalueof_frozen(void *x, symbol *name, long frozen_only, long *count,
                                              atom **atoms);
/* Sets the attribute to its frozen value; 0, or the error of reading that
   value (KIV_ERR_GENERIC when it is not frozen). */
KIV_EXPORT long object_attr_copyfrozenvalue(void *x, symbol *name);

KIV_END_C

#endif
