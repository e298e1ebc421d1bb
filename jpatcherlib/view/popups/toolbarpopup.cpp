// The parts the toolbar popups share (see toolbarpopup.h).

#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "jpatcherlib/view/popups/PopupHolder.h"

#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include <map>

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

namespace {

typedef void (*close_fn)(object *, symbol *, long, atom *);

// The closes on their way, by owner. Once the program quits the queue is no
// longer served, so quitting runs them itself; a close that runs from the
// queue first leaves the table.
std::map<object *, method> &pending_closes()
{
    static std::map<object *, method> closes;
    return closes;
}

void run_close(object *owner, symbol *, long, atom *)
{
    auto found = pending_closes().find(owner);
    if (found == pending_closes().end())
        return;
    method close = found->second;
    pending_closes().erase(found);
    as_fn<close_fn>(close)(owner, nullptr, 0, nullptr);
}

}  // namespace

bool toolbarpopup_closelater(object *owner, char *closing, method close)
{
    if (*closing)
        return false;
    *closing = 1;
    pending_closes()[owner] = close;
    defer_low(owner, as_method(run_close), nullptr, 0, nullptr);
    return true;
}

void toolbarpopup_closepending(void)
{
    // A close frees its owner, which takes its queued call out of the queue;
    // one may ask for another (a popup of a view it frees).
    // An owner freed some other way is only forgotten.
    while (!pending_closes().empty()) {
        object *owner = pending_closes().begin()->first;
        if (object_islive(owner))
            run_close(owner, nullptr, 0, nullptr);
        else
            pending_closes().erase(owner);
    }
}
