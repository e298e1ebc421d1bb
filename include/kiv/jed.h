/* The text window object "jed" ("nobox"): text shown in a window of its
   own with an editor, titled by its "title" attribute. Attributes "title",
   "scratch" (closing keeps no changes and asks nothing) and "visible";
   messages "settext" (text, encoding), "gettext" (out text, the caller
   frees it), "inserttext" (text at the caret) and "wclose". Its owner is
   asked "okclose" before an edited window closes and told "edclose" when it
   has. Without a display the object keeps its text and opens no window.
   Main thread only. */
#ifndef KIV_JED_H
#define KIV_JED_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A text window object for the owner (or none), shown at once unless flag
   bit 1 (JED_NEW_HIDDEN) keeps it hidden; its "title" attribute titles it.
   Null before the kernel has started. */
#define JED_NEW_HIDDEN 1
KIV_EXPORT object *jed_new(object *owner, long flags);
/* 1 while its window is on screen. */
KIV_EXPORT long jed_haswindow(object *jed);
KIV_EXPORT void jed_initclass(void);
/* Frees the open text windows that have no owner (as the application's
   windows go at quit). */
KIV_EXPORT void jed_freeownerless(void);
/* A new text window without owner for a file: text files as they are,
   binary patchers as their text (untitled unless the name's suffix can
   stand for text); 0, or -1 when it cannot be read. */
KIV_EXPORT long jed_openfile(const char *name, short path);
/* A new untitled text window showing a message buffer's text. */
KIV_EXPORT void jed_binbuf(void *binbuf);

KIV_END_C

#endif
