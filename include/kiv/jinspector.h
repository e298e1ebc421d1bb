/* The attribute inspector: a box whose surface is a data view listing the
   attributes of its inspected objects, one row per attribute, and the window
   controller that keeps one such box for the selection of a patcher view.
   Main thread only. */
#ifndef KIV_JINSPECTOR_H
#define KIV_JINSPECTOR_H

#include "kiv/atom.h"
#include "kiv/objectlist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers "objectlist", "inspector", "attreditor", "inspectorcontroller"
   and "symobj"; once. */
KIV_EXPORT void jinspector_initclass(void);
KIV_EXPORT void jinspector_initialize(object *inspector);
KIV_EXPORT long jinspector_lookupattr(object *inspector, symbol *name, object **row);
/* True when the object is inspected; *inspectee is 1 for an inspectee, 0
   for an object held by an inspected box. */
KIV_EXPORT long jinspector_isclient(object *inspector, object *o, long *inspectee);
KIV_EXPORT void jinspector_redrawattribute(object *inspector, symbol *name);

/* Tools on a row (the column name is "tool" from the controllers). */
KIV_EXPORT void jinspector_tool_default(object *inspector, symbol *col, object *row);
KIV_EXPORT void jinspector_tool_settonamedvalue(object *inspector, symbol *col, object *row);
KIV_EXPORT void jinspector_tool_settofrozenvalue(object *inspector, symbol *col, object *row);
KIV_EXPORT void jinspector_tool_revert(object *inspector, symbol *col, object *row);
KIV_EXPORT void jinspector_tool_freeze(object *inspector, symbol *col, object *row, long on);
KIV_EXPORT void jinspector_tool_addinstance(object *inspector);
KIV_EXPORT void jinspector_tool_removeinstance(object *inspector, symbol *col, object *row);
KIV_EXPORT void jinspector_copy(object *inspector);

/* Tabs and recent attributes. */
KIV_EXPORT symbol *jinspector_viewname(long view);
KIV_EXPORT long jinspector_isrecent(object *o, symbol *name, long boxattr);
/* what 1 loads "inspector_recent.kivpref" from the folder, 2 saves it. */
KIV_EXPORT void jinspector_preferences(long what, short folder);
KIV_EXPORT void objectlist_savetabpreference(t_objectlist *x, symbol *name);

/* The window controller. */
KIV_EXPORT object *inspectorcontroller_setup(object *view, long count, atom *atoms, long sidebar);
KIV_EXPORT object *inspectorcontroller_vis(object *controller, long nameedit);

/* The window dedicated to one object: the existing one when the object has
   one (brought forward), else a new one. */
KIV_EXPORT object *singleinspector_new(object *inspectee);

/* The common name of the objects (of those in the boxes with use_object);
   the empty symbol (blank) or the translated "multiple objects" when they
   differ. */
KIV_EXPORT symbol *jinspector_objectname(object *box, long use_object);
KIV_EXPORT symbol *objectlist_objectname(t_objectlist *x, long use_object, long blank);

KIV_END_C

#endif
