// The project window: a locked patcher titled with the project's document
// name, holding one "projectview" box whose model is the project. The
// project hears the window's patcher: when it is closed the project keeps
// the window's rectangle and forgets the view. A document named
// "NAME.kivproj" opened by the user (the command line, a drop, File > Open)
// opens its project and shows this window. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/base/layerhooks.h"
#include "jpatcherlib/shell/listwindow.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/project.h"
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
    p->state->view = view;
    p->state->window = patcher;
    object_attach_byptr_register(p, patcher, _sym_nobox);
    return patcher;
}

}  // namespace

void window_show(t_project *p)
{
    if (!p->state->window && !make_window(p))
        return;
    object_method(p->state->window, _sym_vis);
    // The window's menu commands reach the project.
    if (object *view = jpatcher_get_firstview(p->state->window))
        object_attr_setobj(view, _sym_owner, &p->ob);
}

void window_forget(t_project *p, object *sender)
{
    if (!p->state->window || sender != p->state->window)
        return;
    double rect[4] = {0, 0, 0, 0};
    object *first = jpatcher_get_firstview(p->state->window);
    long count = 0;
    atom *av = nullptr;
    if (first && object_attr_getvalueof(first, gensym("rect"), &count, &av) == 0 && count == 4) {
        for (int i = 0; i < 4; i++)
            rect[i] = atom_getfloat(av + i);
        if (rect[2] > 0)
            p->state->viewrect = {rect[0], rect[1], rect[2], rect[3]};
    }
    if (av)
        sysmem_freeptr(av);
    object_detach_byptr(p, p->state->window);
    p->state->window = nullptr;
    p->state->view = nullptr;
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
    if (t_project *p = as_project(project))
        window_show(p);
    return project ? 1 : 0;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.project_open = open_document;
    return true;
}();

}  // namespace

}  // namespace kivproject
