// Scheduler and timing messages of the "kiv" receiver: each checks its
// argument against its bound, hands it to the subsystem that owns the
// setting, and the "get" forms answer the current value by the reply
// convention. Plain words without locks: the scheduler reads them as they are.

#include "core/internal/kivobj.h"

#include "core/prefs/prefbounds.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"

namespace {

// Whether display refresh is on.
long g_refresh_enabled = 1;

// The display refresh interval in ms is the "refreshrate" preference, so the
// message and the preference are one value and it is kept across runs; before
// the preferences exist it is kept here (30 a second).
double g_refresh_fallback = 1000.0 / 30.0;

double refresh_interval()
{
    long count = 0;
    atom *value = nullptr;
    double ms = g_refresh_fallback;
    if (preferences_getatoms("refreshrate", &count, &value) == 0 && count > 0 && value)
        ms = atom_getfloat(value);
    sysmem_freeptr(value);
    return prefbounds_clamp("refreshrate", ms);
}

void refresh_setinterval(double ms)
{
    ms = prefbounds_clamp("refreshrate", ms);
    atom a;
    atom_setfloat(&a, ms);
    if (preferences_setatoms("refreshrate", 1, &a) != 0)
        g_refresh_fallback = ms;
}

// Open overdrive locks, and the overdrive flag the first lock found.
unsigned char g_overdrive_lock_count = 0;
char g_overdrive_saved = 0;

// The overdrive preference is an attribute of the receiver whose setter
// switches the scheduler; without the preferences the scheduler's own flag
// is the setting.
long overdrive_get(t_kiv *x)
{
    if (x && object_attr_get(x, _sym_overdrive))
        return object_attr_getchar(x, _sym_overdrive) ? 1 : 0;
    return sched_getoverdrive();
}

void overdrive_set(long v)
{
    t_kiv *x = kivobj_get();
    char on = v ? 1 : 0;
    if (x && object_attr_get(x, _sym_overdrive)) {
        object_attr_setchar(x, _sym_overdrive, on);
        return;
    }
    long old = sched_getoverdrive();
    sched_setoverdrive(on);
    sched_preempt(old, on);
}

}  // namespace

// Below 1 ms the message is ignored; the scheduler cuts what is too long.
void *kiv_setslop(t_kiv *, double slop)
{
    if (slop >= 1.0)
        sched_setslop(nullptr, slop);
    return nullptr;
}

void *kiv_getslop(t_kiv *, symbol *receiver)
{
    double slop = 0;
    sched_setslop(&slop, -1.0);
    kivobj_reply_float(receiver, slop);
    return nullptr;
}

void *kiv_setpollthrottle(t_kiv *, int64_t n)
{
    if (n >= 1)
        sched_setpollthrottle((long)n, nullptr);
    return nullptr;
}

void *kiv_getpollthrottle(t_kiv *, symbol *receiver)
{
    long n = 0;
    sched_setpollthrottle(-1, &n);
    kivobj_reply_long(receiver, n);
    return nullptr;
}

void *kiv_setqueuethrottle(t_kiv *, int64_t n)
{
    if (n >= 1)
        sched_setqueuethrottle((long)n, nullptr);
    return nullptr;
}

void *kiv_getqueuethrottle(t_kiv *, symbol *receiver)
{
    long n = 0;
    sched_setqueuethrottle(-1, &n);
    kivobj_reply_long(receiver, n);
    return nullptr;
}

void *kiv_setsysqelemthrottle(t_kiv *, int64_t n)
{
    if (n >= 1)
        sysqelem_setthrottle((long)n, nullptr);
    return nullptr;
}

void *kiv_getsysqelemthrottle(t_kiv *, symbol *receiver)
{
    long n = 0;
    sysqelem_setthrottle(-1, &n);
    kivobj_reply_long(receiver, n);
    return nullptr;
}

void *kiv_seteventinterval(t_kiv *x, int64_t ms)
{
    // Through the attribute, so whoever watches it hears of the change.
    if (ms >= 1)
        object_attr_setlong(x, _sym_eventinterval,
                            (int64_t)prefbounds_clamp("eventinterval", (double)ms));
    return nullptr;
}

void *kiv_geteventinterval(t_kiv *x, symbol *receiver)
{
    kivobj_reply_long(receiver, object_attr_getlong(x, _sym_eventinterval));
    return nullptr;
}

void *kiv_interval(t_kiv *, double ms)
{
    if (ms >= 1.0 && ms <= 20.0)
        systimer_setinterval(ms);
    return nullptr;
}

void *kiv_sendinterval(t_kiv *, symbol *receiver)
{
    kivobj_reply_float(receiver, systimer_getinterval());
    return nullptr;
}

void *kiv_set(t_kiv *, double ms)
{
    if (!(ms >= -1e12 && ms <= 1e12)) {
        error("set: time %g out of range", ms);
        return nullptr;
    }
    systimer_settime(ms);
    return nullptr;
}

// The interval is kept in the preference; the drawing layer takes it when it exists.
void *kiv_refreshrate(t_kiv *, double rate)
{
    if (rate != 0)
        refresh_setinterval(1000.0 / rate);
    return nullptr;
}

void *kiv_getrefreshrate(t_kiv *, symbol *receiver)
{
    double ms = refresh_interval();
    kivobj_reply_float(receiver, ms != 0 ? 1000.0 / ms : 0);
    return nullptr;
}

void *kiv_enablerefresh(t_kiv *, int64_t on)
{
    g_refresh_enabled = on ? 1 : 0;
    return nullptr;
}

void *kiv_getenablerefresh(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, g_refresh_enabled);
    return nullptr;
}

void *kiv_preempt(t_kiv *, int64_t on)
{
    overdrive_set(on);
    return nullptr;
}

void *kiv_checkpreempt(t_kiv *x, symbol *receiver)
{
    kivobj_reply_long(receiver, overdrive_get(x));
    return nullptr;
}

// Locks nest: the first remembers the flag and the last puts it back. While
// overdrive is on and a lock is open, a nested lock asking for "off" keeps it
// on.
void *kiv_lockoverdrive(t_kiv *x, long v)
{
    if (g_overdrive_lock_count == 255)
        return nullptr;  // the count stays honest rather than wrap
    long current = overdrive_get(x);
    if (g_overdrive_lock_count == 0)
        g_overdrive_saved = (char)current;
    if (v == 0 && current && g_overdrive_lock_count > 0)
        v = 1;
    g_overdrive_lock_count++;
    overdrive_set(v);
    return nullptr;
}

// An unlock with no lock open is ignored: wrapping the count would leave the
// overdrive menu command disabled for good.
void *kiv_unlockoverdrive(t_kiv *x, long v)
{
    if (g_overdrive_lock_count == 0)
        return nullptr;
    if (--g_overdrive_lock_count == 0)
        overdrive_set(g_overdrive_saved);
    else
        overdrive_set(overdrive_get(x) && v ? 0 : 1);
    return nullptr;
}

void *kiv_usecontext(t_kiv *, int64_t on)
{
    utils_usecontext(on ? 1 : 0);
    return nullptr;
}

void *kiv_setcontext(t_kiv *, int64_t n)
{
    utils_setcontext(nullptr, (long)n);
    return nullptr;
}

void *kiv_takedump(t_kiv *)
{
    sched_takedump();
    return nullptr;
}

void *kiv_printqueue(t_kiv *)
{
    sched_printqueue();
    return nullptr;
}
