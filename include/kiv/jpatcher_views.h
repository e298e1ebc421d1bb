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

/* Calls fn (item, a, b, c) for every box, respectively cord, in list order;
   moves asked for meanwhile wait until the walk is over. */
KIV_EXPORT void jpatcher_applytoboxes(object *patcher, method fn, void *a, void *b, void *c);
KIV_EXPORT void jpatcher_applytolines(object *patcher, method fn, void *a, void *b, void *c);

KIV_END_C

#endif
