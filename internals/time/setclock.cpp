// User clocks ("setclock"): a named time base that numbers sent to the box,
// a multiple of the scheduler's time or an interpolation between numbers
// advance. Kernel clocks scheduled on it wait in its own queue, linked
// through the same fields a scheduler's list uses, so clock_unset takes them
// out wherever they are. The first box of a name is its master and is bound
// to the name; later boxes of the name are shadows that act on the master.
// Every setclock sits in one global list. Linking a clock into a queue holds
// the clock's scheduler mutex, as clock_unset does; everything else runs on
// the thread of the scheduler serving the box, main thread for create/free.

#include "kiv/setclock.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "core/internal/sched.h"
#include "internals/control/ctlsupport.h"
#include "internals/time/setclock.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <algorithm>

enum setclock_mode : long {
    MODE_NONE = 0,
    MODE_PASS = 1,
    MODE_ADD = 2,
    MODE_EXT = 4,
    MODE_INTERP = 5,
    MODE_MUL = 6,
    MODE_SMPTE = 7,
};

struct _setclock {
    object ob;
    void *out;
    t_clock *update;  // the update step; masters only
    ClockList queue;  // clocks by due time, earliest first
    symbol *name;
    long mode;
    symbol *modeword;
    double time;        // current time, in the time base's own units
    double lastupdate;  // scheduler time of the last update
    double factor;
    double interval;  // ms between updates
    double incr;      // per update
    double accum;     // interp: in 1/1024 units
    double laststep;
    double stepbase;
    t_setclock *chain;   // whose time base the update clock runs on; null: the scheduler
    t_setclock *master;  // for a shadow, the setclock keeping the time
    t_setclock *next;    // the global list
    bool listed;
};

namespace {

kivclass *g_setclock_class;
t_setclock *g_setclocks;  // newest first

// The kernel keeps two external time values (time code) that nothing sets
// in this build; "ext" and "smpte" read them.
double g_exttime = 0.0;
double g_smptetime = 0.0;

struct mode_word {
    const char *word;
    long mode;
};
const mode_word kModes[] = {{"", MODE_PASS},      {"pass", MODE_PASS},     {"add", MODE_ADD},
                            {"ext", MODE_EXT},    {"interp", MODE_INTERP}, {"mul", MODE_MUL},
                            {"smpte", MODE_SMPTE}};

t_setclock *master_of(t_setclock *x)
{
    while (x->master)
        x = x->master;
    return x;
}

bool is_setclock(void *x) { return x && g_setclock_class && object_class(x) == g_setclock_class; }

void clock_call(t_clock *c) { as_fn<void (*)(void *)>(c->task)(c->argument); }

// Takes the clock out of whatever queue it waits in; answers whether it was
// in this one.
bool take_out(ClockList *queue, t_clock *c)
{
    t_scheduler *e = clock_parts::lock_effective(c->scheduler);
    bool here = c->list == &queue->head;
    if (c->list)
        clock_parts::unset_nolock(c);
    clock_parts::unlock(e);
    return here;
}

void rearm(t_setclock *x, double delay) { setclock_fdelay(x->chain, x->update, delay); }

void fire_due(t_setclock *x)
{
    double now = x->time;
    while (t_clock *c = x->queue.head) {
        if (c->fire > now)
            break;
        take_out(&x->queue, c);
        x->time = c->fire;
        clock_call(c);
    }
    x->time = now;
}

void update_step(t_setclock *x)
{
    double t = setclock_fgettime(x);
    switch (x->mode) {
    case MODE_EXT:
    case MODE_SMPTE: {
        double d = t - x->time;
        if (d < -500.0 || d > 500.0) {
            for (t_clock *c = x->queue.head; c; c = c->next)
                c->fire += d;
            clock_parts::list_unindex(&x->queue);
        }
        x->time = t;
        break;
    }
    case MODE_INTERP:
        x->accum += x->incr;
        x->time = std::min(x->accum / 1024.0, x->stepbase + x->laststep - 1.0);
        break;
    case MODE_MUL:
        x->time += x->incr;
        x->lastupdate = t;
        break;
    default:
        break;
    }
    fire_due(x);
    if (x->mode >= MODE_EXT && x->update)
        rearm(x, x->interval);
}

double safe_factor(double f) { return f == 0.0 ? 1.0 : f; }

long mode_from_word(t_setclock *x, symbol *word)
{
    for (const mode_word &m : kModes)
        if (word == gensym(m.word))
            return m.mode;
    object_error(&x->ob, "setclock: no mode %s", word->name);
    return MODE_NONE;
}

void setup_master(t_setclock *x)
{
    if (!x->update)
        x->update = clock_new(x, as_method(update_step));
    x->master = nullptr;
    x->name->thing = &x->ob;
    x->mode = mode_from_word(x, x->modeword);
    double now = 0;
    clock_getftime(&now);
    switch (x->mode) {
    case MODE_EXT:
    case MODE_SMPTE:
        x->lastupdate = x->time = 0.0;
        rearm(x, 0.0);
        break;
    case MODE_MUL:
        x->time = x->lastupdate = now;
        x->incr = x->interval / safe_factor(x->factor);
        x->accum = 0.0;
        rearm(x, 0.0);
        break;
    default:
        break;
    }
}

void link_global(t_setclock *x)
{
    x->next = g_setclocks;
    g_setclocks = x;
    x->listed = true;
}

void unlink_global(t_setclock *x)
{
    for (t_setclock **p = &g_setclocks; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    x->listed = false;
}

// ---- messages ----

void setclock_value(t_setclock *box, double v)
{
    t_setclock *x = master_of(box);
    switch (x->mode) {
    case MODE_PASS:
        x->time = v;
        update_step(x);
        break;
    case MODE_ADD:
        x->time += v;
        update_step(x);
        break;
    case MODE_MUL:
        if (v != 0.0) {
            x->factor = v;
            x->incr = x->interval / v;
            x->accum = 0.0;
        }
        rearm(x, 0.0);
        break;
    case MODE_INTERP: {
        double now = 0;
        clock_getftime(&now);
        x->time = x->stepbase + x->laststep - 1.0;
        fire_due(x);
        x->time = x->stepbase + x->laststep;
        x->laststep = v;
        double elapsed = now - x->lastupdate;
        if (elapsed <= 0.0)
            elapsed = 1.0;
        x->incr = v * x->interval * 1024.0 / elapsed;
        x->accum = 1024.0 * x->time;
        x->lastupdate = now;
        x->stepbase = x->time;
        rearm(x, 0.0);
        break;
    }
    default:
        break;
    }
}

void setclock_float(t_setclock *x, double v) { setclock_value(x, v); }
void setclock_int(t_setclock *x, int64_t v) { setclock_value(x, (double)v); }

void setclock_ft1(t_setclock *box, double v)
{
    t_setclock *x = master_of(box);
    x->interval = std::clamp(v, 0.001, 50000.0);
    if (x->mode == MODE_MUL) {
        x->incr = x->interval / safe_factor(x->factor);
        x->accum = 0.0;
    }
}

void setclock_set(t_setclock *box, double v)
{
    t_setclock *x = master_of(box);
    if (x->mode == MODE_PASS || x->mode == MODE_ADD)
        x->time = v;
    else
        x->time += v;
    update_step(x);
}

void setclock_bang(t_setclock *box)
{
    t_setclock *x = master_of(box);
    if (x->mode != MODE_NONE)
        outlet_float((outlet *)box->out, x->time);
}

void setclock_reset(t_setclock *box, symbol *, long argc, atom *argv)
{
    t_setclock *x = master_of(box);
    if (x->mode != MODE_INTERP)
        return;
    double v = argc > 0 ? atom_getfloat(argv) : 0.0;
    // The accumulator counts 1/1024 units, so it holds the same time.
    x->accum = 1024.0 * v;
    x->stepbase = x->time = x->lastupdate = v;
}

void setclock_clock(t_setclock *x, symbol *name)
{
    if (x->mode == MODE_NONE)
        return;
    t_setclock *chain = nullptr;
    if (name && name != _sym_nothing) {
        if (!is_setclock(name->thing)) {
            object_error(&x->ob, "%s not a setclock", name->name);
            return;
        }
        chain = (t_setclock *)name->thing;
    }
    x->chain = chain;
    if (x->mode >= MODE_EXT && x->update) {
        clock_unset(x->update);
        if (chain)
            rearm(x, 0.0);
    }
}

void setclock_delay_m(t_setclock *x, t_clock *c, long d) { setclock_delay(x, c, d); }
void setclock_fdelay_m(t_setclock *x, t_clock *c, double d) { setclock_fdelay(x, c, d); }
void setclock_unset_m(t_setclock *x, t_clock *c) { setclock_unset(x, c); }

void setclock_dblclick(t_setclock *x)
{
    post("setclock %s at %.4f:", x->name->name, x->time);
    long k = 0;
    for (t_clock *c = x->queue.head; c; c = c->next, k++) {
        object *owner = (object *)c->argument;
        const char *cls = owner && object_class(owner) ? object_classname(owner)->name : "";
        post(" %ld time %.4f fun %lx owner %s", k, c->fire, (unsigned long)c->task, cls);
    }
}

void setclock_assist(t_setclock *, void *, long io, long n, char *s)
{
    const char *text = io == 1 ? (n == 0 ? " Time Values or Adjustments" : " Time Update Interval")
                               : " Current Time of Clock (bang Message)";
    snprintf(s, 512, "%s", text);
}

void setclock_free(t_setclock *x)
{
    while (t_clock *c = x->queue.head)
        take_out(&x->queue, c);
    if (x->update) {
        clock_unset(x->update);
        clock_free(x->update);
        x->update = nullptr;
    }
    if (!x->listed)
        return;  // made while its name was in use: nothing else refers to it
    unlink_global(x);
    // A setclock chained to this one goes back to the scheduler's time: its
    // update clock waited in the queue just dropped.
    for (t_setclock *y = g_setclocks; y; y = y->next)
        if (y->chain == x) {
            y->chain = nullptr;
            if (y->mode >= MODE_EXT && y->update)
                rearm(y, 0.0);
        }
    if (x->master)
        return;
    t_setclock *heir = nullptr;
    for (t_setclock *y = g_setclocks; y; y = y->next)
        if (y->master == x) {
            if (!heir) {
                heir = y;
                setup_master(y);
            } else {
                y->master = heir;
            }
        }
    if (!heir && x->name->thing == &x->ob)
        x->name->thing = nullptr;
}

}  // namespace

// ---- the exported calls ----

KIV_EXPORT void *setclock_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        if (object *box = ctl::box_being_made())
            object_error(box, "setclock: bad arguments");
        else
            error("setclock: bad arguments");
        return nullptr;
    }
    setclock_initclass();
    t_setclock *x = (t_setclock *)object_alloc(g_setclock_class);
    if (!x)
        return nullptr;
    floatin(x, 1);
    x->out = outlet_new(x, nullptr);
    x->update = nullptr;
    x->queue = ClockList{};
    x->name = atom_getsym(argv);
    x->modeword =
        argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : _sym_nothing;
    x->factor = safe_factor(argc > 2 ? atom_getfloat(argv + 2) : 1.0);
    x->mode = MODE_NONE;
    x->time = x->lastupdate = x->incr = x->accum = x->laststep = x->stepbase = 0.0;
    x->interval = 5.0;
    x->chain = x->master = x->next = nullptr;
    x->listed = false;

    object *bound = x->name->thing;
    if (is_setclock(bound)) {
        x->master = (t_setclock *)bound;
        link_global(x);
    } else if (bound) {
        object_error(&x->ob, "%s in use", x->name->name);
    } else {
        setup_master(x);
        link_global(x);
    }
    return x;
}

KIV_EXPORT void setclock_fdelay(t_setclock *x, t_clock *c, double delay)
{
    if (!c)
        return;
    if (!x) {
        clock_fdelay(c, delay);
        return;
    }
    t_scheduler *e = clock_parts::lock_effective(c->scheduler);
    if (c->list)
        clock_parts::unset_nolock(c);
    c->fire = c->logical = x->time + delay;
    clock_parts::list_link(&x->queue, c);
    clock_parts::unlock(e);
}

KIV_EXPORT void setclock_delay(t_setclock *x, t_clock *c, long delay)
{
    setclock_fdelay(x, c, (double)delay);
}

KIV_EXPORT void setclock_unset(t_setclock *, t_clock *c) { clock_unset(c); }

KIV_EXPORT double setclock_fgettime(t_setclock *x)
{
    if (x) {
        switch (x->mode) {
        case MODE_PASS:
        case MODE_ADD:
        case MODE_MUL:
            return x->time;
        case MODE_EXT:
            return g_exttime;
        case MODE_SMPTE:
            return g_smptetime;
        default:
            break;
        }
    }
    double now = 0;
    clock_getftime(&now);
    return now;
}

KIV_EXPORT long setclock_gettime(t_setclock *x)
{
    return (long)ctl::trunc_int(setclock_fgettime(x));
}

KIV_EXPORT void setclock_getftime(t_setclock *x, double *time)
{
    if (time)
        *time = setclock_fgettime(x);
}

void setclock_initclass(void)
{
    if (g_setclock_class)
        return;
    kivclass *c = class_new("setclock", as_method(setclock_new), as_method(setclock_free),
                            sizeof(t_setclock), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(setclock_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(setclock_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(setclock_ft1), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(setclock_set), "set", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(setclock_bang), "bang", 0);
    class_addmethod(c, as_method(setclock_reset), "reset", ATOM_GIMME, 0);
    class_addmethod(c, as_method(setclock_clock), "clock", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(setclock_delay_m), "delay", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclock_fdelay_m), "fdelay", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclock_unset_m), "unset", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclock_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclock_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_setclock_class = c;
}
