// Spawned tasks: a function the main thread calls again and again, through
// the low-priority queue, until it answers a negative number (a positive
// answer waits that many ms first, 0 comes back at once). A task listens
// for the freeing of its target, so it never calls a target that is gone,
// even when another object has taken the target's address since. Main
// thread.

#include "kiv/spawn.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

using task_fn = long (*)(object *target, void *user, long argc, atom *argv);
using free_fn = void (*)(object *task, void *user, long argc, atom *argv);

struct t_spawn {
    object ob;
    object *target;  // null once it has been freed
    task_fn task;
    free_fn on_free;
    void *user;
    std::vector<atom> *args;
    long front;
    t_qelem *qelem;
    t_clock *clock;
    long killed;
    long last;
};

kivclass *spawn_class()
{
    static kivclass *c = nullptr;
    static std::once_flag made;
    std::call_once(made, [] {
        c = class_new("spawnedtask", nullptr, nullptr, sizeof(t_spawn), nullptr, 0, 0);
        class_addmethod(
            c, as_method(+[](t_spawn *x, symbol *, symbol *msg, object *sender, void *) -> void * {
                static symbol *const gone = _sym_free, *const going = gensym("willfree");
                if (sender == x->target && (msg == gone || msg == going))
                    x->target = nullptr, x->killed = 1;
                return nullptr;
            }),
            "notify", ATOM_CANT, 0);
    });
    return c;
}

void spawn_queue(t_spawn *x)
{
    if (x->front)
        qelem_front(x->qelem);
    else
        qelem_set(x->qelem);
}

void spawn_release(t_spawn *x)
{
    qelem_free(x->qelem);
    clock_free(x->clock);
    if (x->target)
        object_detach_byptr(x, x->target);
    if (x->on_free)
        x->on_free((object *)x, x->user, (long)x->args->size(), x->args->data());
    delete x->args;
    object_free(x);
}

void spawn_step(t_spawn *x)
{
    if (x->killed || !x->task) {
        spawn_release(x);
        return;
    }
    long r = x->task(x->target, x->user, (long)x->args->size(), x->args->data());
    x->last = r;
    if (r < 0 || x->killed)
        spawn_release(x);
    else if (r > 0)
        clock_delay(x->clock, r);
    else
        spawn_queue(x);
}

void spawn_tick(t_spawn *x) { spawn_queue(x); }

}  // namespace

KIV_EXPORT object *spawn_new(object *target, method task, method on_free, void *user, long argc,
                             atom *argv, long front)
{
    t_spawn *x = (t_spawn *)object_alloc(spawn_class());
    if (!x)
        return nullptr;
    x->target = target;
    x->task = as_fn<task_fn>(task);
    x->on_free = on_free ? as_fn<free_fn>(on_free) : nullptr;
    x->user = user;
    x->args = new std::vector<atom>(argv, argv + (argc > 0 && argv ? argc : 0));
    x->front = front;
    x->qelem = qelem_new(x, as_method(spawn_step));
    x->clock = clock_new(x, as_method(spawn_tick));
    if (target)
        object_attach_byptr_register(x, target, _sym_nobox);
    spawn_queue(x);
    return (object *)x;
}

KIV_EXPORT void spawn_kill(object *task)
{
    if (task && object_class(task) == spawn_class())
        ((t_spawn *)task)->killed = 1;
}
