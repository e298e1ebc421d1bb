// The popup menus that need what the patcher library's lower layers do not
// know: showing a menu near a box of a patcher view, and a popup menu made
// from a menu of the interface definition.

#include "jpatcherlib/graphics/jpopupmenu_internal.h"
#include "jpatcherlib/shell/jmenu_records.h"
#include "jpatcherlib/shell/jpopupmenu_shell.h"
#include "kiv/jpopupmenu_box.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

// Builds popup menus from interface menus and places popups beside a box. The builder copies each
// item's present state, so later changes to the interface menu do not reach the popup. The two
// placing functions share one path: the box's rectangle in the view, its corner mapped to the
// screen, then a popup call with that target.
t_jpopupmenu *jpopupmenu_create_from_jmenu(t_jmenu *menu, const t_jrgba *textcolour,
                                           const t_jrgba *headercolour)
{
    t_jpopupmenu *p = jpopupmenu_create();
    // Set before the null test, so that even the empty menu returned for a null one carries the
    // colour.
    if (headercolour)
        jpopupmenu_setheadercolor(p, headercolour);
    if (!menu)
        return p;
    for (t_jmenuitem *item : menu->items) {
        if (item->kind == JMENUITEM_SEPARATOR)
            jpopupmenu_addseperator(p);
        else
            jpopupmenu_additem(p, (int)item->id, item->text ? item->text->name : "", textcolour,
                               item->checked ? 1 : 0, item->enabled ? 0 : 1, nullptr);
    }
    return p;
}

KIV_BEGIN_C

KIV_EXPORT int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view,
                                        int defitemid)
{
    t_rect r = {0, 0, 0, 0};
    // Returns 0 without showing anything when an argument is null or the box has no rectangle in
    // this view.
    if (!menu || !box || !view || jbox_get_rect_for_view(box, view, &r) != 0)
        return 0;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    // The size is cut to whole units: a width of 60.8 becomes 60.
    t_rect target = {(double)sx, (double)sy, (double)(long)r.width, (double)(long)r.height};
    return jpopupmenu_popup_belowrect(menu, target, defitemid);
}

KIV_EXPORT int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset,
                                         int defitemid)
{
    t_rect r = {0, 0, 0, 0};
    if (!menu || !box || !view || jbox_get_rect_for_view(box, view, &r) != 0)
        return 0;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy);
    t_rect target = {(double)(sx + offset), (double)sy, 1, 1};
    return jpopupmenu_popup_aboverect(menu, target, defitemid);
}

KIV_END_C
