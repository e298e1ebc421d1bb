/* The debug values object: one instance of the class "kivdebug", bound to
   the symbol "kivdebug", whose attributes publish named internal values
   (instance counts, memory totals). Each publication sets the attribute of
   that name, made on first use, and so notifies "attr_modified" to the
   object's clients. Nothing is published unless the object exists and its
   "enabledebug" switch is on; the kernel never makes the object itself. */
#ifndef KIV_KIVDEBUG_H
#define KIV_KIVDEBUG_H

#include <stdarg.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Makes the class "kivdebug" with its attribute "enabledebug"; 0. */
KIV_EXPORT long kivdebug_initclass(void);
/* The class's constructor: makes, registers and binds the single instance. */
KIV_EXPORT void *kivdebug_new(void);
/* Makes the instance by name when there is none yet. */
KIV_EXPORT void kivdebug_makeinstance(void);

/* Publishing: the result of setting the attribute, or -1 (setatoms) or 0
   (setparse, setformat) while publishing is off. */
KIV_EXPORT long kivdebug_setatoms(symbol *name, long count, atom *atoms);
KIV_EXPORT long kivdebug_setparse(symbol *name, const char *text);
KIV_EXPORT long kivdebug_setformat(symbol *name, const char *format, ...);

/* Whether publishing is on: the instance's switch, 0 without an instance. */
KIV_EXPORT long kivdebug_isenabled(void);

/* No debugger detection is done: always 0. */
KIV_EXPORT long kiv_debug_is_debugger_attached(void);

KIV_END_C

#endif
