// The context menu of a page in a box: see contextmenu.h.

#include "contextmenu.h"

namespace {

// A page in a box has no second window to open, no downloads, and its
// history is the box's.
const WebKitContextMenuAction dropped_actions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
};

bool dropped(WebKitContextMenuItem *item)
{
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    for (WebKitContextMenuAction d : dropped_actions)
        if (action == d)
            return true;
    return false;
}

}  // namespace

int contextmenu_filter(WebKitContextMenu *menu)
{
    // From the end, so that a removal leaves the positions still to look at.
    for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;)
        if (WebKitContextMenuItem *item = webkit_context_menu_get_item_at_position(menu, i);
            dropped(item))
            webkit_context_menu_remove(menu, item);
    return (int)webkit_context_menu_get_n_items(menu);
}
