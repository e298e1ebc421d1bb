/* The drag object: one per process, holding what is being dragged (items,
   each an object with a drag role) and the drop actions that the target
   under the mouse offers for it. The toolkit carries only a text from the
   drag source to the target; that text names the drag object, and a target
   turns it back into the drag with jdrag_fromstring, which accepts nothing
   but the process's own drag. Main thread only; returned texts sit in
   static buffers valid until the next call that writes the same buffer. */
#ifndef KIV_JDRAG_H
#define KIV_JDRAG_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _jdrag t_jdrag;

/* One inquiry record: a role an object asked about and the action message
   it would then be offered (the empty symbol until known). */
typedef struct _jdrag_inquiry {
  symbol *role;
  symbol *message;
} t_jdrag_inquiry;

/* Registers "jdrag" and its item classes (start-up does); once. */
KIV_EXPORT void jdrag_initclass(void);

/* Making and describing a drag. */
KIV_EXPORT t_jdrag *jdrag_new(void);
KIV_EXPORT void jdrag_clear(t_jdrag *drag);
KIV_EXPORT long jdrag_addsource(t_jdrag *drag, object *source);
/* Appends an item that owns its object (freed with the item). */
KIV_EXPORT long jdrag_addowneditem(t_jdrag *drag, object *o);
KIV_EXPORT const char *jdrag_tostring(t_jdrag *drag);
KIV_EXPORT t_jdrag *jdrag_fromstring(const char *text);
KIV_EXPORT const char *jdrag_url_tostring(const char *text);
KIV_EXPORT const char *jdrag_color_tostring(symbol *label, double red, double green, double blue,
                                            double alpha);
/* The drag keyed by a file list or colour: unchanged with *isnew 0 when its
   key is already key, else cleared with the key set and *isnew 1. */
KIV_EXPORT t_jdrag *jdrag_getkeyeddrag(symbol *key, long *isnew);
KIV_EXPORT symbol *jdrag_getkey(t_jdrag *drag);
KIV_EXPORT long jdrag_itemcount(t_jdrag *drag);
KIV_EXPORT object *jdrag_getobject(t_jdrag *drag, long index);
KIV_EXPORT long jdrag_getactioncount(t_jdrag *drag);
KIV_EXPORT void jdrag_clearactions(t_jdrag *drag);
/* The action list, detached, and put back (freeing the one in place); the
   file drop target uses them to restore the previous target's actions. */
KIV_EXPORT void *jdrag_detachactions(t_jdrag *drag);
KIV_EXPORT void jdrag_restoreactions(t_jdrag *drag, void *actions);
KIV_EXPORT void jdrag_freeactions(void *actions);
/* The action's message, description, receiver and argument; 0, or -1 for
   an index out of range. */
KIV_EXPORT long jdrag_getaction(t_jdrag *drag, long index, symbol **message,
                                const char **description, object **receiver, void **argument);
KIV_EXPORT const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long escape);
KIV_EXPORT symbol *jdrag_getitemsymbol(t_jdrag *drag, long index);
KIV_EXPORT void jdrag_attribute_getnames(t_jdrag *drag, long *count, atom **names);
KIV_EXPORT void jdrag_getlocation(t_jdrag *drag, object *view, double *x, double *y);
KIV_EXPORT void jdrag_setlocation(t_jdrag *drag, double x, double y);
KIV_EXPORT void jdrag_setboxlocation(t_jdrag *drag, object *box);
/* Takes the box location (null when none) and clears it. */
KIV_EXPORT object *jdrag_takeboxlocation(t_jdrag *drag);
KIV_EXPORT void jdrag_setglobalcoords(t_jdrag *drag, long x, long y);
KIV_EXPORT void jdrag_getglobalcoords(t_jdrag *drag, long *x, long *y);
KIV_EXPORT long jdrag_getselectdropped(t_jdrag *drag);
KIV_EXPORT long jdrag_getforcemenu(t_jdrag *drag);
KIV_EXPORT long jdrag_matchdragrole(t_jdrag *drag, symbol *role, long flags);

/* Offering drop actions. */
KIV_EXPORT long jdrag_add(t_jdrag *drag, object *receiver, symbol *message, const char *description,
                          void *argument);
KIV_EXPORT void jdrag_box_add(t_jdrag *drag, object *box, symbol *messagesymbol);
KIV_EXPORT void jdrag_object_add(t_jdrag *drag, object *o, symbol *messagesymbol);

/* Asking without dropping: the list (a linklist of t_jdrag_inquiry) is
   handed back through *list, freed with jdrag_freeinquirylist. */
KIV_EXPORT void jdrag_inquire(object *o, void **list);
KIV_EXPORT void jdrag_freeinquirylist(void *list);

/* Carrying out a drop. */
KIV_EXPORT void *jdrag_process_drop(t_jdrag *drag, object *receiver, object *view, symbol *role,
                                    void *sourcecomponent, double x, double y);

KIV_END_C

/* Making objects from a drag is the editor's (kiv/jedit.h); code outside the
   kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jedit.h"
#endif

#endif
