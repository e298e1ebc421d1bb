// The "Parameter Objects" window of a hub: a "param_hub_window" object ties a
// small locked patcher without menus, holding one "param_hub_windata" box,
// to the hub and the hub's owner patcher. A hub has at most one window; the
// window object frees itself when its patcher is closed and the hub forgets
// it. The window's commands take a snapshot of the owner patcher, restore
// it, or send its parameters back to their initial values. One last window
// rectangle serves the whole program. Main thread.

#include "parameter/paramwindow.h"

#include "core/internal/layerhooks.h"
#include "jpatcherlib/projects/toolwindow.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdio>
#include <string>

namespace {

struct t_param_hub_window {
    object ob;
    object *patcher;  // the window's patcher, owned
    object *view;     // its first view
    object *windata;  // the box's object
    t_param_hub *hub;
    object *owner;  // the hub's owner patcher, heard
};

kivclass *g_class = nullptr;
double g_last_rect[4] = {50, 100, 1050, 300};

void window_message(object *patcher, const char *a, const char *b)
{
    atom args[2];
    atom_setsym(args, S(a));
    if (b)
        atom_setsym(args + 1, S(b));
    object_method_typed(patcher, _sym_window, b ? 2 : 1, args, nullptr);
}

// The title goes through the attribute, not the attribute text: a patcher
// name with quotes, "@" or ";" would otherwise be split or mangled.
void set_title(t_param_hub_window *x)
{
    // A document's patcher may have no name of its own: its title or its
    // file's name stands in.
    symbol *name = x->owner ? jpatcher_get_name(x->owner) : nullptr;
    if ((!name || name == _sym_nothing) && x->owner)
        name = jpatcher_get_title(x->owner);
    if ((!name || name == _sym_nothing) && x->owner)
        name = jpatcher_get_filename(x->owner);
    char title[1024];
    std::snprintf(title, sizeof title, gensym_tr("Parameter Objects in %s")->name,
                  name ? name->name : "");
    object_attr_setsym(x->patcher, _sym_title, gensym(title));
}

object *make_patcher(t_param_hub_window *x)
{
    const double background[4] = {1., 1., 1., 1.};
    object *patcher =
        toolwindow_newpatcher(g_last_rect, background, "parameterwindow", "", nullptr);
    if (!patcher)
        return nullptr;
    x->patcher = patcher;
    set_title(x);
    window_message(patcher, "flags", "nomenu");
    window_message(patcher, "exec", nullptr);
    object_attach_byptr_register(x, patcher, _sym_nobox);
    return patcher;
}

void keep_rect(t_param_hub_window *x)
{
    t_rect r;
    if (x->view && patcherview_get_rect(x->view, &r) == 0 && r.width > 0) {
        g_last_rect[0] = r.x;
        g_last_rect[1] = r.y;
        g_last_rect[2] = r.width;
        g_last_rect[3] = r.height;
    }
}

bool owner_is_holder(t_param_hub_window *x)
{
    return x->owner && jpatcher_get_hubholder(x->owner) == x->owner;
}

// ---- Life cycle ----

void *window_alloc(symbol *, long, atom *) { return object_alloc(g_class); }

void forget(t_param_hub_window *x)
{
    if (x->windata)
        param_hub_windata_detach(x->windata);
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
    if (x->hub && x->hub->window == &x->ob)
        x->hub->window = nullptr;
    x->hub = nullptr;
}

void window_free(t_param_hub_window *x)
{
    forget(x);
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

long window_notify(t_param_hub_window *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->patcher) {
        x->view = jpatcher_get_firstview(x->patcher);
        keep_rect(x);
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->windata = nullptr;
        forget(x);
        object_free(x);
        return 0;
    }
    if (msg == _sym_free && sender == x->owner) {
        forget(x);
        return 0;
    }
    if (msg == _sym_attr_modified && sender == x->owner && data &&
        object_method((object *)data, _sym_getname) == S("embedsnapshot"))
        object_notify(x, S("updateembedsnapshotstate"), nullptr);
    return 0;
}

// ---- Messages ----

object *window_getviewer(t_param_hub_window *x) { return x->windata; }

object *window_getpatcherview(t_param_hub_window *x)
{
    return x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
}

long window_getembedsnapshotstate(t_param_hub_window *x)
{
    return owner_is_holder(x) ? (long)object_attr_getlong(x->owner, S("embedsnapshot")) : 0;
}

void window_setembedsnapshotstate(t_param_hub_window *x, long on)
{
    if (owner_is_holder(x))
        object_attr_setlong(x->owner, S("embedsnapshot"), on ? 1 : 0);
}

// The commands arrive as typed messages from the window's view and
// toolbar; they act only for an owner that is its own hub holder.
void window_snapshotpatcher(t_param_hub_window *x, symbol *, long, atom *)
{
    if (owner_is_holder(x))
        object_method(x->owner, S("snapshot"));
}

void window_restorepatchersnapshot(t_param_hub_window *x, symbol *, long, atom *)
{
    if (owner_is_holder(x))
        object_method(x->owner, _sym_restore);
}

void window_backtodefault(t_param_hub_window *x, symbol *, long, atom *)
{
    if (owner_is_holder(x))
        object_method(x->owner, S("backtodefault"));
}

void window_embedsnapshotenabler(t_param_hub_window *, symbol *, long, atom *) {}

long window_updatecommand(t_param_hub_window *x, symbol *command, long *handled)
{
    bool known = true;
    bool enabled = false;
    if (command == S("snapshotpatcher") || command == S("backtodefault"))
        enabled = owner_is_holder(x);
    else if (command == S("restorepatchersnapshot"))
        enabled = owner_is_holder(x) && object_method(x->owner, S("restoreenabled")) != nullptr;
    else if (command == S("embedsnapshotenabler"))
        enabled = true;
    else
        known = false;
    if (!known)
        return object_commandenabled(x, command);
    if (handled)
        *handled = 1;
    return enabled ? 1 : 0;
}

void initclass()
{
    if (g_class)
        return;
    param_hub_windata_initclass();
    kivclass *c = class_new("param_hub_window", as_method(window_alloc), as_method(window_free),
                            sizeof(t_param_hub_window), nullptr, ATOM_GIMME, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(window_notify), ATOM_CANT},
        {"getviewer", as_method(window_getviewer), ATOM_CANT},
        {"getpatcherview", as_method(window_getpatcherview), ATOM_CANT},
        {"updatecommand", as_method(window_updatecommand), ATOM_CANT},
        {"getembedsnapshotstate", as_method(window_getembedsnapshotstate), ATOM_CANT},
        {"setembedsnapshotstate", as_method(window_setembedsnapshotstate), ATOM_CANT},
        {"snapshotpatcher", as_method(window_snapshotpatcher), ATOM_GIMME},
        {"restorepatchersnapshot", as_method(window_restorepatchersnapshot), ATOM_GIMME},
        {"backtodefault", as_method(window_backtodefault), ATOM_GIMME},
        {"embedsnapshotenabler", as_method(window_embedsnapshotenabler), ATOM_GIMME},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
}

// A new window for the hub: its patcher with the box, shown, and attached to
// the hub's owner and (through the box) to the hub.
t_param_hub_window *window_new(t_param_hub *hub)
{
    auto *x = (t_param_hub_window *)object_new_typed(_sym_nobox, S("param_hub_window"), 0, nullptr);
    if (!x)
        return nullptr;
    x->hub = hub;
    x->owner = hub->owner;
    if (!make_patcher(x)) {
        object_free(x);
        return nullptr;
    }
    object *box = newobject_sprintf(x->patcher,
                                    "@kivclass param_hub_windata @patching_rect %.6f %.6f %.6f "
                                    "%.6f @fontname Arial \t\t\t\t\t\t\t\t\t  @fontsize 12. "
                                    "@rowheight 18.",
                                    0., 0., g_last_rect[2], g_last_rect[3]);
    x->windata = box ? jbox_get_object(box) : nullptr;
    if (x->windata)
        object_attach_byptr_register(x, x->windata, _sym_box);
    object_method(x->patcher, _sym_vis);
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view)
        object_attr_setobj(x->view, _sym_owner, x);
    if (x->owner)
        object_attach_byptr_register(x, x->owner, _sym_nobox);
    if (x->windata)
        param_hub_windata_attach(x->windata, hub);
    return x;
}

void deferred_vis(object *view, symbol *, short, atom *) { object_method(view, _sym_vis); }

// The edit controller finds the parameter of a "setparameterattr" edit by
// its long name in the hub of the patcher's tree.
object *find_byname(object *x, symbol *name)
{
    t_param_object *p = object_parameter_find_byname(x, name);
    return p ? &p->ob : nullptr;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.parameter_find_byname = find_byname;
    return true;
}();

}  // namespace

void param_hub_show_window(t_param_hub *x)
{
    if (!x)
        return;
    initclass();
    if (auto *w = (t_param_hub_window *)x->window) {
        object *view = window_getpatcherview(w);
        if (view && patcherview_get_visible(view))
            defer(view, as_method(deferred_vis), nullptr, 0, nullptr);
        else if (w->patcher)
            object_method(w->patcher, _sym_vis);
        return;
    }
    // The hub hears the window go, and forgets it.
    if (t_param_hub_window *w = window_new(x)) {
        x->window = &w->ob;
        object_attach_byptr_register(x, w, _sym_nobox);
    }
}

// The window's classes are made when a window is first shown (or their
// names first looked up): a run without one never pays for them.
void param_window_addmethods(kivclass *c)
{
    class_addmethod(c, as_method(param_hub_show_window), "show_window", ATOM_CANT, 0);
}

void param_window_initclass(void) { initclass(); }
