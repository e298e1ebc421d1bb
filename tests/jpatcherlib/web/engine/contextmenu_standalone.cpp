// The context menu of a page in a box, on real menus of the engine built
// here (never shown): what would open a second window, download or step the
// engine's own history goes, everything else stays in its order, and a menu
// of nothing but such items is left empty, which keeps it from showing.

#include "jpatcherlib/web/engine/contextmenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Actions = std::vector<WebKitContextMenuAction>;

// Appends one stock item per action, in the order given, so a case's list is also the order of the
// menu. The menu takes over the items it is given; the menu itself belongs to the caller, who
// drops it with g_object_unref().
WebKitContextMenu *menu_of(const Actions &actions)
{
    WebKitContextMenu *menu = webkit_context_menu_new();
    for (WebKitContextMenuAction a : actions)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(a));
    return menu;
}

// Reads the actions back by position, so a comparison with a list checks the order as well as
// which items are left.
Actions actions_of(WebKitContextMenu *menu)
{
    Actions out;
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu); ++i)
        out.push_back(webkit_context_menu_item_get_stock_action(
            webkit_context_menu_get_item_at_position(menu, i)));
    return out;
}

// `before` fills the menu and `after` is what the filter must leave of it, in the same relative
// order.
struct Case {
    const char *what;
    Actions before, after;
};

TEST(WebContextMenu, LeavesOutSecondWindowsDownloadsAndTheEnginesHistory)
{
    // In the link case four items go in and two stay: opening the link in place and copying its
    // address.
    const Case cases[] = {
        {"a link",
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
          WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
        {"an image",
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
          WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD},
         {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}},
        {"the page itself",
         {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
          WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW},
         {WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}},
        {"media",
         {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY,
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK},
         {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY}},
        {"editing, kept whole",
         {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
          WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
         {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
          WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        {"nothing left",
         {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD},
         {}},
        {"an empty menu", {}, {}},
    };
    // The filter changes the menu in place, so each case builds one of its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WebKitContextMenu *menu = menu_of(c.before);
        // The result counts the items kept, not those removed: the page case puts in five and
        // expects 2. This call has to come before actions_of(), which reads the same menu after
        // the change.
        EXPECT_EQ(contextmenu_filter(menu), (int)c.after.size());
        EXPECT_EQ(actions_of(menu), c.after);
        g_object_unref(menu);
    }
}

}  // namespace
