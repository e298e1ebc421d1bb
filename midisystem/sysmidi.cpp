// The "sysmidi" object: the one MIDI system of a run, its port lists and
// lookups, the input ring's enqueue and take, and the dispatch that hands
// received packets to the MIDI input objects at their own time. Drivers
// enqueue from their own threads under the global scheduler's mutex; the
// port and driver lists change on the main thread only. Dispatch runs on
// the thread that polls the global scheduler (a clock the enqueue arms).

#include "kiv/commonsyms.h"
#include "kiv/sysmidi.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/sched.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"
#include "midisystem/midiring.h"
#include "midisystem/sysmidi_state.h"

#include <atomic>
#include <cstring>
#include <strings.h>

namespace {

// Null until sysmidi_makeinstance has built the lists and the ring, which is why the entry points
// test it before use.
t_sysmidi *g_sysmidi = nullptr;
kivclass *g_sysmidi_class = nullptr;
t_clock *g_pollclock = nullptr;
// True from the moment a thread sets the poll clock until poll_task starts. Whoever flips it from
// false to true sets the clock; the others leave it alone.
std::atomic<bool> g_pollarmed{false};
// Counting starts at 1, so an id from here never equals the 0 that sysmidi_nametoid and its
// siblings return for "no such port".
std::atomic<int64_t> g_nextid{1};
sysmidi_stdinfn g_stdin_fn = nullptr;
sysmidi_midiinfn g_midiin_fn = nullptr;
sysmidi_portdeletedfn g_portdeleted_fn = nullptr;

// The most packets one clock run hands on. With 45 waiting, poll_task runs three times, taking 20,
// 20 and 5, and other scheduler work can run in between.
constexpr long kPollThrottle = 20;

// Any nonzero value means the input list, zero the output list. The drivers are looked for first,
// so even the first lookup of a run sees their ports. Null only while there is no system object.
t_linklist *list_of(long in)
{
    sysmidi_finddrivers();
    if (!g_sysmidi)
        return nullptr;
    return in ? g_sysmidi->inports : g_sysmidi->outports;
}

// Returns the first match in list order, so when two ports share a name, abbreviation or offset
// the earlier one wins. The match may also carry state of its own: sysmidi_numdriverports returns
// false every time just to visit each port.
template <typename Match> t_sysmidiport *find_port(long in, Match match)
{
    t_linklist *l = list_of(in);
    if (!l)
        return nullptr;
    long n = linklist_getsize(l);
    for (long i = 0; i < n; i++) {
        auto *p = (t_sysmidiport *)linklist_getindex(l, i);
        if (p && match(p))
            return p;
    }
    return nullptr;
}

// ---- Dispatch of one packet (the poll thread) ----

void dispatch_packet(t_sysmidiport *port, const unsigned char *bytes, long size)
{
    // midiring_put accepts a packet of size 0, so the test has to come before the first byte is
    // read.
    if (!port || size <= 0)
        return;
    // The port's state outlives the packet: [0] is the kind of the last status byte, [1] its
    // channel with the port offset added, [2] is set while a system exclusive message is open, [3]
    // and [4] are the size and address of the current packet.
    int64_t *state = port->state;
    unsigned char first = bytes[0];
    // Real-time bytes (248 to 255) may arrive in the middle of another message. Returning before
    // any state is written keeps the running status and an open system exclusive message intact.
    if (first >= 248) {
        if (g_midiin_fn)
            g_midiin_fn(1, port, bytes, 1);
        return;
    }
    // The first argument tells the handler what it gets: 1 a real-time byte, 2 the whole packet
    // with its status byte, 3 a piece of system exclusive data.
    if (g_midiin_fn)
        g_midiin_fn(2, port, bytes, size);
    const unsigned char *data = bytes;
    long count = size;
    // A packet that starts with a data byte skips this block and keeps the kind and channel of the
    // last status byte (running status). Example: 0x93 on a port with offset 16 gives kind 1 and
    // channel 16 + 3 = 19.
    if (first & 0x80) {
        state[0] = (first >> 4) & 7;
        state[1] = port->offset + (first & 15);
        // Packets starting with 240 or 247 keep that byte in their data; for other status bytes it
        // is stripped below, so 0x93 60 100 goes on as the two bytes 60 100.
        if (first == 240 || first == 247)
            state[2] = 1;
        else {
            data++;
            count--;
        }
    }
    state[3] = size;
    // The address is stored, not a copy of the bytes, so it is of use only while the caller's
    // buffer lives.
    state[4] = (int64_t)(intptr_t)bytes;
    // Kind 7 covers the status bytes 240 to 247, so this handler gets channel messages only.
    if (g_stdin_fn && state[0] != 7)
        g_stdin_fn(state, port, data, count);
    // The flag stays set from packet to packet, so a long dump split over several packets is
    // passed on piece by piece. It is cleared after the handler call, so the piece holding the
    // closing 247 is still delivered.
    if (state[2]) {
        if (g_midiin_fn)
            g_midiin_fn(3, port, data, count);
        if (memchr(data, 247, (size_t)count))
            state[2] = 0;
    }
}

void poll_task(void *)
{
    // The flag is cleared before the poll, not after. A packet enqueued while the poll runs can
    // then set the clock again; cleared afterwards, that packet could find the flag still true and
    // wait with no clock set.
    g_pollarmed.store(false);
    sysmidi_poll(kPollThrottle);
    // Input beyond the throttle needs another run. The exchange skips this when a driver thread
    // has already set the clock in the meantime.
    if (sysmidi_inputpending() && !g_pollarmed.exchange(true))
        clock_fdelay(g_pollclock, 0);
}

// ---- Messages of the "sysmidi" class ----

void set_field(t_sysmidiport *p, bool abbrev, long value)
{
    // Callers pass the result of a lookup straight in, so a settings line for a port that is not
    // present now does nothing.
    if (!p)
        return;
    // Both fields hold 16 bits, so a value must lie within -32768 to 32767 to be kept as given.
    if (abbrev)
        p->abbrev = (int16_t)value;
    else
        p->offset = (int16_t)value;
}

void sysmidi_autosetup(t_sysmidi *x)
{
    sysmidi_finddrivers();
    for (t_linklist *l : {x->inports, x->outports}) {
        long n = linklist_getsize(l);
        for (long i = 0; i < n; i++) {
            auto *p = (t_sysmidiport *)linklist_getindex(l, i);
            // Inputs and outputs are numbered separately by list position. The third port of a
            // list (i = 2) gets abbreviation 3, shown as "c", and offset 32, which leaves 16
            // channels to each port.
            p->abbrev = (int16_t)(i + 1);
            p->offset = (int16_t)(16 * i);
        }
    }
    // The setup window belongs to another layer; the hook is null when that layer has not
    // installed one.
    if (g_layer_hooks.midisetup_invalidate)
        g_layer_hooks.midisetup_invalidate();
}

void sysmidi_revert(t_sysmidi *) { post("sysmidi: revert"); }

void sysmidi_systemsetup(t_sysmidi *x)
{
    sysmidi_finddrivers();
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++)
        object_method(linklist_getindex(x->drivers, i), sysmidi_s().setupdialog);
}

// Bound to "pclose" and "driverselect", so both messages are accepted and have no effect.
void sysmidi_nothing(t_sysmidi *) {}

void sysmidi_open(t_sysmidi *) { sysmidi_setup(); }

// Only "innum" means input; any other symbol selects the outputs.
long direction_of(symbol *s) { return s == sysmidi_s().innum ? 1 : 0; }

// Ports are addressed here by their zero-based place in the list, which shifts when an earlier
// port goes away. sysmidi_portabbrev uses the name instead.
void sysmidi_abbrev(t_sysmidi *, symbol *dir, long index, long value)
{
    if (sysmidi_hasdriver())
        set_field(sysmidi_indextoport(index, direction_of(dir)), true, value);
}

void sysmidi_offset(t_sysmidi *, symbol *dir, long index, long value)
{
    if (sysmidi_hasdriver())
        set_field(sysmidi_indextoport(index, direction_of(dir)), false, value);
}

// The form sysmidi_savedriverprefs writes. Going by name, a saved line still finds its port when
// the list order has changed.
void sysmidi_portabbrev(t_sysmidi *, symbol *dir, symbol *name, long value)
{
    if (sysmidi_hasdriver())
        set_field(sysmidi_nametoport(name, direction_of(dir)), true, value);
}

void sysmidi_portoffset(t_sysmidi *, symbol *dir, symbol *name, long value)
{
    if (sysmidi_hasdriver())
        set_field(sysmidi_nametoport(name, direction_of(dir)), false, value);
}

void sysmidi_portenable_msg(t_sysmidi *, symbol *name, long value, long direction)
{
    if (!sysmidi_hasdriver())
        return;
    // The message's direction runs opposite to the "in" argument used elsewhere: 0 is input and 1
    // is output, as sysmidi_savedriverprefs writes it.
    sysmidi_setenabled(sysmidi_nametoport(name, direction ? 0 : 1), value);
}

void sysmidi_enable(t_sysmidi *, long index, long value)
{
    if (sysmidi_hasdriver())
        sysmidi_setenabled(sysmidi_indextoport(index, 1), value);
}

void sysmidi_outenable(t_sysmidi *, long index, long value)
{
    if (sysmidi_hasdriver())
        sysmidi_setenabled(sysmidi_indextoport(index, 0), value);
}

// The create and delete messages run this first; after it passes, argv[0] is known to be a symbol
// and can be read as the port name.
bool check_port_args(symbol *s, long argc, atom *argv)
{
    if (argc < 1) {
        error("sysmidi: %s: missing arguments", s->name);
        return false;
    }
    if (atom_gettype(argv) != ATOM_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return false;
    }
    return true;
}

t_mididriver *driver_named(symbol *name)
{
    sysmidi_finddrivers();
    t_sysmidi *x = g_sysmidi;
    long n = x ? linklist_getsize(x->drivers) : 0;
    for (long i = 0; i < n; i++) {
        auto *d = (t_mididriver *)linklist_getindex(x->drivers, i);
        // Driver names match without regard to case, unlike port names, which are compared as
        // symbols. A driver without a name is passed over.
        if (d->name && !strcasecmp(d->name->name, name->name))
            return d;
    }
    return nullptr;
}

void sysmidi_createport_msg(t_sysmidi *, symbol *s, long argc, atom *argv)
{
    if (!check_port_args(s, argc, argv))
        return;
    // One function serves both "createinport" and "createoutport"; the selector that arrived
    // decides the direction.
    long in = s == sysmidi_s().createinport ? 1 : 0;
    symbol *name = atom_getsym(argv);
    // Names must be unique within a direction, since lookups by name return only the first match.
    // An input and an output may share a name.
    if (sysmidi_nametoport(name, in)) {
        error("sysmidi: %s: port %s already exists", s->name, name->name);
        return;
    }
    // The second argument names the driver; when it is absent or not a symbol, the coremidi driver
    // is asked.
    symbol *dname = argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1)
                                                                    : sysmidi_s().coremidi;
    t_mididriver *d = driver_named(dname);
    if (!d) {
        error("sysmidi: %s: no driver %s", s->name, dname->name);
        return;
    }
    if (!zgetfn((object *)d, s)) {
        error("sysmidi: %s: %s does not support dynamic port creation", s->name, d->name->name);
        return;
    }
    // No port record is added here. The driver gets the same selector with all the arguments and
    // has to make the port itself.
    object_method_typed(d, s, argc, argv, nullptr);
}

// A settings line "#SM createport innum NAME": the driver being read (bound
// to "#MD") is asked to make the port again, when it can.
void sysmidi_createport_line(t_sysmidi *, symbol *dir, symbol *name)
{
    auto *d = (t_mididriver *)sysmidi_s().md->thing;
    if (!d || !name)
        return;
    long in = direction_of(dir);
    symbol *sel = in ? sysmidi_s().createinport : sysmidi_s().createoutport;
    // A port that already exists, or a driver that cannot make one, is skipped without an error,
    // so reading the same settings again makes no second port.
    if (sysmidi_nametoport(name, in) || !zgetfn((object *)d, sel))
        return;
    atom args[2];
    atom_setsym(args, name);
    atom_setsym(args + 1, d->name);
    object_method_typed(d, sel, 2, args, nullptr);
    // The driver's reply is not looked at, so a fresh lookup tells whether the port came to be.
    // The created mark makes sysmidi_savedriverprefs write the "createport" line again for a port
    // that keeps its settings.
    if (t_sysmidiport *p = sysmidi_nametoport(name, in))
        p->created = 1;
}

void sysmidi_deleteport_msg(t_sysmidi *, symbol *s, long argc, atom *argv)
{
    if (!check_port_args(s, argc, argv))
        return;
    long in = s == sysmidi_s().deleteinport ? 1 : 0;
    symbol *name = atom_getsym(argv);
    t_sysmidiport *p = sysmidi_nametoport(name, in);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return;
    }
    method fn = zgetfn(p->driver, s);
    if (!fn) {
        error("sysmidi: %s: driver doesn't delete ports", s->name);
        return;
    }
    // Zero counts as refusal, so a driver has to store a nonzero result to allow the deletion.
    short result = 0;
    fn(p->driver, p, (void *)(intptr_t)in, &result);
    if (!result) {
        error("sysmidi: %s: port %s cannot be deleted", s->name, name->name);
        return;
    }
    // The mark is set only after the driver has agreed. sysmidi_deletemarked then frees the
    // record, so p must not be used past that call.
    p->deletemark = 1;
    sysmidi_deletemarked(in);
}

// Has the argument layout that defer calls with, a short count included, and turns the call back
// into a typed message.
void forward_to_driver(object *d, symbol *s, short argc, atom *argv)
{
    object_method_typed(d, s, argc, argv, nullptr);
}

void sysmidi_driver_msg(t_sysmidi *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    if (atom_gettype(argv) != ATOM_SYM) {
        error("sysmidi_driver: bad message");
        return;
    }
    sysmidi_openports();  // finds the drivers first
    symbol *sel = atom_getsym(argv);
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++) {
        auto *d = (object *)linklist_getindex(x->drivers, i);
        // Drivers that lack the method are left out. The selector is split off the front: "driver
        // foo 1 2" reaches them as "foo" with the arguments 1 and 2.
        if (zgetfn(d, sel))
            defer(d, as_method(forward_to_driver), sel, (short)(argc - 1), argv + 1);
    }
}

void portinfo(symbol *s, symbol *name, symbol *receiver, long in)
{
    t_sysmidiport *p = sysmidi_nametoport(name, in);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return;
    }
    if (!receiver || !receiver->thing)
        return;
    // The receiver reads this list by position, so the order is fixed: name, driver name, id,
    // abbreviation, offset, enabled, created.
    atom av[7];
    atom_setsym(av, p->name);
    auto *d = (t_mididriver *)p->driver;
    atom_setsym(av + 1, d && d->name ? d->name : sysmidi_s().empty);
    atom_setlong(av + 2, p->id);
    atom_setlong(av + 3, p->abbrev);
    atom_setlong(av + 4, p->offset);
    atom_setlong(av + 5, p->enabled);
    atom_setlong(av + 6, p->created);
    object_method_typed(receiver->thing, sysmidi_s().infolist, 7, av, nullptr);
}

void sysmidi_inportinfo(t_sysmidi *, symbol *name, symbol *receiver)
{
    // A method with typed arguments is not told its selector, so the name for the error text is
    // supplied here.
    portinfo(gensym("inportinfo"), name, receiver, 1);
}

void sysmidi_outportinfo(t_sysmidi *, symbol *name, symbol *receiver)
{
    portinfo(gensym("outportinfo"), name, receiver, 0);
}

// Hands out the live list, not a copy; the caller must neither change nor free it.
t_linklist *sysmidi_getinports(t_sysmidi *x)
{
    sysmidi_finddrivers();
    return x->inports;
}

t_linklist *sysmidi_getoutports(t_sysmidi *x)
{
    sysmidi_finddrivers();
    return x->outports;
}

// The program's own drivers come first.
void sysmidi_adddriver_msg(t_sysmidi *x, symbol *name, object *driver)
{
    sysmidi_finddrivers();
    sysmidi_adddriver(x, name, driver);
}

void sysmidi_free(t_sysmidi *) {}

}  // namespace

// The kernel's packet entry (sched_midipacket_scheduler) hands packets here.
void sysmidi_dispatchpacket(t_sysmidiport *port, const unsigned char *bytes, long size)
{
    dispatch_packet(port, bytes, size);
}

// ---- Module state shared with the driver and settings modules ----

const sysmidi_syms &sysmidi_s()
{
    // Built once, on the first call. The entries are matched to the struct's fields by position
    // alone, so a new symbol has to go in at the same place here and in the struct.
    static const sysmidi_syms s = {gensym("#SM"),
                                   gensym("#SM_DI"),
                                   gensym("#MD"),
                                   gensym("mididriverinfo"),
                                   gensym("setup"),
                                   gensym("openports"),
                                   _sym_portenable,
                                   gensym("saveprefs"),
                                   _sym_stop,
                                   gensym("suspend"),
                                   gensym("resume"),
                                   gensym("setupdialog"),
                                   gensym("createinport"),
                                   gensym("createoutport"),
                                   gensym("deleteinport"),
                                   gensym("deleteoutport"),
                                   gensym("innum"),
                                   gensym("outnum"),
                                   gensym("inportdeleted"),
                                   gensym("outportdeleted"),
                                   gensym("infolist"),
                                   _sym_coremidi,
                                   _sym_kiv,
                                   gensym("midi"),
                                   gensym("driverselect"),
                                   _sym_nothing,
                                   gensym("createport"),
                                   gensym("portabbrev"),
                                   gensym("portoffset"),
                                   _sym_nobox};
    return s;
}

// Unlike sysmidi_getinstance, this does not look for drivers first.
t_sysmidi *sysmidi_x() { return g_sysmidi; }
t_linklist *sysmidi_list(long in) { return list_of(in); }

void sysmidi_adddriver(t_sysmidi *x, symbol *name, object *driver)
{
    if (!x || !driver)
        return;
    auto *d = (t_mididriver *)driver;
    // A name the driver already carries wins over the one passed in. It must be set before
    // sysmidi_restoreprefs, which builds the file name from it and does nothing without one.
    if (name && !d->name)
        d->name = name;
    // The settings are read last for two reasons. Ports the driver makes during setup must exist
    // before a line can find them by name, and the handlers of those lines do nothing while
    // sysmidi_hasdriver is false, which for the first driver lasts until the append.
    object_method(driver, sysmidi_s().setup, x);
    linklist_append(x->drivers, driver);
    sysmidi_restoreprefs(x, d);
    sysmidi_finishsetup();
}

void sysmidi_setenabled(t_sysmidiport *port, long value)
{
    if (!port)
        return;
    // The driver is told on every call, even when nothing changes; the previous value lets it see
    // whether the state really switched.
    long previous = port->enabled;
    port->enabled = value != 0;
    if (port->driver)
        object_method(port->driver, sysmidi_s().portenable, port, (void *)(intptr_t)previous);
}

// ---- Exported API ----

// Its holder may read the port and driver lists directly.
KIV_EXPORT t_sysmidi *sysmidi_getinstance(void)
{
    sysmidi_finddrivers();
    return g_sysmidi;
}

KIV_EXPORT void sysmidi_setup(void)
{
    if (g_layer_hooks.midisetup_show)
        g_layer_hooks.midisetup_show();
    else
        post("sysmidi: the MIDI Setup window is not available in this build");
}

// The atomic add gives threads that ask at the same moment different ids.
KIV_EXPORT int64_t sysmidi_uniqueid(void) { return g_nextid.fetch_add(1); }

KIV_EXPORT t_sysmidiport *sysmidi_createport(int64_t id, int64_t drivernum, symbol *name,
                                             object *driver, long in, long flags)
{
    t_linklist *l = list_of(in);
    if (!l || !name)
        return nullptr;
    // The cleared record starts with abbreviation, offset, data1 and delete mark at 0. Once
    // appended, it belongs to the list until sysmidi_deletemarked frees it; the caller gets only a
    // borrowed pointer.
    auto *p = (t_sysmidiport *)sysmem_newptrclear(sizeof(t_sysmidiport));
    p->name = name;
    p->driver = driver;
    p->drivernum = drivernum;
    p->id = id;
    p->enabled = flags & SYSMIDI_PORTENABLED ? 1 : 0;
    p->created = flags & SYSMIDI_PORTCREATED ? 1 : 0;
    p->keepsettings = flags & SYSMIDI_PORTKEEP ? 1 : 0;
    linklist_append(l, p);
    // The channel totals follow from the list sizes, so each change to a list has to be followed
    // by this call.
    sysmidi_finishsetup();
    return p;
}

// This is the global scheduler's own mutex, so a holder keeps the scheduler waiting too; hold it
// briefly and pair each enter with an exit.
KIV_EXPORT void sysmidi_critical_enter(void) { systhread_mutex_lock(sched_globalmutex()); }
KIV_EXPORT void sysmidi_critical_exit(void) { systhread_mutex_unlock(sched_globalmutex()); }

KIV_EXPORT long sysmidi_enqbigpacket(t_sysmidiport *port, const unsigned char *bytes, long size,
                                     long now, double time)
{
    t_sysmidi *x = g_sysmidi;
    // Null bytes are accepted for an empty packet; a negative size is refused later by
    // midiring_put.
    if (!x || !port || (size > 0 && !bytes))
        return -1;
    sysmidi_critical_enter();
    // Read under the same lock as the write. With the lock released in between, another driver
    // could add a packet and this thread would misjudge whether it was the first.
    bool was_empty = midiring_pending(x) == 0;
    bool ok = midiring_put(x, port, bytes, size, now != 0, time);
    sysmidi_critical_exit();
    // The packet was too long or the ring had no room. Nothing was written, so the driver can try
    // again or drop it.
    if (!ok)
        return -1;
    // The timer thread never sleeps while input is pending, so only the
    // first packet into an empty ring needs to wake it.
    if (was_empty)
        systimer_wake();
    // Of several drivers enqueuing at once, only the one whose exchange returns false sets the
    // clock. This happens after the mutex is released.
    if (g_pollclock && !g_pollarmed.exchange(true))
        clock_fdelay(g_pollclock, 0);
    return 0;
}

KIV_EXPORT long sysmidi_enqpacket(t_sysmidiport *port, const unsigned char *bytes, long size,
                                  long now, double time)
{
    return sysmidi_enqbigpacket(port, bytes, size, now, time);
}

KIV_EXPORT long sysmidi_rcvpacket(t_sysmidiport **port, unsigned char *data, double *time,
                                  long *size)
{
    t_sysmidi *x = g_sysmidi;
    if (!x || !port || !data || !time || !size)
        return -1;
    bool now = false;
    // The packet is copied out under the lock and handled after it, so drivers can go on enqueuing
    // while the input handlers run.
    sysmidi_critical_enter();
    bool ok = midiring_take(x, port, data, size, &now, time);
    sysmidi_critical_exit();
    if (!ok)
        return -1;
    // A "now" packet is stored without a time stamp, so it gets the time at which it is taken.
    if (now)
        clock_getftime(time);
    return 0;
}

KIV_EXPORT long sysmidi_inputpending(void)
{
    t_sysmidi *x = g_sysmidi;
    if (!x)
        return 0;
    sysmidi_critical_enter();
    // Reports 1 or 0, not the number of bytes waiting.
    long pending = midiring_pending(x) > 0;
    sysmidi_critical_exit();
    return pending;
}

KIV_EXPORT long sysmidi_poll(long limit)
{
    if (!g_sysmidi)
        return 0;
    t_scheduler *global = scheduler_getglobal();
    double polltime = 0;
    // Taken once, so all packets of this run are measured against the same moment.
    scheduler_gettime(global, &polltime);
    long done = 0;
    // Sized for the largest packet the ring can return, which midiring_take requires of its
    // caller.
    unsigned char data[SYSMIDI_MAXNOWPACKET];
    while (done < limit) {
        t_sysmidiport *port = nullptr;
        double time = 0;
        long size = 0;
        if (sysmidi_rcvpacket(&port, data, &time, &size) != 0)
            break;
        // A stamp more than 1000 behind is treated as stale. At poll time 5000, a stamp of 3900
        // becomes 5000, while 4200 is kept as it is.
        if (time < polltime - 1000.0)
            time = polltime;
        sched_midipacket_scheduler(port, data, size, global, time);
        // Each packet is handled at its own time; putting the clock back keeps that time from
        // carrying over to the next packet or to the caller.
        scheduler_settime(global, polltime);
        done++;
    }
    // A count below the limit means the ring ran empty.
    return done;
}

KIV_EXPORT void sysmidi_setinputhandlers(sysmidi_stdinfn stdin_fn, sysmidi_midiinfn midiin_fn)
{
    // Passing null turns a handler off, since dispatch_packet tests each one before calling it.
    g_stdin_fn = stdin_fn;
    g_midiin_fn = midiin_fn;
}

KIV_EXPORT void sysmidi_setportdeletedhandler(sysmidi_portdeletedfn fn) { g_portdeleted_fn = fn; }

KIV_EXPORT void sysmidi_deletemarked(long in)
{
    t_linklist *l = list_of(in);
    if (!l)
        return;
    symbol *sel = in ? sysmidi_s().inportdeleted : sysmidi_s().outportdeleted;
    // The search starts over after each removal, because taking a port out shifts the places of
    // those behind it.
    while (t_sysmidiport *p = find_port(in, [](t_sysmidiport *q) { return q->deletemark != 0; })) {
        // The record leaves the list first, so a handler that looks the port up by name or id no
        // longer finds it, though the pointer it is given is still readable.
        linklist_chuckobject(l, p);
        sysmidi_finishsetup();
        // The objects that hold the port hear of it before the record goes.
        if (g_portdeleted_fn)
            g_portdeleted_fn(sel, p);
        // The last use of the record; a pointer kept beyond the handler call no longer points to a
        // port.
        sysmem_freeptr(p);
    }
}

KIV_EXPORT void sysmidi_deleteport(symbol *name, long in)
{
    // The driver is not asked here, unlike with the "deleteinport" and "deleteoutport" messages.
    // An unknown name is ignored.
    if (t_sysmidiport *p = sysmidi_nametoport(name, in)) {
        p->deletemark = 1;
        sysmidi_deletemarked(in);
    }
}

KIV_EXPORT void sysmidi_iterate(method fn, void *arg, long in)
{
    t_linklist *l = list_of(in);
    if (!l || !fn)
        return;
    // The size is read once, so fn must not add or remove ports while it is being called.
    long n = linklist_getsize(l);
    for (long i = 0; i < n; i++)
        fn(linklist_getindex(l, i), arg);
}

KIV_EXPORT long sysmidi_numinports(void)
{
    sysmidi_finddrivers();
    // Without a system object the answer is 1, in step with the 16 channels sysmidi_inchans
    // reports then.
    return g_sysmidi ? linklist_getsize(g_sysmidi->inports) : 1;
}

KIV_EXPORT long sysmidi_numoutports(void)
{
    sysmidi_finddrivers();
    return g_sysmidi ? linklist_getsize(g_sysmidi->outports) : 1;
}

KIV_EXPORT t_sysmidiport *sysmidi_indextoport(long index, long in)
{
    t_linklist *l = list_of(in);
    if (!l || index < 0 || index >= linklist_getsize(l))
        return nullptr;
    return (t_sysmidiport *)linklist_getindex(l, index);
}

KIV_EXPORT long sysmidi_porttoindex(t_sysmidiport *port, long in)
{
    t_linklist *l = list_of(in);
    // Null gives -1, and sysmidi_idtoindex relies on it: an unknown id becomes a null port and
    // then -1.
    if (!l || !port)
        return -1;
    return linklist_objptr2index(l, port);
}

KIV_EXPORT symbol *sysmidi_indextoname(long index, long in)
{
    t_sysmidiport *p = sysmidi_indextoport(index, in);
    return p ? p->name : nullptr;
}

KIV_EXPORT t_sysmidiport *sysmidi_nametoport(symbol *name, long in)
{
    // Comparing pointers is enough, because gensym returns one and the same symbol for equal text.
    // The match is therefore exact, case included.
    return find_port(in, [name](t_sysmidiport *p) { return p->name == name; });
}

KIV_EXPORT t_sysmidiport *sysmidi_idtoport(int64_t id, long in)
{
    return find_port(in, [id](t_sysmidiport *p) { return p->id == id; });
}

KIV_EXPORT t_sysmidiport *sysmidi_data1toport(int64_t value, long in)
{
    // New ports start with data1 at 0, so a search for 0 finds the first port on which it was
    // never set.
    return find_port(in, [value](t_sysmidiport *p) { return p->data1 == value; });
}

KIV_EXPORT t_sysmidiport *sysmidi_abbrevtoport(long abbrev, long in)
{
    return find_port(in, [abbrev](t_sysmidiport *p) { return p->abbrev == abbrev; });
}

KIV_EXPORT t_sysmidiport *sysmidi_offsettoport(long offset, long in)
{
    return find_port(in, [offset](t_sysmidiport *p) { return p->offset == offset; });
}

KIV_EXPORT long sysmidi_idtooffset(int64_t id, long in)
{
    t_sysmidiport *p = sysmidi_idtoport(id, in);
    // Zero is also a valid offset, so the result alone does not tell an unknown id from a port at
    // offset 0.
    return p ? p->offset : 0;
}

KIV_EXPORT long sysmidi_inchans(void) { return g_sysmidi ? 16 * sysmidi_numinports() : 16; }
KIV_EXPORT long sysmidi_outchans(void) { return g_sysmidi ? 16 * sysmidi_numoutports() : 16; }

KIV_EXPORT int64_t sysmidi_nametoid(symbol *name, long in)
{
    t_sysmidiport *p = sysmidi_nametoport(name, in);
    return p ? p->id : 0;
}

KIV_EXPORT symbol *sysmidi_idtoname(int64_t id, long in)
{
    t_sysmidiport *p = sysmidi_idtoport(id, in);
    return p ? p->name : nullptr;
}

KIV_EXPORT long sysmidi_idtoindex(int64_t id, long in)
{
    return sysmidi_porttoindex(sysmidi_idtoport(id, in), in);
}

KIV_EXPORT object *sysmidi_idtodriver(t_sysmidi *x, int64_t id, long in)
{
    // There is one system object, and any other pointer is turned away.
    if (!x || x != g_sysmidi)
        return nullptr;
    t_sysmidiport *p = sysmidi_idtoport(id, in);
    return p ? p->driver : nullptr;
}

KIV_EXPORT int64_t sysmidi_indextoid(long index, long in)
{
    t_sysmidiport *p = sysmidi_indextoport(index, in);
    return p ? p->id : 0;
}

KIV_EXPORT int64_t sysmidi_abbrevtoid(long abbrev, long in)
{
    t_sysmidiport *p = sysmidi_abbrevtoport(abbrev, in);
    return p ? p->id : 0;
}

KIV_EXPORT int64_t sysmidi_offsettoid(long offset, long in)
{
    t_sysmidiport *p = sysmidi_offsettoport(offset, in);
    return p ? p->id : 0;
}

KIV_EXPORT int64_t sysmidi_rawport(long number, long in)
{
    // Counts ports in blocks of 16 channels from zero: number 2 looks for offset 32.
    return sysmidi_offsettoid(16 * number, in);
}

KIV_EXPORT int64_t sysmidi_chantoid(long channel, long in)
{
    // Clearing the low four bits gives the start of the channel's block of 16. Channels count from
    // zero, so 37 becomes 32; a port is found only if its offset is exactly that.
    return sysmidi_offsettoid(channel & ~15L, in);
}

KIV_EXPORT long sysmidi_numdriverports(object *driver, long in)
{
    long count = 0;
    find_port(in, [driver, &count](t_sysmidiport *p) {
        // Returning false keeps find_port going to the end of the list, so every port is counted.
        count += p->driver == driver;
        return false;
    });
    return count;
}

KIV_EXPORT t_sysmidiport *sysmidi_indextodriverport(object *driver, long index, long in)
{
    long k = 0;
    return find_port(
        in, [driver, index, &k](t_sysmidiport *p) { return p->driver == driver && k++ == index; });
}

KIV_EXPORT void sysmidi_finishsetup(void)
{
    if (!g_sysmidi)
        return;
    // Three input ports give 48 channels. The totals come from the number of ports, not from their
    // offsets.
    g_sysmidi->inchans = (int16_t)(16 * linklist_getsize(g_sysmidi->inports));
    g_sysmidi->outchans = (int16_t)(16 * linklist_getsize(g_sysmidi->outports));
}

KIV_EXPORT long sysmidi_hasdriver(void)
{
    sysmidi_finddrivers();
    return g_sysmidi && linklist_getsize(g_sysmidi->drivers) > 0;
}

KIV_EXPORT long sysmidi_nodriver(void) { return !sysmidi_hasdriver(); }
KIV_EXPORT long sysmidi_usingdriver(void) { return sysmidi_hasdriver(); }

KIV_EXPORT void sysmidi_openports(void)
{
    sysmidi_finddrivers();
    t_sysmidi *x = g_sysmidi;
    if (!x || x->opened)
        return;
    // Set before the drivers are called, so a driver that comes back here while opening does not
    // start a second round.
    x->opened = 1;
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++)
        object_method(linklist_getindex(x->drivers, i), sysmidi_s().openports);
}

KIV_EXPORT void sysmidi_sendbytes(t_sysmidiport *port, long count, long b1, long b2, long b3)
{
    if (!g_sysmidi || !port || !port->driver)
        return;
    auto *d = (t_mididriver *)port->driver;
    // Output goes straight through the driver's function pointer, not through a message lookup; a
    // driver without one drops the bytes.
    if (d->send)
        d->send(d, port, count, b1, b2, b3);
}

KIV_EXPORT int64_t sysmidi_parseport(symbol *s, long in, long *abbrev, long *found)
{
    long a = 0, f = 0;
    int64_t id = 0;
    if (g_sysmidi && s) {
        t_sysmidiport *p = sysmidi_nametoport(s, in);
        // The full name is tried first, so a port really named "c" wins over the port with
        // abbreviation 3. For a single letter, "a" (97) gives 1 and "c" gives 3.
        if (!p && s->name[0] && !s->name[1]) {
            long letter = (unsigned char)s->name[0] - 96;
            p = sysmidi_abbrevtoport(letter, in);
        }
        if (p) {
            a = p->abbrev;
            f = 1;
            id = p->id;
        } else {
            // With no match the first port's id is returned as a fallback, or -1 when the list is
            // empty. Only found tells such a fallback from a real match.
            t_sysmidiport *first = sysmidi_indextoport(0, in);
            id = first ? first->id : -1;
        }
    }
    if (abbrev)
        *abbrev = a;
    if (found)
        *found = f;
    return id;
}

KIV_EXPORT void sysmidi_listportitems(long flags, t_sysmidiport *current, long in, long *count,
                                      symbol ***items)
{
    if (count)
        *count = 0;
    if (items)
        *items = nullptr;
    t_linklist *l = list_of(in);
    long n = l ? linklist_getsize(l) : 0;
    if (!n || !count || !items)
        return;
    // Must equal the number of entries written below. Three ports give 3 + 1 + 2 = 6 with the
    // dash, the "All Devices" item and a second dash, or 4 when bit 0 of flags leaves out the last
    // two.
    long total = n + 1 + ((flags & 1) ? 0 : 2);
    // The array passes to the caller, who has to free it; the symbols in it are shared and must
    // not be freed.
    auto **out = (symbol **)sysmem_newptrclear(sizeof(symbol *) * total);
    long k = 0;
    out[k++] = _sym_dash;
    if (!(flags & 1)) {
        // The leading "!" marks the chosen item. It goes here when there is no current port, and
        // otherwise on that port's name below.
        out[k++] = gensym(current ? "All Devices by Channel" : "!All Devices by Channel");
        out[k++] = _sym_dash;
    }
    for (long i = 0; i < n; i++) {
        auto *p = (t_sysmidiport *)linklist_getindex(l, i);
        if (p == current) {
            std::string marked = std::string("!") + p->name->name;
            out[k++] = gensym(marked.c_str());
        } else
            out[k++] = p->name;
    }
    *count = total;
    *items = out;
}

KIV_EXPORT void sysmidi_listinfo(void)
{
    if (!g_sysmidi)
        return;
    for (long in : {1L, 0L}) {
        post(in ? "input ports" : "output ports");
        t_linklist *l = list_of(in);
        long n = linklist_getsize(l);
        for (long i = 0; i < n; i++) {
            auto *p = (t_sysmidiport *)linklist_getindex(l, i);
            auto *d = (t_mididriver *)p->driver;
            // Only 1 to 26 have a letter, so 3 prints as "c" and an unset 0 as "-".
            char letter = p->abbrev >= 1 && p->abbrev <= 26 ? (char)('a' + p->abbrev - 1) : '-';
            // Positions print from 1, while sysmidi_indextoport counts from 0.
            post(" %ld -- %s (%s) %c %ld %ld %ld", i + 1, p->name->name,
                 d && d->name ? d->name->name : "", letter, (long)p->drivernum, (long)p->id,
                 (long)p->offset);
        }
    }
}

KIV_EXPORT void sysmidi_initstate(int64_t *state)
{
    // Clears the five slots dispatch_packet uses, so no system exclusive message is open. The
    // caller's array must have room for all five.
    if (state)
        memset(state, 0, 5 * sizeof(int64_t));
}

KIV_EXPORT void sysmidi_suspend(void)
{
    sysmidi_finddrivers();
    t_sysmidi *x = g_sysmidi;
    long n = x ? linklist_getsize(x->drivers) : 0;
    for (long i = 0; i < n; i++)
        object_method(linklist_getindex(x->drivers, i), sysmidi_s().suspend);
}

KIV_EXPORT void sysmidi_resume(void)
{
    sysmidi_finddrivers();
    t_sysmidi *x = g_sysmidi;
    long n = x ? linklist_getsize(x->drivers) : 0;
    for (long i = 0; i < n; i++)
        object_method(linklist_getindex(x->drivers, i), sysmidi_s().resume);
}

// Makes the system object, empty; its drivers are found on its first use.
void sysmidi_makeinstance()
{
    // A second call changes nothing, so the lists and the ring are made only once.
    if (g_sysmidi)
        return;
    kivclass *c =
        class_new("sysmidi", nullptr, as_method(sysmidi_free), sizeof(t_sysmidi), nullptr, 0);
    class_addmethod(c, as_method(sysmidi_autosetup), "autosetup", 0);
    class_addmethod(c, as_method(sysmidi_revert), "revert", 0);
    class_addmethod(c, as_method(sysmidi_systemsetup), "systemsetup", 0);
    class_addmethod(c, as_method(sysmidi_nothing), "pclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(sysmidi_open), "open", 0);
    class_addmethod(c, as_method(sysmidi_abbrev), "abbrev", ATOM_SYM, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(sysmidi_offset), "offset", ATOM_SYM, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(sysmidi_portabbrev), "portabbrev", ATOM_SYM, ATOM_SYM, ATOM_LONG,
                    0);
    class_addmethod(c, as_method(sysmidi_portoffset), "portoffset", ATOM_SYM, ATOM_SYM, ATOM_LONG,
                    0);
    class_addmethod(c, as_method(sysmidi_portenable_msg), "portenable", ATOM_SYM, ATOM_LONG,
                    ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(sysmidi_enable), "enable", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(sysmidi_outenable), "outenable", ATOM_LONG, ATOM_LONG, 0);
    // Takes the message from a settings file without acting on it.
    class_addmethod(c, as_method(sysmidi_nothing), "driverselect", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(sysmidi_createport_msg), "createinport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_createport_msg), "createoutport", ATOM_GIMME, 0);
    // The settings-file form, with a direction and a name; the two messages above take the port
    // name and an optional driver instead.
    class_addmethod(c, as_method(sysmidi_createport_line), "createport", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(sysmidi_deleteport_msg), "deleteinport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_deleteport_msg), "deleteoutport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_driver_msg), "driver", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sysmidi_inportinfo), "inportinfo", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(sysmidi_outportinfo), "outportinfo", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(sysmidi_getinports), "getinports", ATOM_CANT, 0);
    class_addmethod(c, as_method(sysmidi_getoutports), "getoutports", ATOM_CANT, 0);
    class_addmethod(c, as_method(sysmidi_adddriver_msg), "adddriver", ATOM_CANT, 0);
    class_register(sysmidi_s().nobox, c);
    g_sysmidi_class = c;

    auto *x = (t_sysmidi *)object_alloc(c);
    // Stands until sysmidi_finishsetup first recounts the ports.
    x->inchans = 16;
    x->outchans = 16;
    x->drivers = linklist_new();
    x->inports = linklist_new();
    x->outports = linklist_new();
    linklist_flags(x->drivers, 1);  // the drivers are objects: the list never frees them
    linklist_flags(x->inports, 2);  // port records are plain data
    linklist_flags(x->outports, 2);
    // The tail beyond the ring size takes the end of a packet that starts just before the wrap
    // limit, so a packet always lies in one piece.
    x->ring = (char *)sysmem_newptrclear(SYSMIDI_RINGSIZE + SYSMIDI_RINGTAIL);
    midiring_reset(x);
    // Set only once the lists and the ring are ready, since other functions take a non-null
    // pointer to mean that all of them can be used.
    g_sysmidi = x;
    // Binds the object to "#SM", so messages sent to that symbol reach it.
    sysmidi_s().sm->thing = (object *)x;
    g_pollclock = clock_new(x, as_method(poll_task));
}
