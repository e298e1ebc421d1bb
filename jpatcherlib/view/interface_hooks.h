// Layer jpatcherlib/view. The interface definition (commands, menus,
// toolbars and their groups) lives in the shell, a layer above the view; the
// patcher frame's toolbars reach it through this record, which the shell
// fills when libkiv.so loads. Each wrapper answers as if nothing were defined
// while its entry is unset (no toolbar, no command). Written before main
// runs and only read afterwards: no lock.

#pragma once

#include "kiv/interfacetypes.h"

struct view_interface_hooks {
    t_jtoolbar *(*toolbar_lookup)(symbol *name);
    t_jtoolbargroup *(*toolbargroup_lookup)(symbol *name);
    symbol *(*toolbargroup_gettoolbar)(t_jtoolbargroup *group, symbol *which);
    long (*toolbar_getitemcount)(t_jtoolbar *toolbar);
    t_jtoolbaritem *(*toolbar_getitem)(t_jtoolbar *toolbar, long index);
    symbol *(*item_getname)(t_jtoolbaritem *item);
    symbol *(*item_getlabel)(t_jtoolbaritem *item);
    t_jcontrol *(*item_getcontrol)(t_jtoolbaritem *item);
    long (*item_getstatus)(t_jtoolbaritem *item, void *context, long *state, long *enable);
    void (*item_processclick)(t_jtoolbaritem *item, object *window, void *context, long menuclick,
                              long x, long y);
    symbol *(*control_getclassname)(t_jcontrol *control);
    // The preferred and the smallest width of a control (left alone when
    // the definition gives none).
    void (*control_getsize)(t_jcontrol *control, long *length, long *minlength);
    long (*commandgroup_contains)(symbol *group, symbol *command);
    t_jcommand *(*command_lookup)(symbol *name);
    t_jmenu *(*menu_lookup)(symbol *name);
    symbol *(*command_getlabel)(t_jcommand *command);
    symbol *(*command_getmessage)(t_jcommand *command);
    long (*command_getflags)(t_jcommand *command);
    // Toolbar item menus: the item's menu, its flags and default command,
    // the check state of a command, and a menu popped up for a window.
    t_jmenu *(*item_getmenu)(t_jtoolbaritem *item);
    long (*menu_getflags)(t_jmenu *menu);
    symbol *(*menu_getdefaultcommand)(t_jmenu *menu);
    long (*command_setstate)(symbol *command, long state);
    long (*menu_popup)(t_jmenu *menu, object *window, long x, long y, symbol *defaultcommand);
    // The toolbar button pictures a command or a menu names (null when none).
    void (*command_geticons)(t_jcommand *command, symbol **icon, symbol **downicon);
    void (*menu_geticons)(t_jmenu *menu, symbol **icon, symbol **downicon);
    // The menus the view fills and pops up: appending an enumerated item
    // (value and the caller's data) and a separator, the clippings and
    // snippets of the file browser, and a popup for a window at screen
    // coordinates that runs the chosen command (its result, 0 for none).
    t_jmenuitem *(*menu_addenum2)(t_jmenu *menu, t_jcommand *command, symbol *text, long value,
                                  void *data);
    void (*menu_addseparator)(t_jmenu *menu);
    void (*listclippings)(object *view, t_jmenu *menu, t_jcommand *command);
    // What the circle menu reads of a menu definition: its items (rows from
    // 1), an item's kind, id, command and check mark, and a command's
    // enabler for a context, target, enumeration message and the command of
    // a menu item id.
    long (*menu_getitemcount)(t_jmenu *menu);
    t_jmenuitem *(*menu_getitem)(t_jmenu *menu, long row);
    long (*menuitem_getkind)(t_jmenuitem *item);
    long (*menuitem_getid)(t_jmenuitem *item);
    t_jcommand *(*menuitem_getcommand)(t_jmenuitem *item);
    long (*menuitem_getcheck)(t_jmenuitem *item);
    long (*command_getenable)(t_jcommand *command, void *context);
    symbol *(*command_gettarget)(t_jcommand *command);
    symbol *(*command_getenummsg)(t_jcommand *command);
    t_jcommand *(*command_fromid)(long id);
    // A menu's enumerated commands, whose items are made only when the menu
    // is shown: how many, and one's command with the row it comes before.
    long (*menu_getenumcount)(t_jmenu *menu);
    t_jcommand *(*menu_getenumcommand)(t_jmenu *menu, long index, long *slot);
    // A command's hover help, headed by the text when its entry has none.
    void (*command_showclue)(t_jcommand *command, const char *text);
};

extern view_interface_hooks g_view_interface_hooks;

// The wrappers the view calls.
namespace viewif {
t_jtoolbar *toolbar_lookup(symbol *name);
t_jtoolbargroup *toolbargroup_lookup(symbol *name);
symbol *toolbargroup_gettoolbar(t_jtoolbargroup *group, symbol *which);
long toolbar_getitemcount(t_jtoolbar *toolbar);
t_jtoolbaritem *toolbar_getitem(t_jtoolbar *toolbar, long index);
symbol *item_getname(t_jtoolbaritem *item);
symbol *item_getlabel(t_jtoolbaritem *item);
t_jcontrol *item_getcontrol(t_jtoolbaritem *item);
long item_getstatus(t_jtoolbaritem *item, void *context, long *state, long *enable);
void item_processclick(t_jtoolbaritem *item, object *window, void *context, long menuclick, long x,
                       long y);
symbol *control_getclassname(t_jcontrol *control);
void control_getsize(t_jcontrol *control, long *length, long *minlength);
long commandgroup_contains(symbol *group, symbol *command);
t_jcommand *command_lookup(symbol *name);
t_jmenu *menu_lookup(symbol *name);
symbol *command_getlabel(t_jcommand *command);
symbol *command_getmessage(t_jcommand *command);
long command_getflags(t_jcommand *command);
t_jmenu *item_getmenu(t_jtoolbaritem *item);
long menu_getflags(t_jmenu *menu);
symbol *menu_getdefaultcommand(t_jmenu *menu);
long command_setstate(symbol *command, long state);
long menu_popup(t_jmenu *menu, object *window, long x, long y, symbol *defaultcommand);
void command_geticons(t_jcommand *command, symbol **icon, symbol **downicon);
void menu_geticons(t_jmenu *menu, symbol **icon, symbol **downicon);
t_jmenuitem *menu_addenum2(t_jmenu *menu, t_jcommand *command, symbol *text, long value,
                           void *data);
void menu_addseparator(t_jmenu *menu);
void listclippings(object *view, t_jmenu *menu, t_jcommand *command);
long menu_getitemcount(t_jmenu *menu);
t_jmenuitem *menu_getitem(t_jmenu *menu, long row);
long menuitem_getkind(t_jmenuitem *item);
long menuitem_getid(t_jmenuitem *item);
t_jcommand *menuitem_getcommand(t_jmenuitem *item);
long menuitem_getcheck(t_jmenuitem *item);
long command_getenable(t_jcommand *command, void *context);
symbol *command_gettarget(t_jcommand *command);
symbol *command_getenummsg(t_jcommand *command);
t_jcommand *command_fromid(long id);
long menu_getenumcount(t_jmenu *menu);
t_jcommand *menu_getenumcommand(t_jmenu *menu, long index, long *slot);
void command_showclue(t_jcommand *command, const char *text);
}  // namespace viewif
