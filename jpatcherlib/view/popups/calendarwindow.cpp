// The calendar window (see calendarwindow.h): a small locked patcher shown
// in a popup under the owner view's toolbar, holding the month grid, whose
// model this object is. One window per owner view; a click outside it, the
// owner view locking or unlocking, or the owner view going closes it. A day
// of the grid with history pops up a menu of that day's entries, and the one
// chosen opens again as a recent file.

#include "jpatcherlib/view/popups/calendarwindow.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/calendar.h"
#include "kiv/calendargrid.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What a day menu item opens; copied, since the history's texts last only
// until it changes.
struct DayItem {
    std::string pathname;
    symbol *type;
};

struct t_calendarwindow {
    object ob;
    object *patcher;              // the window patcher; freeing it frees its boxes and popup view
    object *popup;                // the popup view showing the patcher
    object *view;                 // the owner patcher view
    object *root;                 // the owner's root view, which holds the click screen
    object *grid;                 // the month grid box
    std::vector<DayItem> *items;  // the open day menu's items, id 1 first
    char closing;                 // a close is on its way: nothing else may start one
};

kivclass *g_class = nullptr;
std::vector<t_calendarwindow *> g_open;

constexpr double kWidth = 240, kHeight = 270;

symbol *S(const char *name) { return gensym(name); }

// The window's colours. The interface definition's named colours live in the
// shell, a layer above the view, which this window cannot ask.
const t_jrgba kBackground = {0.2, 0.2, 0.22, 1}, kActivity = {0.3, 0.5, 0.8, 1},
              kSuccess = {0.3, 0.7, 0.35, 1}, kParchment = {0.93, 0.9, 0.8, 1},
              kMenuHeader = {0.6, 0.6, 0.6, 1}, kWhite = {1, 1, 1, 1};

const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// Takes the window off the screen and frees it, once: the popup view first
// (it holds a window of its own that paints from the patcher), then the
// patcher with its boxes.
void close_window(t_calendarwindow *x)
{
    g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
    if (x->view)
        object_detach_byptr(x, x->view);
    toolbarpopup_free(&x->ob, x->root, x->popup, x->patcher);
    x->patcher = x->popup = x->view = x->root = x->grid = nullptr;
    object_free(x);
}

void close_deferred(t_calendarwindow *x, symbol *, long, atom *) { close_window(x); }

void close_later(t_calendarwindow *x)
{
    if (toolbarpopup_closelater(&x->ob, &x->closing, as_method(close_deferred)))
        g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
}

void calendarwindow_free(t_calendarwindow *x) { delete x->items; }

void *calendarwindow_notify(t_calendarwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->view) {
        object_detach_byptr(x, x->view);
        x->view = x->root = nullptr;  // the root view may be going with it
        close_later(x);
    } else if (msg == _sym_free && (sender == x->patcher || sender == x->popup)) {
        if (sender == x->patcher)
            x->patcher = nullptr;
        x->popup = nullptr;
        close_later(x);
    } else if (msg == _sym_attr_modified && sender == x->view && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_locked) {
        close_later(x);
    }
    return nullptr;
}

void calendarwindow_clickinscreen(t_calendarwindow *x) { close_later(x); }

void calendarwindow_getdaystate(t_calendarwindow *, long year, long month, long day, long *state)
{
    if (state)
        *state = calendar_daystate(year, month, day);
}

// The day's entries in sections by kind, numbered from 1 across sections;
// null (and no menu) for a day without entries.
void calendarwindow_calendarmenu(t_calendarwindow *x, const t_calendar_date *date,
                                 t_jpopupmenu **out)
{
    if (!out)
        return;
    *out = nullptr;
    x->items->clear();
    if (!date)
        return;
    const long count = calendar_dayentries(date->year, date->month, date->day, nullptr, 0);
    if (count <= 0)
        return;
    std::vector<t_calendar_entry> entries((size_t)count);
    calendar_dayentries(date->year, date->month, date->day, entries.data(), count);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jpopupmenu_setheadercolor(menu, &kMenuHeader);
    static const struct {
        const char *kind, *header;
    } kSections[] = {{"completed_lesson", "Completed Lessons"},
                     {"lesson", "Lessons"},
                     {"document", "Opened Documents"},
                     {"project", "Opened Projects"},
                     {"helpfile", "Opened Help Files"}};
    for (const auto &section : kSections) {
        bool headed = false;
        for (const t_calendar_entry &e : entries) {
            if (e.kind != S(section.kind))
                continue;
            if (!headed)
                jpopupmenu_addheader(menu, str_tr(section.header));
            headed = true;
            x->items->push_back({e.pathname ? e.pathname : "", e.type});
            const bool completed = e.kind == S("completed_lesson");
            jpopupmenu_additem(menu, (int)x->items->size(), e.name ? e.name : "",
                               completed ? &kSuccess : &kWhite, 0, 0, nullptr);
        }
    }
    if (x->items->empty()) {
        jpopupmenu_destroy(menu);
        return;
    }
    *out = menu;
}

// Opens the chosen entry's file as a recent file; one that is gone does nothing.
void calendarwindow_menuresult(t_calendarwindow *x, long id)
{
    if (id < 1 || id > (long)x->items->size())
        return;
    const DayItem item = (*x->items)[(size_t)id - 1];
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    if (item.pathname.size() >= KIV_PATH_MAX ||
        path_frompathname(item.pathname.c_str(), &path, name) != 0)
        return;
    t_fourcc type = 0;
    if (item.type)
        fileformat_symtofiletype(item.type, &type);
    recent_openfile(name, path, type);
}

kivclass *calendar_class()
{
    if (!g_class) {
        g_class = class_new("calendarwindow", nullptr, as_method(calendarwindow_free),
                            sizeof(t_calendarwindow), nullptr, 0);
        class_addmethod(g_class, as_method(calendarwindow_notify), "notify", ATOM_CANT, 0);
        class_addmethod(g_class, as_method(calendarwindow_clickinscreen), "clickinscreen", 0);
        class_addmethod(g_class, as_method(calendarwindow_getdaystate), "getdaystate", ATOM_CANT,
                        0);
        class_addmethod(g_class, as_method(calendarwindow_calendarmenu), "calendarmenu", ATOM_CANT,
                        0);
        class_addmethod(g_class, as_method(calendarwindow_menuresult), "menuresult", ATOM_CANT, 0);
        class_register(_sym_nobox, g_class);
    }
    return g_class;
}

t_calendarwindow *find(object *view)
{
    for (t_calendarwindow *x : g_open)
        if (x->view == view)
            return x;
    return nullptr;
}

// The window patcher with its label and month grid.
bool make_patcher(t_calendarwindow *x)
{
    double vr[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->view, _sym_rect, 4, vr);
    const t_jrgba &bg = kBackground;
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @toolbarvisible 0 @noedit 1",
        vr[0] + vr[2] - kWidth, vr[1] + 35, kWidth, kHeight, str_tr("Palette"), bg.red, bg.green,
        bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher)
        return false;

    const t_jrgba &parchment = kParchment;
    newobject_sprintf(x->patcher,
                      "@kivclass comment @patching_rect 22 6 98 24 @fontsize 11 @fontname \"%s\" "
                      "@text \"%s\" @textcolor %.2f %.2f %.2f %.2f",
                      system_font(), str_tr("Grid View"), parchment.red, parchment.green,
                      parchment.blue, parchment.alpha);
    const t_jrgba &activity = kActivity, &success = kSuccess;
    x->grid = newobject_sprintf(
        x->patcher,
        "@kivclass calendargrid @patching_rect 0 30 240 240 @bgcolor %.2f %.2f %.2f %.2f "
        "@color %.2f %.2f %.2f %.2f @elementcolor %.2f %.2f %.2f %.2f @fontname \"%s\"",
        bg.red, bg.green, bg.blue, bg.alpha, activity.red, activity.green, activity.blue,
        activity.alpha, success.red, success.green, success.blue, success.alpha, system_font());
    if (x->grid)
        object_attr_setobj(jbox_get_object(x->grid), S("model"), &x->ob);
    return true;
}

// The popup view under the owner view's toolbar, following the owner view.
bool make_popup(t_calendarwindow *x)
{
    x->popup = toolbarpopup_newview(x->patcher, x->view, &x->ob, 2);
    return x->popup != nullptr;
}

}  // namespace

void calendarwindow_initclass() { calendar_class(); }

long calendarwindow_toggle(object *view)
{
    if (!view)
        return 0;
    if (t_calendarwindow *open = find(view)) {
        close_window(open);
        return 0;
    }
    auto *x = (t_calendarwindow *)object_alloc(calendar_class());
    if (!x)
        return 0;
    x->items = new std::vector<DayItem>;
    x->view = view;
    if (!make_patcher(x) || !make_popup(x)) {
        close_window(x);
        return 0;
    }
    object_attach_byptr_register(x, view, _sym_nobox);
    g_open.push_back(x);
    x->root = toolbarpopup_addclickscreen(view, &x->ob);
    return 1;
}

long calendarwindow_isopen(object *view) { return view && find(view) ? 1 : 0; }

long calendarwindow_gettodaystate()
{
    t_datetime today = {};
    systime_datetime(&today);
    return calendar_daystate(today.year, today.month, today.day);
}

object *calendarwindow_patcher(object *view)
{
    t_calendarwindow *x = view ? find(view) : nullptr;
    return x ? x->patcher : nullptr;
}

object *calendarwindow_popupview(object *view)
{
    t_calendarwindow *x = view ? find(view) : nullptr;
    return x ? x->popup : nullptr;
}
