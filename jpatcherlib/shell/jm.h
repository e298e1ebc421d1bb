// The native menu layer behind the old menu interface (the sysmenu_ calls):
// menu records of the class "_jm", whose items are records too (rows count
// from 1; a row outside the list does nothing and reads as 0 or null), and
// the menus inserted into the bar, which the menu bar shows after the
// interface definition's own menus. Main thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct t_jm;

t_jm *jm_new(long id, const char *title);
void jm_delete(t_jm *menu);
long jm_getid(t_jm *menu);
void jm_gettitle(t_jm *menu, char *text, long size);
void jm_appenditem(t_jm *menu, const char *text);
void jm_appendseparator(t_jm *menu);
void jm_deleteitem(t_jm *menu, long row);
void jm_deleteallitems(t_jm *menu);
long jm_itemcount(t_jm *menu);
void jm_settext(t_jm *menu, long row, const char *text);
// The row's text into the buffer; false (the buffer untouched) for a
// missing row.
bool jm_gettext(t_jm *menu, long row, char *text, long size);
void jm_setitem(t_jm *menu, long row, long enabled);
void jm_checkitem(t_jm *menu, long row, long check);
long jm_getcheck(t_jm *menu, long row);
void jm_setheader(t_jm *menu, long row, long flag);
void jm_setcmdid(t_jm *menu, long row, long id);
void jm_assignsubmenu(t_jm *menu, long row, t_jm *submenu);
void jm_setreference(t_jm *menu, void *value);
void *jm_getreference(t_jm *menu);
// The key press of a command id: kind 1 a key with Command, kind 2 a
// function key; the first definition of an id wins.
void jm_setshortcut(long id, long kind, long key, long modifiers, long fkey);
// Into the bar (position -1 does nothing); a menu titled "<apple>" holds
// application items and is not a bar menu.
void jm_insertmenu(t_jm *menu, long position);
// The bar's menus: the records inserted, left to right.
long jm_barcount(void);
t_jm *jm_barmenu(long index);
// The toolkit menu of a record (items without a command id numbered from
// 3000 on, new numbers each time a menu is built); the ids its own rows got,
// in order, when asked.
juce::PopupMenu jm_build(t_jm *menu, bool popup, std::vector<int> *ids = nullptr);
// Pops the menu up at the screen point: the chosen row's 0-based index (mode
// 0) or command id (mode 1); -1 and 0 when nothing is chosen or nothing can
// show.
long jm_popup(t_jm *menu, long x, long y, long mode);
