/* The quick reference of a box: its object's attributes and messages as
   menu item texts, with help in the clue window for a hovered item. The
   patcher view's menus ask for the lists and free them. Main thread. */
#ifndef KIV_QUICKREF_H
#define KIV_QUICKREF_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The writable attributes of the box's object, sorted by name, as item
   texts ("name (value)", "name (set)", or the bare name beside an icon for
   on/off and colour attributes) with a parallel array of icons (null: none).
   Both arrays are the caller's (sysmem_freeptr; the icons with
   jgraphics_surface_destroy). A box without inlets gives 0 items and no
   arrays. At most 512 items. */
KIV_EXPORT void jbox_quickref_enumerate_attributes(object *box, long *count, symbol ***items,
                                                   t_jsurface ***icons);

/* The documented messages of the box's object as "name [type, type]" (a
   message without arguments ends in one blank), sorted; the array is the
   caller's. A box without inlets gives 0 items. At most 512 items. */
KIV_EXPORT void jbox_quickref_enumerate_messages(object *box, long *count, symbol ***items,
                                                 long inlet);

/* Help for the hovered item (section "attributes" or "methods") in the clue
   window: its reference description, else its attribute label; otherwise
   the clue window is cleared. itemcomponent, when given, gets the label as
   its tooltip beside a description. */
KIV_EXPORT void jbox_quickref_trackitem(object *box, symbol *item, symbol *section,
                                        void *itemcomponent);

/* A new box above the box that sends the message or edits the attribute
   (the first word of the item text), connected to inlet 0, in one undoable
   step of the patcher's controller. */
KIV_EXPORT void jbox_quickref_action(object *box, object *view, symbol *item);
/* The same for any inlet: "bang", "int" and "float" make a button, number
   or float box; an attribute of the object (or else of the box) an
   attribute editor; a message its message box with "$1".. placeholders for
   its declared arguments (at most five; "$1" for a message the object does
   not list), opened for editing with the placeholders selected. */
KIV_EXPORT void jbox_quickref_makeobject(object *box, object *view, long inlet, symbol *name);
/* Pops up every object category's classes above the box; a chosen class
   name goes to the view as "insertboxtext" for the box. */
KIV_EXPORT void jbox_objectlist_show(object *box, object *view);

/* The object list's item id of class j (from 0) of category i (from 0): 1 +
   200 i + j; 0 for a class past the 199 a category can number. */
KIV_EXPORT long jbox_objectlist_itemid(long category, long index);
/* The category and class index an item id stands for; 0, or -1 for an id
   that names none. */
KIV_EXPORT long jbox_objectlist_decodeid(long id, long *category, long *index);

KIV_END_C

#endif
