// The native menu layer (jm.h).

#include "jpatcherlib/shell/jm.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

// Keeps menus as object records whose items are further records of the same kind, and turns them
// into toolkit menus on demand. Setters change only the records, so a toolkit menu built earlier
// does not follow them; jm_build reads titles, flags, submenus and the shared shortcut table anew.
// A record owns its items, but a submenu is borrowed and must outlive the rows that point at it.
// Inserting a menu into the bar shares its pointer, which jm_free takes back out. A choice in
// jm_popup is traced to its row through the ids that jm_build reports.
struct t_jm {
    object ob;
    std::vector<t_jm *> *items;
    symbol *title;
    char separator;
    char enabled;
    char check;
    char header;
    long cmdid;
    t_jm *submenu;
    void *reference;
};

namespace {

kivclass *g_class = nullptr;
std::vector<t_jm *> g_bar;              // the bar's menus, left to right
t_jm *g_applemenu = nullptr;            // the application items
std::map<long, juce::KeyPress> g_keys;  // command id -> key press
int g_nextid = 3000;                    // ids of items without a command id

// Freeing an item comes back to this function, so the item's own list goes too. A submenu is not
// followed: whoever made it must delete it.
void jm_free(t_jm *x)
{
    if (x->items) {
        for (t_jm *item : *x->items)
            object_free(item);
        delete x->items;
    }
    // Without this the bar would keep a pointer to the freed record, and jm_barmenu would hand it
    // out.
    g_bar.erase(std::remove(g_bar.begin(), g_bar.end(), x), g_bar.end());
    if (g_applemenu == x)
        g_applemenu = nullptr;
}

void *jm_alloc(symbol *, long, atom *) { return object_alloc(g_class); }

t_jm *make(const char *title)
{
    // The class is made along with the first record, so callers need no start-up call.
    if (!g_class) {
        g_class = class_new("_jm", as_method(jm_alloc), as_method(jm_free), sizeof(t_jm), nullptr,
                            ATOM_GIMME, 0);
        class_register(_sym_nobox, g_class);
    }
    auto *x = (t_jm *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->items = new std::vector<t_jm *>();
    x->title = gensym(title ? title : "");
    x->enabled = 1;
    return x;
}

t_jm *row(t_jm *menu, long r)
{
    return menu && menu->items && r >= 1 && r <= (long)menu->items->size()
               ? (*menu->items)[(size_t)r - 1]
               : nullptr;
}

}  // namespace

t_jm *jm_new(long, const char *title) { return make(title); }

void jm_delete(t_jm *menu)
{
    if (menu)
        object_free(menu);
}

long jm_getid(t_jm *menu) { return menu ? menu->cmdid : 0; }

void jm_gettitle(t_jm *menu, char *text, long size)
{
    if (menu && text && size > 0)
        std::snprintf(text, (size_t)size, "%s", menu->title->name);
}

void jm_appenditem(t_jm *menu, const char *text)
{
    if (menu)
        if (t_jm *item = make(text))
            menu->items->push_back(item);
}

void jm_appendseparator(t_jm *menu)
{
    if (!menu)
        return;
    if (t_jm *item = make("")) {
        item->separator = 1;
        menu->items->push_back(item);
    }
}

void jm_deleteitem(t_jm *menu, long r)
{
    if (t_jm *item = row(menu, r)) {
        // The record leaves the list before it is freed, so the menu holds no pointer to it in
        // between.
        menu->items->erase(menu->items->begin() + (r - 1));
        object_free(item);
    }
}

void jm_deleteallitems(t_jm *menu)
{
    while (jm_itemcount(menu) > 0)
        jm_deleteitem(menu, 1);
}

long jm_itemcount(t_jm *menu) { return menu && menu->items ? (long)menu->items->size() : 0; }

void jm_settext(t_jm *menu, long r, const char *text)
{
    if (t_jm *item = row(menu, r))
        item->title = gensym(text ? text : "");
}

bool jm_gettext(t_jm *menu, long r, char *text, long size)
{
    t_jm *item = row(menu, r);
    if (!item || !text || size <= 0)
        return false;
    std::snprintf(text, (size_t)size, "%s", item->title->name);
    return true;
}

void jm_setitem(t_jm *menu, long r, long enabled)
{
    if (t_jm *item = row(menu, r))
        item->enabled = enabled != 0;
}

void jm_checkitem(t_jm *menu, long r, long check)
{
    if (t_jm *item = row(menu, r))
        item->check = check != 0;
}

long jm_getcheck(t_jm *menu, long r)
{
    t_jm *item = row(menu, r);
    return item ? item->check : 0;
}

void jm_setheader(t_jm *menu, long r, long flag)
{
    if (t_jm *item = row(menu, r))
        item->header = flag != 0;
}

void jm_setcmdid(t_jm *menu, long r, long id)
{
    if (t_jm *item = row(menu, r))
        item->cmdid = id;
}

void jm_assignsubmenu(t_jm *menu, long r, t_jm *submenu)
{
    if (t_jm *item = row(menu, r))
        item->submenu = submenu;
}

void jm_setreference(t_jm *menu, void *value)
{
    if (menu)
        menu->reference = value;
}

void *jm_getreference(t_jm *menu) { return menu ? menu->reference : nullptr; }

void jm_setshortcut(long id, long kind, long key, long modifiers, long fkey)
{
    if ((kind != 1 && kind != 2) || g_keys.count(id))
        return;
    // Bit 1 of modifiers is Shift, 2 is Alt and 4 is Ctrl. Kind 1 with key 'S' and modifiers 5 is
    // stored as 's' with Command, Shift and Ctrl.
    int code = kind == 2 ? 63235 + (int)fkey : std::tolower((int)key);
    int flags = 0;
    if (modifiers & 1)
        flags |= juce::ModifierKeys::shiftModifier;
    if (kind == 1)
        flags |= juce::ModifierKeys::commandModifier;
    if (modifiers & 4)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (modifiers & 2)
        flags |= juce::ModifierKeys::altModifier;
    g_keys.emplace(id, juce::KeyPress(code, juce::ModifierKeys(flags), (juce::juce_wchar)code));
}

void jm_insertmenu(t_jm *menu, long position)
{
    // Apart from -1 the position has no effect: a new menu goes to the end of the bar, and one
    // already there keeps its place.
    if (!menu || position == -1)
        return;
    if (std::string(menu->title->name) == "<apple>")
        g_applemenu = menu;
    else if (std::find(g_bar.begin(), g_bar.end(), menu) == g_bar.end())
        g_bar.push_back(menu);
}

long jm_barcount(void) { return (long)g_bar.size(); }

t_jm *jm_barmenu(long index)
{
    return index >= 0 && index < (long)g_bar.size() ? g_bar[(size_t)index] : nullptr;
}

juce::PopupMenu jm_build(t_jm *menu, bool popup, std::vector<int> *ids)
{
    juce::PopupMenu out;
    if (!menu)
        return out;
    for (t_jm *item : *menu->items) {
        // Submenus, separators and headers report 0, so the ids list stays in step with the rows.
        int used = 0;
        juce::String text = juce::String::fromUTF8(item->title->name);
        // Tested first: a row with a submenu is built as one even when it is also marked as a
        // separator or header.
        if (item->submenu) {
            out.addSubMenu(text, jm_build(item->submenu, popup, nullptr), item->enabled != 0,
                           nullptr, item->check != 0);
        } else if (item->separator) {
            out.addSeparator();
        } else if (item->header) {
            out.addSectionHeader(text);
        } else {
            juce::PopupMenu::Item entry(text);
            entry.itemID = used = item->cmdid ? (int)item->cmdid : g_nextid++;
            entry.isEnabled = item->enabled != 0;
            entry.isTicked = item->check != 0;
            auto key = g_keys.find(item->cmdid);
            // Shortcut texts are shown in bar menus only.
            if (!popup && key != g_keys.end())
                entry.shortcutKeyDescription = key->second.getTextDescriptionWithIcons();
            out.addItem(entry);
        }
        if (ids)
            ids->push_back(used);
    }
    return out;
}

long jm_popup(t_jm *menu, long x, long y, long mode)
{
    if (!menu || !juce::MessageManager::getInstanceWithoutCreating() ||
        juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return mode ? 0 : -1;
    std::vector<int> ids;
    juce::PopupMenu popup = jm_build(menu, true, &ids);
    int chosen = popup.showAt(juce::Rectangle<int>((int)x, (int)y, 1, 1));
    if (chosen == 0)
        return mode ? 0 : -1;
    if (mode)
        return chosen;
    // Rows with command id 12, a separator and no id may give ids 12, 0, 3000; choosing the last
    // returns 2. A choice inside a submenu is not in the list and returns -1, and rows sharing an
    // id give the first one's index.
    auto at = std::find(ids.begin(), ids.end(), chosen);
    return at == ids.end() ? -1 : (long)(at - ids.begin());
}
