// The box and inlet context menus with the quick reference (see the
// header). The item lists come from the quick reference's enumerators and
// belong to the menu until it goes; a chosen command is sent the way the
// interface definition's menus send it, to the object its target names for
// the view's window.

#include "jpatcherlib/view/gestures/QuickReferenceMenu.h"

#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/quickref.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <string>

namespace {

QuickReferenceMenu *g_open = nullptr;
long g_inletmenu_inlet = 0;  // the inlet of the inlet menu open now (menus are modal)

// The inlet menu's enumerations: the quick reference's item texts; the
// attributes' icons are left out (the menu frees only the arrays).
void enum_inletmessages(object *, object *box, long *count, symbol ***names, void **icons,
                        void **data, long *keep)
{
    *count = 0;
    *names = nullptr;
    if (icons)
        *icons = nullptr;
    if (data)
        *data = nullptr;
    if (keep)
        *keep = 0;
    jbox_quickref_enumerate_messages(box, count, names, g_inletmenu_inlet);
}

void enum_inletattributes(object *, object *box, long *count, symbol ***names, void **icons,
                          void **data, long *keep)
{
    *count = 0;
    *names = nullptr;
    t_jsurface **images = nullptr;
    jbox_quickref_enumerate_attributes(box, count, names, &images);
    for (long i = 0; images && i < *count; i++)
        if (images[i])
            jgraphics_surface_destroy(images[i]);
    sysmem_freeptr(images);
    if (icons)
        *icons = nullptr;
    if (data)
        *data = nullptr;
    if (keep)
        *keep = 0;
}

symbol *name_of(symbol *item);

// A choice: (item index, item text, box, data); the box made sends the
// message or edits the attribute into the inlet the menu was for.
void inletmenu_chosen(object *view, symbol *, long argc, atom *argv)
{
    if (argc < 3)
        return;
    symbol *text = atom_getsym(argv + 1);
    object *box = (object *)atom_getobj(argv + 2);
    if (box && text && *text->name)
        jbox_quickref_makeobject(box, view, g_inletmenu_inlet, name_of(text));
}

void item_callback(void *arg, const char *text, long id, long, long, long submenu, void *component)
{
    auto *menu = static_cast<QuickReferenceMenu *>(arg);
    if (menu && menu == g_open)
        menu->track(submenu ? nullptr : text, id, component);
}

// The first word of an item text: its message or attribute name.
symbol *name_of(symbol *item)
{
    const char *t = item ? item->name : "";
    return gensym(std::string(t, std::strcspn(t, " ")).c_str());
}

object *window_of(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    return x ? x->window : nullptr;
}

// The object a command of the definition goes to for the window: the
// window's owner, the window, or the object bound to the target's name.
object *command_receiver(t_jcommand *command, object *window)
{
    symbol *target = viewif::command_gettarget(command);
    if (target == _sym_owner)
        return window ? (object *)object_method(window, _sym_getassoc) : nullptr;
    if (target == _sym_window)
        return window;
    return target && *target->name ? (object *)target->thing : nullptr;
}

}  // namespace

void quickref_inletmenu_setinlet(long inlet) { g_inletmenu_inlet = inlet; }

void quickref_inletmenu_addmethods(kivclass *c)
{
    class_addmethod(c, as_method(enum_inletmessages), "enuminletmessages", ATOM_CANT, 0);
    class_addmethod(c, as_method(enum_inletattributes), "enuminletattributes", ATOM_CANT, 0);
    class_addmethod(c, as_method(inletmenu_chosen), "inletmessages", ATOM_GIMME, 0);
    class_addmethod(c, as_method(inletmenu_chosen), "inletattributes", ATOM_GIMME, 0);
}

QuickReferenceMenu::QuickReferenceMenu(object *b, object *v, long i, bool withCommands)
    : box(b), view(v), inlet(i), popup(jpopupmenu_create())
{
    object *o = box ? jbox_get_object(box) : nullptr;
    if (o)
        jpopupmenu_addheader(popup, object_classname(o)->name);
    if (withCommands)
        addCommands();
    addQuickReference();
}

QuickReferenceMenu::~QuickReferenceMenu()
{
    if (g_open == this) {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        g_open = nullptr;
    }
    jpopupmenu_destroy(popup);
    for (t_jsurface *icon : icons)
        jgraphics_surface_destroy(icon);
}

void QuickReferenceMenu::addCommands()
{
    t_jmenu *menu = viewif::menu_lookup(_sym_boxcontextmenu);
    object *window = window_of(view);
    for (long row = 1, n = viewif::menu_getitemcount(menu); row <= n; row++) {
        t_jmenuitem *item = viewif::menu_getitem(menu, row);
        t_jcommand *command = viewif::menuitem_getcommand(item);
        if (viewif::menuitem_getkind(item) == 3 || !command) {
            if (!commands.empty())
                jpopupmenu_addseperator(popup);
            continue;
        }
        symbol *label = viewif::command_getlabel(command);
        // -1 (cannot tell) counts as enabled, as in the definition's menus.
        const bool enabled = window && viewif::command_getenable(command, window) != 0;
        commands.push_back(command);
        jpopupmenu_additem(popup, (int)commands.size(), label ? label->name : "", nullptr, 0,
                           enabled ? 0 : 1, nullptr);
    }
    if (!commands.empty())
        jpopupmenu_addseperator(popup);
}

void QuickReferenceMenu::addQuickReference()
{
    long count = 0;
    symbol **items = nullptr;
    jbox_quickref_enumerate_messages(box, &count, &items, inlet);
    messages.assign(items, items + count);
    sysmem_freeptr(items);

    t_jsurface **images = nullptr;
    items = nullptr;
    count = 0;
    jbox_quickref_enumerate_attributes(box, &count, &items, &images);
    attributes.assign(items, items + count);
    if (images)
        icons.assign(images, images + count);
    sysmem_freeptr(items);
    sysmem_freeptr(images);

    auto add = [&](const char *title, const std::vector<symbol *> &texts, int base, bool iconic) {
        if (texts.empty())
            return;
        t_jpopupmenu *sub = jpopupmenu_create();
        for (size_t k = 0; k < texts.size(); k++)
            jpopupmenu_additem(sub, base + (int)k, texts[k]->name, nullptr, 0, 0,
                               iconic && k < icons.size() ? icons[k] : nullptr);
        jpopupmenu_addsubmenu(popup, title, sub, 0);
        jpopupmenu_destroy(sub);
    };
    add("Attributes", attributes, attributeBase, true);
    add("Messages", messages, messageBase, false);
}

void QuickReferenceMenu::showAt(int screenX, int screenY)
{
    // Nothing to choose, no menu.
    if (commands.empty() && messages.empty() && attributes.empty())
        return;
    g_open = this;
    jpopupmenu_setitemcallback(item_callback, this);
    const int chosen = jpopupmenu_popup(popup, t_pt{(double)screenX, (double)screenY}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    g_open = nullptr;
    if (tracking) {
        jclue_clear();
        tracking = false;
    }
    if (chosen)
        choose(chosen);
}

bool QuickReferenceMenu::choose(int id)
{
    if (id >= attributeBase && id - attributeBase < (int)attributes.size()) {
        jbox_quickref_makeobject(box, view, inlet,
                                 name_of(attributes[(size_t)(id - attributeBase)]));
        return true;
    }
    if (id >= messageBase && id - messageBase < (int)messages.size()) {
        jbox_quickref_makeobject(box, view, inlet, name_of(messages[(size_t)(id - messageBase)]));
        return true;
    }
    if (id < 1 || id > (int)commands.size())
        return false;
    t_jcommand *command = commands[(size_t)id - 1];
    object *window = window_of(view);
    object *receiver = command_receiver(command, window);
    symbol *message = viewif::command_getmessage(command);
    if (receiver && message) {
        atom a, answer;
        atom_setlong(&a, id);
        object_method_typed(receiver, message, 1, &a, &answer);
    }
    return true;
}

void QuickReferenceMenu::track(const char *text, long id, void *component)
{
    symbol *section = nullptr;
    if (text && id >= attributeBase && id - attributeBase < (long)attributes.size())
        section = _sym_attributes;
    else if (text && id >= messageBase && id - messageBase < (long)messages.size())
        section = _sym_methods;
    if (!section) {
        jclue_clear();
        tracking = false;
        return;
    }
    tracking = true;
    symbol *item = section == _sym_attributes ? attributes[(size_t)(id - attributeBase)]
                                              : messages[(size_t)(id - messageBase)];
    jbox_quickref_trackitem(box, item, section, component);
}

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_view_tool_hooks.inletmenu_addmethods = quickref_inletmenu_addmethods;
    return true;
}();

}  // namespace
