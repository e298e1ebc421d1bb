// The category menu of the inspector's All tab: pressing that tab in the
// tab row lists the categories of the inspected attributes, and choosing
// one opens only that category's section and scrolls to it. A press within
// a second of the menu closing is taken as the same gesture and ignored.
// Main thread.

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/callcast.h"
#include "kiv/defer.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// 0: no menu yet (or the last press hit no tab), 1: a menu is up, else the
// time the last menu closed.
uint32_t g_lastpopup = 0;

void scroll_to_category(t_inspector *x, symbol *category, short, atom *)
{
    auto found = x->categories->find(category);
    if (found == x->categories->end() || !found->second)
        return;
    for (auto &[name, section] : *x->categories)
        if (section)
            jdataview_section_setopen(x->dv, section, section == found->second ? 1 : 0);
    jdataview_scrolltosection(x->dv, found->second);
}

}  // namespace

void jinspector_tabdrag(t_inspector *x, object *tabbox, symbol *name, double offset)
{
    if (!name) {
        g_lastpopup = 0;
        return;
    }
    if (!x || name != jinspector_viewname(3))
        return;
    if (systime_ms() - g_lastpopup <= 1000)
        return;
    g_lastpopup = 1;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // The map keeps its names in ascending order; the item number is the
    // place in that order, from 1.
    std::vector<symbol *> order;
    for (auto &[category, section] : *x->categories) {
        order.push_back(category);
        std::string text = category->name;
        if (const char *svg = std::strstr(category->name, ".svg"); svg && text.size() >= 4)
            text.resize(text.size() - 4);
        jpopupmenu_additem(menu, (int)order.size(), text.c_str(), nullptr, 0, 0, nullptr);
    }
    t_rect r{};
    object *patcher = tabbox ? jbox_get_patcher(tabbox) : nullptr;
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    int chosen = 0;
    if (view && jbox_get_rect_for_view(tabbox, view, &r) == 0) {
        long sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy);
        chosen = jpopupmenu_popup_belowrect(
            menu, t_rect{(double)sx, (double)sy, r.width - offset, r.height}, 0);
    }
    jpopupmenu_destroy(menu);
    if (chosen > 0 && chosen <= (int)order.size()) {
        defer_low(x, as_method(scroll_to_category), order[(size_t)chosen - 1], 0, nullptr);
    }
    g_lastpopup = systime_ms();
}
