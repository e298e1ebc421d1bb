/* The clue window: one small floating window that shows a bold headline and
   a body text for whatever the mouse is over. Hover code everywhere writes
   into it with jclue_writetext, jclue_writemessage and jclue_clear; the last
   text is kept while no window exists, so showing it later shows that text.
   Fixed texts come from "kivclues.json" in the "interfaces" folder, looked
   up by a class name and an element id. Main thread. */
#ifndef KIV_JCLUE_H
#define KIV_JCLUE_H

#include "kiv/export.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The clue table. */
KIV_EXPORT void jclue_parsejsonstrings(void);
/* -1 when the file is not in that folder; else what reading it gave. */
KIV_EXPORT long jclue_interface_fromfile(const char *name, short path);
KIV_EXPORT long jclue_interface_fromjsonfile(const char *name, short path);
/* Both outs get the element's strings when the class and id are found; they
   stay as the caller set them otherwise. The strings live as long as the
   program. */
KIV_EXPORT void jclue_getmessage(const char *classname, const char *id, char **headline,
                                 char **text);

/* Writing. kind -1 keeps the last kind, 0 is system text, a positive kind
   is text the user typed (shown on another background). Further arguments
   are ignored. */
KIV_EXPORT void jclue_writetext(long kind, const char *headline, const char *text, ...);
/* Writes the named clue as system text; nothing when there is none. */
KIV_EXPORT void jclue_writemessage(const char *classname, const char *id);
/* An empty headline and text, keeping the last kind. */
KIV_EXPORT void jclue_clear(void);
/* Kept for externals; does nothing. */
KIV_EXPORT void jclue_writesym(long kind, symbol *headline, symbol *text);

KIV_END_C

/* The clue window is the shell's (kiv/jclue_window.h); code outside the
   kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jclue_window.h"
#endif

#endif
