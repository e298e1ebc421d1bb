// Watchpoints on patch cords (kiv/wiretap.h) and their history rings. The
// list of watchpoints and the table of numbers in use change on the main
// thread only; recording ("monitor") runs on the sending thread and touches
// only its own watchpoint, under that watchpoint's small lock, which the
// readers of the last message and the count take too. The window that
// shows a history is the shell's (shell/wiretap_window.cpp), and so is the
// Watchpoints window (shell/watchpoints_window.cpp), reached through the
// document's hooks.

#include "kiv/wiretap.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/wiretap_internal.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// A ring of atoms: the oldest sits at start, and item i at (start + i) % capacity. The buffer has
// its full size from creation, and start stays 0 until count reaches capacity.
struct _history {
    long capacity;
    long start;
    long count;
    std::vector<atom> buffer;
};

namespace {

constexpr long kNumbers = 1000;

// The memory comes from object_alloc, which runs no C++ constructors, so the vector and the mutex
// are held by pointer, built in wiretap_new and deleted in wiretap_free. ob must stay the first
// member because the code casts between object * and wiretap_record *.
struct wiretap_record {
    object ob;
    void *obex;
    symbol *classname;
    object *patcher;
    object *source;
    object *destination;
    object *cord;
    void *outlet;
    int64_t number;
    std::vector<atom> *last;
    void *inlet;
    int64_t count;
    t_history *history;
    int64_t historyon;
    int32_t flags;
    // Guards the last message and the count: the sending thread writes
    // them while the main thread reads them for the window.
    std::mutex *lock;
    // A message recorded off the main thread is announced from the main
    // thread: the cord's views and the window's row are components.
    t_qelem *announce;
};

kivclass *g_class = nullptr;
std::vector<wiretap_record *> *g_taps = nullptr;  // sorted by number
// Indexed by the watchpoint number itself, hence the extra slot; entry 0 is not handed out.
bool g_used[kNumbers + 1];

// Gives the wanted number if it is free and within 1 to kNumbers, otherwise the lowest free one.
// With 1, 2 and 4 in use, wanting 4 gives 3. A result of 0 means that no number is left, and
// wiretap_free skips that value when it gives numbers back.
long new_number(long wanted)
{
    if (wanted >= 1 && wanted <= kNumbers && !g_used[wanted]) {
        g_used[wanted] = true;
        return wanted;
    }
    for (long n = 1; n <= kNumbers; n++)
        if (!g_used[n]) {
            g_used[n] = true;
            return n;
        }
    return 0;
}

// Turns a handle into a record after checking its magic and class name. The result is null for
// null, for an object of another class and before the class exists; the functions below rely on
// that null to do nothing.
wiretap_record *cast(object *x)
{
    return x && g_class && x->magic == OBJECT_MAGIC && object_classname(x) == _sym_wiretap
               ? (wiretap_record *)x
               : nullptr;
}

std::string atoms_text(long n, const atom *v)
{
    long size = 0;
    char *text = nullptr;
    if (n <= 0 || atom_gettext(n, v, &size, &text, 0) != 0 || !text)
        return {};
    std::string out = text;
    // atom_gettext allocated the text, so it is released once the string has its own copy.
    sysmem_freeptr(text);
    return out;
}

// Stores the message much as it would be typed: a bang is one symbol, an int or float is just its
// number, a list led by a number loses its selector, and the rest keeps the selector in front. So
// list 1 2 3 is kept as 1 2 3, and set 5 as set 5.
void wiretap_monitor(wiretap_record *x, symbol *s, long argc, atom *argv)
{
    // With tracing off nothing is recorded, and the count stands still too.
    if (!trace_isenabled())
        return;
    std::vector<atom> msg;
    atom a;
    if (s == _sym_bang) {
        atom_setsym(&a, s);
        msg.push_back(a);
    } else if ((s == _sym_int || s == _sym_float) && argc >= 1) {
        msg.push_back(argv[0]);
    } else if ((s == _sym_list || !s || !s->name[0]) && argc >= 1 &&
               (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT)) {
        msg.assign(argv, argv + argc);
    } else {
        // An int or float without arguments and a list led by a symbol also end here. A null
        // selector is recorded as _sym_nothing.
        atom_setsym(&a, s ? s : _sym_nothing);
        msg.push_back(a);
        if (argc > 0 && argv)
            msg.insert(msg.end(), argv, argv + argc);
    }
    {
        // The message was put together before the lock is taken, which keeps the hold short.
        // Readers that take the lock see the last message and the count change together.
        std::lock_guard<std::mutex> hold(*x->lock);
        *x->last = msg;
        x->count++;
        // The switch governs the ring alone; the last message and the count go on without it. The
        // ring gets bare atoms with no mark between messages, so 1 2 followed by 3 reads back as 1
        // 2 3.
        if (x->historyon)
            for (const atom &m : msg)
                history_appendatom(x->history, &m);
    }
    // The lock must be released by this point: a client that answers the touch by reading
    // lastmessage goes through lastmessage_get, which takes the same non-recursive mutex.
    if (systhread_ismainthread())
        object_attr_touch(x, _sym_lastmessage);
    else
        qelem_set(x->announce);
}

// Carries no message of its own: a client that reads the attribute now gets the message current at
// this moment, which may be newer than the one that set the qelem.
void wiretap_announce(wiretap_record *x) { object_attr_touch(x, _sym_lastmessage); }

// The lock spans both the size and the copy, so the sending thread cannot replace the vector in
// between.
long lastmessage_get(wiretap_record *x, void *, long *argc, atom **argv)
{
    std::lock_guard<std::mutex> hold(*x->lock);
    long n = (long)x->last->size();
    if (n == 0) {
        *argc = 0;
        return 0;
    }
    char alloc = 0;
    // The granted count is checked as well as the return code, because the copy below writes n
    // atoms.
    if (atom_alloc_array(n, argc, argv, &alloc) != 0 || *argc < n)
        return KIV_ERR_OUT_OF_MEM;
    std::copy(x->last->begin(), x->last->end(), *argv);
    *argc = n;
    return 0;
}

// The last message is the watchpoint's own record: setting it from outside
// only tells the clients again.
long lastmessage_set(wiretap_record *, void *, long, atom *) { return 0; }

// Goes through wiretap_setflags so that the outlet's monitor changes along with the stored value.
// An empty set succeeds and changes nothing.
long flags_set(wiretap_record *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv)
        wiretap_setflags(&x->ob, (long)atom_getlong(argv));
    return 0;
}

long one_long(long *argc, atom **argv, int64_t v)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, v);
    *argc = 1;
    return 0;
}

long id_get(wiretap_record *x, void *, long *argc, atom **argv)
{
    return one_long(argc, argv, x->number);
}

long flags_get(wiretap_record *x, void *, long *argc, atom **argv)
{
    return one_long(argc, argv, x->flags);
}

long readonly_set(wiretap_record *, void *, long, atom *) { return KIV_ERR_GENERIC; }

// Tracing went on or off: the cords' badges change colour and so do the
// window's number badges.
void wiretap_redraw_all(void)
{
    if (g_taps)
        for (wiretap_record *x : *g_taps)
            if (x->patcher && x->cord)
                jpatcher_notifyviews(x->patcher, _sym_linenotify, _sym_linechanged, x->cord);
    if (g_jpatcher_hooks.tapcontroller_redraw)
        g_jpatcher_hooks.tapcontroller_redraw();
}

// The constant exists for its initializer, which installs the redraw function in the layer hooks
// during static initialization.
[[maybe_unused]] const bool g_redraw_registered = [] {
    g_layer_hooks.wiretap_redraw = wiretap_redraw_all;
    return true;
}();

// The outlet lets go of the watchpoint first, because wiretap_monitor uses the vector, the lock
// and the history deleted further down. A watchpoint already detached by wiretap_remove has a null
// outlet and skips that step.
void wiretap_free(wiretap_record *x)
{
    if (x->outlet)
        outlet_removemonitor((outlet *)x->outlet, x->inlet, _sym_monitor, x->flags);
    if (x->number >= 1 && x->number <= kNumbers)
        g_used[x->number] = false;
    if (x->announce)
        qelem_free(x->announce);
    delete x->last;
    delete x->lock;
    history_free(x->history);
    if (g_taps) {
        g_taps->erase(std::remove(g_taps->begin(), g_taps->end(), x), g_taps->end());
        // Tracing is switched off once the last watchpoint has left the list.
        if (g_taps->empty())
            trace_enable(0);
    }
}

void *wiretap_alloc(symbol *, long, atom *) { return object_alloc(g_class); }

}  // namespace

// ---- History ----

KIV_EXPORT t_history *history_new(long capacity)
{
    t_history *x = new (std::nothrow) t_history;
    if (!x)
        return nullptr;
    x->capacity = capacity > 0 ? capacity : 2048;
    x->start = x->count = 0;
    // Sized in full up front, since history_appendatom writes by index and does not grow the
    // buffer.
    x->buffer.resize((size_t)x->capacity);
    return x;
}

KIV_EXPORT void history_free(t_history *x) { delete x; }

KIV_EXPORT void history_appendatom(t_history *x, const atom *a)
{
    if (!x || !a)
        return;
    // With a capacity of 3, a, b and c fill slots 0 to 2. Then d overwrites a in slot 0 and start
    // becomes 1, so index 0 now reads b.
    if (x->start + x->count < x->capacity) {
        x->buffer[(size_t)(x->start + x->count)] = *a;
        x->count++;
    } else {
        x->buffer[(size_t)x->start] = *a;
        x->start = (x->start + 1) % x->capacity;
    }
}

// Index 0 is the oldest atom and count - 1 the newest. Outside that range the result is -1 and out
// is left alone.
KIV_EXPORT long history_getatom(t_history *x, long index, atom *out)
{
    if (!x || !out || index < 0 || index >= x->count)
        return -1;
    *out = x->buffer[(size_t)((x->start + index) % x->capacity)];
    return 0;
}

KIV_EXPORT long history_getcount(t_history *x) { return x ? x->count : 0; }

KIV_EXPORT void history_clear(t_history *x)
{
    // Resetting the positions is enough: the old atoms stay in the buffer but can no longer be
    // reached.
    if (x)
        x->start = x->count = 0;
}

KIV_EXPORT void history_textrecent(t_history *x, long n, long size, char *text)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    if (!x || x->count <= 1)
        return;
    // The newest atom is left out and the ones before it are listed backwards. An n of 0 means 3,
    // and the amount is capped at 16 and at count - 1. With a to e in the ring and n 0, m is 3 and
    // the loop takes d, c, b.
    long m = std::min({n ? n : 3L, 16L, x->count - 1});
    std::vector<atom> recent;
    for (long i = 0; i < m; i++) {
        atom a;
        history_getatom(x, x->count - 2 - i, &a);
        recent.push_back(a);
    }
    std::snprintf(text, (size_t)size, "%s", atoms_text((long)recent.size(), recent.data()).c_str());
}

// Counts from the oldest atom, so an n below the count leaves out the newest ones. The text is a
// sysmem block that the caller must free, and size excludes the closing zero.
KIV_EXPORT void history_totext_count(t_history *x, long n, long *size, char **text)
{
    if (!size || !text)
        return;
    *size = 0;
    *text = nullptr;
    if (!x)
        return;
    std::vector<atom> ordered;
    for (long i = 0; i < std::min(n, x->count); i++) {
        atom a;
        history_getatom(x, i, &a);
        ordered.push_back(a);
    }
    std::string s = atoms_text((long)ordered.size(), ordered.data());
    *text = (char *)sysmem_newptr((t_ptr_size)s.size() + 1);
    if (!*text)
        return;
    std::memcpy(*text, s.c_str(), s.size() + 1);
    *size = (long)s.size();
}

// ---- Watchpoints ----

KIV_EXPORT void wiretap_initclass(void)
{
    // wiretap_new calls this for each watchpoint; the early return keeps the list and the number
    // table from being reset while watchpoints exist.
    if (g_class)
        return;
    kivclass *c = class_new("wiretap", as_method(wiretap_alloc), as_method(wiretap_free),
                            sizeof(wiretap_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(wiretap_record, obex));
    class_addmethod(c, as_method(wiretap_monitor), "monitor", ATOM_CANT, 0);
    class_addmethod(c, as_method(wiretap_remove), "remove", ATOM_CANT, 0);
    struct {
        const char *name;
        symbol *type;
        method get, set;
    } const attrs[] = {
        {"lastmessage", _sym_atom, as_method(lastmessage_get), as_method(lastmessage_set)},
        {"id", _sym_long, as_method(id_get), as_method(readonly_set)},
        {"flags", _sym_long, as_method(flags_get), as_method(flags_set)},
    };
    for (const auto &a : attrs)
        if (t_attr *attr = attribute_new(a.name, a.type, 0, a.get, a.set))
            class_addattr(c, (object *)attr);
    class_register(_sym_nobox, c);
    g_class = c;
    g_taps = new std::vector<wiretap_record *>();
    std::fill(std::begin(g_used), std::end(g_used), false);
}

KIV_EXPORT object *wiretap_new(void *out, object *source, object *destination, void *in,
                               object *patcher, object *cord, long number, long flags)
{
    wiretap_initclass();
    // The outlet and the cord are required. A null source is accepted and gives _sym_nothing as
    // the class name.
    if (!out || !cord || !g_class)
        return nullptr;
    auto *x = (wiretap_record *)object_new_typed(_sym_nobox, _sym_wiretap, 0, nullptr);
    if (!x)
        return nullptr;
    x->number = new_number(number);
    x->outlet = out;
    x->inlet = in;
    x->patcher = patcher;
    x->source = source;
    x->destination = destination;
    x->classname = x->source ? object_classname(x->source) : _sym_nothing;
    x->cord = cord;
    // What wiretap_monitor uses is set up before outlet_addmonitor, since a message may arrive
    // from another thread as soon as the outlet knows the watchpoint.
    x->last = new std::vector<atom>();
    x->lock = new std::mutex();
    x->count = 0;
    x->historyon = 1;
    x->history = history_new(2048);
    x->flags = (int32_t)flags;
    x->announce = qelem_new(x, as_method(wiretap_announce));
    outlet_addmonitor((outlet *)x->outlet, &x->ob, x->inlet, _sym_monitor, flags);
    object_register(_sym_nobox, symbol_unique(), x);
    // Inserting before the first larger number keeps the list sorted: 2 goes between 1 and 3.
    auto at = std::find_if(g_taps->begin(), g_taps->end(),
                           [x](wiretap_record *t) { return t->number > x->number; });
    g_taps->insert(at, x);
    if (g_jpatcher_hooks.tapviewer_addwiretap)
        g_jpatcher_hooks.tapviewer_addwiretap(&x->ob);
    return &x->ob;
}

// Detaches the watchpoint but keeps the object, its number and its history until it is freed.
// Clearing the outlet makes a second call do nothing.
KIV_EXPORT void wiretap_remove(object *tap)
{
    wiretap_record *x = cast(tap);
    if (!x || !x->outlet)
        return;
    outlet_removemonitor((outlet *)x->outlet, x->inlet, _sym_monitor, x->flags);
    x->outlet = nullptr;
}

KIV_EXPORT long wiretap_set_flags(object *tap, long flags)
{
    if (!cast(tap))
        return -1;
    wiretap_setflags(tap, flags);
    return 0;
}

KIV_EXPORT void wiretap_setflags(object *tap, long flags)
{
    wiretap_record *x = cast(tap);
    if (!x)
        return;
    // A detached watchpoint still takes new flags, but just in its own field.
    if (x->outlet)
        outlet_addmonitor((outlet *)x->outlet, &x->ob, x->inlet, _sym_monitor, flags);
    x->flags = (int32_t)flags;
    object_attr_touch(x, _sym_flags);
}

KIV_EXPORT long wiretap_get_id(object *tap)
{
    if (wiretap_record *x = cast(tap))
        return (long)x->number;
    // Other watchpoint classes answer through their "id" attribute.
    return tap && tap->magic == OBJECT_MAGIC ? (long)object_attr_getlong(tap, _sym_id) : 0;
}

KIV_EXPORT long wiretap_get_flags(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? x->flags : 0;
}

KIV_EXPORT long wiretap_getcount(object *tap)
{
    wiretap_record *x = cast(tap);
    if (!x)
        return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return (long)x->count;
}

KIV_EXPORT t_history *wiretap_gethistory(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? x->history : nullptr;
}

// Hands out a copy, so the caller can read it after the lock is gone and must free it as a sysmem
// block. The result is 0 with a null *out for a non-watchpoint, before the first message and when
// memory runs out.
KIV_EXPORT long wiretap_getlastmessage(object *tap, atom **out)
{
    wiretap_record *x = cast(tap);
    if (!out)
        return 0;
    *out = nullptr;
    if (!x)
        return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    if (x->last->empty())
        return 0;
    *out = (atom *)sysmem_newptr((t_ptr_size)(sizeof(atom) * x->last->size()));
    if (!*out)
        return 0;
    std::copy(x->last->begin(), x->last->end(), *out);
    return (long)x->last->size();
}

KIV_EXPORT long wiretap_count(void) { return g_taps ? (long)g_taps->size() : 0; }

// n is a position from 0 in number order, not the watchpoint's number: with watchpoints 2 and 7, n
// 1 gives 7.
KIV_EXPORT object *wiretap_nth(long n)
{
    return g_taps && n >= 0 && n < (long)g_taps->size() ? &(*g_taps)[(size_t)n]->ob : nullptr;
}

KIV_EXPORT object *wiretap_forline(object *cord)
{
    if (!g_taps || !cord)
        return nullptr;
    // Where several watchpoints share a cord, the lowest number wins, as the list is sorted.
    for (wiretap_record *x : *g_taps)
        if (x->cord == cord)
            return &x->ob;
    return nullptr;
}

// ---- What the Watchpoints window asks of a watchpoint ----

object *wiretap_getpatcher(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? x->patcher : nullptr;
}

object *wiretap_getcord(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? x->cord : nullptr;
}

// The name was taken from the source in wiretap_new, so the source object is not touched here.
symbol *wiretap_getclassname(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? x->classname : _sym_nothing;
}

void wiretap_resetcount(object *tap)
{
    if (wiretap_record *x = cast(tap)) {
        std::lock_guard<std::mutex> hold(*x->lock);
        x->count = 0;
    }
}

long wiretap_gethistoryon(object *tap)
{
    wiretap_record *x = cast(tap);
    return x ? (long)x->historyon : 0;
}

// wiretap_monitor reads the switch under the same lock. Turning it off keeps the atoms already in
// the ring.
void wiretap_sethistoryon(object *tap, long on)
{
    if (wiretap_record *x = cast(tap)) {
        std::lock_guard<std::mutex> hold(*x->lock);
        x->historyon = on ? 1 : 0;
    }
}

void wiretap_clearhistory(object *tap)
{
    if (wiretap_record *x = cast(tap)) {
        // Keeps the reset of start and count from falling into the middle of an append.
        std::lock_guard<std::mutex> hold(*x->lock);
        history_clear(x->history);
    }
}
