/* Menus made from folders of patchers: the Extras menu (the "extras" folder
   of the translation or the application, then every package's) and the menu
   of preference editors (the application's "preference-editors" folder).
   Until the application shell shows them, a menu is its table of entries:
   each fill remakes the table, and command n is entry n (from 1). The menu
   and context arguments are for the shell and may be null. Main thread. */
#ifndef KIV_FILEMENUS_H
#define KIV_FILEMENUS_H

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The Extras menu: patchers (names holding ".kivpat") without their
   extension, subfolders as submenus. The count of entries is returned. */
KIV_EXPORT long extras_enumerate(void *menu, void *context);
KIV_EXPORT void extras_update(void);
KIV_EXPORT long extras_fromcmd(long command);
KIV_EXPORT long extras_fromname(const char *name);
KIV_EXPORT long extras_openfile(const char *name, short path);

/* The preference editors: every document but those named "Audio Status",
   each label followed by "...". */
KIV_EXPORT long prefeditors_enumerate(void *menu, void *context);
KIV_EXPORT long prefeditors_fromcmd(long command);

/* Entry `command` of a filled menu: its label, its submenu ("" at the top),
   its file name and folder. 0, or -1 when there is no such entry. */
KIV_EXPORT long extras_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                short *path);
KIV_EXPORT long prefeditors_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                     short *path);

KIV_END_C

#endif
