// The style renamer ("renamer", nobox): the small popup under the format
// palette that asks for a style name, made when the palette's style menu
// renames a style or names a new one. Enter, or the popup's own dismissal,
// hides it; a name typed by then that differs from the old one goes back to
// the palette as "stylerenamed". It frees itself once hidden. Main thread.

#include "jpatcherlib/formatpalette/formatpalette_internal.h"
#include "jpatcherlib/view/gestures/SearchEntry.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <string>

namespace {

struct t_renamer {
    object ob;
    object *comment, *entry;
    t_formatpalette *palette;  // null once the palette has gone
    object *patcher, *view;
    symbol *oldname, *newname;
};

kivclass *g_class = nullptr;

void hide(t_renamer *x)
{
    if (x->view)
        object_attr_setlong(x->view, _sym_visible, 0);
}

void free_later(t_renamer *x, symbol *, long, atom *) { object_free(&x->ob); }

// The popup went: hand the palette the new name, then go.
void finish(t_renamer *x)
{
    t_formatpalette *palette = x->palette;
    symbol *name = x->newname;
    if (palette) {
        palette->renamer = nullptr;
        if (name && name != x->oldname && *name->name)
            formatpalette_stylerenamed(palette, name);
    }
    x->palette = nullptr;
    // Not while the view that told us is still sending its notification.
    defer_low(x, as_method(free_later), nullptr, 0, nullptr);
}

long renamer_notify(t_renamer *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender == x->entry && msg == _sym_searchtext) {
        x->newname = (symbol *)data;
    } else if (sender == x->entry && msg == S("searchentry_enter")) {
        hide(x);
    } else if (sender == x->view && msg == _sym_attr_modified) {
        symbol *name = data ? (symbol *)object_method(data, _sym_getname) : nullptr;
        if (name == _sym_visible && !object_attr_getlong(x->view, _sym_visible))
            finish(x);
    } else if (msg == _sym_free && sender == x->patcher && !data) {
        x->patcher = nullptr;
        x->view = nullptr;
        x->comment = x->entry = nullptr;
    }
    return 0;
}

void *renamer_new(t_formatpalette *palette, symbol *name, long newstyle)
{
    auto *x = (t_renamer *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->palette = palette;
    x->oldname = name ? name : _sym_nothing;
    x->newname = nullptr;
    t_rect pr{};
    if (palette->view)
        patcherview_get_rect(palette->view, &pr);
    const t_jrgba bg = formatpalette_colour("formatpalette_renamer_background", {0.3, 0.3, 0.3, 1});
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@toolbarvisible 0 @noedit 1",
        pr.x, pr.y + 4, 260., pr.height - 4, bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_fromdictionary(d);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    t_dictionary *popup = dictionary_sprintf(
        "@followownerview 1 @autodismiss 1 @bordercolor 0.85 0.85 0.85 1.0 @borderthickness 0 "
        "@bordercornersize 0 @candragbackground 0 @toolbaroffset 0 @animationtime 350 "
        "@animationgrowpos 0 @positioninsidetoolbar 0 ");
    // The popup follows the view; the dictionary does not own it.
    if (popup)
        dictionary_appendobject_flags(popup, S("ownerview"), palette->targetview, 1);
    atom a[3];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, S("jpopupholder"));
    atom_setobj(a + 2, popup);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    if (popup)
        object_free(popup);
    if (x->view) {
        object_attr_setobj(x->view, _sym_owner, &x->ob);
        object_attach_byptr_register(x, x->view, _sym_nobox);
    }
    const std::string family = formatpalette_systemfont();
    const char *title = newstyle ? "Name New Style" : "Rename Style";
    x->comment = newobject_sprintf(x->patcher,
                                   "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f "
                                   "@fontname %s @fontsize 12. @fontface 1 @textcolor 0.9 0.9 0.9 "
                                   "1.0 @text %s",
                                   5., 3., 85., 20., family.c_str(),
                                   formatpalette_quoted(str_tr(title)).c_str());
    x->entry = newobject_sprintf(x->patcher,
                                 "@kivclass searchentry @patching_rect %.2f %.2f %.2f %.2f "
                                 "@deboss 0 @indent 3 @has_history_popup 0 @fontname %s "
                                 "@fontsize 12 @showmagnifier 0",
                                 100., 3., 150., 20., family.c_str());
    if (x->entry) {
        object_method(x->entry, S("setimmediate"), x->oldname);
        object_attach_byptr_register(x, x->entry, _sym_nobox);
    }
    if (x->view)
        object_attr_setlong(x->view, _sym_visible, 1);
    if (x->entry)
        object_method(x->entry, _sym_select);
    return x;
}

void renamer_free(t_renamer *x)
{
    if (x->palette)
        x->palette->renamer = nullptr;
    x->palette = nullptr;
    // The popup and its patcher go with the renamer, the popup first (it
    // holds a window of its own).
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        object_free(view);
    }
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

}  // namespace

void renamer_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("renamer", as_method(renamer_new), as_method(renamer_free),
                            sizeof(t_renamer), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(renamer_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
    searchentry_initclass();
}

object *renamer_open(t_formatpalette *palette, symbol *name, bool newstyle)
{
    if (!palette || !g_class)
        return nullptr;
    return (object *)object_new(_sym_nobox, S("renamer"), palette, name, (long)(newstyle ? 1 : 0));
}

void renamer_forgetpalette(object *renamer)
{
    if (renamer)
        ((t_renamer *)renamer)->palette = nullptr;
}
