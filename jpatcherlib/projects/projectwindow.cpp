// The project window: a locked patcher titled with the project's document
// name, holding one "projectview" box whose model is the project. The
// project hears the window's patcher: when it is closed the project keeps
// the window's rectangle and forgets the view. A document named
// "NAME.kivproj" opened by the user (the command line, a drop, File > Open)
// opens its project and shows this window. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/internal/layerhooks.h"
#include "jpatcherlib/projects/toolwindow.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/project.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <string>

void projectview_initclass();

namespace kivproject {

namespace {

object *make_window(t_project *p)
{
    projectview_initclass();
    const std::vector<double> &r = p->state->viewrect;
    const double background[4] = {0.17, 0.17, 0.17, 1.};
    char title[KIV_PATH_MAX + 16];
    std::snprintf(title, sizeof title, "%s.kivproj", p->name->name);
    object *patcher = toolwindow_newpatcher(r.data(), background, "projectwindow", title, nullptr);
    if (!patcher)
        return nullptr;
    object *box = newobject_sprintf(
        patcher, "@kivclass projectview @patching_rect %.6f %.6f %.6f %.6f", 0., 0., r[2], r[3]);
    object *view = box ? jbox_get_object(box) : nullptr;
    if (!view) {
        object_error(&p->ob, "could not make the project window's view");
        object_free(patcher);
        return nullptr;
    }
    atom model;
    atom_setobj(&model, &p->ob);
    object_attr_setvalueof(view, gensym("model"), 1, &model);
    // Below the tree, hidden until asked for: a one-point divider and the
    // selected row's details, whose "show parent(s)" link comes back to the
    // project.
    p->state->divider = newobject_sprintf(
        patcher, "@kivclass panel @patching_rect 0. 0. %.6f 1. @bgcolor 0.4 0.4 0.4 1.", r[2]);
    p->state->details =
        newobject_sprintf(patcher,
                          "@kivclass markup @patching_rect 0. 0. %.6f 119. @bgcolor 0.2 0.2 0.2 1. "
                          "@textcolor 0.91 0.91 0.91 1.",
                          r[2]);
    if (object *text = p->state->details ? jbox_get_object(p->state->details) : nullptr) {
        object_attr_setobj(text, gensym("listener"), &p->ob);
        object_attr_setsym(text, gensym("listenermessage"), gensym("linkaction"));
        atom element[6];
        atom_setsym(element, gensym("showparents"));
        atom_setsym(element + 1, gensym("showparents"));
        for (int i = 2; i < 6; i++)
            atom_setlong(element + i, i == 2 || i == 5 ? 1 : 0);
        object_method_typed(text, gensym("define_element"), 6, element, nullptr);
    }
    p->state->viewbox = box;
    p->state->view = view;
    p->state->window = patcher;
    object_attach_byptr_register(p, patcher, _sym_nobox);
    window_layout(p);
    return patcher;
}

}  // namespace

void window_layout(t_project *p)
{
    State &s = *p->state;
    if (!s.window)
        return;
    // The view's rectangle while the window is open; the kept one else.
    if (object *first = jpatcher_get_firstview(s.window)) {
        long count = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(first, _sym_rect, &count, &av) == 0 && count == 4 &&
            atom_getfloat(av + 2) > 0)
            s.viewrect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                          atom_getfloat(av + 3)};
        if (av)
            sysmem_freeptr(av);
    }
    double w = s.viewrect[2], h = s.viewrect[3];
    if (s.viewbox) {
        t_rect r = {0, 0, w, s.detailsvisible ? h - 120 : h};
        jbox_set_patching_rect(s.viewbox, &r);
    }
    if (s.divider) {
        t_rect r = {0, h - 118, w + 1, 1};
        jbox_set_patching_rect(s.divider, &r);
        jbox_set_hidden(s.divider, s.detailsvisible ? 0 : 1);
    }
    if (s.details) {
        t_rect r = {0, h - 117, w + 1, 119};
        jbox_set_patching_rect(s.details, &r);
        jbox_set_hidden(s.details, s.detailsvisible ? 0 : 1);
    }
}

void window_show(t_project *p)
{
    if (!p->state->window && !make_window(p))
        return;
    object_method(p->state->window, _sym_vis);
    // The window's menu commands reach the project, and its size lays the
    // window out again.
    if (object *view = jpatcher_get_firstview(p->state->window)) {
        object_attr_setobj(view, _sym_owner, &p->ob);
        if (view != p->state->firstview) {
            object_attach_byptr_register(p, view, _sym_nobox);
            p->state->firstview = view;
        }
    }
    window_layout(p);
}

bool window_resized(t_project *p, void *sender, symbol *msg, void *data)
{
    if (!p->state->firstview || sender != p->state->firstview || msg != _sym_attr_modified)
        return false;
    if (data && object_method((object *)data, _sym_getname) == _sym_rect)
        window_layout(p);
    return true;
}

void window_forget(t_project *p, object *sender)
{
    if (!p->state->window || sender != p->state->window)
        return;
    double rect[4] = {0, 0, 0, 0};
    object *first = jpatcher_get_firstview(p->state->window);
    long count = 0;
    atom *av = nullptr;
    if (first && object_attr_getvalueof(first, _sym_rect, &count, &av) == 0 && count == 4) {
        for (int i = 0; i < 4; i++)
            rect[i] = atom_getfloat(av + i);
        if (rect[2] > 0)
            p->state->viewrect = {rect[0], rect[1], rect[2], rect[3]};
    }
    if (av)
        sysmem_freeptr(av);
    if (p->state->firstview)
        object_detach_byptr(p, p->state->firstview);
    object_detach_byptr(p, p->state->window);
    p->state->window = nullptr;
    p->state->view = nullptr;
    p->state->viewbox = p->state->divider = p->state->details = nullptr;
    p->state->firstview = nullptr;
}

void window_close(t_project *p)
{
    if (object *window = p->state->window) {
        window_forget(p, window);
        object_free(window);
    }
}

namespace {

// Opens the project of a document the user asked for and shows its window.
long open_document(const char *name, short path)
{
    object *project = project_load(name, path);
    if (t_project *p = as_project(project)) {
        window_show(p);
        recent_add(name, path, FOUR_CHAR_CODE('m', 'P', 'r', 'j'));
    }
    return project ? 1 : 0;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.project_open = open_document;
    return true;
}();

}  // namespace

}  // namespace kivproject
