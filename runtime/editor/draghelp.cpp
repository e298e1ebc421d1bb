// The hover help the run-only program shows while something is dragged
// over a drop target: "Drag <item> to <target>" and what a drop would do.
// The drop targets call it through the view's run-only hooks. Main thread.

#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jdrag.h"
#include "kiv/object.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <vector>

KIV_EXPORT void drag_hovertitle(symbol *role, object *recipient, char *title, long size)
{
    if (!title || size < 1)
        return;
    symbol *target = recipient ? object_classname(recipient) : _sym_nothing;
    if (target == _sym_jpatcher)
        target = _sym_patcher;
    else if (target == _sym_newobj && jbox_get_object(recipient))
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

namespace {

// The role of the drag's first item: the first atom of its "dragrole".
symbol *first_role(t_jdrag *drag)
{
    object *item = jdrag_getobject(drag, 0);
    if (!item)
        return nullptr;
    long count = 0;
    atom *roles = nullptr;
    object_attr_getvalueof(item, _sym_dragrole, &count, &roles);
    symbol *role =
        count > 0 && roles && atom_gettype(roles) == ATOM_SYM ? atom_getsym(roles) : nullptr;
    if (roles)
        sysmem_freeptr(roles);
    return role;
}

void hover_help(t_jdrag *drag, object *receiver, bool option)
{
    const long n = jdrag_getactioncount(drag);
    std::vector<const char *> descriptions((size_t)n, nullptr);
    for (long i = 0; i < n; i++)
        jdrag_getaction(drag, i, nullptr, &descriptions[(size_t)i], nullptr, nullptr);
    char title[256];
    drag_hovertitle(first_role(drag), receiver, title, (long)sizeof title);
    jclue_writetext(-1, title, drag_hoverdescription(option, n, descriptions.data()));
}

const bool g_hooked = [] {
    g_patcherview_runonly_look_hooks.drag_hoverhelp = hover_help;
    return true;
}();

}  // namespace
