/* Object defaults: the value an attribute takes when a box of its class is
   made, changeable for every box of the class at once. Each default is an
   attribute "<class>_<attribute>" of the "defaults" object (the singleton,
   bound to "defs"); values that differ from their defined ones are kept in
   "defaults.kivdefaults". A patcher may hold its own defaults object under
   its extension key "defaults". Also the older named defaults per patcher,
   looked up along the chain of parent patchers. Main thread. */
#ifndef KIV_DEFAULTS_H
#define KIV_DEFAULTS_H

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* What "defaultvaluechanged" carries to the clients of a defaults object. */
typedef struct _defaults_change {
  object *defaults;
  long oldcount;
  atom *oldatoms;
  symbol *attrname;
  symbol *classname;
  long newcount;
  atom *newatoms;
  symbol *name; /* "<class>_<attribute>" */
} t_defaults_change;

/* The process's defaults object, made and registered (bound to "defs") on
   first use; null when it cannot be made. */
KIV_EXPORT object *defaults_getinstance(void);
/* A new, empty defaults object; null when memory runs out. */
KIV_EXPORT object *defaults_new(void);
/* Adds the class attribute's default ("<class>_<attribute>") to the
   process's defaults object, unless the attribute has "nodefaultname" set;
   nothing for null arguments. */
KIV_EXPORT void defaults_register(kivclass *c, symbol *attrname);
/* Defines a default from text (several atoms make a list; none gives 0) and
   adds it to the defaults object given (the singleton when null). */
KIV_EXPORT object *defaults_define_parse(object *x, symbol *classname, symbol *attrname,
                                         symbol *label, symbol *style, symbol *category,
                                         const char *value);
KIV_EXPORT long defaults_attr_getvalueof(object *x, symbol *attrname, long *count, atom **atoms,
                                         long *freeflag);
KIV_EXPORT long defaults_comparevalue(object *x, symbol *attrname);
KIV_EXPORT long defaults_comparecolor(object *x, symbol *attrname, const double *color);
KIV_EXPORT void defaults_setdefaultvalue(object *x, t_defaults_change *change);
/* Reads the "definitions" array of a definition file's text into the
   defaults object given (the singleton when null); the count of defaults
   defined, or -1 when the text is no such file. */
KIV_EXPORT long defaults_definefromtext(object *x, const char *text);
KIV_EXPORT long defaults_startup(void);
KIV_EXPORT void defaults_shutdown(void);
KIV_EXPORT long defaults_isdirty(void);

/* Named defaults per patcher; the patcher (object *)-1 holds the value that
   applies everywhere. patcher_getdefault copies at most `capacity` atoms. */
KIV_EXPORT long patcher_setdefault(object *patcher, symbol *name, long count, atom *atoms);
KIV_EXPORT long patcher_getdefault(object *patcher, symbol *name, long *count, atom *atoms,
                                   long capacity);
KIV_EXPORT long patcher_removedefault(object *patcher, symbol *name);

KIV_END_C

#endif
