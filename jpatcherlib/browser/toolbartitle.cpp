// The "toolbartitle" item object (nobox): a toolbar makes it by class name
// with its toolbar item component and control definition, asks it for its
// component once, and it repaints that component when the watched patcher's
// "title" changes. Main thread only.

#include "jpatcherlib/browser/ToolbarTitleComponent.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

// Ties a toolbar item to the patcher whose title it shows. The toolbar creates the object, then
// asks for the component, and that request also finds the patcher through the item's view and
// attaches to it. From then on the patcher's notices arrive in title_notify, which repaints the
// component or forgets the patcher. The component may be deleted first, so it is reached through a
// safe pointer.
struct t_toolbartitle {
    object ob;
    juce::Component *owner;  // the toolbar item component; not owned
    void *control;
    juce::Component::SafePointer<ToolbarTitleComponent> *component;  // owned by the toolbar
    object *patcher;                                                 // attached, not owned
};

kivclass *g_class = nullptr;

void *title_new(juce::Component *owner, void *control)
{
    auto *x = (t_toolbartitle *)object_alloc(g_class);
    if (x) {
        x->owner = owner;
        x->control = control;
        x->component = new juce::Component::SafePointer<ToolbarTitleComponent>;
    }
    return x;
}

// Deletes the safe pointer's holder, not the component it refers to.
void title_free(t_toolbartitle *x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    delete x->component;
}

void *title_createcomponent(t_toolbartitle *x, juce::Component **out)
{
    auto *c = new ToolbarTitleComponent(x->owner, x, x->control);
    *x->component = c;
    if (out)
        *out = c;
    // An owner of another type, or one without a view, still gets its component, but no patcher is
    // watched.
    auto *item = dynamic_cast<PatcherToolbarItemComponent *>(x->owner);
    object *view = item ? item->getPatcherview() : nullptr;
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    // Asking again for the same patcher must not attach twice; a different one replaces the old
    // attachment.
    if (patcher && patcher != x->patcher) {
        if (x->patcher)
            object_detach_byptr(x, x->patcher);
        x->patcher = patcher;
        object_attach_byptr_register(x, patcher, _sym_nobox);
    }
    return c;
}

void *title_notify(t_toolbartitle *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The null test matters because a null sender would otherwise equal an unset patcher.
    if (sender != x->patcher || !x->patcher)
        return nullptr;
    if (msg == _sym_free) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
    } else if (msg == _sym_attr_modified && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_title) {
        // The toolbar may have deleted the component already; the safe pointer is then null and
        // the change is ignored.
        if (ToolbarTitleComponent *c = x->component->getComponent())
            c->repaint();
    }
    return nullptr;
}

}  // namespace

void toolbartitle_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("toolbartitle", as_method(title_new), as_method(title_free),
                            sizeof(t_toolbartitle), nullptr, ATOM_CANT, 0);
    const class_methodentry messages[] = {
        {"createcomponent", as_method(title_createcomponent), ATOM_CANT},
        {"notify", as_method(title_notify), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
}
