// The save-as-template popup (see kiv/saveastemplate.h): a small locked
// patcher dropping out of the owner view's toolbar with a name field, the
// check box "Default for New Patchers" and the buttons Cancel and Save. One
// popup per owner view; Save, Cancel, a click outside it, a second toggle or
// the owner view going closes it. Main thread.

#include "kiv/saveastemplate.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/SearchEntry.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systemfont.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <algorithm>
#include <vector>

namespace {

// Opens one popup per owner view and takes it down again. The toggle call builds a patcher with
// its boxes, wraps it in a popup view and enters the result in g_open, where find() looks it up by
// view. The boxes report through notify, which keeps the name and the default flag current in the
// struct, so a release on Save only has to read them. Closes asked for by a click or a notice go
// through close_later, which takes the popup out of the table at once and leaves the freeing to
// the queue; a second toggle or a failed build frees directly.
struct t_saveastemplatewindow {
    object ob;
    object *patcher;  // the popup's patcher; freeing it frees its boxes
    object *popup;    // the popup view showing the patcher
    object *view;     // the owner patcher view
    object *root;     // the owner's root view, which holds the click screen
    object *field;    // the name field
    object *save;     // the Save click screen
    object *cancel;   // the Cancel click screen
    object *check;    // the default check box
    symbol *name;     // the name last reported by the field
    // 0 or 1, copied from the check box by notify and handed on when Save is released.
    long asdefault;
    char closing;  // a close is on its way
};

kivclass *g_class = nullptr;
// The popups find() may still answer. An entry goes when its close is asked for, not when it runs,
// so a toggle in between opens a new popup.
std::vector<t_saveastemplatewindow *> g_open;

constexpr double kWidth = 397, kHeight = 121;
const t_jrgba kBackground = {0.2, 0.2, 0.22, 1};

// Falls back to Arial when the preference gives no symbol or an empty one.
const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// Also runs for a popup whose build failed, which is not in g_open yet: remove then finds nothing
// and the erase covers an empty range.
void close_window(t_saveastemplatewindow *x)
{
    g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
    // The field and the check box are freed along with the patcher, so x lets go of them while
    // they still exist.
    for (object *o : {x->view, x->field, x->check})
        if (o)
            object_detach_byptr(x, o);
    toolbarpopup_free(&x->ob, x->root, x->popup, x->patcher);
    // Cleared before x itself is freed, so that nothing in it still points to the objects just
    // freed.
    x->patcher = x->popup = x->view = x->root = nullptr;
    x->field = x->save = x->cancel = x->check = nullptr;
    object_free(x);
}

// The form the queue calls; run_close passes null and zero for the arguments, which are not used.
void close_deferred(t_saveastemplatewindow *x, symbol *, long, atom *) { close_window(x); }

void close_later(t_saveastemplatewindow *x)
{
    // The answer is false when closing was already set, so a second request neither queues nor
    // erases again.
    if (toolbarpopup_closelater(&x->ob, &x->closing, as_method(close_deferred)))
        g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
}

// Senders are told apart by pointer, so a message from an object x does not hold falls through.
void *saveastemplatewindow_notify(t_saveastemplatewindow *x, symbol *, symbol *msg, void *sender,
                                  void *data)
{
    if (msg == _sym_free && sender == x->view) {
        object_detach_byptr(x, x->view);
        // root is dropped with the view, which makes toolbarpopup_free leave out the removal of
        // the click screen. With view null, a release on Save also saves nothing.
        x->view = x->root = nullptr;
        close_later(x);
    } else if (msg == _sym_free && (sender == x->patcher || sender == x->popup)) {
        // If only the popup view is going, patcher stays set and the queued close still frees it
        // with its boxes.
        if (sender == x->patcher)
            x->patcher = nullptr;
        x->popup = nullptr;
        close_later(x);
    } else if (msg == _sym_searchtext && sender == x->field) {
        // The notice carries the text as a symbol; null counts as an empty name.
        x->name = data ? (symbol *)data : _sym_nothing;
    } else if (msg == _sym_modified && sender == x->check) {
        long argc = 0;
        atom *argv = nullptr;
        // argv starts null, so the values come back in memory that is released below. An empty
        // answer reads as unchecked.
        object_getvalueof(x->check, &argc, &argv);
        x->asdefault = argc > 0 && atom_getlong(argv) ? 1 : 0;
        sysmem_freeptr(argv);
    }
    return nullptr;
}

void saveastemplatewindow_clickinscreen(t_saveastemplatewindow *x) { close_later(x); }

// Both click screens have x as their listener, so screen tells Save from Cancel. A release while a
// close is queued is ignored, so one popup cannot save twice.
void saveastemplatewindow_clickscreen_mouseup(t_saveastemplatewindow *x, object *screen, object *,
                                              long, double, double)
{
    if (x->closing || (screen != x->save && screen != x->cancel))
        return;
    if (screen == x->save && x->view) {
        if (object *patcher = patcherview_get_patcher(x->view))
            templates_savepatcher(patcher, x->name ? x->name->name : "", x->asdefault);
    }
    close_later(x);
}

kivclass *window_class()
{
    if (!g_class) {
        // The name field's class is made on first use, not at start-up.
        searchentry_initclass();
        // The class has no new or free method: the toggle allocates with object_alloc, and
        // close_window must release what x holds before object_free.
        g_class = class_new("saveastemplatewindow", nullptr, nullptr,
                            sizeof(t_saveastemplatewindow), nullptr, 0);
        class_addmethod(g_class, as_method(saveastemplatewindow_notify), "notify", ATOM_CANT, 0);
        class_addmethod(g_class, as_method(saveastemplatewindow_clickinscreen), "clickinscreen", 0);
        class_addmethod(g_class, as_method(saveastemplatewindow_clickscreen_mouseup),
                        "clickscreen_mouseup", ATOM_CANT, 0);
        class_register(_sym_box, g_class);
    }
    return g_class;
}

t_saveastemplatewindow *find(object *view)
{
    for (t_saveastemplatewindow *x : g_open)
        if (x->view == view)
            return x;
    return nullptr;
}

object *label(object *patcher, const char *rect, const char *colour, const char *text, long size,
              const char *font)
{
    return newobject_sprintf(patcher,
                             "@kivclass comment @patching_rect %s @textcolor %s @text \"%s\" "
                             "@fontsize %ld @fontname \"%s\"",
                             rect, colour, text, size, font);
}

// Lays a click screen over a label and makes x its listener. It answers the object inside the box,
// not the box, as that is what a release is compared with; null if the box could not be made.
object *click_screen(t_saveastemplatewindow *x, const char *rect)
{
    object *box = newobject_sprintf(x->patcher, "@kivclass clickscreen @patching_rect %s", rect);
    if (box)
        object_attr_setobj(jbox_get_object(box), S("listener"), &x->ob);
    return box ? jbox_get_object(box) : nullptr;
}

// Fails only when the patcher itself cannot be made. A missing box leaves its pointer null, and
// the later steps test for that.
bool make_patcher(t_saveastemplatewindow *x)
{
    double vr[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->view, _sym_rect, 4, vr);
    const t_jrgba &bg = kBackground;
    // Centres the popup on the owner's width at the owner's top edge: an owner at 100, 50 that is
    // 1000 wide gives a left edge of 100 + 500 - 198.5 = 401.5 and a top of 50.
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @toolbarvisible 0 @noedit 1",
        vr[0] + vr[2] / 2. - kWidth / 2., vr[1], kWidth, kHeight, str_tr("Palette"), bg.red,
        bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher)
        return false;

    const char *font = system_font();
    label(x->patcher, "12 10 127 22", "1. 1. 1. 1.", str_tr("Template Name"), 15, font);
    object *field = newobject_sprintf(x->patcher,
                                      "@kivclass searchentry @patching_rect 129 11 240 22 "
                                      "@fontsize 14 @fontname \"%s\" @has_history_popup 0 "
                                      "@showmagnifier 0",
                                      font);
    x->field = field ? jbox_get_object(field) : nullptr;
    object *check =
        newobject_sprintf(x->patcher, "@kivclass radiogroup @itemtype 1 @size 1 @bgcolor 0 0 0 0 "
                                      "@activecolor 1 1 1 1 @patching_rect 17 48 12 12");
    x->check = check ? jbox_get_object(check) : nullptr;
    label(x->patcher, "36 46 163 20", "0.85 0.85 0.85 1.", str_tr("Default for New Patchers"), 13,
          font);
    label(x->patcher, "249 82 61 22", "1. 1. 1. 1.", str_tr("Cancel"), 16, systemfontsym_light());
    label(x->patcher, "320 82 61 22", "1. 1. 1. 1.", str_tr("Save"), 16, systemfontsym_bold());
    // These rectangles repeat those of the two labels above, so a label and its click screen have
    // to be moved together.
    x->save = click_screen(x, "320 82 61 22");
    x->cancel = click_screen(x, "249 82 61 22");
    if (x->field) {
        // Attaching x is what brings the field's text notices to notify.
        object_attach_byptr_register(x, x->field, _sym_box);
        char proposed[KIV_PATH_MAX];
        saveastemplate_proposedname(patcherview_get_patcher(x->view), proposed, sizeof proposed);
        // The proposed name is what Save uses until the user types another.
        x->name = gensym(proposed);
        object_method(x->field, S("setimmediate"), x->name);
    }
    if (x->check)
        object_attach_byptr_register(x, x->check, _sym_box);
    return true;
}

// toolbarpopup_newview attaches x to the view it makes; toolbarpopup_free undoes that.
bool make_popup(t_saveastemplatewindow *x)
{
    x->popup = toolbarpopup_newview(x->patcher, x->view, &x->ob, 1);
    return x->popup != nullptr;
}

}  // namespace

KIV_EXPORT void saveastemplatewindow_initclass(void) { window_class(); }

// Answers 1 only when this call opened a popup; 0 means it closed one or could not make one.
KIV_EXPORT long saveastemplatewindow_toggle(object *view)
{
    if (!view)
        return 0;
    if (t_saveastemplatewindow *open = find(view)) {
        close_window(open);
        return 0;
    }
    auto *x = (t_saveastemplatewindow *)object_alloc(window_class());
    if (!x)
        return 0;
    // Set first, since make_patcher reads the owner's rectangle and the proposed name through it
    // and make_popup needs it too.
    x->view = view;
    x->name = _sym_nothing;
    if (!make_patcher(x) || !make_popup(x)) {
        close_window(x);
        return 0;
    }
    // Only a fully built popup gets this far, so the table and the owner's click screen never
    // refer to a half-made one.
    object_attach_byptr_register(x, view, _sym_nobox);
    g_open.push_back(x);
    x->root = toolbarpopup_addclickscreen(view, &x->ob);
    if (x->field)
        object_method(x->field, _sym_select);
    return 1;
}

// Null as well once a close is queued, since the popup has then left the table.
KIV_EXPORT object *saveastemplatewindow_patcher(object *view)
{
    t_saveastemplatewindow *x = view ? find(view) : nullptr;
    return x ? x->patcher : nullptr;
}
