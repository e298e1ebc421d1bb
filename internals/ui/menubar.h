// The "menubar" box and its menus (internals/ui/menubar.cpp), read by the
// menu bar model that windows install (internals/ui/MenubarModel.h). Main
// thread.
#pragma once

#include "kiv/object.h"
#include "kiv/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct outlet;

// One item of a menu, as the script describes it.
struct mb_item {
    long menu;       // record index (0 Application, 1 File, 2 Edit, 3 Window, 4... custom)
    int64_t number;  // the value sent when it is chosen
    std::string text;
    char key;  // shortcut character, 0 for none
    bool enabled;
    bool appended;  // added at run time with "append"
    bool checked = false;
};

struct mb_menu {
    std::vector<mb_item> items;
    std::string title;
    bool initialized = false;
    outlet *out = nullptr;
};

struct t_menubar {
    object ob;
    std::string about;
    int64_t open_item, new_item, saveas_item;
    long closeitem;
    mb_menu *menus;  // 64 records
    long count;      // menus in use, 4 ... 64
    int64_t flags;
    long reading, complete;
    long builds;  // times the bar was built for showing
};

// Makes and registers "menubar" in "box" and "mbreceiver" in "nobox",
// binding the receiver to "menubar"; later calls do nothing.
void menubar_initclass(void);
// The box whose menu bar is shown, or null.
const t_menubar *menubar_shown(void);
// The item at `position` of menu record `menu` was chosen (as the menu
// commands report it, through the receiver).
void menubar_choose(long menu, long position);
