/* What an attribute's own attributes say about it, as the inspector and
   the edit controller ask: whether it belongs to the box rather than to the
   object inside it, and whether it declares a default. Stateless; main
   thread, like the attributes it reads. */
#ifndef KIV_ATTRQUERY_H
#define KIV_ATTRQUERY_H

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/objectlist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* 1 when the attribute exists and has "default" or "defaultname". */
KIV_EXPORT long object_attr_hasdefault(void *x, symbol *name);
/* 1 when the attribute exists and has "appearance_default". */
KIV_EXPORT long object_attr_hasappearancedefault(void *x, symbol *name);
/* 1 when the attribute's "jboxattr" is not 0: it belongs to the box. */
KIV_EXPORT long object_attr_jboxattr(void *x, symbol *name);

/* How the inspector shows and edits an attribute (absent attributes and
   attribute-attributes answer 0 or null). */
KIV_EXPORT void symobj_initclass(void);
KIV_EXPORT long object_attr_getenumvals(void *x, symbol *name, long *count, atom **atoms);
KIV_EXPORT long object_attr_getenumenabled(void *x, symbol *name, long *count, atom **atoms);
KIV_EXPORT long object_attr_basic(void *x, symbol *name);
KIV_EXPORT long object_attr_saveable(void *x, symbol *name);
KIV_EXPORT long object_attr_frozen(void *x, symbol *name);
KIV_EXPORT long object_attr_instanceattr(void *x, symbol *name);
KIV_EXPORT long object_attr_unique(void *x, symbol *name);
KIV_EXPORT long object_attr_disabled(void *x, symbol *name);
/* "label" when present and not empty, else the name. */
KIV_EXPORT symbol *object_attr_getlabel(void *x, symbol *name);
/* The value cell's editor: the "style", or one chosen from the type when the
   style is empty; null without a "style". */
KIV_EXPORT symbol *object_attr_geteditortype(void *x, symbol *name);
/* 0, 1 (integer) or 2 (floating point). */
KIV_EXPORT long object_attr_numeric(void *x, symbol *name);
KIV_EXPORT long object_attr_isparam(void *x, symbol *name);
KIV_EXPORT long object_attr_params_purgeable(void *x, symbol *name);
/* Whether the inspector lists the attribute for this object. */
KIV_EXPORT long object_attr_inspectable(void *x, symbol *name);
KIV_EXPORT long object_attr_getunitsyms(void *x, symbol *name, long *count, atom **atoms);
KIV_EXPORT long object_attr_getunits(void *x, symbol *name, char *text, long size);
KIV_EXPORT long object_attr_setunits(void *x, symbol *name, symbol *units);
/* Display text, as atom_gettext hands it out: with a null text or a size of
   0 the text is allocated (sysmem_freeptr). */
KIV_EXPORT long object_attr_gettext_frozen(void *x, symbol *name, long frozen, long *size,
                                           char **text);
KIV_EXPORT long object_attr_gettext(void *x, symbol *name, long *size, char **text);
KIV_EXPORT long frozen_comparevalue(void *x, symbol *name);
/* The "helpname" answer, else the class name. */
KIV_EXPORT symbol *jinspector_classname(void *x);
KIV_EXPORT long class_extra_store_symbol(kivclass *c, symbol *key, symbol *s);
KIV_EXPORT long class_extra_lookup_symbol(kivclass *c, symbol *key, symbol **s);
KIV_EXPORT long object_obex_store_symbol(void *x, symbol *key, symbol *s);
KIV_EXPORT long object_obex_lookup_symbol(void *x, symbol *key, symbol **s);

/* The list forms: the first object answers, or all or any of them. */
KIV_EXPORT object *objectlist_attr_get(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_getvalueof(t_objectlist *x, symbol *name, long *count,
                                           atom **atoms);
KIV_EXPORT long objectlist_attr_getenumvals(t_objectlist *x, symbol *name, long *count,
                                            atom **atoms);
KIV_EXPORT long objectlist_attr_getenumenabled(t_objectlist *x, symbol *name, long *count,
                                               atom **atoms);
KIV_EXPORT long objectlist_attr_usercanset(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_canfreeze(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_instanceattr(t_objectlist *x, symbol *name);
KIV_EXPORT char objectlist_attr_getchar(t_objectlist *x, symbol *name);
KIV_EXPORT symbol *objectlist_attr_getsym(t_objectlist *x, symbol *name);
KIV_EXPORT double objectlist_attr_getfloat(t_objectlist *x, symbol *name);
KIV_EXPORT symbol *objectlist_attr_getlabel(t_objectlist *x, symbol *name);
KIV_EXPORT symbol *objectlist_attr_geteditortype(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_numeric(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_isparam(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_disabled(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_params_purgeable(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_getunits(t_objectlist *x, symbol *name, char *text, long size);
KIV_EXPORT long objectlist_attr_getunitsyms(t_objectlist *x, symbol *name, long *count,
                                            atom **atoms);
KIV_EXPORT long objectlist_attr_gettext_frozen(t_objectlist *x, symbol *name, long *size,
                                               char **text);
KIV_EXPORT long objectlist_attr_gettext(t_objectlist *x, symbol *name, long *size, char **text);
KIV_EXPORT void *objectlist_method_cta(t_objectlist *x, symbol *message, void *a, void *b, void *c);
KIV_EXPORT long objectlist_attr_hasdefault(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_allbasic(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_allsaveable(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_allfrozen(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_alljboxattr(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_anyfrozen(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_anyfrozen_deviating(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_hasnameddefault_deviating(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_hasdefault_deviating(t_objectlist *x, symbol *name);
KIV_EXPORT void objectlist_freeze(t_objectlist *x, symbol *name, long on);
KIV_EXPORT void objectlist_attr_settofrozenvalue(t_objectlist *x, symbol *name);
KIV_EXPORT void objectlist_attr_setunits(t_objectlist *x, symbol *name, symbol *units);

KIV_END_C

/* The names the inspector shows are its own (kiv/jinspector.h); code outside
   the kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jinspector.h"
#endif

#endif
