// The calendar window's stand-in (see calendarwindow.h): one "calendarwindow"
// object per open view, attached to the view and freed when it closes or the
// view goes.

#include "jpatcherlib/view/popups/calendarwindow.h"

#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/calendar.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <vector>

namespace {

struct t_calendarwindow {
    object ob;
    object *view;
};

kivclass *g_class = nullptr;
std::vector<t_calendarwindow *> g_open;

void close_window(t_calendarwindow *x)
{
    g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    object_free(x);
}

void free_later(t_calendarwindow *x, symbol *, long, atom *) { object_free(x); }

// The view is going: it no longer shows a calendar. The object is freed
// after the view's notification has gone round its clients.
void *calendarwindow_notify(t_calendarwindow *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == _sym_free && sender == x->view) {
        x->view = nullptr;
        g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
        defer_low(x, as_method(free_later), nullptr, 0, nullptr);
    }
    return nullptr;
}

kivclass *calendar_class()
{
    if (!g_class) {
        g_class =
            class_new("calendarwindow", nullptr, nullptr, sizeof(t_calendarwindow), nullptr, 0);
        class_addmethod(g_class, as_method(calendarwindow_notify), "notify", ATOM_CANT, 0);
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

}  // namespace

bool calendarwindow_toggle(object *view)
{
    if (!view)
        return false;
    if (t_calendarwindow *open = find(view)) {
        close_window(open);
        return false;
    }
    auto *x = (t_calendarwindow *)object_alloc(calendar_class());
    if (!x)
        return false;
    x->view = view;
    object_attach_byptr_register(x, view, _sym_nobox);
    g_open.push_back(x);
    return true;
}

bool calendarwindow_isopen(object *view) { return view && find(view); }

long calendarwindow_gettodaystate()
{
    t_datetime today = {};
    systime_datetime(&today);
    return calendar_daystate(today.year, today.month, today.day);
}
