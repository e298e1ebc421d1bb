// The "projectview" box: the tree of a project window. For every patcher
// view that shows it, it makes a ProjectViewComponent over its model (the
// project) and hands it to the view, which owns it; "refresh" rebuilds every
// such tree from the model. The box holds no project state of its own.
// Main thread only.

#include "jpatcherlib/projects/ProjectViewComponent.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/errors.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <cstddef>
#include <vector>

namespace {

struct t_projectview {
    t_jbox box;
    object *model;     // the project the tree shows, not owned
    symbol *dragrole;  // the role of a row being dragged
    symbol *name;      // the dragged row's name
    object *view;      // the attached patcher view
    std::vector<juce::Component::SafePointer<ProjectViewComponent>> *trees;
};

kivclass *g_class = nullptr;

template <typename F> void each_tree(t_projectview *x, F f)
{
    for (auto &tree : *x->trees)
        if (tree)
            f(*tree);
}

// Only an object is taken: an address given as a number could point at
// anything, so it is refused.
long set_model(t_projectview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ)
        return -1;
    x->model = (object *)atom_getobj(argv);
    each_tree(x, [](ProjectViewComponent &t) { t.regenerateTree(); });
    return 0;
}

void pv_newpatcherview(t_projectview *x, object *view)
{
    auto *tree = new ProjectViewComponent(&x->box.b_ob, x->model);
    tree->setVisible(true);
    x->trees->emplace_back(tree);
    if (view)
        object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, tree);
}

void pv_patcherview_invis(t_projectview *x, object *view)
{
    object_detach_byptr(x, view);
    if (x->view == view)
        x->view = nullptr;
}

// A view that goes is let go, so that the box never reaches it again.
void pv_freepatcherview(t_projectview *x, object *view)
{
    if (view && x->view == view)
        pv_patcherview_invis(x, view);
}

void pv_patcherview_vis(t_projectview *x, object *view)
{
    object_attach_byptr_register(x, view, _sym_nobox);
    x->view = view;
}

// In the run-only program the tree fills its window: when the view it is
// attached to changes its visible canvas, the box takes that size.
void pv_fillview(t_projectview *x, symbol *msg, void *sender, void *data)
{
    static symbol *const s_visiblecanvasrect = _sym_visiblecanvasrect;
    if (!kiv_isrunonly() || msg != _sym_attr_modified || !sender || sender != x->view || !data ||
        (symbol *)object_method(data, _sym_getname) != s_visiblecanvasrect)
        return;
    double r[4] = {};
    if (object_attr_getdouble_array(sender, s_visiblecanvasrect, 4, r) != 4)
        return;
    double rect[4] = {0, 0, r[2], r[3]};
    object_attr_setdouble_array(&x->box.b_ob, _sym_patching_rect, 4, rect);
}

long pv_notify(t_projectview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    pv_fillview(x, msg, sender, data);
    return jbox_notify(&x->box, s, msg, sender, data);
}

void pv_size(t_projectview *x, double height)
{
    if (height >= 1) {
        ProjectViewComponent::itemHeight = (int)(height + 0.5);
        each_tree(x, [](ProjectViewComponent &t) {
            t.getTreeView().resized();
            t.repaint();
        });
    }
    jbox_redraw(&x->box);
}

void pv_refresh(t_projectview *x)
{
    each_tree(x, [](ProjectViewComponent &t) { t.regenerateTree(); });
    jbox_redraw(&x->box);
}

// Answered and written out: a drag asks its source for the name that way.
symbol *pv_getname(t_projectview *x, symbol **out)
{
    if (out)
        *out = x->name;
    return x->name;
}
void pv_setname(t_projectview *x, symbol *name) { x->name = name ? name : _sym_nothing; }

void pv_getselection(t_projectview *x, symbol **category, long *index)
{
    for (auto &tree : *x->trees)
        if (tree && tree->getSelection(category, index))
            return;
}

void pv_restoreselection(t_projectview *x, symbol *category, long index)
{
    each_tree(x, [&](ProjectViewComponent &t) { t.restoreSelection(category, index); });
}

void pv_deselect(t_projectview *x)
{
    each_tree(x, [](ProjectViewComponent &t) { t.deselectAll(); });
}

void *pv_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_projectview *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->dragrole = _sym_nothing;
    x->name = _sym_nothing;
    x->trees = new std::vector<juce::Component::SafePointer<ProjectViewComponent>>;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void pv_free(t_projectview *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    delete x->trees;
    jbox_free(&x->box);
}

}  // namespace

void projectview_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("projectview", as_method(pv_new), as_method(pv_free),
                            sizeof(t_projectview), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH);
    const class_methodentry messages[] = {
        {"notify", as_method(pv_notify), ATOM_CANT},
        {"newpatcherview", as_method(pv_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(pv_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(pv_patcherview_vis), ATOM_CANT},
        {"patcherview_invis", as_method(pv_patcherview_invis), ATOM_CANT},
        {"size", as_method(pv_size), ATOM_FLOAT},
        {"refresh", as_method(pv_refresh), 0},
        {"getname", as_method(pv_getname), ATOM_CANT},
        {"setname", as_method(pv_setname), ATOM_CANT},
        {"getselection", as_method(pv_getselection), ATOM_CANT},
        {"restoreselection", as_method(pv_restoreselection), ATOM_CANT},
        {"deselect", as_method(pv_deselect), 0},
    };
    class_addmethods(c, messages);
    class_addattr(c,
                  (object *)attr_offset_new("model", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                            as_method(set_model), offsetof(t_projectview, model)));
    class_addattr(c, (object *)attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_projectview, dragrole)));
    class_register(_sym_box, c);
    g_class = c;
}
