// The menu-bar model (see the header). A shortcut shows as the item's key
// text: Command is Ctrl and Option is Alt on this platform.

#include "core/objects/callcast.h"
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

KivMenuModel *g_model = nullptr;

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
    if (s.key == 127 || s.key == 8 || s.key == 9)
        return text << "Del";
    return text << juce::String::charToString((juce::juce_wchar)s.key).toUpperCase();
}

void addEnums(juce::PopupMenu &out, t_jmenu *menu, size_t row, int depth)
{
    for (auto &e : menu->enums) {
        if (e.slot != row)
            continue;
        // A command that asks for it shows its items in a submenu of its own.
        bool own = (jcommand_getflags(e.command) & JCOMMAND_FLAG_SUBMENU) != 0 && depth == 0;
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
        if (own)
            out.addSubMenu(juce::String::fromUTF8(jcommand_getlabel(e.command)->name), sub,
                           sub.getNumItems() > 0);
    }
}

}  // namespace

KivMenuModel *KivMenuModel::getInstance()
{
    if (!g_model && jmenubar_get())
        g_model = new KivMenuModel();
    return g_model;
}

void KivMenuModel::shutdown()
{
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
    addEnums(out, menu, menu->items.size(), depth);
    return out;
}

juce::PopupMenu KivMenuModel::getMenuForIndex(int index, const juce::String &)
{
    t_jmenubar *bar = jmenubar_get();
    long own = jmenubar_getmenucount(bar);
    if (index >= own)
        return jm_build(jm_barmenu(index - own), false);
    t_jmenu *menu = jmenubar_getmenu(bar, index);
    if (!menu)
        return {};
    if (object *kiv = _sym_kiv->thing)
        if (method fn = zgetfn(kiv, _sym_updatemenu))
            fn(kiv, menu);
    return buildMenu(menu);
}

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
    long fkey = code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F35Key
                    ? code - juce::KeyPress::F1Key + 1
                    : 0;
    long ch = code > 0 && code < 128 ? (long)code : (long)key.getTextCharacter();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        ch = 9;
    t_jcommand *command = jcommand_fromkey(ch, fkey, modifiers);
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

#if KIV_TEST_PROBES
namespace {

// The tests' stand-in for the shown menu: what it showed, and the text of
// the item it chooses (none: nothing is chosen).
struct PopupStandIn {
    std::string choose;
    std::string shown;
};
std::unique_ptr<PopupStandIn> g_standin;

int standInChoice(const juce::PopupMenu &menu)
{
    int chosen = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        std::string text = item.text.toStdString();
        if (item.isSeparator)
            text = "-";
        else if (item.isSectionHeader)
            text = "#" + text;
        else if (!item.isEnabled)
            text = "(" + text;
        g_standin->shown += text + "\n";
        if (!chosen && item.isEnabled && item.itemID &&
            item.text.toStdString() == g_standin->choose)
            chosen = item.itemID;
    }
    return chosen;
}

}  // namespace

// For the tests: with a text, the popups that follow show nothing and choose
// the first enabled item of that text; what they would have shown, one row a
// line ("-" a separator, "#" before a section header, "(" before a disabled
// item), goes into shown. A null text ends it and writes what was shown.
extern "C" KIV_EXPORT long jmenu_popup_probe(const char *choose, char *shown, long size)
{
    if (choose) {
        g_standin = std::make_unique<PopupStandIn>();
        g_standin->choose = choose;
        return 0;
    }
    if (!g_standin)
        return -1;
    const std::string out = g_standin->shown;
    g_standin.reset();
    if (shown && size > 0)
        std::snprintf(shown, (size_t)size, "%s", out.c_str());
    return (long)out.size();
}
#endif

extern "C" KIV_EXPORT long jmenu_popup(t_jmenu *menu, object *window, long x, long y, symbol *)
{
    if (!menu)
        return 0;
#if KIV_TEST_PROBES
    if (g_standin) {
        interface_setmenus_forwindow(window, menu);
        int id = standInChoice(KivMenuModel::buildMenu(menu));
        return id ? jmenu_process(id, window) : 0;
    }
#endif
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    interface_setmenus_forwindow(window, menu);
    juce::PopupMenu popup = KivMenuModel::buildMenu(menu);
    int id = popup.showAt(juce::Rectangle<int>((int)x, (int)y, 1, 1));
    return id ? jmenu_process(id, window) : 0;
}
