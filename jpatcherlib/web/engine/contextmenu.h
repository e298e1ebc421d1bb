/* The context menu of a page in a box: what it leaves out of the engine's
   menu. Part of the web engine module (and of its test program); main
   thread, as every engine call. */
#ifndef KIV_WEB_CONTEXTMENU_H
#define KIV_WEB_CONTEXTMENU_H

#include <webkit2/webkit2.h>

/* Removes the items that would open a second window, download, or step the
   engine's own history; returns the number of items left (0: the menu is
   not to be shown). */
int contextmenu_filter(WebKitContextMenu *menu);

#endif
