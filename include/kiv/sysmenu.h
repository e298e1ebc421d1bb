/* The old menu interface over the shell's menus, for externals written
   against it; the entries that no longer do anything are in kiv/sysinfo.h.
   Main thread. */
#ifndef KIV_SYSMENU_H
#define KIV_SYSMENU_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The old menu interface over the native menu layer: menus and their rows
   (numbered from 1), the bar, shortcuts (kinds 1, a key with Command, and
   2, a function key; others are ignored) and popups, which answer the chosen
   row (from 1, 0 for none) or command id (0 for none). sysmenu_appenditem
   keeps "Name/K" texts as they are and makes an empty text a blank and one
   starting with "-" a blank and the text, so neither becomes a separator. */
KIV_EXPORT void *sysmenu_new(long id, const char *title);
KIV_EXPORT void sysmenu_dispose(void *menu);
KIV_EXPORT short sysmenu_getid(void *menu);
/* The title or the row's text into a buffer of 256 bytes. */
KIV_EXPORT void sysmenu_gettitle(void *menu, char *text);
KIV_EXPORT void sysmenu_settext(void *menu, long item, const char *text);
KIV_EXPORT void sysmenu_gettext(void *menu, long item, char *text);
KIV_EXPORT void sysmenu_setitem(void *menu, long item, long enable);
KIV_EXPORT void sysmenu_checkitem(void *menu, long item, long check);
KIV_EXPORT void sysmenu_getcheck(void *menu, long item, long *check);
KIV_EXPORT void sysmenu_setheader(void *menu, long item, long flag);
KIV_EXPORT void sysmenu_setshortcut(void *menu, long id, long ignored, long kind, long key,
                                    long modifiers, long fkey, long glyph);
KIV_EXPORT void sysmenu_cmdid_set(void *menu, long item, long id);
KIV_EXPORT void sysmenu_assignsubmenu(void *menu, long item, void *submenu);
KIV_EXPORT void sysmenu_setreference(void *menu, long tag, void *value);
/* The value sysmenu_setreference stored with the menu (the tag is not
   used), or null. */
KIV_EXPORT void *sysmenu_getreference(void *menu, long tag);
KIV_EXPORT void sysmenu_copyitems(void *from, void *to);
KIV_EXPORT void sysmenu_deleteitem(void *menu, long item);
KIV_EXPORT void sysmenu_deleteallitems(void *menu);
KIV_EXPORT long sysmenu_itemcount(void *menu);
KIV_EXPORT void sysmenu_appendrawitem(void *menu, const char *text);
KIV_EXPORT void sysmenu_appenditem(void *menu, const char *text);
KIV_EXPORT void sysmenu_appendseparator(void *menu);
KIV_EXPORT void sysmenu_insert(void *menu, long before);
KIV_EXPORT void sysmenu_insertsubmenu(void *menu);
KIV_EXPORT short sysmenu_gethelp(void);
KIV_EXPORT long sysmenu_popup(void *menu, long a, long b, long item);
KIV_EXPORT long sysmenu_cmdid_popup(void *menu, long a, long b, long item);

KIV_END_C

#endif
