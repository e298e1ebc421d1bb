/* The colour panel ("colorpanel", one object for the program) between the
   colour panel window and whoever edits a colour: one client at a time, or,
   with none, the selection of the front patcher window, whose colours it
   changes as one undoable step. A colour proxy ("colorproxy") lets code that
   is no object use the panel through a callback with a phase: 1 the first
   change of a gesture, 2 a later one, 3 the gesture ended, 4 the panel gone.
   "colorselector" is the box showing a colour selector in a patcher.
   Main thread. */
#ifndef KIV_COLORPANEL_H
#define KIV_COLORPANEL_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef void (*colorproxy_callback)(void *data, long phase, t_jrgba *color);

/* Registers the panel's two classes and makes the panel; later calls do
   nothing. The "colorselector" box class joins on first use. */
KIV_EXPORT void colorpanel_initclass(void);
KIV_EXPORT object *colorpanel_get(void);
/* With a colour: client (null: the patcher selection) takes the panel and
   the colour shows (show non-zero also opens the window). With a null
   colour: client gives the panel up. */
KIV_EXPORT void colorpanel_enable(object *client, t_jrgba *color, long show);
KIV_EXPORT object *colorpanel_getclient(void);
KIV_EXPORT long colorpanel_isopen(void);
KIV_EXPORT long colorpanel_getcolor(t_jrgba *out);
/* The patcher view answers the colour of a component's selection through
   fn (1 and the colour, or 0 for none). */
KIV_EXPORT void colorpanel_setselectioncolorfn(long (*fn)(object *component, t_jrgba *out));
/* The patcher component's selection changed. */
KIV_EXPORT void colorpanel_notify_selection_changed(object *patchercomponent);
/* The colour applied to the selected boxes and cords of a patcher view, as
   one step named by "colorchange"; 1 when something changed. */
KIV_EXPORT long colorpanel_applytoview(object *view, const t_jrgba *color);

KIV_EXPORT object *colorproxy_new(colorproxy_callback callback, void *data);
KIV_EXPORT void colorproxy_enable(object *proxy, t_jrgba *color, long show);
KIV_EXPORT void colorproxy_setcolor(object *proxy, t_jrgba *color);

/* The mouse-track timer's tick with the left button's state (the timer
   passes the real one). */
KIV_EXPORT void colorpanel_mousetrack_tick(long leftButtonDown);
KIV_EXPORT long colorpanel_istracking(void);

KIV_END_C

#endif
