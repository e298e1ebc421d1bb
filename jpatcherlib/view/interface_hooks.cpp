// The view's way to the interface definition (see interface_hooks.h).

#include "jpatcherlib/view/interface_hooks.h"

// Forwards each call of the view through a function pointer in one process-wide record, and gives
// a neutral answer while that pointer is null. The record starts zeroed, so a call made before it
// is filled does nothing or answers null, 0 or -1. The wrappers hold no state: each reads the
// record afresh, so an entry filled later counts from the next call. Arguments pass through
// unchecked, which leaves a null toolbar, item or command to the function behind the entry.
view_interface_hooks g_view_interface_hooks = {};

namespace {
// A reference, not a copy: a copy taken early would keep the null entries. The const stops the
// wrappers from writing the record.
const view_interface_hooks &h() { return g_view_interface_hooks; }
}  // namespace

namespace viewif {

// The test comes before the call because calling a null function pointer is undefined. A null
// answer can mean an unset entry or a lookup that found nothing; the caller cannot tell which.
t_jtoolbar *toolbar_lookup(symbol *n)
{
    return h().toolbar_lookup ? h().toolbar_lookup(n) : nullptr;
}
t_jtoolbargroup *toolbargroup_lookup(symbol *n)
{
    return h().toolbargroup_lookup ? h().toolbargroup_lookup(n) : nullptr;
}
symbol *toolbargroup_gettoolbar(t_jtoolbargroup *g, symbol *w)
{
    return h().toolbargroup_gettoolbar ? h().toolbargroup_gettoolbar(g, w) : nullptr;
}
// The fallback of 0 makes a loop over the items run no times.
long toolbar_getitemcount(t_jtoolbar *t)
{
    return h().toolbar_getitemcount ? h().toolbar_getitemcount(t) : 0;
}
t_jtoolbaritem *toolbar_getitem(t_jtoolbar *t, long i)
{
    return h().toolbar_getitem ? h().toolbar_getitem(t, i) : nullptr;
}
symbol *item_getname(t_jtoolbaritem *i) { return h().item_getname ? h().item_getname(i) : nullptr; }
symbol *item_getlabel(t_jtoolbaritem *i)
{
    return h().item_getlabel ? h().item_getlabel(i) : nullptr;
}
t_jcontrol *item_getcontrol(t_jtoolbaritem *i)
{
    return h().item_getcontrol ? h().item_getcontrol(i) : nullptr;
}
// While the entry is unset, the state and enable addresses are not written, so a caller must
// initialise both before reading them.
long item_getstatus(t_jtoolbaritem *i, void *c, long *s, long *e)
{
    return h().item_getstatus ? h().item_getstatus(i, c, s, e) : 0;
}
void item_processclick(t_jtoolbaritem *i, object *w, void *c, long m, long x, long y)
{
    if (h().item_processclick)
        h().item_processclick(i, w, c, m, x, y);
}
symbol *control_getclassname(t_jcontrol *c)
{
    return h().control_getclassname ? h().control_getclassname(c) : nullptr;
}
// Nothing is written while the entry is unset: the caller's own starting lengths then stand as the
// answer.
void control_getsize(t_jcontrol *c, long *length, long *minlength)
{
    if (h().control_getsize)
        h().control_getsize(c, length, minlength);
}
long commandgroup_contains(symbol *g, symbol *c)
{
    return h().commandgroup_contains ? h().commandgroup_contains(g, c) : 0;
}
t_jcommand *command_lookup(symbol *n)
{
    return h().command_lookup ? h().command_lookup(n) : nullptr;
}
t_jmenu *menu_lookup(symbol *n) { return h().menu_lookup ? h().menu_lookup(n) : nullptr; }
symbol *command_getlabel(t_jcommand *c)
{
    return h().command_getlabel ? h().command_getlabel(c) : nullptr;
}
symbol *command_getmessage(t_jcommand *c)
{
    return h().command_getmessage ? h().command_getmessage(c) : nullptr;
}
long command_getflags(t_jcommand *c) { return h().command_getflags ? h().command_getflags(c) : 0; }
t_jmenu *item_getmenu(t_jtoolbaritem *i)
{
    return h().item_getmenu ? h().item_getmenu(i) : nullptr;
}
long menu_getflags(t_jmenu *m) { return h().menu_getflags ? h().menu_getflags(m) : 0; }
symbol *menu_getdefaultcommand(t_jmenu *m)
{
    return h().menu_getdefaultcommand ? h().menu_getdefaultcommand(m) : nullptr;
}
long command_setstate(symbol *c, long state)
{
    return h().command_setstate ? h().command_setstate(c, state) : 0;
}
long menu_popup(t_jmenu *m, object *window, long x, long y, symbol *defaultcommand)
{
    return h().menu_popup ? h().menu_popup(m, window, x, y, defaultcommand) : 0;
}

// Both addresses are written before the entry is even tested, so neither may be null, and the
// caller reads null pictures when the entry is unset.
void command_geticons(t_jcommand *c, symbol **icon, symbol **downicon)
{
    *icon = *downicon = nullptr;
    if (h().command_geticons)
        h().command_geticons(c, icon, downicon);
}
void menu_geticons(t_jmenu *m, symbol **icon, symbol **downicon)
{
    *icon = *downicon = nullptr;
    if (h().menu_geticons)
        h().menu_geticons(m, icon, downicon);
}
t_jmenuitem *menu_addenum2(t_jmenu *m, t_jcommand *c, symbol *text, long value, void *data)
{
    return h().menu_addenum2 ? h().menu_addenum2(m, c, text, value, data) : nullptr;
}
void menu_addseparator(t_jmenu *m)
{
    if (h().menu_addseparator)
        h().menu_addseparator(m);
}
void listclippings(object *view, t_jmenu *m, t_jcommand *c)
{
    if (h().listclippings)
        h().listclippings(view, m, c);
}
long menu_getitemcount(t_jmenu *m) { return h().menu_getitemcount ? h().menu_getitemcount(m) : 0; }
t_jmenuitem *menu_getitem(t_jmenu *m, long row)
{
    return h().menu_getitem ? h().menu_getitem(m, row) : nullptr;
}
long menuitem_getkind(t_jmenuitem *i) { return h().menuitem_getkind ? h().menuitem_getkind(i) : 0; }
long menuitem_getid(t_jmenuitem *i) { return h().menuitem_getid ? h().menuitem_getid(i) : 0; }
t_jcommand *menuitem_getcommand(t_jmenuitem *i)
{
    return h().menuitem_getcommand ? h().menuitem_getcommand(i) : nullptr;
}
long menuitem_getcheck(t_jmenuitem *i)
{
    return h().menuitem_getcheck ? h().menuitem_getcheck(i) : 0;
}
// The fallback here is -1, where the other numeric wrappers use 0, so an unset entry does not look
// like an enabler that answered 0.
long command_getenable(t_jcommand *c, void *context)
{
    return h().command_getenable ? h().command_getenable(c, context) : -1;
}
symbol *command_gettarget(t_jcommand *c)
{
    return h().command_gettarget ? h().command_gettarget(c) : nullptr;
}
symbol *command_getenummsg(t_jcommand *c)
{
    return h().command_getenummsg ? h().command_getenummsg(c) : nullptr;
}
t_jcommand *command_fromid(long id)
{
    return h().command_fromid ? h().command_fromid(id) : nullptr;
}
long menu_getenumcount(t_jmenu *m) { return h().menu_getenumcount ? h().menu_getenumcount(m) : 0; }
// The slot is written only by the function behind the entry; with none set it keeps the caller's
// value, so test the returned command before using the slot.
t_jcommand *menu_getenumcommand(t_jmenu *m, long index, long *slot)
{
    return h().menu_getenumcommand ? h().menu_getenumcommand(m, index, slot) : nullptr;
}
void command_showclue(t_jcommand *c, const char *text)
{
    if (h().command_showclue)
        h().command_showclue(c, text);
}

}  // namespace viewif
