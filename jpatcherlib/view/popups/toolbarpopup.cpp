// The parts the toolbar popups share (see toolbarpopup.h).

#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "jpatcherlib/view/popups/PopupHolder.h"

#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

object *toolbarpopup_newview(object *patcher, object *view, object *owner, long growpos)
{
    t_dictionary *d = dictionary_sprintf(
        "@followownerview 1 @bordercolor 0.85 0.85 0.85 1.0 @borderthickness 0 "
        "@bordercornersize 0 @candragbackground 0 @toolbaroffset 0 @animationtime 500 "
        "@animationgrowpos %ld @positioninsidetoolbar 1 @followedges 6",
        growpos);
    object *popup = jpopupholder_newview(patcher, d, view, owner);
    if (popup)
        object_attach_byptr_register(owner, popup, _sym_nobox);
    return popup;
}

object *toolbarpopup_addclickscreen(object *view, object *owner)
{
    // The click screen covers the root view's window. A window made by its
    // patcher answers with the patcher's window object: the view is its own
    // root then.
    object *root = view;
    object_method(view, gensym("rootpatcherview"), &root);
    root = root && object_classname(root) == _sym_patcherview ? root : view;
    object_method(root, gensym("addclickscreen"), owner, (void *)0, (void *)0, (void *)1,
                  (void *)0);
    return root;
}

void toolbarpopup_free(object *owner, object *root, object *popup, object *patcher)
{
    if (root)
        object_method(root, gensym("removeclickscreen"));
    for (object *o : {popup, patcher})
        if (o)
            object_detach_byptr(owner, o);
    if (popup)
        object_free(popup);
    if (patcher)
        object_free(patcher);
}

bool toolbarpopup_closelater(object *owner, char *closing, method close)
{
    if (*closing)
        return false;
    *closing = 1;
    defer_low(owner, close, nullptr, 0, nullptr);
    return true;
}
