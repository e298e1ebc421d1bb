// The console's view for a sidebar drawer: a patcher view of an empty
// patcher whose owner, a "jkivconsoleview", answers "getcomponent" with a
// console panel, so the drawer shows the console's rows where a patcher
// would be. The owner goes with the view: when the view or its patcher is
// freed (closing the view frees its patcher) the owner frees the rest, and
// itself after the current message.

#include "jpatcherlib/shell/KivConsoleWindow.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/consolewindow.h"
#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <memory>

namespace {

struct t_consoleview {
    object ob;
    object *patcher;  // owned while it lives
    object *view;
    KivConsolePanel *panel;  // owned; made when the view first asks for it
    char releasing;          // its release is queued
};

kivclass *g_class;

void *consoleview_getcomponent(t_consoleview *x, juce::Component **out)
{
    if (!x->panel && x->view)
        x->panel = new KivConsolePanel();
    if (out)
        *out = x->panel;
    return x->panel;
}

void consoleview_release(t_consoleview *x, symbol *, short, atom *) { object_free(x); }

void release_later(t_consoleview *x)
{
    if (!x->releasing) {
        x->releasing = 1;
        defer_low(x, as_method(consoleview_release), nullptr, 0, nullptr);
    }
}

// The panel and the view (when it is still there) go.
void drop_view(t_consoleview *x)
{
    delete x->panel;
    x->panel = nullptr;
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        object_free(view);
    }
}

void *consoleview_notify(t_consoleview *x, symbol *, symbol *msg, object *sender, void *data)
{
    if (msg != _sym_free)
        return nullptr;
    if (sender == x->patcher && !data) {
        // Closing the view frees its patcher, which frees no view: the view
        // goes now, while its patcher can still be told so.
        x->patcher = nullptr;
        drop_view(x);
        release_later(x);
    } else if (sender == x->view) {
        x->view = nullptr;
        delete x->panel;
        x->panel = nullptr;
        release_later(x);
    }
    return nullptr;
}

void consoleview_free(t_consoleview *x)
{
    drop_view(x);
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

kivclass *consoleview_class()
{
    if (!g_class) {
        kivclass *c = class_new("jkivconsoleview", nullptr, as_method(consoleview_free),
                                sizeof(t_consoleview), nullptr, 0, 0);
        const class_methodentry messages[] = {
            {"getcomponent", as_method(consoleview_getcomponent), ATOM_CANT},
            {"notify", as_method(consoleview_notify), ATOM_CANT},
        };
        class_addmethods(c, messages);
        class_register(_sym_nobox, c);
        g_class = c;
    }
    return g_class;
}

}  // namespace

object *jkivwindow_makeview(symbol *, long)
{
    if (!jwind_canshow())
        return nullptr;
    console_open();
    console_drain();
    auto *x = (t_consoleview *)object_alloc(consoleview_class());
    if (!x)
        return nullptr;
    x->patcher = jpatcher_new_fromdictionary(nullptr);
    if (x->patcher) {
        object_attach_byptr_register(x, x->patcher, _sym_nobox);
        atom a[2];
        atom_setobj(a, x->patcher);
        atom_setsym(a + 1, _sym_nothing);
        x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 2, a);
    }
    if (!x->view) {
        object_free(x);
        return nullptr;
    }
    object_attach_byptr_register(x, x->view, _sym_nobox);
    object_attr_setobj(x->view, _sym_owner, &x->ob);
    return x->view;
}
