/* Popup menus: items with ids, texts, check marks, colours and icons,
   separators, section headers and submenus, a menu-wide font and colours, and
   the modal ways of showing a menu at a screen position, each answering the
   chosen item's id (0 when the menu is dismissed or empty). While a menu is
   open the item callback, when set, is told which item is under the mouse.
   Main thread; showing runs a nested modal loop until the menu closes, and
   answers 0 at once without a display. A menu and its look have one owner,
   freed by jpopupmenu_destroy. */
#ifndef KIV_JPOPUPMENU_H
#define KIV_JPOPUPMENU_H

#include "kiv/jgraphics.h"

KIV_BEGIN_C

typedef struct _jpopupmenu t_jpopupmenu;

KIV_EXPORT t_jpopupmenu *jpopupmenu_create(void);
KIV_EXPORT void jpopupmenu_destroy(t_jpopupmenu *menu);
KIV_EXPORT void jpopupmenu_clear(t_jpopupmenu *menu);
/* textcolor and icon may be null; checked and disabled are flags. */
KIV_EXPORT void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text,
                                   const t_jrgba *textcolor, int checked, int disabled,
                                   t_jsurface *icon);
/* A separator; the name is spelled this way for the callers that use it. */
KIV_EXPORT void jpopupmenu_addseperator(t_jpopupmenu *menu);
KIV_EXPORT void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text);
/* Adds a copy of submenu: the caller still owns and destroys its submenu. */
KIV_EXPORT void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name,
                                      t_jpopupmenu *submenu, int disabled);
/* Kept for old callers: does nothing. */
KIV_EXPORT void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, int itemid, void *owner);

/* The first of these gives the menu its own look; later calls change it. The
   font is copied: the caller keeps its handle. */
KIV_EXPORT void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
KIV_EXPORT void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba bg,
                                     t_jrgba highlightedtext, t_jrgba highlightedbg);
KIV_EXPORT void jpopupmenu_setheadercolor(t_jpopupmenu *menu, const t_jrgba *hc);
/* Style 1 is the dark style (its colours, the bold interface font at size, or
   10.5 when size is 0; with marginwidth, taller items and that margin). Any
   other style warns "no menu style %d defined" and changes nothing. */
KIV_EXPORT void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, int marginwidth,
                                            double size);

/* Called whenever the item under the mouse changes while a menu is open:
   the item's text, id, check mark, disabled flag, whether it opens a
   submenu, and the toolkit component that shows it (or null). Set it just
   before showing a menu and clear it (null) afterwards. */
typedef void (*jpopupmenu_itemcallback)(void *arg, const char *utf8text, long itemid, long checked,
                                        long disabled, long submenu, void *itemcomponent);
KIV_EXPORT void jpopupmenu_setitemcallback(jpopupmenu_itemcallback fn, void *arg);
/* Sets the tooltip of the component the item callback was given. */
KIV_EXPORT void jpopupmenu_setitemtooltip(void *itemcomponent, const char *utf8text);

/* Showing: screen coordinates; defitemid is the item that must be visible
   when the menu opens. */
KIV_EXPORT int jpopupmenu_popup(t_jpopupmenu *menu, t_pt screen, int defitemid);
KIV_EXPORT int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, t_rect rect, int defitemid);
KIV_EXPORT int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, t_rect rect, int defitemid);
/* With the menu's right edge at the point, centred vertically on it; compact
   makes the items of a menu with its own look lower and narrower. */
KIV_EXPORT int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, t_pt pt, int defitemid, int compact);
/* Dismisses every open popup menu. */
KIV_EXPORT void jpopupmenu_closeall(void);

/* What a menu holds and how it looks, for tools that list a menu and for
   tests. jpopupmenu_getitem: 0, or -1 past the last item. */
typedef struct t_jpopupmenu_iteminfo {
  long itemid;
  long checked, disabled, separator, header, submenu, icon, colored;
  t_jrgba color;
  char text[256];
} t_jpopupmenu_iteminfo;
KIV_EXPORT long jpopupmenu_getitem(t_jpopupmenu *menu, long index, t_jpopupmenu_iteminfo *info);
/* The menu's own look: text, background, highlighted text, highlighted
   background and header colours, its font size and boldness. -1 when the
   menu has no look of its own. */
KIV_EXPORT long jpopupmenu_getlook(t_jpopupmenu *menu, t_jrgba colors[5], double *fontsize,
                                   long *bold);
/* The size the menu opens at. */
KIV_EXPORT void jpopupmenu_getsize(t_jpopupmenu *menu, long *width, long *height);

KIV_END_C

/* Showing a menu beside a box is the shell's (kiv/jpopupmenu_box.h); code
   outside the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jpopupmenu_box.h"
#endif

#endif
