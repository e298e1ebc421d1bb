/* A patcher's views: linked in order, counted, and the settings that go to
   every view (zoom, presentation) or stay with the patcher while it has
   none. Main thread only. */
#ifndef KIV_JPATCHER_VIEWS_H
#define KIV_JPATCHER_VIEWS_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Appends the view (not owned) to the view list; unlinking takes it out. */
KIV_EXPORT void jpatcher_linkview(object *patcher, object *view);
KIV_EXPORT void jpatcher_unlinkview(object *patcher, object *view);
KIV_EXPORT long jpatcher_getnumviews(object *patcher);
/* The n-th view (0-based), null past the end. */
KIV_EXPORT object *jpatcher_getnthview(object *patcher, long n);
KIV_EXPORT object *jpatcher_getfirstview(object *patcher);
/* The views whose "viewownswindow" is non-zero. */
KIV_EXPORT long jpatcher_getnumwindowviews(object *patcher);
/* With views each view changes; without, the patcher keeps the value. */
KIV_EXPORT void jpatcher_setzoomfactor(object *patcher, double factor);
KIV_EXPORT void jpatcher_setpresentation(object *patcher, long on);
/* Appends an object to the patcher's box listeners (not owned). */
KIV_EXPORT void jpatcher_addboxlistener(object *patcher, object *listener);
/* Takes the listener out of the box listeners (the list goes when it
   empties); nothing when it is not one. */
KIV_EXPORT void jpatcher_removeboxlistener(object *patcher, object *listener);

/* Calls fn (item, a, b, c) for every box, respectively cord, in list order;
   moves asked for meanwhile wait until the walk is over. */
KIV_EXPORT void jpatcher_applytoboxes(object *patcher, method fn, void *a, void *b, void *c);
KIV_EXPORT void jpatcher_applytolines(object *patcher, method fn, void *a, void *b, void *c);

/* Notification entry points: any thread; the views hear them on the main
   thread ("linenotify", "patchernotify" with the message and the object). */
KIV_EXPORT void jpatcher_linenotify(object *patcher, object *line, symbol *msg);
KIV_EXPORT void jpatcher_patchernotify(object *patcher, symbol *msg);
KIV_EXPORT void jpatcher_deferredredraw(object *patcher);
KIV_EXPORT void jpatcher_notifyalllineschanged(object *patcher);
/* Tells the object's clients, or without one every view. */
KIV_EXPORT void jpatcher_notifybegintransaction(object *patcher, object *about);
KIV_EXPORT void jpatcher_notifyendtransaction(object *patcher, object *about);
/* A bracket around moving many boxes: their cords hear "linechanged" once,
   at the end, and box notifications are held until then. */
KIV_EXPORT void jpatcher_beginbulkupdate(object *patcher);
KIV_EXPORT void jpatcher_finishbulkupdate(object *patcher);
/* Frees every cord that starts or ends at the box. */
KIV_EXPORT void jpatcher_freeconnectedlines(object *patcher, object *box);
/* Boxes with pending repaint requests hear "redraw" or "redrawcontents". */
KIV_EXPORT void jpatcher_redrawpendingnow(object *patcher);

/* The patcher's first view that is visible (flag 1) and has a window of its
   own (flag 2), looking in the parent patchers too (flag 4); or null. */
KIV_EXPORT object *jpatcher_getview(object *patcher, long flags);

/* How many messages that arrived while the patcher had no window wait for
   it to be shown. */
KIV_EXPORT long jpatcher_getshowtimecount(object *patcher);

/* A new untitled patcher ("Untitled1" ...), unlocked, shown. */
KIV_EXPORT object *jpatcher_newdefault(void);

KIV_END_C

#endif
