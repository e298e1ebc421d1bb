// The mouse pointer and cursors of patcher views and their boxes: moving
// the pointer to a canvas or box point, the object under the mouse, and the
// cursors set on a view's canvas or on a box's components. Main thread only.

#include "jpatcherlib/graphics/jinput.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"

#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/jmouse.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cmath>

namespace {

juce::Component *content_component(object *view)
{
    juce::Component *c = nullptr;
    object_method(view, gensym("patchercontentcomponent"), &c);
    return c;
}

juce::Component *box_component(object *view, object *box)
{
    juce::Component *c = nullptr;
    object_method(view, _sym_boxcomponent, box, &c);
    return c;
}

void set_cursor(object *view, object *box, const juce::MouseCursor &cursor)
{
    if (!box) {
        if (!view)
            return;
        if (juce::Component *c = content_component(view)) {
            c->setMouseCursor(cursor);
            c->updateMouseCursor();
        }
        return;
    }
    if (view) {
        if (juce::Component *c = box_component(view, box))
            c->setMouseCursor(cursor);
        return;
    }
    object *patcher = jbox_get_patcher(box);
    for (object *v = patcher ? jpatcher_get_firstview(patcher) : nullptr; v;
         v = patcherview_get_nextview(v))
        if (juce::Component *c = box_component(v, box))
            c->setMouseCursor(cursor);
}

}  // namespace

KIV_EXPORT void jmouse_setposition_view(object *view, double cx, double cy)
{
    if (!view)
        return;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
    jmouse_setposition_global((int)sx, (int)sy);
}

KIV_EXPORT void jmouse_setposition_box(object *view, object *box, double bx, double by)
{
    if (!view)
        return;
    t_rect r = {0, 0, 0, 0};
    if (box)
        jbox_get_rect_for_view(box, view, &r);
    jmouse_setposition_view(view, r.x + bx, r.y + by);
}

KIV_EXPORT object *jmouse_getobject(void)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return nullptr;
    // Asked of the desktop where the pointer is now, not of the last mouse
    // event: the pointer may just have been moved by a call above.
    juce::Desktop &desktop = juce::Desktop::getInstance();
    juce::Component *under = desktop.findComponentAt(desktop.getMousePosition());
    if (!under)
        return nullptr;
    auto *bc = dynamic_cast<BoxComponent *>(under);
    if (!bc)
        bc = under->findParentComponentOfClass<BoxComponent>();
    if (bc)
        return bc->getObject();
    auto *pc = dynamic_cast<PatcherComponent *>(under);
    if (!pc)
        pc = under->findParentComponentOfClass<PatcherComponent>();
    return pc ? pc->getPatcher() : nullptr;
}

KIV_EXPORT void jmouse_setcursor(object *view, object *box, long type)
{
    set_cursor(view, box, jmouse_cursor_for_type(type));
}

KIV_EXPORT void jmouse_setcursor_surface(object *view, object *box, t_jsurface *surface, int xhot,
                                         int yhot)
{
    set_cursor(view, box, jmouse_cursor_for_surface(surface, xhot, yhot));
}
