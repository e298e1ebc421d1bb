// The dependency viewer of a patcher: a "dependencies" controller kept in
// the patcher's object extension under "dependencies_editor", a locked
// window patcher and one "dpviewer" box filling it, whose data view lists
// the patcher's dependencies (name, type, sources). Externals and files
// known only from a listed folder are hidden unless asked for; explicit
// entries always show. The window's rectangle and both options live in a
// "dependencyprefrences" object in the patcher's extension while the
// patcher lives. Main thread only.

#include "kiv/dependencyviewer.h"

#include "jpatcherlib/projects/toolwindow.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/objects/callcast.h"
#include "jpatcherlib/projects/commandtable.h"
#include "core/objects/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dependencylist.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kivproject::Command;
using kivproject::commands_add;
using kivproject::commands_update;

symbol *S(const char *s) { return gensym(s); }

struct t_dependencies;

struct t_dpviewer {
    t_jbox box;
    t_jdataview *dv;
    double rowheight;
    t_dependencies *controller;
};

// What the controller remembers of a closed window.
struct t_dependencyprefs {
    object ob;
    double rect[4];
    char showobjects, showfoldercontents;
};

struct t_dependencies {
    object ob;
    object *window;  // owned
    t_dpviewer *viewer;
    object *owner;  // heard, not owned
    t_dependencylist *list;
    std::vector<t_dependency *> *rows;  // the visible records; row id = position + 1
    char showobjects, showfoldercontents;
};

kivclass *g_controller = nullptr, *g_viewer = nullptr, *g_prefs = nullptr;

// ---- Rows ----

bool hidden(const t_dependencies *x, const t_dependency *d)
{
    if (d->flags & DEPENDENCY_FLAG_EXPLICIT)
        return false;
    if (!x->showobjects && (d->type == FOUR_CHAR_CODE('i', 'L', 'a', 'F') ||
                            d->type == FOUR_CHAR_CODE('i', 'L', 'a', 'X') ||
                            d->type == FOUR_CHAR_CODE('k', 'v', '6', '4')))
        return true;
    return !x->showfoldercontents && (d->flags & DEPENDENCY_FLAG_FROMONLYFOLDER);
}

t_dependency *row_record(t_dependencies *x, void *row)
{
    auto id = (size_t)(intptr_t)row;
    return x && id >= 1 && id <= x->rows->size() ? (*x->rows)[id - 1] : nullptr;
}

void update(t_dependencies *x)
{
    if (x->list)
        dependencylist_refresh(x->list);
    else if (x->owner)
        x->list = dependencylist_new(x->owner);
    x->rows->clear();
    for (long i = 0, n = x->list ? dependencylist_getsize(x->list) : 0; i < n; i++)
        if (t_dependency *d = dependencylist_getindex(x->list, i); d && !hidden(x, d))
            x->rows->push_back(d);
    t_jdataview *dv = x->viewer ? x->viewer->dv : nullptr;
    if (!dv)
        return;
    long shown = jdataview_getnumrows(dv), wanted = (long)x->rows->size();
    for (long i = shown; i < wanted; i++)
        jdataview_addrow(dv, (void *)(intptr_t)(i + 1));
    for (long i = shown; i > wanted; i--)
        jdataview_deleterow(dv, (void *)(intptr_t)i);
    if (shown == wanted)
        for (long i = 1; i <= wanted; i++)
            jdataview_redrawrow(dv, (void *)(intptr_t)i);
    jdataview_resort(dv);
}

// ---- Cell texts ----

std::string sources_text(const t_dependency *d)
{
    std::string out;
    long n = 0;
    atom *av = nullptr;
    if (d->sources)
        atomarray_getatoms(d->sources, &n, &av);
    for (long i = 0; i < n; i++) {
        std::string s = atom_getsym(av + i)->name;
        if (size_t cut = s.find(".kivpat"); cut != std::string::npos)
            s.resize(cut);
        if (!out.empty())
            out += ' ';
        out += s;
    }
    return out;
}

std::string type_text(const t_dependency *d)
{
    if (!d->path)
        return gensym_tr(d->type == FOUR_CHAR_CODE('f', 'o', 'l', 'd') ? "folder" : "missing")
            ->name;
    symbol *kind = nullptr;
    if (filekind_getname(d->name->name, d->path, &kind) != 0 || !kind || !kind->name[0])
        return gensym_tr("unknown")->name;
    if (kind == S("object"))
        return gensym_tr("object (third-party)")->name;
    return kind->name;
}

std::string dependency_celltext(t_dependency *d, symbol *column)
{
    if (column == S("name"))
        return d->name ? d->name->name : "";
    if (column == S("type"))
        return type_text(d);
    if (column == S("sources"))
        return sources_text(d);
    return {};
}

void viewer_getcelltext(t_dpviewer *x, symbol *column, void *row, char *text, long maxlen)
{
    t_dependency *d = row_record(x->controller, row);
    std::snprintf(text, (size_t)maxlen, "%s", d ? dependency_celltext(d, column).c_str() : "");
}

void viewer_newpatcherview(t_dpviewer *x, object *pv)
{
    jdataview_patchervis(x->dv, pv, &x->box.b_ob);
}

void viewer_freepatcherview(t_dpviewer *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

long viewer_containersizechange(t_dpviewer *x, double *neww, double *newh, double width,
                                double height)
{
    return jdataview_containersizechange(&x->box.b_ob, neww, newh, 1, 1, width, height);
}

long viewer_notify(t_dpviewer *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

struct Column {
    const char *name, *label;
    long width, maxwidth;
};
const Column kColumns[] = {
    {"name", "Name", 250, 450}, {"type", "Type", 120, 250}, {"sources", "Sources", 120, 250}};

void *viewer_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_dpviewer *)object_alloc(g_viewer);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->rowheight = 14;
    attr_dictionary_process(x, d);
    t_jdataview *dv = x->dv = jdataview_new();
    jdataview_setclient(dv, &x->box.b_ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_setheight(dv, (long)(x->rowheight + 0.5));
    if (x->box.b_fontname)
        jdataview_setfontname(dv, x->box.b_fontname);
    if (x->box.b_fontsize > 0)
        jdataview_setfontsize(dv, x->box.b_fontsize);
    for (const Column &c : kColumns)
        if (t_jcolumn *col = jdataview_addcolumn(dv, S(c.name), nullptr)) {
            jcolumn_setlabel(col, gensym_tr(c.label));
            jcolumn_setwidth(col, c.width);
            jcolumn_setminwidth(col, 35);
            jcolumn_setmaxwidth(col, c.maxwidth);
            jcolumn_sethideable(col, 1);
        }
    jbox_ready(&x->box);
    return x;
}

void viewer_free(t_dpviewer *x)
{
    if (x->dv)
        object_free(x->dv);
    jbox_free(&x->box);
}

// ---- The controller ----

t_dependencyprefs *stored_prefs(object *owner)
{
    object *o = nullptr;
    if (object_obex_lookup(owner, S("dependencies_editor_prefs"), &o) != 0 || !o ||
        object_class(o) != g_prefs)
        return nullptr;
    return (t_dependencyprefs *)o;
}

symbol *owner_name(object *owner)
{
    // A document's patcher may have no name of its own: its title or its
    // file's name stands in.
    symbol *name = jpatcher_get_name(owner);
    if (!name || name == _sym_nothing)
        name = jpatcher_get_title(owner);
    if (!name || name == _sym_nothing)
        name = jpatcher_get_filename(owner);
    return name ? name : _sym_nothing;
}

void controller_free(t_dependencies *x)
{
    if (x->owner) {
        object_obex_storeflags(x->owner, S("dependencies_editor"), nullptr, 1);
        object_detach_byptr(x, x->owner);
    }
    if (object *w = x->window) {
        x->window = nullptr;
        object_detach_byptr(x, w);
        object_free(w);
    }
    if (x->list)
        object_free(x->list);
    delete x->rows;
}

// The window keeps its rectangle and options for the next opening.
void keep_prefs(t_dependencies *x)
{
    if (!x->owner || !x->window)
        return;
    auto *prefs = (t_dependencyprefs *)object_alloc(g_prefs);
    if (!prefs)
        return;
    t_rect r = {200, 100, 585, 380};
    if (object *view = jpatcher_get_firstview(x->window))
        patcherview_get_rect(view, &r);
    prefs->rect[0] = r.x;
    prefs->rect[1] = r.y;
    prefs->rect[2] = r.width;
    prefs->rect[3] = r.height;
    prefs->showobjects = x->showobjects;
    prefs->showfoldercontents = x->showfoldercontents;
    // Storing over the last rectangle releases it.
    object_obex_store(x->owner, S("dependencies_editor_prefs"), &prefs->ob);
}

long controller_notify(t_dependencies *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym_free)
        return 0;
    if (sender == x->window) {
        keep_prefs(x);
        object_detach_byptr(x, x->window);
        x->window = nullptr;
        object_free(x);
    } else if (sender == x->owner) {
        object_detach_byptr(x, x->owner);
        x->owner = nullptr;
        object_free(x);
    }
    return 0;
}

long selected_count(t_dependencies *x)
{
    return x->viewer && x->viewer->dv ? jdataview_selectedrowcount(x->viewer->dv) : 0;
}

long do_update(t_dependencies *x, symbol *, long, atom *, atom *)
{
    update(x);
    return 0;
}

long do_showobjects(t_dependencies *x, symbol *, long, atom *, atom *)
{
    x->showobjects = !x->showobjects;
    update(x);
    return 0;
}

long do_showfoldercontents(t_dependencies *x, symbol *, long, atom *, atom *)
{
    x->showfoldercontents = !x->showfoldercontents;
    update(x);
    return 0;
}

long do_revealinfinder(t_dependencies *x, symbol *, long, atom *, atom *)
{
    void **rows = x->viewer && x->viewer->dv ? jdataview_getselectedrows(x->viewer->dv) : nullptr;
    for (long i = 0, n = selected_count(x); rows && i < n; i++)
        if (t_dependency *d = row_record(x, rows[i]); d && d->path) {
            if (object *ws = (object *)object_new(_sym_nobox, S("workspace"))) {
                object_method(ws, S("revealinfinder"), (void *)(intptr_t)d->path, d->name);
                object_free(ws);
            }
            break;
        }
    if (rows)
        sysmem_freeptr(rows);
    return 0;
}

long always(t_dependencies *, symbol *) { return 1; }
long with_selection(t_dependencies *x, symbol *) { return selected_count(x) > 0 ? 1 : 0; }

const Command kCommands[] = {
    {"updatedependencies", as_method(do_update), as_method(always)},
    {"showobjects", as_method(do_showobjects), as_method(always)},
    {"showfoldercontents", as_method(do_showfoldercontents), as_method(always)},
    {"revealinfinder", as_method(do_revealinfinder), as_method(with_selection)},
};

long controller_updatecommand(t_dependencies *x, symbol *command, long *handled)
{
    return commands_update(&x->ob, kCommands, command, handled);
}

object *controller_getviewer(t_dependencies *x)
{
    return x->viewer ? &x->viewer->box.b_ob : nullptr;
}

void *controller_alloc(symbol *, long, atom *) { return object_alloc(g_controller); }

void initclasses()
{
    if (g_controller)
        return;
    dependency_initclass();
    dependencylist_initclass();
    jdataview_initclass();
    g_prefs =
        class_new("dependencyprefrences", nullptr, nullptr, sizeof(t_dependencyprefs), nullptr, 0);
    class_register(_sym_nobox, g_prefs);

    kivclass *v = class_new("dpviewer", as_method(viewer_new), as_method(viewer_free),
                            sizeof(t_dpviewer), nullptr, ATOM_GIMME, 0);
    v->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(v, 0x42000);
    const class_methodentry viewer_messages[] = {
        {"notify", as_method(viewer_notify), ATOM_CANT},
        {"newpatcherview", as_method(viewer_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(viewer_freepatcherview), ATOM_CANT},
        {"containersizechange", as_method(viewer_containersizechange), ATOM_CANT},
        {"getcelltext", as_method(viewer_getcelltext), ATOM_CANT},
    };
    class_addmethods(v, viewer_messages);
    class_addattr(v, (object *)attr_offset_new("dv", S("object"), ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, offsetof(t_dpviewer, dv)));
    class_addattr(v, (object *)attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                               offsetof(t_dpviewer, rowheight)));
    class_register(_sym_box, v);
    g_viewer = v;

    kivclass *c = class_new("dependencies", as_method(controller_alloc), as_method(controller_free),
                            sizeof(t_dependencies), nullptr, ATOM_GIMME, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(controller_notify), ATOM_CANT},
        {"updatecommand", as_method(controller_updatecommand), ATOM_CANT},
        {"getviewer", as_method(controller_getviewer), ATOM_CANT},
    };
    class_addmethods(c, messages);
    commands_add(c, kCommands);
    class_register(_sym_nobox, c);
    g_controller = c;
}

t_dependencies *controller_new(object *owner)
{
    auto *x = (t_dependencies *)object_new_typed(_sym_nobox, S("dependencies"), 0, nullptr);
    if (!x)
        return nullptr;
    x->rows = new std::vector<t_dependency *>;
    x->owner = owner;
    double rect[4] = {200, 100, 585, 380};
    if (t_dependencyprefs *prefs = stored_prefs(owner)) {
        std::memcpy(rect, prefs->rect, sizeof rect);
        x->showobjects = prefs->showobjects;
        x->showfoldercontents = prefs->showfoldercontents;
    }
    char title[1024];
    std::snprintf(title, sizeof title, gensym_tr("%s Dependencies")->name, owner_name(owner)->name);
    const double background[4] = {1., 1., 1., 1.};
    x->window = toolwindow_newpatcher(rect, background, "dependencieswindow", title, &x->ob);
    if (!x->window) {
        object_free(x);
        return nullptr;
    }
    object *box = newobject_sprintf(x->window,
                                    "@kivclass dpviewer @patching_rect %.6f %.6f %.6f %.6f "
                                    "@fontname Arial \t\t@fontsize 14. @rowheight 22.",
                                    0., 0., rect[2], rect[3]);
    x->viewer = box ? (t_dpviewer *)jbox_get_object(box) : nullptr;
    if (!x->viewer)
        error("could not make dpviewer");
    else
        x->viewer->controller = x;
    object_attach_byptr_register(x, owner, _sym_nobox);
    return x;
}

}  // namespace

KIV_EXPORT void dependencies_show(object *patcher)
{
    if (!patcher)
        return;
    initclasses();
    object *stored = nullptr;
    t_dependencies *x = nullptr;
    if (object_obex_lookup(patcher, S("dependencies_editor"), &stored) == 0 && stored &&
        object_class(stored) == g_controller)
        x = (t_dependencies *)stored;
    if (!x) {
        x = controller_new(patcher);
        if (!x)
            return;
        // Kept, not owned: the controller goes by itself when the patcher does.
        object_obex_storeflags(patcher, S("dependencies_editor"), &x->ob, 1);
        object_method(x->window, _sym_vis);
        if (object *view = jpatcher_get_firstview(x->window))
            object_attr_setobj(view, _sym_owner, x);
    } else {
        object_method(x->window, _sym_vis);
    }
    update(x);
}

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_patcherview_popup_hooks.dependencies_show = dependencies_show;
    return true;
}();

}  // namespace
