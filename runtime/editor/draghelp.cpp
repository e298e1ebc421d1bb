// The hover help the run-only program shows while something is dragged
// over a drop target: "Drag <item> to <target>" and what a drop would do.

#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"

#include <cstdio>

KIV_EXPORT void drag_hovertitle(symbol *role, object *recipient, char *title, long size)
{
    if (!title || size < 1)
        return;
    symbol *target = recipient ? object_classname(recipient) : gensym("");
    if (target == gensym("jpatcher"))
        target = gensym("patcher");
    else if (target == gensym("newobj") && jbox_get_object(recipient))
        target = object_classname(jbox_get_object(recipient));
    snprintf(title, (size_t)size, "Drag %s to %s", role && *role->name ? role->name : "item",
             target ? target->name : "");
}

KIV_EXPORT const char *drag_hoverdescription(long option, long count,
                                             const char *const *descriptions)
{
    if (!option)
        return count > 0 && descriptions[0] ? descriptions[0] : "";
    if (count == 2)
        return descriptions[1] ? descriptions[1] : "";
    return "Multiple actions possible, menu will appear when item dropped";
}
