// The menu-bar model (see the header). A shortcut shows as the item's key
// text: Command is Ctrl and Option is Alt on this platform.

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/shell/jm.h"
#include "jpatcherlib/shell/KivMenuModel.h"

#include "jpatcherlib/shell/jmenu_records.h"
#include "kiv/interface.h"
#include "kiv/jcommand.h"
#include "kiv/jtoolbar.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Turns the interface definition's menus into framework popup menus, and turns chosen items and
// shortcut keys back into commands. The bar lists its own menus first and the jm ones after them;
// names and menus are matched by index alone, so both sides must keep that order. Nothing
// converted is kept: each opening builds a new popup from the records, whose enabled and checked
// state must therefore be updated before buildMenu runs. The item id carried through the popup is
// what later selects the command.
KivMenuModel *g_model = nullptr;

// Modifiers are added in a fixed order, so function key 5 with both of them reads
// "Ctrl+Alt+Shift+F5". The result is display text only; key presses are matched in processKey.
juce::String shortcutText(const t_jshortcut &s)
{
    if (s.kind == JSHORTCUT_NONE)
        return {};
    juce::String text = "Ctrl+";
    if (s.modifiers & JSHORTCUT_ALT)
        text << "Alt+";
    if (s.modifiers & JSHORTCUT_SHIFT)
        text << "Shift+";
    if (s.kind == JSHORTCUT_FUNCTIONKEY)
        return text << "F" << s.fkey;
    // processKey looks up both Delete and Backspace as 9, so a shortcut stored that way needs a
    // readable name here.
    if (s.key == 127 || s.key == 8 || s.key == 9)
        return text << "Del";
    return text << juce::String::charToString((juce::juce_wchar)s.key).toUpperCase();
}

// Adds the enumerated items that belong just before the item at index row. Groups sharing a slot
// keep their order in menu->enums.
void addEnums(juce::PopupMenu &out, t_jmenu *menu, size_t row, int depth)
{
    for (auto &e : menu->enums) {
        if (e.slot != row)
            continue;
        // A command that asks for it shows its items in a submenu of its own.
        bool own = (jcommand_getflags(e.command) & JCOMMAND_FLAG_SUBMENU) != 0 && depth == 0;
        // Stays empty and unused unless the command gets its own submenu, which happens only at
        // depth 0; deeper down the items go straight into the surrounding menu.
        juce::PopupMenu sub;
        juce::PopupMenu &into = own ? sub : out;
        for (t_jmenuitem *item : e.items) {
            juce::String text = juce::String::fromUTF8(jmenuitem_gettext(item)->name);
            if (text == "-")
                into.addSeparator();
            else if (item->kind == JMENUITEM_SUBMENU)
                into.addSubMenu(text, KivMenuModel::buildMenu(item->submenu, depth + 1));
            else
                into.addItem((int)item->id, text, item->enabled != 0, item->checked != 0);
        }
        // Added only once filled, because the popup takes a copy. With no items the entry still
        // appears, but disabled.
        if (own)
            out.addSubMenu(juce::String::fromUTF8(jcommand_getlabel(e.command)->name), sub,
                           sub.getNumItems() > 0);
    }
}

}  // namespace

KivMenuModel *KivMenuModel::getInstance()
{
    // A null result is not remembered: a call made before the menu bar exists returns null, and a
    // later one can still create the model.
    if (!g_model && jmenubar_get())
        g_model = new KivMenuModel();
    return g_model;
}

void KivMenuModel::shutdown()
{
    // Menu bars hold a plain pointer to the model, so windows must have let go of it
    // (setMenuBar(nullptr)) before this runs.
    delete g_model;
    g_model = nullptr;
}

juce::StringArray KivMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    t_jmenubar *bar = jmenubar_get();
    for (long i = 0; i < jmenubar_getmenucount(bar); ++i)
        names.add(juce::String::fromUTF8(jmenu_gettitle(jmenubar_getmenu(bar, i))->name));
    // Menus an external put in through the old menu interface follow.
    for (long i = 0; i < jm_barcount(); ++i) {
        char title[256] = "";
        jm_gettitle(jm_barmenu(i), title, sizeof title);
        names.add(juce::String::fromUTF8(title));
    }
    return names;
}

juce::PopupMenu KivMenuModel::buildMenu(t_jmenu *menu, int depth)
{
    juce::PopupMenu out;
    // The depth limit ends the recursion if a submenu leads back to a menu above it.
    if (!menu || depth > 32)
        return out;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        addEnums(out, menu, i, depth);
        t_jmenuitem *item = menu->items[i];
        juce::String text = juce::String::fromUTF8(jmenuitem_gettext(item)->name);
        switch (item->kind) {
        case JMENUITEM_SEPARATOR:
            out.addSeparator();
            break;
        case JMENUITEM_SUBMENU:
            out.addSubMenu(text, buildMenu(item->submenu, depth + 1), item->enabled != 0, nullptr,
                           item->checked != 0);
            break;
        default: {
            // An ordinary item whose text is a lone dash is also drawn as a separator.
            if (text == "-") {
                out.addSeparator();
                break;
            }
            if (item->header) {
                out.addSectionHeader(text);
                break;
            }
            juce::PopupMenu::Item entry(text);
            entry.itemID = (int)item->id;
            entry.isEnabled = item->enabled != 0;
            entry.isTicked = item->checked != 0;
            entry.shortcutKeyDescription = shortcutText(item->shortcut);
            out.addItem(entry);
            break;
        }
        }
    }
    // The loop reaches slots 0 to size - 1 only. In a menu of three items, a group with slot 3
    // belongs after the last one and is added here.
    addEnums(out, menu, menu->items.size(), depth);
    return out;
}

juce::PopupMenu KivMenuModel::getMenuForIndex(int index, const juce::String &)
{
    t_jmenubar *bar = jmenubar_get();
    long own = jmenubar_getmenucount(bar);
    // With five menus of its own, index 6 is jm menu 1, the second of those appended by
    // getMenuBarNames.
    if (index >= own)
        return jm_build(jm_barmenu(index - own), false);
    t_jmenu *menu = jmenubar_getmenu(bar, index);
    if (!menu)
        return {};
    // Has to come before buildMenu, which copies text, ticks and enabled state into the popup;
    // later changes to the records would not show in it.
    if (object *kiv = _sym_kiv->thing)
        if (method fn = zgetfn(kiv, _sym_updatemenu))
            fn(kiv, menu);
    return buildMenu(menu);
}

// The id is the one buildMenu stored in the popup item. The framework reports no window, hence the
// null.
void KivMenuModel::menuItemSelected(int id, int) { interface_process(nullptr, id); }

// Menu shortcuts: the Command key is Ctrl and Option is Alt.
bool KivMenuModel::processKey(const juce::KeyPress &key, void *window)
{
    auto mods = key.getModifiers();
    if (!mods.isCommandDown())
        return false;
    long modifiers =
        (mods.isShiftDown() ? JSHORTCUT_SHIFT : 0) | (mods.isAltDown() ? JSHORTCUT_ALT : 0);
    int code = key.getKeyCode();
    // F1 gives 1, F2 gives 2 and so on; 0 means the key is not a function key.
    long fkey = code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F35Key
                    ? code - juce::KeyPress::F1Key + 1
                    : 0;
    // The key code is preferred for ASCII keys because holding Ctrl can turn the text character
    // into a control code.
    long ch = code > 0 && code < 128 ? (long)code : (long)key.getTextCharacter();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        ch = 9;
    t_jcommand *command = jcommand_fromkey(ch, fkey, modifiers);
    // False leaves the key unused, so the calling window can offer it to its base class.
    if (!command)
        return false;
    jmenu_process(jcommand_getid(command), window);
    return true;
}

extern "C" KIV_EXPORT void jmenu_startup(void)
{
    // The bar shows in each window; a window made before the interface was
    // read gets it here. Headless there is no window to show one in.
    if (kivapplication_isheadless())
        return;
    if (KivMenuModel *model = KivMenuModel::getInstance())
        model->menuItemsChanged();
}

extern "C" KIV_EXPORT long jmenu_popup(t_jmenu *menu, object *window, long x, long y, symbol *)
{
    if (!menu)
        return 0;
    // A test standing in for the shown menu answers with the item it chose.
    if (auto *choose = (int (*)(const juce::PopupMenu &))testcontrol_hook("menu_popup")) {
        // As in the real path below, the menu's state is set for the window before the popup is
        // built from it. This branch comes before the message manager check, so it also works
        // without one.
        interface_setmenus_forwindow(window, menu);
        int id = choose(KivMenuModel::buildMenu(menu));
        return id ? jmenu_process(id, window) : 0;
    }
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    interface_setmenus_forwindow(window, menu);
    juce::PopupMenu popup = KivMenuModel::buildMenu(menu);
    // The one-pixel rectangle makes the menu open at the given point. The call blocks until the
    // menu closes and gives 0 when nothing was chosen, in which case no command runs.
    int id = popup.showAt(juce::Rectangle<int>((int)x, (int)y, 1, 1));
    return id ? jmenu_process(id, window) : 0;
}
