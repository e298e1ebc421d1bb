// Menus of the interface definition: named, ordered item lists built from
// the "menus" section or at run time, and their items (commands, submenus,
// the shared separator). The item's own text and check stand in for the
// native row until the menu bar shows them. Main thread.

#include "jpatcherlib/shell/jmenu_records.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>

using namespace jmenu_detail;

namespace {

// Keeps menus as lists of item records, builds them from dictionaries or symbol arrays, and
// refreshes their rows' text and enabling. jmenu_fromdictionary goes through jmenu_new to
// jmenu_addsymarray, which sorts each name into a command, submenu or separator row. Arenas in
// tables() own the records, and nothing here removes one, so the raw pointers in menus and look-up
// tables stay good. A command with an enumeration message gets a slot instead of a row; its target
// fills the slot through jmenu_addenum2 when jmenu_enumerate asks, and jmenu_clearenums empties
// it.
void add_once(std::vector<t_jmenu *> &list, t_jmenu *m)
{
    if (std::find(list.begin(), list.end(), m) == list.end())
        list.push_back(m);
}

t_jmenuitem *new_item(long kind)
{
    auto item = std::make_unique<t_jmenuitem>();
    item->kind = kind;
    t_jmenuitem *out = item.get();
    // The raw pointer was taken before this move, which leaves the local one empty. When the arena
    // grows only its owning pointers move, so item addresses do not change.
    tables().itemarena.push_back(std::move(item));
    return out;
}

// A missing key and a null symbol both answer empty(), so callers can read the name without a
// test.
symbol *getsym(t_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == 0 && s ? s : empty();
}

}  // namespace

namespace jmenu_detail {

void appenditem(t_jmenu *menu, t_jmenuitem *item, symbol *text)
{
    menu->items.push_back(item);
    // One separator record serves every menu, so nothing about a single menu may be written into
    // it.
    if (item->kind == JMENUITEM_SEPARATOR)
        return;
    item->menu = menu;
    item->text = text ? text : empty();
    // The item's id must be set before this point, because both id tables are filled from it. The
    // command keeps the id of its latest item: after rows with ids 7 and 9 it holds 9, while the
    // tables find the command under both.
    if (item->kind == JMENUITEM_COMMAND && item->command) {
        if (item->command->state == 1)
            item->checked = 1;
        item->header = (item->command->flags & JCOMMAND_FLAG_HEADER) != 0;
        tables().commandids[item->id] = item->command;
        tables().itemids[item->id] = item;
        item->command->id = item->id;
    }
}

}  // namespace jmenu_detail

KIV_EXPORT t_jmenu *jmenu_new(symbol *name, symbol *title, symbol *enabler, symbol *defaultcommand,
                              long navkey, long flags, long count, const atom *atoms)
{
    jmenu_init();
    auto m = std::make_unique<t_jmenu>();
    m->name = name ? name : empty();
    m->title = title ? title : empty();
    m->enabler = enabler ? enabler : empty();
    m->defaultcommand = defaultcommand ? defaultcommand : empty();
    m->navkey = navkey;
    m->flags = flags;
    t_jmenu *out = m.get();
    tables().menuarena.push_back(std::move(m));
    // A second menu of the same name takes over the name; the earlier record stays in the arena
    // for whoever still points to it.
    tables().menus[out->name] = out;
    jmenu_addsymarray(out, count, atoms);
    return out;
}

KIV_EXPORT t_jmenu *jmenu_fromdictionary(t_dictionary *d)
{
    if (!d)
        return nullptr;
    symbol *label = nullptr;
    jmenu_platform_getsym(d, _sym_label, &label);
    long count = 0;
    atom *atoms = nullptr, *names = nullptr;
    // A command list that is missing or cannot be converted gives a menu without rows, not a
    // failure.
    if (jmenu_platform_getatoms(d, _sym_commands, &count, &atoms) != 0 ||
        jmenu_stringstosymbols(count, atoms, &names) != 0)
        count = 0;
    int64_t flags = 0;
    dictionary_getlong(d, _sym_flags, &flags);
    // The navigation key is the first byte of its text, taken as unsigned so that a byte of 0xE9
    // arrives as 233 and not as a negative number.
    t_jmenu *m = jmenu_new(getsym(d, "id"), symbol_tr(label), getsym(d, "enabler"),
                           getsym(d, "defaultcommand"), (unsigned char)getsym(d, "navkey")->name[0],
                           (long)flags, count, names);
    if (m) {
        jmenu_platform_getsym(d, _sym_icon, &m->icon);
        jmenu_platform_getsym(d, _sym_downicon, &m->downicon);
    }
    if (names)
        sysmem_freeptr(names);
    return m;
}

// Names are tried as the separator, then as a command, then as a menu, so a command hides a menu
// of the same name. A submenu has to exist before the list that names it is added. Atoms that are
// not symbols are skipped silently and unknown names are posted; neither leaves a row, so later
// rows move up.
KIV_EXPORT void jmenu_addsymarray(t_jmenu *menu, long count, const atom *atoms)
{
    if (!menu || !atoms)
        return;
    static symbol *separator = _sym_dash;
    for (long i = 0; i < count; ++i) {
        if (atom_gettype(atoms + i) != ATOM_SYM)
            continue;
        symbol *name = atom_getsym(atoms + i);
        if (name == separator)
            jmenu_addseparator(menu);
        else if (t_jcommand *c = jcommand_lookup(name))
            jmenu_add(menu, c);
        else if (t_jmenu *sub = jmenu_lookup(name); sub && sub != menu)
            // A menu is registered before its items are added, so its own
            // name would find itself: a menu never holds itself.
            jmenu_addsubmenu(menu, sub,
                             sub->enabler == empty() ? nullptr : jcommand_lookup(sub->enabler));
        else
            error("jmenu: %s: reference to undefined command or submenu", name->name);
    }
}

// Null does not always mean failure: an enumerated command is accepted and gets a slot, but there
// is no item to answer yet.
KIV_EXPORT t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command)
        return nullptr;
    add_once(command->menus, menu);
    if (command->enummsg != empty()) {
        // Enumerated items come from the enumeration target, which is not
        // asked here yet.
        add_once(command->enummenus, menu);
        // The slot remembers how many fixed rows came before it: added after three rows it holds
        // 3, so its items belong between the third and fourth fixed rows.
        menu->enums.push_back({command, menu->items.size(), {}});
        return nullptr;
    }
    t_jmenuitem *item = new_item(JMENUITEM_COMMAND);
    item->command = command;
    // The id is needed before appenditem, which files the item under it.
    item->id = jmenu_id_new(command);
    item->shortcut = command->shortcut;
    // A menu that names no default takes the first plain command added to it. Enumerated commands
    // have already returned above and never become the default.
    if (menu->defaultcommand == empty())
        menu->defaultcommand = command->message;
    appenditem(menu, item, command->label);
    return item;
}

// For a submenu row the item's command is the one that decides its enabling, and may be null. Only
// a menu placed directly in itself is refused here; longer loops are cut by the depth limit in
// update.
KIV_EXPORT t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *enabler)
{
    if (!menu || !submenu || menu == submenu)
        return nullptr;
    t_jmenuitem *item = new_item(JMENUITEM_SUBMENU);
    item->submenu = submenu;
    item->command = enabler;
    if (enabler)
        add_once(enabler->menus, submenu);
    appenditem(menu, item, submenu->title);
    return item;
}

KIV_EXPORT void jmenu_addseparator(t_jmenu *menu)
{
    if (menu)
        appenditem(menu, &tables().separator, nullptr);
}

// Counts fixed rows only, separators included; enumerated items are reached through
// jmenu_getenumslot.
KIV_EXPORT long jmenu_getitemcount(t_jmenu *menu) { return menu ? (long)menu->items.size() : 0; }

KIV_EXPORT t_jmenuitem *jmenu_getitem(t_jmenu *menu, long row)
{
    // Rows count from 1: row 1 is the first item, and row 0 or one past the end answers null.
    return menu && row >= 1 && row <= (long)menu->items.size() ? menu->items[row - 1] : nullptr;
}

KIV_EXPORT symbol *jmenu_gettitle(t_jmenu *menu) { return menu ? menu->title : nullptr; }
KIV_EXPORT symbol *jmenu_getdefaultcommand(t_jmenu *menu)
{
    return menu ? menu->defaultcommand : nullptr;
}

KIV_EXPORT void jmenu_enableitem(t_jmenu *menu, long row, long enable)
{
    t_jmenuitem *item = jmenu_getitem(menu, row);
    // The separator is shared by all menus, so its state is left alone here and in the other
    // setters.
    if (item && item->kind != JMENUITEM_SEPARATOR)
        item->enabled = enable ? 1 : 0;
}

KIV_EXPORT void jmenu_checkitem(t_jmenu *menu, long row, long check)
{
    t_jmenuitem *item = jmenu_getitem(menu, row);
    if (item && item->kind != JMENUITEM_SEPARATOR)
        item->checked = check ? 1 : 0;
}

namespace {

void update(t_jmenu *menu, void *context, int depth)
{
    // Submenus may name each other only through earlier definitions, but a
    // menu built at run time could hold itself further down: stop there.
    if (depth > 32)
        return;
    static symbol *owner = _sym_owner;
    for (t_jmenuitem *item : menu->items) {
        if (item->kind == JMENUITEM_SUBMENU) {
            t_jcommand *enabler = item->command;
            // The submenu's enabler may have been undefined when the row was added, so its name is
            // looked up again here.
            if (!enabler && item->submenu && item->submenu->enabler != empty())
                enabler = jcommand_lookup(item->submenu->enabler);
            // An enabler settles the row alone and the submenu's items are not visited; without
            // one the walk goes down into them. The enabler is asked only when its target is the
            // owner symbol and there is a context, otherwise the row keeps its state.
            if (enabler) {
                if (enabler->target == owner && context) {
                    long e = jcommand_getenable(enabler, context);
                    if (e >= 0)
                        item->enabled = e;
                }
            } else if (item->submenu) {
                update(item->submenu, context, depth + 1);
            }
        } else if (item->kind == JMENUITEM_COMMAND && item->command &&
                   !(menu->flags & JMENU_FLAG_GENERATED)) {
            // The label is put back before the command is asked, so a text set through
            // jmenuitem_settext during that call lasts until the next update, while an older one
            // is dropped.
            if (item->textchanged) {
                item->text = item->command->label;
                item->textchanged = false;
            }
            long e = jcommand_getenable(item->command, context);
            // A negative answer means no opinion, and the row keeps the state it had.
            if (e >= 0)
                item->enabled = e;
        }
    }
}

}  // namespace

// Covers fixed rows only: items in the enumeration slots are not touched, and command rows of
// generated menus are passed over.
KIV_EXPORT void jmenu_update(t_jmenu *menu, void *context)
{
    if (menu)
        update(menu, context, 0);
}

KIV_EXPORT long jmenuitem_getkind(t_jmenuitem *item) { return item ? item->kind : 0; }
KIV_EXPORT t_jcommand *jmenuitem_getcommand(t_jmenuitem *item)
{
    return item ? item->command : nullptr;
}
KIV_EXPORT t_jmenu *jmenuitem_getsubmenu(t_jmenuitem *item)
{
    return item ? item->submenu : nullptr;
}
KIV_EXPORT long jmenuitem_getid(t_jmenuitem *item) { return item ? item->id : 0; }
KIV_EXPORT long jmenuitem_getenabled(t_jmenuitem *item) { return item ? item->enabled : 0; }
KIV_EXPORT long jmenuitem_getcheck(t_jmenuitem *item) { return item ? item->checked : 0; }

KIV_EXPORT void jmenuitem_enable(t_jmenuitem *item, long enable)
{
    if (item && item->kind != JMENUITEM_SEPARATOR)
        item->enabled = enable ? 1 : 0;
}

KIV_EXPORT void jmenuitem_check(t_jmenuitem *item, long check)
{
    if (item && item->kind != JMENUITEM_SEPARATOR)
        item->checked = check ? 1 : 0;
}

// Answers empty() for a null item or one without text, whereas jmenu_gettitle answers null for a
// null menu.
KIV_EXPORT symbol *jmenuitem_gettext(t_jmenuitem *item)
{
    return item && item->text ? item->text : empty();
}

KIV_EXPORT void jmenuitem_settext(t_jmenuitem *item, symbol *text)
{
    // An item that no menu has taken yet is refused as well, since its text is set when it is
    // appended.
    if (!item || !item->menu || item->kind == JMENUITEM_SEPARATOR)
        return;
    item->text = text ? text : empty();
    item->textchanged = true;
}

namespace {

// The answer points into the menu's own vector, so it must not be kept across anything that adds a
// slot to that menu.
t_jmenu::EnumSlot *enumslot(t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command)
        return nullptr;
    for (auto &e : menu->enums)
        if (e.command == command)
            return &e;
    return nullptr;
}

}  // namespace

KIV_EXPORT void jmenu_clearenums(t_jmenu *menu, t_jcommand *command)
{
    // Without a menu, the command's items are cleared in each menu that lists it. The inner calls
    // pass a menu, so this goes one level deep.
    if (!menu && command) {
        for (t_jmenu *m : command->enummenus)
            jmenu_clearenums(m, command);
        return;
    }
    if (t_jmenu::EnumSlot *e = enumslot(menu, command)) {
        // The records stay in their arena; only their ids are forgotten, so a
        // stale id from an open menu finds nothing.
        for (t_jmenuitem *item : e->items) {
            tables().itemids.erase(item->id);
            tables().commandids.erase(item->id);
        }
        // Only the items go; the slot and its position stay, ready for the next filling.
        e->items.clear();
    }
}

// Works only where the menu already has a slot for the command, and answers null otherwise. The
// item bypasses appenditem, so it is not among the fixed rows and the command's own id does not
// change.
KIV_EXPORT t_jmenuitem *jmenu_addenum2(t_jmenu *menu, t_jcommand *command, symbol *text, long value,
                                       void *data)
{
    t_jmenu::EnumSlot *e = enumslot(menu, command);
    if (!e)
        return nullptr;
    t_jmenuitem *item = new_item(JMENUITEM_COMMAND);
    item->menu = menu;
    item->command = command;
    item->text = text ? text : empty();
    item->value = value;
    item->data = data;
    item->id = jmenu_id_new(nullptr);
    tables().itemids[item->id] = item;
    tables().commandids[item->id] = command;
    e->items.push_back(item);
    return item;
}

KIV_EXPORT void *jmenuitem_getdata(t_jmenuitem *item) { return item ? item->data : nullptr; }

KIV_EXPORT void jmenu_enumerate(t_jmenu *menu)
{
    if (!menu)
        return;
    // Counted by index because the target's function receives the menu and may add slots to it,
    // which would break an iterator.
    for (size_t i = 0; i < menu->enums.size(); ++i) {
        t_jcommand *c = menu->enums[i].command;
        object *target = c->enumtarget ? c->enumtarget->thing : nullptr;
        // With nothing bound to the target's symbol, the slot keeps the items it had. Nothing is
        // cleared here either way; a target that refills has to call jmenu_clearenums itself.
        if (!target)
            continue;
        if (method fn = zgetfn(target, c->enummsg))
            fn(target, menu, c);
    }
}

// The number of slots, not of the items in them.
KIV_EXPORT long jmenu_getenumcount(t_jmenu *menu) { return menu ? (long)menu->enums.size() : 0; }

// The index counts from 0. A bad one answers 0 and leaves both outputs unwritten, while an empty
// slot also answers 0 but writes them. The items pointer leads into the slot's vector and holds
// only until the slot is cleared or added to.
KIV_EXPORT long jmenu_getenumslot(t_jmenu *menu, long index, long *slot, t_jmenuitem ***items)
{
    if (!menu || index < 0 || index >= (long)menu->enums.size())
        return 0;
    auto &e = menu->enums[(size_t)index];
    *slot = (long)e.slot;
    *items = e.items.data();
    return (long)e.items.size();
}

KIV_EXPORT t_jmenu *jmenu_addenumsubmenu(t_jmenu *menu, t_jcommand *command, symbol *name,
                                         symbol *title)
{
    t_jmenu::EnumSlot *e = enumslot(menu, command);
    if (!e || !name)
        return nullptr;
    // A folder's submenu keeps its name from one enumeration to the next and
    // is filled afresh.
    t_jmenu *sub = jmenu_lookup(name);
    // Only a generated menu is reused. If the name belongs to a menu from the definition, a new
    // one is made and takes over the name, leaving the defined menu's rows as they were.
    if (!sub || !(sub->flags & JMENU_FLAG_GENERATED))
        sub = jmenu_new(name, title, nullptr, nullptr, 0, JMENU_FLAG_GENERATED | JMENU_FLAG_FOLDER,
                        0, nullptr);
    // The slot is added directly and not through jmenu_add, so the submenu does not enter the
    // command's list of enumerated menus and is refilled only by way of its parent.
    if (!enumslot(sub, command))
        sub->enums.push_back({command, 0, {}});
    jmenu_clearenums(sub, command);
    for (auto &other : sub->enums)
        jmenu_clearenums(sub, other.command);
    // The row goes into the parent's slot beside the command's other items, so clearing the parent
    // removes it too. It is given no id and is not entered in the id tables.
    t_jmenuitem *item = new_item(JMENUITEM_SUBMENU);
    item->menu = menu;
    item->submenu = sub;
    item->text = title ? title : empty();
    e->items.push_back(item);
    return sub;
}
