/* Floating desktop windows: borderless, transparent, temporary top-level
   windows owned by an object, which paints them through the drawing API
   ("paint": owner, window; the context is jdesktopui_get_jgraphics) and gets
   their mouse events as messages ("mousedown" and the others: owner, window,
   point, modifiers; "mousewheel" adds the x and y increments; "hittest":
   owner, window, x, y). A message the owner lacks is skipped. Shown and
   hidden at once, or faded over the fade times. Main thread; null windows are
   ignored. */
#ifndef KIV_JDESKTOPUI_H
#define KIV_JDESKTOPUI_H

#include "kiv/jgraphics.h"

KIV_BEGIN_C

typedef struct _jdesktopui t_jdesktopui;
/* Stored with the window; no flag changes what it does. */
typedef long t_jdesktopui_flags;

/* A hidden window at the rectangle (screen coordinates), at full opacity. */
KIV_EXPORT t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, t_rect rect);
KIV_EXPORT void jdesktopui_destroy(t_jdesktopui *dui);
KIV_EXPORT void jdesktopui_setvisible(t_jdesktopui *dui, long visible);
KIV_EXPORT void jdesktopui_setalwaysontop(t_jdesktopui *dui, long flag);
KIV_EXPORT void jdesktopui_setrect(t_jdesktopui *dui, t_rect rect);
KIV_EXPORT void jdesktopui_setposition(t_jdesktopui *dui, t_pt pt);
/* (0, 0, 0, 0) for a null window. */
KIV_EXPORT void jdesktopui_getrect(t_jdesktopui *dui, t_rect *rect);
KIV_EXPORT void jdesktopui_redraw(t_jdesktopui *dui);
/* The area in window coordinates. */
KIV_EXPORT void jdesktopui_redrawrect(t_jdesktopui *dui, t_rect rect);
/* Fade times in ms; 0 shows or hides at once. */
KIV_EXPORT void jdesktopui_setfadetimes(t_jdesktopui *dui, int fadein, int fadeout);
/* The context of the owner's paint in progress; null outside it. */
KIV_EXPORT t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *dui);
/* The current opacity, 1 for a null window. */
KIV_EXPORT double jdesktopui_getopacity(t_jdesktopui *dui);

KIV_END_C

#endif
