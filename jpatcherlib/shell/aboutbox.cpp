// The About window: the "sysabout" object ("nobox") owns a locked patcher
// built by code: the picture over the whole window and, above it, the
// window's own panel box with the version line, the button that copies the
// support report to the clipboard (through a hidden message box) and the
// notice text (AboutBoxPanel). One
// instance, made at the first sysabout_show; closing the window frees only
// the patcher, and the next show builds it again. Main thread.

#include "core/internal/callcast.h"
#include "jpatcherlib/shell/AboutBoxPanel.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysabout_window.h"

namespace {

struct t_sysabout {
    object ob;
    object *patcher;       // the About patcher, or null once its window closed
    void *update_checker;  // null: no update checker makes an object here
};

kivclass *g_class = nullptr;
t_sysabout *g_instance = nullptr;

constexpr double kWidth = 492.0, kHeight = 444.0;

void window_message(object *patcher, const char *a, const char *b)
{
    atom args[2];
    atom_setsym(args, gensym(a));
    long n = 1;
    if (b) {
        atom_setsym(args + 1, gensym(b));
        n = 2;
    }
    object_method_typed(patcher, _sym_window, n, args, nullptr);
}

object *build(t_sysabout *x)
{
    t_rect display{};
    jmonitor_getdisplayrect(0, 0, &display);
    double left = display.x + display.width / 2 - kWidth / 2;
    double top = display.y + display.height / 2 - kHeight / 2;
    t_dictionary *d =
        dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid \"\"",
                           left, top, kWidth, kHeight);
    // The window is exactly the picture's size: nothing to scroll.
    object *patcher = jwind_newfixedpatcher(d);
    if (!patcher)
        return nullptr;
    object_attr_setsym(patcher, _sym_title, _sym_space);
    object_attr_setlong(patcher, _sym_noedit, 1);
    window_message(patcher, "flags", "nozoom");
    window_message(patcher, "flags", "nominimize");
    window_message(patcher, "flags", "nogrow");
    window_message(patcher, "flags", "closeonescape");
    window_message(patcher, "exec", nullptr);
    object_attach_byptr_register(x, patcher, _sym_nobox);

    newobject_sprintf(patcher,
                      "@kivclass svgcolor @patching_rect 0. 0. %.1f %.1f "
                      "@filename aboutbox.svg @ignoreclick 0 @nodrag 1 @freesize 1",
                      kWidth, kHeight);
    // The version line, the button and the notice stand over the picture;
    // the button's click leaves the panel's outlet for the hidden message
    // that asks the receiver for the support report.
    newobject_sprintf(patcher,
                      "@kivclass sysaboutpanel @varname about_tb @patching_rect 0. 0. %.1f %.1f",
                      kWidth, kHeight);
    newobject_sprintf(patcher,
                      "@kivclass message @varname about_mm @patching_rect 301. 239. 180. 32. "
                      "@hidden 1 @text \"; kiv copysupportinfotoclipboard\"");
    atom cord[6];
    atom_setsym(cord, _sym_hidden);
    atom_setsym(cord + 1, _sym_connect);
    atom_setsym(cord + 2, gensym("about_tb"));
    atom_setlong(cord + 3, 0);
    atom_setsym(cord + 4, gensym("about_mm"));
    atom_setlong(cord + 5, 0);
    object_method_typed(patcher, _sym_script, 6, cord, nullptr);
    return patcher;
}

long sysabout_notify(t_sysabout *x, symbol *, symbol *msg, object *sender, void *)
{
    if (msg == _sym_free && sender == x->patcher)
        x->patcher = nullptr;
    return 0;
}

long sysabout_updatecommand(t_sysabout *x, symbol *command, long *enabled)
{
    if (enabled)
        *enabled = 1;
    return object_commandenabled(x, command);
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void sysabout_initclass(void)
{
    if (g_class)
        return;
    aboutboxpanel_initclass();
    kivclass *c = class_new("sysabout", as_method(sysabout_new), as_method(sysabout_free),
                            sizeof(t_sysabout), nullptr, 0);
    class_addmethod(c, as_method(sysabout_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(sysabout_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
}

KIV_EXPORT void *sysabout_new(void)
{
    auto *x = (t_sysabout *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->update_checker = nullptr;
    x->patcher = build(x);
    return x;
}

KIV_EXPORT void sysabout_free(void *instance)
{
    auto *x = (t_sysabout *)instance;
    if (x->update_checker)
        object_free(x->update_checker);
    x->update_checker = nullptr;
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (g_instance == x)
        g_instance = nullptr;
}

KIV_EXPORT void sysabout_show(void)
{
    sysabout_initclass();
    if (!g_instance)
        g_instance = (t_sysabout *)object_new(_sym_nobox, gensym("sysabout"));
    else if (!g_instance->patcher)
        g_instance->patcher = build(g_instance);
    if (!g_instance || !g_instance->patcher)
        return;
    object_method(g_instance->patcher, _sym_vis);
    if (object *view = jpatcher_get_firstview(g_instance->patcher))
        object_attr_setobj(view, _sym_owner, (object *)g_instance);
    if (g_instance->update_checker)
        kivupdatechecker_startcheck(g_instance->update_checker);
}

KIV_END_C
