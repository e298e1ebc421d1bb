// Scheduled calls. A request makes a record holding a copy of the atoms and a
// one-shot clock on the owner's scheduler; the clock's owner is the caller's
// object, so freeing that object purges the clock and this record with it
// (the purge knows the records by their class's free function).

#include "kiv/schedule.h"

#include "core/internal/callcast.h"
#include "core/objects/object.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct ScheduledCall {
    object header;
    void *owner;
    bool owner_is_object;  // only then can its release be seen
    symbol *selector;
    method function;
    short count;
    atom *atoms;
    t_clock *clock;
};

typedef void (*call_fn)(void *, symbol *, short, atom *);

kivclass *record_class(void)
{
    static kivclass *c = nullptr;
    static std::once_flag made;
    std::call_once(made, [] {
        c = class_new("scheduledcall", nullptr, as_method(schedule_free), sizeof(ScheduledCall),
                      nullptr, 0);
    });
    return c;
}

void exec_record(ScheduledCall *r, bool through_defer)
{
    // An owner freed before the time gets no call.
    bool alive = !r->owner_is_object || object_islive(r->owner);
    if (alive && r->function) {
        if (through_defer)
            defer(r->owner, r->function, r->selector, r->count, r->atoms);
        else
            as_fn<call_fn>(r->function)(r->owner, r->selector, r->count, r->atoms);
    }
    object_free(r);
}

void exec_call(ScheduledCall *r) { exec_record(r, false); }
void exec_defer(ScheduledCall *r) { exec_record(r, true); }

// Makes the record and its clock; answers the clock, not yet set.
t_clock *request(void *owner, method fn, symbol *s, short argc, atom *argv, bool through_defer)
{
    kivclass *c = record_class();
    ScheduledCall *r = c ? (ScheduledCall *)object_alloc(c) : nullptr;
    if (!r)
        return nullptr;
    r->owner = owner;
    r->owner_is_object = object_islive(owner);
    r->selector = s;
    r->function = fn;
    r->count = 0;
    r->atoms = nullptr;
    if (argc > 0 && argv) {
        r->atoms = (atom *)sysmem_newptr((t_ptr_size)(sizeof(atom) * (size_t)argc));
        if (r->atoms) {
            memcpy(r->atoms, argv, sizeof(atom) * (size_t)argc);
            r->count = argc;
        }
    }
    // The call runs where the owner's own clocks run.
    r->clock =
        clock_new_withscheduler(r, through_defer ? as_method(exec_defer) : as_method(exec_call),
                                scheduler_fromobject(owner));
    if (!r->clock) {
        object_free(r);
        return nullptr;
    }
    if (r->owner_is_object)
        clock_setowner(r->clock, (object *)owner);
    return r->clock;
}

double until(double time)
{
    double now = 0;
    clock_getftime(&now);
    return std::max(time - now, 0.0);
}

}  // namespace

KIV_EXPORT void schedule_delay(void *owner, method fn, long delay, symbol *s, short argc,
                               atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, false))
        clock_delay(c, delay);
}

KIV_EXPORT void schedule_fdelay(void *owner, method fn, double delay, symbol *s, short argc,
                                atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, false))
        clock_fdelay(c, delay);
}

KIV_EXPORT void schedule(void *owner, method fn, long time, symbol *s, short argc, atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, false))
        clock_fdelay(c, until((double)time));
}

KIV_EXPORT void schedulef(void *owner, method fn, double time, symbol *s, short argc, atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, false))
        clock_fdelay(c, until(time));
}

KIV_EXPORT void schedule_defer(void *owner, method fn, long delay, symbol *s, short argc,
                               atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, true))
        clock_delay(c, delay);
}

KIV_EXPORT void schedule_fdefer(void *owner, method fn, double delay, symbol *s, short argc,
                                atom *argv)
{
    if (t_clock *c = request(owner, fn, s, argc, argv, true))
        clock_fdelay(c, delay);
}

KIV_EXPORT void schedule_free(void *record)
{
    ScheduledCall *r = (ScheduledCall *)record;
    if (r->clock) {
        clock_free(r->clock);
        r->clock = nullptr;
    }
    if (r->atoms) {
        sysmem_freeptr(r->atoms);
        r->atoms = nullptr;
    }
}

KIV_EXPORT void schedule_purgefree(void *record)
{
    if (record)
        object_free(record);
}
