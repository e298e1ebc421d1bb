/* The application's own names and the system's version text, read once at
   start-up, and the entries of the old menu interface that no longer do
   anything. Main thread. */
#ifndef KIV_SYSINFO_H
#define KIV_SYSINFO_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Reads the application names on the first call only. */
KIV_EXPORT void sysinfo_acquire(void);
/* The symbol "__#appname#__", whose thing leads to the application name's
   text (the program's file name, "Kiv" when it cannot be read). */
KIV_EXPORT symbol *sysinfo_getappname(void);
/* "Linux Version <kernel release> <machine>", in a shared buffer. */
KIV_EXPORT const char *sysinfo_getosversion(void);

/* The old menu entries that do nothing; sysmenu_menufromid answers null and
   sysmenu_setfont reports that it is no longer supported. */
KIV_EXPORT void sysmenu_init(void);
KIV_EXPORT void sysmenu_delete(void *menu);
KIV_EXPORT void sysmenu_deletemh(void *menu);
KIV_EXPORT void sysmenu_setmark(void *menu, long item, long mark);
KIV_EXPORT void sysmenu_cmdid_seticonindex(void *menu, long command, long index);
KIV_EXPORT void sysmenu_setcmd(void *menu, long item, long key);
KIV_EXPORT void sysmenu_cmdid_settext(void *menu, long command, const char *text);
KIV_EXPORT void sysmenu_cmdid_check(void *menu, long command, long check);
KIV_EXPORT void sysmenu_cmdid_getcheck(void *menu, long command, long *check);
KIV_EXPORT void *sysmenu_menufromid(long id);
KIV_EXPORT void sysmenu_setfont(void *menu, long font, long size);

KIV_END_C

#endif
