// The records of the interface definition and the name tables that hold
// them, shared by the loader (interface.cpp), the commands (commands.cpp)
// and the menus (menus.cpp). Every record is owned by its arena and lives
// until the process ends, so a table entry replaced by a later definition
// never leaves a menu or an id table pointing at freed memory. Main thread.
#ifndef KIV_JPATCHERLIB_JMENU_RECORDS_H
#define KIV_JPATCHERLIB_JMENU_RECORDS_H

#include "kiv/jcommand.h"
#include "kiv/jmenu.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct _jcommand {
    symbol *message, *label, *target, *invmsg, *invlabel, *enummsg, *enumtarget;
    long flags = 0;
    t_jshortcut shortcut = {};
    long state = 0;
    long navkey = 0;
    long id = 0;
    // The toolbar button's pictures (file names on the search path), or null.
    symbol *icon = nullptr, *downicon = nullptr;
    // The name of its hover help in the clue file; null: the message.
    symbol *cluename = nullptr;
    std::vector<t_jmenu *> menus;      // menus holding an item or submenu of it
    std::vector<t_jmenu *> enummenus;  // menus it enumerates into
};

struct _jmenuitem {
    long kind = JMENUITEM_COMMAND;
    t_jmenu *menu = nullptr;
    t_jmenu *submenu = nullptr;
    t_jcommand *command = nullptr;  // for a submenu item: its enabler
    long id = 0;
    long enabled = 1;
    long checked = 0;
    t_jshortcut shortcut = {};
    symbol *text = nullptr;  // stands in for the native row's text
    bool textchanged = false;
    bool header = false;  // shown as a section header (its command's flag)
    long flags = 0;
    long value = 0;
    void *data = nullptr;  // an enumerated item's thing (a window's owner)
};

struct _jmenu {
    symbol *name, *title, *enabler, *defaultcommand;
    long navkey = 0;
    long flags = 0;
    // The toolbar button's pictures (file names on the search path), or null.
    symbol *icon = nullptr, *downicon = nullptr;
    std::vector<t_jmenuitem *> items;  // display order; row = position + 1
    // Enumerated commands: their items are shown before the row at slot
    // (after the last row when slot is the row count), rebuilt on demand.
    struct EnumSlot {
        t_jcommand *command;
        size_t slot;
        std::vector<t_jmenuitem *> items;
    };
    std::vector<EnumSlot> enums;
};

struct _jmenubar {
    symbol *name;
    std::vector<t_jmenu *> menus;  // grows as needed: a bar has no fixed capacity
};

struct _jcolor {
    symbol *name;
    t_jrgba color, second;
    long flags;
};

namespace jmenu_detail {

template <typename T> using Table = std::unordered_map<symbol *, T *>;

struct Tables {
    Table<t_jcommand> commands;
    Table<t_jmenu> menus;
    Table<t_jcolor> colors;
    std::unordered_map<long, t_jcommand *> commandids;
    std::unordered_map<long, t_jmenuitem *> itemids;
    t_jmenubar *menubar = nullptr;
    t_jmenuitem separator;  // the one item every "-" appends
    // Owners of every record made.
    std::vector<std::unique_ptr<t_jcommand>> commandarena;
    std::vector<std::unique_ptr<t_jmenu>> menuarena;
    std::vector<std::unique_ptr<t_jmenuitem>> itemarena;
    std::vector<std::unique_ptr<t_jcolor>> colorarena;
    std::vector<std::unique_ptr<t_jmenubar>> bararena;
};

// The tables, made by jmenu_init (or by the first use).
Tables &tables();
// Reads the interface definition now if the start put it off (a headless
// start does); the toolbars' tables ask for it as these do.
void interface_ensure();
symbol *empty();
template <typename T> T *lookup(const Table<T> &t, symbol *name)
{
    auto it = name ? t.find(name) : t.end();
    return it == t.end() ? nullptr : it->second;
}
// Appends a separator, command or submenu item: sets its row text ("-"
// shows a separator row), records a command item's id in both id tables and
// makes it the command's id.
void appenditem(t_jmenu *menu, t_jmenuitem *item, symbol *text);
// Applies fn to every item of the command in every menu that holds one.
template <typename Fn> void each_item(t_jcommand *c, Fn fn)
{
    for (t_jmenu *m : c->menus)
        for (t_jmenuitem *item : m->items)
            if (item->kind == JMENUITEM_COMMAND && item->command == c)
                fn(item);
}

}  // namespace jmenu_detail

#endif
