// The patcher view's popup menus as the tests see them: a stand-in for the
// shell's popup takes the view's place of showing the menu and keeps what
// it was asked to show, where and for which window.

#include "jpatcherlib/view/interface_hooks.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "tests/probes/probes.h"

#include <cstdint>

namespace {

// What the stand-in for the shell's popup saw, and what it answers.
struct SeenPopup {
    t_jmenu *menu = nullptr;
    object *window = nullptr;
    long x = 0, y = 0;
    long chosen = 0;
};
SeenPopup *g_seen_popup = nullptr;

long stand_in_popup(t_jmenu *menu, object *window, long x, long y, symbol *)
{
    *g_seen_popup = {menu, window, x, y, g_seen_popup->chosen};
    return g_seen_popup->chosen;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT long patcherview_popupmenu_probe(object *view, t_jmenu *menu, long x, long y,
                                            long chosen, t_jmenu **shown, object **window, long *at)
{
    if (!view || g_seen_popup)
        return -1;
    SeenPopup seen;
    seen.chosen = chosen;
    g_seen_popup = &seen;
    auto *shell = g_view_interface_hooks.menu_popup;
    g_view_interface_hooks.menu_popup = stand_in_popup;
    const long answer = (long)(intptr_t)object_method(view, _sym_popupmenu, menu,
                                                      (void *)(intptr_t)x, (void *)(intptr_t)y);
    g_view_interface_hooks.menu_popup = shell;
    g_seen_popup = nullptr;
    if (shown)
        *shown = seen.menu;
    if (window)
        *window = seen.window;
    if (at) {
        at[0] = seen.x;
        at[1] = seen.y;
    }
    return answer;
}

KIV_END_C
