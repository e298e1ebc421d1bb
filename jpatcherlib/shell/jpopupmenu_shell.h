// Layer jpatcherlib/shell; uses: kernel, graphics.
// Popup menus made from the interface definition's menus.
#ifndef KIV_JPATCHERLIB_JPOPUPMENU_SHELL_H
#define KIV_JPATCHERLIB_JPOPUPMENU_SHELL_H

#include "kiv/jmenu.h"
#include "kiv/jpopupmenu.h"

// A new menu holding the menu's items in order: its separators, and its
// other items with their ids, texts and check marks, disabled when the item
// is, in textcolour (null: the menu's text colour). The interface definition
// has no header items, so headercolour only colours headers added later.
t_jpopupmenu *jpopupmenu_create_from_jmenu(t_jmenu *menu, const t_jrgba *textcolour,
                                           const t_jrgba *headercolour);

#endif
