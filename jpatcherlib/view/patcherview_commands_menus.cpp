// The view's toolbar and menu services: which toolbar commands it shows
// (by the command groups of the interface definition and the patcher's own
// included and excluded items), refreshing its frame's toolbars, the
// palette's target marker, and the menus it fills (its parent patchers, the
// clippings) or pops up for its window. The menu model is the shell's,
// reached through the view's interface hooks. Main thread.

#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/view/canvas/PaletteTargetComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/PatcherviewFrame.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool in_group(const char *group, symbol *command)
{
    return viewif::commandgroup_contains(S(group), command) != 0;
}

// The inner patcher of a code-generating object.
bool is_generator(object *patcher)
{
    object *box = jpatcher_get_box(patcher);
    object *owner = box ? jbox_get_object(box) : nullptr;
    return owner && object_classname(owner) == S("morl.patcher");
}

bool contains(const std::vector<symbol *> &list, symbol *s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

long toolbarcommandvisible(t_patcherview *x, symbol *s, long flag)
{
    if (x->owner && zgetfn(x->owner, S("toolbarcommandvisible")))
        return (long)(intptr_t)object_method(x->owner, S("toolbarcommandvisible"), s,
                                             (void *)(intptr_t)flag);
    jpatcher_extra *extra = jpatcher_extra_get(jpatcher_cast(x->patcher));
    if (!s || !extra)
        return 1;
    const bool readonly = extra->noedit && !extra->editedabstraction;
    const bool generator = is_generator(x->patcher);
    bool hidden = in_group("patchereditor_hidden", s);
    if (readonly && !hidden)
        hidden = in_group("readonlypatcher_hidden", s);
    if (generator && !hidden)
        hidden = in_group("morleditor_hidden", s);
    if (readonly && hidden)
        hidden = !in_group("readonlypatcher", s);
    if (hidden && extra->project)
        hidden = !in_group("projecteditor", s);
    if (hidden && object_method(x->patcher, S("isintarsk")))
        hidden = !in_group("tarskeditor", s);
    if (hidden && generator) {
        symbol *space = jpatcher_get_classnamespace(x->patcher);
        const std::string group = std::string("morleditor_") + (space ? space->name : "");
        hidden = !in_group(group.c_str(), s);
    }
    if (flag == 0)
        return hidden ? 0 : 1;
    if (!generator && !hidden)
        hidden = in_group("default_excluded", s);
    if (hidden)
        return contains(extra->toolbaradditions, s) ? 1 : 0;
    return contains(extra->toolbarexclusions, s) ? 0 : 1;
}

void updatevisibletoolbarcommands(t_patcherview *x)
{
    if (x->frame)
        x->frame->updateToolbarItemPositions();
}

void invalidatetoolbar(t_patcherview *x)
{
    if (x->frame)
        x->frame->updateToolbarItems();
}

void refreshtoolbars(t_patcherview *x)
{
    if (x->toolbarvisible && x->frame)
        x->frame->updateToolbars();
}

// "showtarget" (flag, x, y): the palette's marker at a canvas point, or none.
void showtarget(t_patcherview *x, long flag, long px, long py)
{
    if (!x->component)
        return;
    if (flag)
        x->component->showTarget((int)px, (int)py);
    else
        x->component->hideTarget();
}

// "listparents" (menu, command): the patchers above this one, the top-level
// one first, each with its distance from the immediate parent as the
// value; then a separator.
void listparents(t_patcherview *x, t_jmenu *menu, t_jcommand *command)
{
    std::vector<object *> chain;
    for (object *p = jpatcher_get_parentpatcher(x->patcher); p; p = jpatcher_get_parentpatcher(p))
        chain.push_back(p);
    if (chain.empty() || !menu)
        return;
    for (size_t i = chain.size(); i-- > 0;) {
        symbol *name = jpatcher_get_name(chain[i]);
        if (!name || !*name->name)
            name = jpatcher_get_windowtitle(chain[i], nullptr);
        std::string text = name ? name->name : "";
        // Bracketed titles lose their brackets; the text is sized to fit.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        debracket(buffer.data());
        viewif::menu_addenum2(menu, command, S(buffer.data()), (long)i, nullptr);
    }
    viewif::menu_addseparator(menu);
}

void listclippings(t_patcherview *x, t_jmenu *menu, t_jcommand *command)
{
    viewif::listclippings(&x->ob, menu, command);
}

// "popupmenu" (menu, x, y): the menu for the view's window, or for the view
// itself when it has none; the chosen command's result.
long popupmenu(t_patcherview *x, t_jmenu *menu, long px, long py)
{
    object *window = nullptr;
    object_method(&x->ob, _sym_getwind, &window);
    return viewif::menu_popup(menu, window ? window : &x->ob, px, py, nullptr);
}

const class_methodentry kMenuMethods[] = {
    {"toolbarcommandvisible", as_method(toolbarcommandvisible), ATOM_CANT},
    {"updatevisibletoolbarcommands", as_method(updatevisibletoolbarcommands), ATOM_CANT},
    {"invalidatetoolbar", as_method(invalidatetoolbar), ATOM_CANT},
    {"refreshtoolbars", as_method(refreshtoolbars), ATOM_CANT},
    {"showtarget", as_method(showtarget), ATOM_CANT},
    {"listparents", as_method(listparents), ATOM_CANT},
    {"listclippings", as_method(listclippings), ATOM_CANT},
    {"popupmenu", as_method(popupmenu), ATOM_CANT},
};

}  // namespace

void patcherview_popupcontextmenu(object *view, const char *name, int sx, int sy)
{
    // The menu's commands go to the window's command target: a view shown
    // without a window offers none.
    t_patcherview *x = patcherview_cast(view);
    t_jmenu *menu = x && x->window ? viewif::menu_lookup(S(name)) : nullptr;
    if (menu)
        popupmenu(x, menu, sx, sy);
}

void patcherview_menus_addmethods(kivclass *c) { class_addmethods(c, kMenuMethods); }
