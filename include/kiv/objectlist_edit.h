/* The inspector's side of object lists: lists of a patcher's boxes, their style attributes,
   and attribute values set on every object of a list, with the redraw and the patcher shown.
   The lists themselves are kiv/objectlist.h's. */
#ifndef KIV_OBJECTLIST_EDIT_H
#define KIV_OBJECTLIST_EDIT_H

#include "kiv/objectlist.h"

KIV_BEGIN_C

KIV_EXPORT t_objectlist *objectlist_fromboxobjectlist(t_objectlist *boxes);

/* The style forms: a member counts when the attribute is style-aware on it;
   the mapped forms first take the name as a style key and ask each member
   for the attribute its class carries that key in. */
KIV_EXPORT object *objectlist_styleattr_find(t_objectlist *x, symbol *name);

/* The mapped name of the member found goes to *mapped. */
KIV_EXPORT object *objectlist_styleattr_findmapped(t_objectlist *x, symbol *name, symbol **mapped);

/* Whether some, or every, member keeps style inheritance flags. */
KIV_EXPORT long objectlist_anyhasstyle(t_objectlist *x);
KIV_EXPORT long objectlist_allhavestyle(t_objectlist *x);

/* Null in *out when no member has the mapped attribute and shows it. */
KIV_EXPORT void objectlist_filter_styleattr(t_objectlist *x, symbol *name, t_objectlist **out);
KIV_EXPORT void objectlist_redraw(t_objectlist *x);

/* Reveals the members in their patcher, opening its window, and tinges
   their boxes; nothing without the program's windows. */
KIV_EXPORT void objectlist_show(t_objectlist *x);

/* The attribute's inherited-from-style flag on every member, with
   notification; the second argument is not used. */
KIV_EXPORT void objectlist_attr_setinherited(t_objectlist *x, symbol *name, void *unused,
                                             long inherited);
KIV_EXPORT long objectlist_attr_setvalueof(t_objectlist *x, symbol *name, long count, atom *atoms);

/* One undoable step of the patcher controller for all members. */
KIV_EXPORT long objectlist_setattr(t_objectlist *x, symbol *name, object *controller, long count,
                                   atom *atoms);

/* The style key mapped to each member's own attribute, one undoable step
   per member. */
KIV_EXPORT long objectlist_setstyleattr(t_objectlist *x, symbol *name, object *controller,
                                        long count, atom *atoms);

/* Pastes the "attributes" dictionary of the attribute clipboard onto every
   member as one undoable step when the first member's patcher has a
   controller. */
KIV_EXPORT long objectlist_apply(t_objectlist *x, symbol *name, t_dictionary *attributes);

KIV_END_C

#endif
