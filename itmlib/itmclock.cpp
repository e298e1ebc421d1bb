// Time-base clocks. The clock is itself the event record a time base's lists
// hold: setting it inserts it in tick order and arms the list's scheduler
// clock for the head; unsetting takes it out of whichever list it is in. Used
// on the thread of the time base's scheduler.

#include "kiv/commonsyms.h"
#include "kiv/itmclock.h"

#include "core/internal/callcast.h"
#include "itmlib/itm.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/symbol.h"

namespace {

kivclass *g_itmclock_class = nullptr;

void itmclock_class_free(t_itmclock *c) { itmclock_unset(c); }

kivclass *itmclock_class()
{
    if (!g_itmclock_class) {
        kivclass *c = class_new("itmclock", nullptr, as_method(itmclock_class_free),
                                (long)sizeof(itm_event), nullptr, 0);
        class_register(_sym_nobox, c);
        g_itmclock_class = c;
    }
    return g_itmclock_class;
}

// The list a set clock is in.
t_linklist *list_of(t_itmclock *c)
{
    if (!c->tb)
        return nullptr;
    return c->permanent ? itm_eventlist(c->tb, c->eventlist, false) : c->tb->regular;
}

void install(t_itmclock *c, t_itm *tb, symbol *eventlist)
{
    if (c->permanent) {
        if (t_linklist *old = list_of(c))
            linklist_chuckobject(old, c);
        t_linklist *list = itm_eventlist(tb, eventlist, true);
        if (!list)
            return;
        linklist_insert_sorted(list, c, itm_event_compare);
        c->eventlist = eventlist && eventlist->name[0] ? eventlist : nullptr;
        c->tb = tb;
        itm_armpermanent(tb);
        return;
    }
    itmclock_unset(c);
    linklist_insert_sorted(tb->regular, c, itm_event_compare);
    c->setwhilerunning = (char)(itm_getstate(tb) != 0);
    c->tb = tb;
    itm_poke(tb, ((itm_event *)linklist_getindex(tb->regular, 0))->tick);
}

}  // namespace

KIV_EXPORT t_itmclock *itmclock_new(void *owner, void *timevalue, method task, void *spare,
                                    long permanent)
{
    itm_initclass();
    t_itmclock *c = (t_itmclock *)object_alloc(itmclock_class());
    if (!c)
        return nullptr;
    c->task = task;
    c->spare = spare;
    c->owner = owner;
    c->permanent = permanent ? 1 : 0;
    c->timevalue = timevalue;
    return c;
}

KIV_EXPORT void itmclock_set(t_itmclock *c, t_itm *tb, symbol *eventlist, double tick)
{
    if (!c || !tb)
        return;
    c->tick = tick;
    c->grid = 0;
    install(c, tb, eventlist);
}

KIV_EXPORT void itmclock_delay(t_itmclock *c, t_itm *tb, symbol *eventlist, double delay, long grid)
{
    if (!c || !tb)
        return;
    c->tick = itm_getticks(tb) + delay;
    c->grid = grid > 0 ? grid : 0;
    install(c, tb, eventlist);
}

KIV_EXPORT void itmclock_unset(t_itmclock *c)
{
    if (!c || !c->tb)
        return;
    if (t_linklist *list = list_of(c))
        linklist_chuckobject(list, c);
    c->tb = nullptr;
}

KIV_EXPORT void itmclock_free(t_itmclock *c)
{
    if (c)
        object_free(c);
}
