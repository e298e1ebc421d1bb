/* Toolbars, controls and groups of the interface definition: what the
   toolbars of windows show (items naming commands, menus or controls), the
   toolbar groups of each window kind and named groups of commands. Records
   are built at interface load and live until the program ends. Main thread. */
#ifndef KIV_JTOOLBAR_H
#define KIV_JTOOLBAR_H

#include "kiv/interfacetypes.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"

KIV_BEGIN_C

typedef struct _jcommandgroup t_jcommandgroup;

/* Builders the loader calls for the "controls", "commandgroups", "toolbars"
   and "toolbargroups" sections; null for an entry that is skipped. */
KIV_EXPORT t_jcontrol *jcontrol_fromdictionary(t_dictionary *d);
KIV_EXPORT t_jcommandgroup *jcommandgroup_fromdictionary(t_dictionary *d);
KIV_EXPORT t_jtoolbar *jtoolbar_fromdictionary(t_dictionary *d);
KIV_EXPORT t_jtoolbargroup *jtoolbargroup_fromdictionary(t_dictionary *d);

/* Look-ups by name: the record or null. */
KIV_EXPORT t_jtoolbar *jtoolbar_lookup(symbol *name);
KIV_EXPORT t_jtoolbargroup *jtoolbargroup_lookup(symbol *name);
KIV_EXPORT t_jcontrol *jcontrol_lookup(symbol *name);
KIV_EXPORT t_jcommandgroup *jcommandgroup_lookup(symbol *name);

/* A toolbar: a new item per name, resolved now (a command of the name wins
   over a menu, a menu over a control; an item naming nothing still exists);
   -1 when no item could be made. */
KIV_EXPORT t_jtoolbar *jtoolbar_new(symbol *name, long count, const atom *atoms);
KIV_EXPORT long jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name);
KIV_EXPORT long jtoolbar_getflags(t_jtoolbar *toolbar);
KIV_EXPORT long jtoolbar_getitemcount(t_jtoolbar *toolbar);
KIV_EXPORT t_jtoolbaritem *jtoolbar_getitem(t_jtoolbar *toolbar, long index);
KIV_EXPORT void jtoolbar_funall(t_jtoolbar *toolbar, void (*fn)(t_jtoolbaritem *, void *),
                                void *arg);

/* An item's name (for a menu item, its menu's default command), its label
   (the menu's title, else the command's label, else the control's label,
   else the empty symbol) and what it names. */
KIV_EXPORT symbol *jtoolbaritem_getname(t_jtoolbaritem *item);
KIV_EXPORT symbol *jtoolbaritem_getlabel(t_jtoolbaritem *item);
KIV_EXPORT t_jcommand *jtoolbaritem_getcommand(t_jtoolbaritem *item);
KIV_EXPORT t_jmenu *jtoolbaritem_getmenu(t_jtoolbaritem *item);
KIV_EXPORT t_jcontrol *jtoolbaritem_getcontrol(t_jtoolbaritem *item);
/* A click: with a menu and the menu flag, the menu's enumerated items are
   refreshed and, unless the menu's flags have bit 3, it pops up; otherwise
   the item's command runs for the window; without one the console says
   "click, but no command object!". */
KIV_EXPORT void jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, void *context,
                                          long menuclick, long x, long y);
/* The state and enable of the item's command (a control's enabler command);
   out-parameters left alone without one, or when the enable query cannot
   tell. 0. */
KIV_EXPORT long jtoolbaritem_getstatus(t_jtoolbaritem *item, void *context, long *state,
                                       long *enable);

/* Groups. contains: 1 when the group exists and names the command. */
KIV_EXPORT long jcommandgroup_contains(symbol *group, symbol *command);
KIV_EXPORT symbol *jtoolbargroup_gettoolbar(t_jtoolbargroup *group, symbol *which);

/* Controls: fields read by the toolbar items that show them. */
KIV_EXPORT symbol *jcontrol_getlabel(t_jcontrol *control);
KIV_EXPORT symbol *jcontrol_getclassname(t_jcontrol *control);

/* Pops a menu up for a window at screen coordinates and runs the chosen
   item's command for it: the run's result, or 0 when nothing was chosen. */
KIV_EXPORT long jmenu_popup(t_jmenu *menu, object *window, long x, long y, symbol *defaultcommand);

KIV_END_C

#endif
