// An inspector window dedicated to one object: made for it, brought forward
// when it is inspected again, and gone when the object or the window goes.
// Its edits set the object's attributes directly; the object hears each one
// as "inspectorchange" from the window it is attached to.

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atomcalls.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"

#include <array>
#include <map>

namespace {

// Opens and tracks one inspector window per inspected object. singleinspector_new shows the
// recorded window again, or builds a patcher, a list holding the one object and an inspector box,
// and enters the record in g_windows. Record and inspectee are attached to each other: the record
// hears the inspectee's free in single_notify, and the inspectee hears the changes that
// single_inspectorchange passes on. A free from the inspectee or the patcher ends the record,
// after its rectangle has gone into g_rects for the next window. singleinspector_initclass makes
// both maps, so it must run before the first lookup.
struct t_singleinspector {
    object ob;
    object *inspectee;
    object *patcher;  // owned
    t_inspector *box;
    t_objectlist *list;  // the inspectee alone
    char canshowattrs;
};

kivclass *g_class;
// One window per inspectee, and where each window was when it closed.
std::map<object *, t_singleinspector *> *g_windows;
// Entries outlive the t_singleinspector that wrote them; a later window for the same inspectee
// pointer starts from them.
std::map<object *, std::array<double, 4>> *g_rects;

void remember_rect(t_singleinspector *x)
{
    // The view's rectangle is preferred, with the patcher's own as the fallback when it has no
    // first view.
    object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(view ? view : x->patcher, _sym_rect, &count, &atoms);
    if (count >= 4)
        (*g_rects)[x->inspectee] = {atom_getfloat(atoms), atom_getfloat(atoms + 1),
                                    atom_getfloat(atoms + 2), atom_getfloat(atoms + 3)};
    // The attribute call allocated the atoms, so they are freed here even when fewer than four
    // came back and nothing was stored.
    if (atoms)
        sysmem_freeptr(atoms);
}

// The remembered rectangle, else the inspectee's own choice, else 300 x 400
// at (100, 100).
std::array<double, 4> client_rect(object *inspectee)
{
    auto it = g_rects->find(inspectee);
    if (it != g_rects->end())
        return it->second;
    double r[4] = {0, 0, 0, 0};
    if (object_getmethod(inspectee, _sym_inspector_rect))
        object_method(inspectee, _sym_inspector_rect, r, r + 1, r + 2, r + 3);
    // Each zero is replaced on its own: an answer of (0, 50, 0, 500) becomes 300 x 500 at (100,
    // 50). A remembered rectangle has already been returned above and skips this step.
    return {r[0] ? r[0] : 100., r[1] ? r[1] : 100., r[2] ? r[2] : 300., r[3] ? r[3] : 400.};
}

// Undoes the map entry and both attachments. single_notify nulls inspectee or box when that object
// is the one going, and the null makes this skip the matching detach.
void forget(t_singleinspector *x)
{
    if (x->inspectee) {
        g_windows->erase(x->inspectee);
        object_detach_byptr(x, x->inspectee);
        object_detach_byptr(x->inspectee, x);
    }
    if (x->box)
        object_detach_byptr(x, x->box);
    x->box = nullptr;
}

void single_free(t_singleinspector *x)
{
    forget(x);
    if (x->list)
        object_free(x->list);
    if (object *p = x->patcher) {
        // Cleared and detached before the free, so that the patcher's own free message cannot come
        // back to single_notify and free this record a second time.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

// Only free messages matter. A free from the box just drops the pointer; one from the patcher
// counts only when data is null.
void *single_notify(t_singleinspector *x, symbol *, symbol *msg, object *sender, void *data)
{
    if (msg != _sym_free)
        return nullptr;
    if (sender == (object *)x->box) {
        x->box = nullptr;
    } else if ((sender == x->patcher && !data) || sender == x->inspectee) {
        // The window closed, or its object went: the window goes too.
        remember_rect(x);
        // The sender is already being freed, so its pointer is nulled to keep single_free from
        // detaching or freeing it again. This has to follow remember_rect, which reads the patcher
        // and uses the inspectee as its key.
        if (sender == x->patcher)
            x->patcher = nullptr;
        else
            x->inspectee = nullptr, g_windows->erase(sender);
        object_free(x);
    }
    return nullptr;
}

// The box's change listener: the inspectee hears each direct change.
void single_inspectorchange(t_singleinspector *x, symbol *name)
{
    object_notify(x, _sym_inspectorchange, name);
}

object *single_getinspector(t_singleinspector *x) { return (object *)x->box; }

symbol *single_getcommontabname(t_singleinspector *x)
{
    // Stays null when the inspectee has no such method or does not fill it in; both cases end in
    // the "Color" tab.
    symbol *name = nullptr;
    if (object_getmethod(x->inspectee, S("inspector_getcommontabname")))
        object_method(x->inspectee, S("inspector_getcommontabname"), &name);
    return name ? name : S("Color");
}

}  // namespace

KIV_EXPORT object *singleinspector_new(object *inspectee)
{
    jinspector_initclass();
    if (!inspectee)
        return nullptr;
    auto it = g_windows->find(inspectee);
    if (it != g_windows->end()) {
        // A record is entered in the map even when its patcher could not be made, hence the check
        // before showing it.
        if (it->second->patcher)
            object_method(it->second->patcher, _sym_vis);
        return (object *)it->second;
    }
    t_singleinspector *x = (t_singleinspector *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->inspectee = inspectee;
    object_attach_byptr_register(x, inspectee, _sym_nobox);
    object_register(_sym_nobox, symbol_unique(), x);
    // The second direction of the link: without it the inspectee would not receive the
    // notifications sent by single_inspectorchange.
    object_attach_byptr(inspectee, x);
    std::array<double, 4> rect = client_rect(inspectee);
    symbol *toolbar = gensym("\"\"");
    if (object_getmethod(inspectee, _sym_inspector_toolbarid))
        object_method(inspectee, _sym_inspector_toolbarid, &toolbar);
    x->patcher = inspector_makepatcher((object *)x, rect.data(), toolbar);
    object *one[] = {inspectee};
    // Owned by the record and freed in single_free, after forget has let go of the box that was
    // built on it.
    x->list = objectlist_new(1, one);
    if (x->patcher)
        x->box = inspector_makeinspector((object *)x, x->patcher, x->list, 0, 0, 0);
    if (x->box) {
        jdataview_setautosizebottom(x->box->dv, 1);
        x->box->objtype = 0;
        // Routes the box's edits to single_inspectorchange.
        x->box->change_listener = (object *)x;
        // An inspectee with its own editor method gets the finished box before a view is selected
        // in it.
        if (object_getmethod(inspectee, _sym_inspector_editor))
            object_method(inspectee, _sym_inspector_editor, x->box);
        jinspector_selectview(x->box, 3);
    }
    symbol *title = nullptr;
    if (object_getmethod(inspectee, _sym_inspector_title))
        object_method(inspectee, _sym_inspector_title, &title);
    if (x->patcher) {
        jpatcher_set_title(x->patcher, title ? title : _sym_inspector);
        object_method(x->patcher, _sym_vis);
        // A window of settings (Preferences among them) is a dialog.
        object_method_parse(x->patcher, _sym_window, "flags closeonescape", nullptr);
        object_method_parse(x->patcher, _sym_window, "exec", nullptr);
    }
    (*g_windows)[inspectee] = x;
    return (object *)x;
}

void singleinspector_initclass(void)
{
    // Makes repeated calls harmless; a second run would replace both maps and lose the open
    // windows recorded in them.
    if (g_class)
        return;
    g_windows = new std::map<object *, t_singleinspector *>;
    g_rects = new std::map<object *, std::array<double, 4>>;
    kivclass *c =
        class_new("singleinspector", as_method(singleinspector_new), as_method(single_free),
                  sizeof(t_singleinspector), nullptr, ATOM_OBJ, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(single_notify), ATOM_CANT},
        {"inspectorchange", as_method(single_inspectorchange), ATOM_CANT},
        {"getinspector", as_method(single_getinspector), ATOM_CANT},
        {"getcommontabname", as_method(single_getcommontabname), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_addattr(c,
                  (object *)attr_offset_new("inspectee", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                            nullptr, offsetof(t_singleinspector, inspectee)));
    class_addattr(c, (object *)attr_offset_new("inspector_patcher", _sym_object,
                                               ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, offsetof(t_singleinspector, patcher)));
    class_addattr(c, (object *)attr_offset_new("canshowattrs", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_singleinspector, canshowattrs)));
    class_register(_sym_nobox, c);
    g_class = c;
}
