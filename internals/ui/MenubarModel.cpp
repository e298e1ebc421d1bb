// The menu bar model of the shown "menubar" box (see MenubarModel.h).

#include "internals/ui/MenubarModel.h"
#include "kiv/commonsyms.h"

#include "internals/ui/menubar.h"
#include "kiv/atom.h"
#include "kiv/mess.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <mutex>

namespace {

// Builds the menu bar from the shown box and passes the user's choice back to it. getMenuBarNames
// notes which menu record stands at each position, and getMenuForIndex looks records up there, so
// the names must be fetched first. Models enter a shared list when made and leave it when
// destroyed, which lets menubarmodel_changed reach them.
std::vector<MenubarModel *> &live_models()
{
    static std::vector<MenubarModel *> models;
    return models;
}

}  // namespace

MenubarModel::MenubarModel() { live_models().push_back(this); }

MenubarModel::~MenubarModel()
{
    auto &v = live_models();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

juce::StringArray MenubarModel::getMenuBarNames()
{
    juce::StringArray names;
    // Emptied before the early return, so no old position survives when no bar is shown.
    records.clear();
    const t_menubar *x = menubar_shown();
    if (!x)
        return names;
    // File and Edit, then the custom menus in order, then Window.
    for (long k : {1L, 2L}) {
        names.add(juce::String(x->menus[k].title));
        records.push_back(k);
    }
    // Custom menus start at record 4. With one of them the positions 0 to 3 hold records 1, 2, 4,
    // 3.
    for (long k = 4; k < x->count; k++)
        if (x->menus[k].initialized && !x->menus[k].title.empty()) {
            names.add(juce::String(x->menus[k].title));
            records.push_back(k);
        }
    names.add(juce::String(x->menus[3].title));
    records.push_back(3);
    return names;
}

juce::PopupMenu MenubarModel::getMenuForIndex(int topLevelMenuIndex, const juce::String &)
{
    juce::PopupMenu menu;
    const t_menubar *x = menubar_shown();
    if (!x || topLevelMenuIndex < 0 || topLevelMenuIndex >= (int)records.size())
        return menu;
    long record = records[(size_t)topLevelMenuIndex];
    if (record == 1)
        menu.addItem(juce::PopupMenu::Item(juce::String(x->about)).setID(1));
    const auto &items = x->menus[record].items;
    for (size_t k = 0; k < items.size(); k++) {
        const mb_item &it = items[k];
        juce::PopupMenu::Item item(juce::String(it.text));
        // Record 4's third item (k = 2) gets 4005. The 2 added keeps clear of 0, JUCE's "nothing
        // chosen", and of 1, the About item.
        item.setID((int)(record * 1000 + (long)k + 1) + 2)
            .setEnabled(it.enabled)
            .setTicked(it.checked);
        if (it.key)
            item.shortcutKeyDescription =
                juce::String("Ctrl+") +
                juce::String::charToString((juce::juce_wchar)it.key).toUpperCase();
        menu.addItem(item);
    }
    return menu;
}

void MenubarModel::menuItemSelected(int menuItemID, int)
{
    if (menuItemID == 1) {
        // The About item of the File menu's position stands for "customabout".
        if (object *r = _sym_menubar->thing) {
            atom a;
            atom_setlong(&a, 0);
            typedmess(r, gensym("customabout"), 1, &a);
        }
        return;
    }
    // Undoes the numbering above: 4005 gives 4003, so record 4, item 2 counted from 0.
    long id = menuItemID - 2;
    menubar_choose(id / 1000, id % 1000 - 1);
}

void menubarmodel_changed(void)
{
    for (MenubarModel *m : live_models())
        m->menuItemsChanged();
}
