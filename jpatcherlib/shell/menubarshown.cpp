// Whether the program's windows show their menu bar. This system's menu bar
// is the one each top-level window carries under its title, so the "kiv"
// receiver's "hidemenubar" and "showmenubar" take it off every window and
// put it back; windows made while it is hidden open without it. Main thread.

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "jpatcherlib/shell/KivMenuModel.h"
#include "jpatcherlib/shell/KivTopLevelWindow.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

void jwind_menubarhandlers(void);

namespace {

bool g_shown = true;

void *kiv_hidemenubar(t_kiv *)
{
    jwind_showmenubar(0);
    return nullptr;
}

void *kiv_showmenubar(t_kiv *)
{
    jwind_showmenubar(1);
    return nullptr;
}

}  // namespace

void jwind_menubarhandlers(void)
{
    kivobj_sethandler("hidemenubar", as_method(kiv_hidemenubar));
    kivobj_sethandler("showmenubar", as_method(kiv_showmenubar));
}

KIV_BEGIN_C

KIV_EXPORT void jwind_showmenubar(long show)
{
    g_shown = show != 0;
    // The bar's model is made with the first window that shows it, not here.
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i); w && w->window) {
            w->window->setMenuBar(g_shown ? KivMenuModel::getInstance() : nullptr,
                                  KivMenuModel::barHeight);
            w->window->updateSizeLimits();
        }
}

KIV_EXPORT long jwind_menubarisshown(void) { return g_shown ? 1 : 0; }

KIV_EXPORT long jwind_hasmenubar(t_jwind *w)
{
    return w && w->window && w->window->getMenuBarComponent() ? 1 : 0;
}

KIV_END_C
