// The tool windows' tables, viewer boxes and controllers (toolviewer.h).

#include "jpatcherlib/projectwindows/toolviewer.h"

#include "core/internal/callcast.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/translation.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

// Builds, shows and takes down tool windows, each made of a controller, its window patcher and a
// viewer box holding a table. toolwindow_open fills a new controller's owner, window and viewer,
// and toolwindow_show files it under a key in the owner so that the next call finds it. When
// either patcher is freed, toolwindow_freed clears that side's pointer and frees the controller;
// toolwindow_release then lets go of whichever side is still set. The viewer pointer, and the
// table inside it, can be null while the window works, so both are tested before use.
t_jdataview *toolwindow_newtable(object *client, double rowheight, symbol *fontname,
                                 double fontsize, std::span<const ToolColumn> columns)
{
    t_jdataview *dv = jdataview_new();
    if (!dv)
        return nullptr;
    jdataview_setclient(dv, client);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    // Rounds to the nearest whole height: 14.6 becomes 15, 14.4 becomes 14.
    jdataview_setheight(dv, (long)(rowheight + 0.5));
    if (fontname)
        jdataview_setfontname(dv, fontname);
    if (fontsize > 0)
        jdataview_setfontsize(dv, fontsize);
    // A column the table refuses is skipped and the others are still made.
    for (const ToolColumn &c : columns)
        if (t_jcolumn *col = jdataview_addcolumn(dv, gensym(c.name), nullptr)) {
            jcolumn_setlabel(col, gensym_tr(c.label));
            jcolumn_setwidth(col, c.width);
            jcolumn_setminwidth(col, 35);
            jcolumn_setmaxwidth(col, c.maxwidth);
            jcolumn_sethideable(col, 1);
        }
    return dv;
}

symbol *toolwindow_ownername(object *owner)
{
    symbol *name = jpatcher_get_name(owner);
    if (!name || name == _sym_nothing)
        name = jpatcher_get_title(owner);
    if (!name || name == _sym_nothing)
        name = jpatcher_get_filename(owner);
    // The file name may still be null here, so callers always get a symbol, at worst the empty
    // one.
    return name ? name : _sym_nothing;
}

object *toolwindow_stored(object *owner, const char *key, kivclass *c)
{
    object *o = nullptr;
    // The exact class test lets callers cast the result; an object of another class under the key
    // counts as none.
    if (!owner || object_obex_lookup(owner, gensym(key), &o) != 0 || !o || object_class(o) != c)
        return nullptr;
    return o;
}

void toolwindow_getrect(object *window, double rect[4])
{
    object *view = window ? jpatcher_get_firstview(window) : nullptr;
    t_rect r{};
    // Leaves before the first write, so a caller can fill rect with defaults beforehand and keep
    // them on failure.
    if (!view || patcherview_get_rect(view, &r) != 0)
        return;
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
}

ToolController *toolwindow_show(object *owner, const char *key, kivclass *c,
                                ToolController *(*make)(object *owner))
{
    // The cast relies on c being a class whose records begin with a ToolController.
    if (auto *x = (ToolController *)toolwindow_stored(owner, key, c)) {
        object_method(x->window, _sym_vis);
        return x;
    }
    ToolController *x = make(owner);
    if (!x)
        return nullptr;
    // Kept, not owned: the controller goes by itself when the patcher does.
    object_obex_storeflags(owner, gensym(key), &x->ob, 1);
    object_method(x->window, _sym_vis);
    if (object *view = jpatcher_get_firstview(x->window))
        object_attr_setobj(view, _sym_owner, x);
    return x;
}

void toolwindow_release(ToolController *x, const char *key)
{
    // Null when the owner went first: toolwindow_freed has already detached it, and its extension
    // must not be touched.
    if (x->owner) {
        // Without this, the next toolwindow_show would find a freed controller under the key.
        object_obex_storeflags(x->owner, gensym(key), nullptr, 1);
        object_detach_byptr(x, x->owner);
    }
    if (object *w = x->window) {
        // Cleared and detached before the free, so that the window's own "free" message cannot
        // match in toolwindow_freed and free the controller a second time.
        x->window = nullptr;
        object_detach_byptr(x, w);
        object_free(w);
    }
}

void toolwindow_freed(ToolController *x, symbol *msg, void *sender, void (*keep)(ToolController *x))
{
    if (msg != _sym_free)
        return;
    if (sender == x->window) {
        // Runs while x->window is still set, so keep can read the closing window's state.
        keep(x);
        object_detach_byptr(x, x->window);
        // The window is already being freed; a pointer left here would make toolwindow_release
        // free it again. After object_free the controller is gone, so nothing may use x once this
        // function returns.
        x->window = nullptr;
        object_free(x);
    } else if (sender == x->owner) {
        // Here the window stays set, so that toolwindow_release still frees it; keep is not called
        // on this path.
        object_detach_byptr(x, x->owner);
        x->owner = nullptr;
        object_free(x);
    }
}

object *toolwindow_newviewer(object *window, const char *boxclass, const double rect[4])
{
    // Only the width and height of rect are used, as the box sits at the window's own origin:
    // {100, 80, 400, 300} gives a patching_rect of 0 0 400 300.
    object *box = newobject_sprintf(window,
                                    "@kivclass %s @patching_rect %.6f %.6f %.6f %.6f "
                                    "@fontname Arial \t\t@fontsize 14. @rowheight 22.",
                                    boxclass, 0., 0., rect[2], rect[3]);
    object *viewer = box ? jbox_get_object(box) : nullptr;
    if (!viewer)
        error("could not make %s", boxclass);
    return viewer;
}

namespace {

void viewer_free(ToolViewer *x)
{
    // The table goes before the box because the box is its client; it is null when it could not be
    // made.
    if (x->dv)
        object_free(x->dv);
    jbox_free(&x->box);
}

void viewer_newpatcherview(ToolViewer *x, object *pv)
{
    jdataview_patchervis(x->dv, pv, &x->box.b_ob);
}

void viewer_freepatcherview(ToolViewer *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

long viewer_containersizechange(ToolViewer *x, double *neww, double *newh, double width,
                                double height)
{
    return jdataview_containersizechange(&x->box.b_ob, neww, newh, 1, 1, width, height);
}

long viewer_notify(ToolViewer *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

}  // namespace

kivclass *toolwindow_viewerclass(const char *name, method make,
                                 std::span<const class_methodentry> messages)
{
    kivclass *v =
        class_new(name, make, as_method(viewer_free), sizeof(ToolViewer), nullptr, ATOM_GIMME, 0);
    v->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(v, 0x42000);
    const class_methodentry common[] = {
        {"notify", as_method(viewer_notify), ATOM_CANT},
        {"newpatcherview", as_method(viewer_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(viewer_freepatcherview), ATOM_CANT},
        {"containersizechange", as_method(viewer_containersizechange), ATOM_CANT},
    };
    class_addmethods(v, common);
    class_addmethods(v, messages);
    // Exposes the table for reading by name, while "rowheight" below can be set, which is how the
    // value in the box's creation text reaches the record.
    class_addattr(v, (object *)attr_offset_new("dv", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, offsetof(ToolViewer, dv)));
    class_addattr(v, (object *)attr_offset_new("rowheight", _sym_float64, 0, nullptr, nullptr,
                                               offsetof(ToolViewer, rowheight)));
    class_register(_sym_box, v);
    return v;
}

ToolViewer *toolwindow_viewer_new(kivclass *c, long argc, atom *argv,
                                  std::span<const ToolColumn> columns)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    auto *x = d ? (ToolViewer *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    // The box is its own object, so jbox_get_object in toolwindow_newviewer returns this same
    // record and toolwindow_open can cast it to a ToolViewer.
    x->box.b_object = &x->box.b_ob;
    // A default, set before the dictionary is read so that a given value wins: with "@rowheight
    // 22." the table below gets 22, otherwise 14. The table must come after that step, since it
    // takes the row height and font from the box.
    x->rowheight = 14;
    attr_dictionary_process(x, d);
    x->dv = toolwindow_newtable(&x->box.b_ob, x->rowheight, x->box.b_fontname, x->box.b_fontsize,
                                columns);
    jbox_ready(&x->box);
    return x;
}

namespace {

object *controller_getviewer(ToolController *x)
{
    // Tested first, because a window can be open without a viewer.
    return x->viewer ? &x->viewer->box.b_ob : nullptr;
}

}  // namespace

kivclass *toolwindow_controllerclass(const char *name, method make, method free, long size,
                                     std::span<const class_methodentry> messages,
                                     std::span<const kivproject::Command> commands)
{
    kivclass *c = class_new(name, make, free, size, nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(controller_getviewer), "getviewer", ATOM_CANT, 0);
    class_addmethods(c, messages);
    kivproject::commands_add(c, commands);
    class_register(_sym_nobox, c);
    return c;
}

bool toolwindow_open(ToolController *x, object *owner, const double rect[4], const char *toolbarid,
                     const char *title, const char *viewerclass)
{
    const double background[4] = {1., 1., 1., 1.};
    // Set before anything can fail: after a false return the owner is filled in, though not
    // attached, and the window is null.
    x->owner = owner;
    x->window = toolwindow_newpatcher(rect, background, toolbarid, title, &x->ob);
    if (!x->window)
        return false;
    x->viewer = (ToolViewer *)toolwindow_newviewer(x->window, viewerclass, rect);
    // A missing viewer does not fail the call; the window opens empty.
    if (x->viewer)
        x->viewer->controller = x;
    // Attached last, so a failed window leaves no attachment behind; from here the owner's "free"
    // message reaches the controller.
    object_attach_byptr_register(x, owner, _sym_nobox);
    return true;
}

long toolwindow_selectedcount(ToolController *x)
{
    return x->viewer && x->viewer->dv ? jdataview_selectedrowcount(x->viewer->dv) : 0;
}

void *toolwindow_firstselected(ToolController *x)
{
    void **rows = x->viewer && x->viewer->dv ? jdataview_getselectedrows(x->viewer->dv) : nullptr;
    // The first row is copied out before the array, which is the caller's to free, is released.
    // The count guards against reading an array with no rows.
    void *first = rows && toolwindow_selectedcount(x) > 0 ? rows[0] : nullptr;
    if (rows)
        sysmem_freeptr(rows);
    return first;
}

long toolwindow_withselection(ToolController *x, symbol *)
{
    return toolwindow_selectedcount(x) > 0 ? 1 : 0;
}

void toolwindow_reveal(short path, symbol *name)
{
    if (object *ws = (object *)object_new(_sym_nobox, _sym_workspace)) {
        // The folder number is widened to pointer size because the message's arguments are passed
        // untyped. The workspace object lives for this one call.
        object_method(ws, _sym_revealinfinder, (void *)(intptr_t)path, name);
        object_free(ws);
    }
}
