/* The window object: every document window is a "jwind" object in "nobox"
   that owns one top-level window and shows its owner's component. Made with
   object_new_typed("nobox", "jwind", one object atom: the owner). The owner
   (as a rule a patcher view) answers "getcomponent", "close", "saveto" and
   the other owner messages and has the attributes "title", "dirty",
   "windowrect" and the like. Main thread only. */
#ifndef KIV_JWIND_H
#define KIV_JWIND_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _jwind t_jwind;

/* The framework's top-level windows, front to back; getat is null for a
   window that is not a window object's. */
KIV_EXPORT long jwind_getcount(void);
KIV_EXPORT t_jwind *jwind_getat(long index);
/* The window object of the active top-level window, or null. */
KIV_EXPORT t_jwind *jwind_getactive(void);
/* Calls fn(owner, arg, window) for every window with an owner, last index
   first; stops at the first non-null result and returns it. */
KIV_EXPORT void *jwind_iterate(void *(*fn)(object *owner, void *arg, t_jwind *w), void *arg);
/* Tells every owner whether the process is in front ("processactive"). */
KIV_EXPORT void jwind_notifyprocessactive(long active);
/* Clears the kiv object's "activewindow" when it is this window. */
KIV_EXPORT void jwind_checkactive(t_jwind *w);
/* Closes the framework's temporary windows (open popup menus). */
KIV_EXPORT void jwind_close_temporaries(void);
KIV_EXPORT t_jwind *jwind_gettopwindow(void);
KIV_EXPORT t_jwind *jwind_getbottomwindow(void);

/* Closing: 0 when the window went or was hidden, -1 when it was refused or
   cancelled. closeall closes every window, those with a close button first;
   -1 at the first refusal. */
KIV_EXPORT long jwind_close(t_jwind *w);
KIV_EXPORT long jwind_closeall(void);
/* Saving: 0 on success; save falls back to save-as without a usable path;
   save-as is -1 when cancelled. */
KIV_EXPORT long jwind_save(t_jwind *w);
KIV_EXPORT long jwind_saveas(t_jwind *w);

/* Appends the window's description to a message buffer in the old patcher
   text form: "R window flags ...", "constrain" or "constraincontent",
   "size x1 y1 x2 y2", "title" or "notitle", "exec". */
KIV_EXPORT void jwind_savewindow(t_jwind *w, void *binbuf, symbol *receiver);

/* Untitled names: "Untitled1", "Untitled2" ...; noteuntitled(n) makes the
   next number at least n + 1. */
KIV_EXPORT symbol *jwind_nextuntitled(void);
KIV_EXPORT const char *jwind_untitledname(void);
KIV_EXPORT void jwind_noteuntitled(long n);

/* The program's menu bar, carried by each window: show 0 takes it off every
   window (and windows made later open without it), 1 puts it back. */
KIV_EXPORT void jwind_showmenubar(long show);
KIV_EXPORT long jwind_menubarisshown(void);
/* 1 when the window shows the menu bar now. */
KIV_EXPORT long jwind_hasmenubar(t_jwind *w);

KIV_END_C

#endif
