// The table windows' shared parts (listwindow.h).

#include "jpatcherlib/shell/listwindow.h"
#include "jpatcherlib/shell/jwind.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <string>

namespace {

// Makes the patcher and single box of a table window, remembers where the window stood, and sets
// up the viewer box class shown in it. listwindow_make builds the patcher from the kept rectangle,
// attaches the owner to it, then makes the box and attaches the owner to the box's object. From
// there the window ends in one of two ways: the owner passes a "free" notice to listwindow_gone,
// or goes first and calls listwindow_release. A null patcher in the record means closed. On the
// viewer's side, listwindow_newviewer must run before listwindow_newdataview, which reads the
// box's font.
object *new_patcher(const double rect[4], const char *title)
{
    // The title is quoted so that a translation with spaces stays one atom.
    std::string quoted = "\"";
    for (const char *c = gensym_tr(title)->name; *c; ++c) {
        // A quote or backslash in the title would end or distort the quoted atom, so each gets a
        // backslash: the title A "b" goes into the text as "A \"b\"".
        if (*c == '"' || *c == '\\')
            quoted += '\\';
        quoted += *c;
    }
    quoted += '"';
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor 1. 1. 1. 1. @presentation 0 "
                  "@noedit 1 @toolbarid \"\"",
                  rect[0], rect[1], rect[2], rect[3], quoted.c_str());
    long n = 0;
    atom *av = nullptr;
    // The parse allocates the atoms, so they are freed below once the dictionary has been filled
    // from them.
    if (atom_setparse(&n, &av, text) != 0)
        return nullptr;
    t_dictionary *d = dictionary_new();
    attr_args_dictionary(d, (short)n, av);
    sysmem_freeptr(av);
    return jwind_newfixedpatcher(d);
}

// The box starts at 0, 0 because the window's left and top are its own position, not one inside
// the patcher: a rectangle of 300, 200, 400, 250 gives a patching_rect of 0, 0, 400, 250. Answers
// null when the text makes no dictionary.
object *new_box(object *patcher, const double rect[4], const char *classname, const char *attrs)
{
    symbol *font = preferences_defaultsystemfontname();
    t_dictionary *box =
        dictionary_sprintf("@kivclass %s @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t%s",
                           classname, 0., 0., rect[2], rect[3], font ? font->name : "Arial", attrs);
    if (!box)
        return nullptr;
    t_dictionary *d = dictionary_new();
    // The box's dictionary goes into the outer one under the box key, and only the outer one is
    // freed afterwards.
    dictionary_appenddictionary(d, _sym_box, (object *)box);
    object *made = newobject_fromdictionary(patcher, d);
    object_free(d);
    return made;
}

// Where the window stands: its view's rectangle while it has one; a window
// that has closed has no view left, and its patcher keeps where it stood.
void keep_rect(t_listwindow *w)
{
    t_rect r;
    object *view = w->patcher ? jpatcher_get_firstview(w->patcher) : nullptr;
    // The patcher's own rectangle counts only when there is no view and its width is above zero.
    // When neither source answers, the rectangle already kept stays as it was.
    if ((view && patcherview_get_rect(view, &r) == 0) ||
        (!view && w->patcher && jpatcher_get_rect(w->patcher, &r) == 0 && r.width > 0)) {
        w->rect[0] = r.x;
        w->rect[1] = r.y;
        w->rect[2] = r.width;
        w->rect[3] = r.height;
    }
}

// The setter of the "dv" attribute: it refuses every write, so that neither a dictionary nor a
// message can replace the data view pointer.
long readonly_set(void *, void *, long, atom *) { return KIV_ERR_GENERIC; }

}  // namespace

// The record's rectangle must be filled in before the call. A box that cannot be made still
// answers 0: the window is then open but empty, with a null viewer, and the other functions here
// allow for that.
long listwindow_make(t_listwindow *w, object *owner, const char *title, const char *classname,
                     const char *attrs)
{
    w->patcher = new_patcher(w->rect, title);
    w->viewer = nullptr;
    if (!w->patcher)
        return -1;
    // A patcher without a name cannot be attached to until it has one.
    if (object_attach_byptr(owner, w->patcher) != 0) {
        object_register(_sym_nobox, symbol_unique(), w->patcher);
        object_attach_byptr(owner, w->patcher);
    }
    object *box = new_box(w->patcher, w->rect, classname, attrs);
    w->viewer = box ? jbox_get_object(box) : nullptr;
    if (!w->viewer)
        object_error(owner, "could not make %s", classname);
    else
        object_attach_byptr(owner, w->viewer);
    return 0;
}

bool listwindow_gone(t_listwindow *w, object *owner, symbol *msg, void *sender)
{
    if (msg != _sym_free || !sender)
        return false;
    // The box can go while its window stays, so only the viewer pointer is dropped and the owner
    // is not told to free itself.
    if (sender == w->viewer) {
        object_detach_byptr(owner, w->viewer);
        w->viewer = nullptr;
        return false;
    }
    if (sender != w->patcher)
        return false;
    // The rectangle is read through the patcher pointer, so this has to come before that pointer
    // is cleared.
    keep_rect(w);
    object_detach_byptr(owner, w->patcher);
    w->patcher = nullptr;
    w->viewer = nullptr;
    return true;
}

void listwindow_release(t_listwindow *w, object *owner)
{
    if (w->viewer)
        object_detach_byptr(owner, w->viewer);
    w->viewer = nullptr;
    if (object *p = w->patcher) {
        // Detaching and clearing come before the free, so the owner, already on its way out, is
        // not sent the patcher's "free" notice and cannot start a second teardown.
        object_detach_byptr(owner, p);
        w->patcher = nullptr;
        object_free(p);
    }
}

long listwindow_getrect(t_listwindow *w, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc_array(4, count, atoms, &alloc) != 0 || *count < 4)
        return KIV_ERR_OUT_OF_MEM;
    // The current place is read into a copy, so asking for the preference while the window is open
    // leaves the record as it is.
    t_listwindow now = *w;
    keep_rect(&now);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*atoms + i, now.rect[i]);
    *count = 4;
    return 0;
}

// Changes only the kept rectangle: a window already open does not move, and the next
// listwindow_make uses the new values. Atoms after the fourth are ignored.
long listwindow_setrect(t_listwindow *w, long count, atom *atoms)
{
    if (count < 4 || !atoms)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        w->rect[i] = atom_getfloat(atoms + i);
    return 0;
}

namespace {

void viewer_newpatcherview(t_listviewer *x, object *pv)
{
    jdataview_patchervis(x->dv, pv, &x->box.b_ob);
}

void viewer_freepatcherview(t_listviewer *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

long viewer_notify(t_listviewer *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

long viewer_containersizechange(t_listviewer *x, double *neww, double *newh, double width,
                                double height)
{
    // The box keeps its left and top and takes what remains: at 10, 20 in a window of 400 by 250
    // it becomes 390 by 230.
    t_rect r = x->box.b_patching_rect;
    r.width = width - r.x;
    r.height = height - r.y;
    jbox_set_patching_rect(&x->box.b_ob, &r);
    if (neww)
        *neww = r.width;
    if (newh)
        *newh = r.height;
    return 1;
}

}  // namespace

// The class's struct must begin with t_listviewer, since the offset of "dv" is taken from there.
// The row height lies in each viewer's own fields, so its offset comes from the caller.
// jbox_initclass runs before the defaults because patching_rect is one of the box's attributes.
void listwindow_initviewerclass(kivclass *c, long rowheightoffset)
{
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(viewer_notify), ATOM_CANT},
        {"newpatcherview", as_method(viewer_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(viewer_freepatcherview), ATOM_CANT},
        {"containersizechange", as_method(viewer_containersizechange), ATOM_CANT},
    };
    class_addmethods(c, messages);
    if (t_attr *attr = attr_offset_new("dv", _sym_object, 0, nullptr, as_method(readonly_set),
                                       (long)offsetof(t_listviewer, dv)))
        class_addattr(c, (object *)attr);
    if (t_attr *attr =
            attr_offset_new("rowheight", _sym_float64, 0, nullptr, nullptr, rowheightoffset))
        class_addattr(c, (object *)attr);
    class_attr_addattr_parse(c, gensym("rowheight"), "default", _sym_float64, 0, "18");
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
}

// The offset must be that of four doubles in a row. A null default adds the attribute without one.
void listwindow_addcolour(kivclass *c, const char *name, long offset, const char *def)
{
    if (t_attr *attr = attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                             as_method(jgraphics_attr_setrgba), 0, offset))
        class_addattr(c, (object *)attr);
    if (def)
        class_attr_addattr_parse(c, gensym(name), "default", _sym_float64, 0, def);
}

long listwindow_newviewer(t_listviewer *x, t_dictionary *d, long argc, atom *argv)
{
    long err = jbox_new(&x->box, 71, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // The dictionary's attributes are applied after jbox_new has set up the box they write to.
    // This happens whatever jbox_new answered, and its answer is still what the caller gets.
    attr_dictionary_process(x, d);
    return err;
}

t_jdataview *listwindow_newdataview(t_listviewer *x, double rowheight)
{
    t_jdataview *dv = x->dv = jdataview_new();
    jdataview_setclient(dv, &x->box.b_ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    // The height is cut to a whole number: 18.6 gives rows of 18.
    jdataview_setheight(dv, (long)rowheight);
    if (x->box.b_fontname)
        jdataview_setfontname(dv, x->box.b_fontname);
    if (x->box.b_fontsize > 0)
        jdataview_setfontsize(dv, x->box.b_fontsize);
    jdataview_setdragenabled(dv, 0);
    return dv;
}

void *listwindow_row(void *row, kivclass *rowclass)
{
    auto *o = (object *)row;
    // The order of the tests matters: null first, then the magic number, and only then the class,
    // which can be asked of a real object only.
    return o && rowclass && o->magic == OBJECT_MAGIC && object_class(o) == rowclass ? o : nullptr;
}

void listwindow_lookcolour(const char *name, t_jrgba *c, t_jrgba fallback)
{
    if (jcolor_getcolor(gensym(name), c, nullptr) != 0)
        *c = fallback;
}

void listwindow_copytext(char *dest, long size, const char *src)
{
    if (dest && size > 0)
        std::snprintf(dest, (size_t)size, "%s", src ? src : "");
}
