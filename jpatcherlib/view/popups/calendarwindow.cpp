// The calendar window (see calendarwindow.h): a small locked patcher shown
// in a popup under the owner view's toolbar, holding the month grid, whose
// model this object is, and the stream of recent files by day, one of them
// shown at a time under the "Grid View" and "Stream View" tabs; the choice
// holds for every calendar window of the run. One window per owner view; a
// click outside it, the
// owner view locking or unlocking, or the owner view going closes it. A day
// of the grid with history pops up a menu of that day's entries, and the one
// chosen opens again as a recent file.

#include "jpatcherlib/view/popups/calendarwindow.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/calendar.h"
#include "kiv/calendargrid.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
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
    object *stream;               // the stream box
    object *tabs[2];              // the click screens over the grid and stream tabs
    object *labels[2];            // "Grid View", "Stream View"
    object *icons[2];             // the tabs' pictures
    std::vector<DayItem> *items;  // the open day menu's items, id 1 first
    char closing;                 // a close is on its way: nothing else may start one
};

kivclass *g_class = nullptr;
std::vector<t_calendarwindow *> g_open;
long g_mode = 0;  // 0 the month grid, 1 the stream; shared by every window

constexpr double kWidth = 240, kHeight = 270;

// The window's colours. The interface definition's named colours live in the
// shell, a layer above the view, which this window cannot ask.
const t_jrgba kBackground = {0.2, 0.2, 0.22, 1}, kActivity = {0.3, 0.5, 0.8, 1},
              kSuccess = {0.3, 0.7, 0.35, 1}, kParchment = {0.93, 0.9, 0.8, 1},
              kMenuHeader = {0.6, 0.6, 0.6, 1}, kWhite = {1, 1, 1, 1},
              kStripe = {0.24, 0.24, 0.26, 1};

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
    x->patcher = x->popup = x->view = x->root = x->grid = x->stream = nullptr;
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

void set_colour(object *box, symbol *attr, const t_jrgba &c)
{
    if (!box)
        return;
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(jbox_get_object(box), attr, 4, v);
}

// Shows the grid or the stream, the chosen tab's picture on and its label
// in parchment, the other's off and white.
void apply_mode(t_calendarwindow *x)
{
    for (long tab = 0; tab < 2; ++tab) {
        const bool chosen = tab == g_mode;
        if (object *shown = tab == 0 ? x->grid : x->stream)
            object_attr_setlong(shown, _sym_hidden, chosen ? 0 : 1);
        if (x->icons[tab])
            object_method(jbox_get_object(x->icons[tab]), _sym_int, (void *)(intptr_t)chosen);
        set_colour(x->labels[tab], _sym_textcolor, chosen ? kParchment : kWhite);
    }
}

// A press on a tab's click screen shows that tab's view.
void calendarwindow_clickscreen_mousedown(t_calendarwindow *x, object *screen, object *, long,
                                          double, double)
{
    for (long tab = 0; tab < 2; ++tab)
        if (x->tabs[tab] && screen == jbox_get_object(x->tabs[tab]) && g_mode != tab) {
            g_mode = tab;
            apply_mode(x);
        }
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
        class_addmethod(g_class, as_method(calendarwindow_clickscreen_mousedown),
                        "clickscreen_mousedown", ATOM_CANT, 0);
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

    // Made off the window, then placed: the tabs over the top 30 pixels,
    // the grid and the stream in the same place under them.
    const char *font = system_font();
    const char *label = "@kivclass comment @patching_rect -100 -100 1 1 @fontsize 11 "
                        "@fontname \"%s\" @text \"%s\" @textcolor 1 1 1 1";
    const char *icon = "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename %s "
                       "@draggable 0 @togglemode 1";
    const char *const names[2] = {"Grid View", "Stream View"};
    const char *const pictures[2] = {"viewbygrid.svg", "viewbylist.svg"};
    for (long tab = 0; tab < 2; ++tab) {
        x->labels[tab] = newobject_sprintf(x->patcher, label, font, str_tr(names[tab]));
        x->icons[tab] = newobject_sprintf(x->patcher, icon, pictures[tab]);
        if (object *button = x->icons[tab] ? jbox_get_object(x->icons[tab]) : nullptr) {
            atom a[8];
            const t_jrgba &on = kParchment;
            const double remap_on[8] = {0, 0, 0, 1, on.red, on.green, on.blue, on.alpha};
            const double remap_off[8] = {0, 0, 0, 1, 1, 1, 1, 1};
            atom_setdouble_array(8, a, 8, remap_on);
            object_method_typed(button, S("remap_on"), 8, a, nullptr);
            atom_setdouble_array(8, a, 8, remap_off);
            object_method_typed(button, S("remap_off"), 8, a, nullptr);
        }
        // Over its label and picture, so that a press anywhere on the tab
        // reaches it.
        x->tabs[tab] =
            newobject_sprintf(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
        if (x->tabs[tab])
            object_attr_setobj(jbox_get_object(x->tabs[tab]), S("listener"), &x->ob);
    }
    const t_jrgba &activity = kActivity, &success = kSuccess, &stripe = kStripe;
    x->grid = newobject_sprintf(
        x->patcher,
        "@kivclass calendargrid @patching_rect -10 -10 100 100 @bgcolor %.2f %.2f %.2f %.2f "
        "@color %.2f %.2f %.2f %.2f @elementcolor %.2f %.2f %.2f %.2f @fontname \"%s\"",
        bg.red, bg.green, bg.blue, bg.alpha, activity.red, activity.green, activity.blue,
        activity.alpha, success.red, success.green, success.blue, success.alpha, font);
    if (x->grid)
        object_attr_setobj(jbox_get_object(x->grid), S("model"), &x->ob);
    x->stream = newobject_sprintf(x->patcher,
                                  "@kivclass calendarstream @patching_rect -10 -10 100 100 "
                                  "@stripe1 %.2f %.2f %.2f %.2f @stripe2 %.2f %.2f %.2f %.2f",
                                  bg.red, bg.green, bg.blue, bg.alpha, stripe.red, stripe.green,
                                  stripe.blue, stripe.alpha);
    if (x->stream)
        object_attr_setobj(jbox_get_object(x->stream), S("calendar"), calendar_history());

    const struct {
        object *box;
        double r[4];
    } layout[] = {{x->grid, {0, 30, 240, 240}},    {x->stream, {0, 30, 240, 240}},
                  {x->labels[0], {22, 6, 98, 24}}, {x->labels[1], {142, 6, 98, 24}},
                  {x->icons[0], {7, 10, 12, 12}},  {x->icons[1], {127, 10, 12, 12}},
                  {x->tabs[0], {0, 0, 120, 30}},   {x->tabs[1], {120, 0, 120, 30}}};
    for (const auto &l : layout)
        if (l.box) {
            t_rect r = {l.r[0], l.r[1], l.r[2], l.r[3]};
            jbox_set_patching_rect(l.box, &r);
        }
    apply_mode(x);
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
