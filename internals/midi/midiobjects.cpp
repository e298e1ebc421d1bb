// The MIDI port objects (midiparse and midiformat: midiconvert.cpp). Input
// reaches them through one receive point per class: the MIDI system's
// dispatch calls the fan-outs below, which hand each message to every object
// of that class; each object checks that the port and channel are its own.
// Output objects call sysmidi_sendbytes directly.
//
// Locking rule: the receive points' member lists are changed on the main
// thread and walked on the thread that polls the scheduler, under one
// recursive mutex (an object may be freed by what it sends). Everything else
// belongs to the thread that sends the object its messages.

#include "internals/midi/midiobjects.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/eventcontext.h"
#include "kiv/inlet.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/sysmidi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// ---- Receive points ----

enum Point { NOTEIN, POLYIN, CTLIN, BENDIN, TOUCHIN, PGMIN, MIDIIN, SYSEXIN, RTIN, NPOINTS };

struct Points {
    // Recursive because fan_out holds it while objects send, and what they send may create or free
    // an object on the same thread, which takes it again.
    std::recursive_mutex lock;
    std::vector<object *> members[NPOINTS];
    std::vector<object *> porters;  // every object holding a port, for port deletion
};

// Allocated and never deleted, so an object freed while the process shuts down still finds a
// working lock and lists.
Points &points()
{
    static Points *p = new Points;  // lives to the end of the process
    return *p;
}

// A negative which adds the object to the porters only. The output objects use that: they receive
// no MIDI input but must hear when their port is deleted.
void point_join(int which, object *x)
{
    std::lock_guard<std::recursive_mutex> g(points().lock);
    if (which >= 0)
        points().members[which].push_back(x);
    points().porters.push_back(x);
}

// Searches every list, so the caller need not know which ones the object joined; lists without it
// stay as they are.
void point_leave(object *x)
{
    std::lock_guard<std::recursive_mutex> g(points().lock);
    for (auto &v : points().members)
        v.erase(std::remove(v.begin(), v.end(), x), v.end());
    auto &v = points().porters;
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// ---- Arguments ----

struct MidiArgs {
    // The parsed port id, or 1 when the first argument is a placeholder. In that case found stays
    // 0, so code that tests found does not look up a port.
    int64_t id = 0;
    long numbers[2] = {0, 0};
    // How many arguments followed the port, which tells an explicit 0 from a missing number. It
    // may exceed 2, though only two numbers are kept.
    long count = 0;
    long abbrev = 0;
    long found = 0;
};

bool is_placeholder(const atom *a)
{
    if (atom_gettype(a) != ATOM_SYM)
        return false;
    const char *n = atom_getsym(a)->name;
    // If the first character is '#', the second is at worst the ending zero, so reading it stays
    // within the string.
    return n[0] == '#' && isdigit((unsigned char)n[1]);
}

// Reads an optional port name or letter and up to two numbers; false (after
// "%s: bad argument") when a number is neither an int nor a placeholder.
bool getmidiargs(const char *classname, long in, long argc, atom *argv, MidiArgs *out)
{
    // No arguments is valid and leaves the defaults of MidiArgs.
    if (argc <= 0)
        return true;
    long i = 0;
    if (atom_gettype(argv) == ATOM_SYM) {
        if (is_placeholder(argv)) {
            out->id = 1;
            // With three or more arguments a leading placeholder stands for the port and is
            // stepped over. With fewer it may equally be a number, so i stays 0 and the loop below
            // reads it again as 1.
            if (argc >= 3)
                i = 1;
        } else {
            out->id = sysmidi_parseport(atom_getsym(argv), in, &out->abbrev, &out->found);
            i = 1;
        }
    }
    out->count = argc - i;
    // A symbol followed by 74 and 2 starts at i = 1 and gives numbers {74, 2} with count 2. Floats
    // are refused along with other types.
    for (long k = 0; k < 2 && i < argc; k++, i++) {
        if (is_placeholder(argv + i))
            out->numbers[k] = 1;
        else if (atom_gettype(argv + i) == ATOM_LONG)
            out->numbers[k] = (long)atom_getlong(argv + i);
        else {
            error("%s: bad argument", classname);
            return false;
        }
    }
    return true;
}

long mod16(long v) { return ((v % 16) + 16) % 16; }

// ---- The input part ----

struct t_stdin {
    object ob;
    // Null means messages from any port are taken, with channels counted over all ports.
    t_sysmidiport *port;
    long channel;  // absolute, 1-based; 0 all channels
    // Outlets that may be null: middle when the object sends one value only, chanout when it
    // listens to one channel.
    outlet *left, *middle, *chanout;
    char enabled;
    char abbrev;
    // For two-value messages, nonzero sends the number from the middle outlet and the value from
    // the left one; zero sends the first value from the left one, as notein does with pitch.
    char numfirst;
    // The one key or controller number to let through, or -1 for all of them.
    int64_t match;
    object *plug;
    // Index of the receive point, which also selects the class and the assistance texts.
    int point;
};

// Indexed by Point, NOTEIN to PGMIN.
kivclass *g_stdin_classes[6];

// Expects the channel as stdin_accept has adjusted it. With a port, msgchan is within the port, so
// the stored absolute channel is brought down to 1 to 16 as well: 18 becomes mod16(17) + 1 = 2.
// This keeps working when midi_port picks a port with another offset.
bool channel_passes(t_stdin *x, long msgchan)
{
    if (x->port)
        return msgchan == mod16(x->channel - 1) + 1;
    return msgchan == x->channel;
}

// Common first steps; false when the message is not for this object. The
// channel becomes the port's own channel when the object has a port.
bool stdin_accept(t_stdin *x, t_sysmidiport *port, long *channel)
{
    if (!x->enabled)
        return false;
    if (x->port) {
        if (port != x->port)
            return false;
        *channel -= x->port->offset;
    }
    // Having a channel outlet means listening to all channels, so the channel is sent instead of
    // tested. Since this already sends output, callers must finish their own tests first and send
    // the values afterwards.
    if (x->chanout)
        outlet_int(x->chanout, *channel);
    else if (!channel_passes(x, *channel))
        return false;
    return true;
}

void stdin_input1(t_stdin *x, t_sysmidiport *port, long value, long channel)
{
    if (!stdin_accept(x, port, &channel))
        return;
    // Programs are numbered from 1 for the user while the MIDI byte counts from 0, so byte 0 comes
    // out as 1. stdout_int does the reverse.
    outlet_int(x->left, x->point == PGMIN ? value + 1 : value);
}

void stdin_input2(t_stdin *x, t_sysmidiport *port, long first, long second, long channel)
{
    if (!x->enabled)
        return;
    // Tested before stdin_accept, which may send the channel; otherwise a message for another key
    // or controller would still put out its channel.
    if (x->match != -1 && first != x->match)
        return;
    if (!stdin_accept(x, port, &channel))
        return;
    // With a fixed number the receiver knows it already, so only the value is sent.
    if (x->match != -1) {
        outlet_int(x->left, second);
    } else if (!x->numfirst) {
        // The middle outlet goes before the left one, so the left value arrives last. The null
        // test matters for a ctlin made with a fixed number, which has no middle outlet and can be
        // set back to -1 later.
        if (x->middle)
            outlet_int(x->middle, second);
        outlet_int(x->left, first);
    } else {
        if (x->middle)
            outlet_int(x->middle, first);
        outlet_int(x->left, second);
    }
}

// Unpacks what stdin_sendinput builds: port, value, channel for one-value messages, or port,
// first, second, channel for two. The number of atoms alone decides between them.
void stdin_input(t_stdin *x, symbol *, long argc, atom *argv)
{
    if (argc < 3)
        return;
    auto *port = (t_sysmidiport *)atom_getobj(argv);
    // Whatever the outlets trigger runs inside this event context. Begin and end must stay paired,
    // so there is no return between them.
    eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, 0, (object *)x);
    if (argc == 3)
        stdin_input1(x, port, (long)atom_getlong(argv + 1), (long)atom_getlong(argv + 2));
    else
        stdin_input2(x, port, (long)atom_getlong(argv + 1), (long)atom_getlong(argv + 2),
                     (long)atom_getlong(argv + 3));
    eventcontext_end();
}

void stdin_enable(t_stdin *x, long on) { x->enabled = on != 0; }
// -1 turns the filter off and lets all controllers through.
void ctlin_set(t_stdin *x, long n) { x->match = n; }

// Shared constructor of the channel-message inputs. Outlets are made with the channel first and
// the left one last, and whether chanout exists fixes for good if the object filters by channel.
t_stdin *stdin_new(kivclass *c, int point, const MidiArgs &a, long channel, bool middle)
{
    auto *x = (t_stdin *)object_alloc(c);
    if (!x)
        return nullptr;
    sysmidi_openports();
    long total = sysmidi_inchans();
    x->port = nullptr;
    // Assigns inside the test: a name that was found but gives no port falls to the else branch,
    // and the channel then counts over all ports.
    if (a.found && (x->port = sysmidi_idtoport(a.id, 1)))
        x->channel =
            channel >= 1 && channel <= total ? mod16(channel - 1) + x->port->offset + 1 : 0;
    else
        x->channel = channel;
    x->enabled = 1;
    x->match = -1;
    // A channel outside 1 to total matches no single channel, so the object gets a channel outlet
    // and hears them all.
    x->chanout =
        x->channel >= 1 && x->channel <= total ? nullptr : (outlet *)outlet_new(x, nullptr);
    x->middle = middle ? (outlet *)outlet_new(x, nullptr) : nullptr;
    x->left = (outlet *)outlet_new(x, nullptr);
    x->abbrev = (char)a.abbrev;
    x->numfirst = 0;
    x->point = point;
    point_join(point, (object *)x);
    return x;
}

// For polyin and ctlin the first number is the key or controller and the second the channel; for
// the other classes the first number is the channel.
void *stdin_make(const char *name, int point, long argc, atom *argv)
{
    MidiArgs a;
    if (!getmidiargs(name, 1, argc, argv, &a))
        return nullptr;
    kivclass *c = g_stdin_classes[point];
    if (point == POLYIN || point == CTLIN) {
        // 128 is another way to ask for number 0.
        long n = a.numbers[0] == 128 ? 0 : a.numbers[0];
        // The count separates an explicit 0, which fixes number 0, from no argument, which lets
        // all through. Thus 64 gives a match of 64, while -1 or 200 gives -1 and a middle outlet.
        bool single = (a.count > 0 || n != 0) && n >= 0 && n <= 127;
        t_stdin *x = stdin_new(c, point, a, a.numbers[1], !single);
        if (x) {
            x->match = single ? n : -1;
            x->numfirst = 1;
        }
        return x;
    }
    return stdin_new(c, point, a, a.numbers[0], point == NOTEIN);
}

void *notein_new(symbol *, long argc, atom *argv)
{
    return stdin_make("notein", NOTEIN, argc, argv);
}
void *polyin_new(symbol *, long argc, atom *argv)
{
    return stdin_make("polyin", POLYIN, argc, argv);
}
void *ctlin_new(symbol *, long argc, atom *argv) { return stdin_make("ctlin", CTLIN, argc, argv); }
void *bendin_new(symbol *, long argc, atom *argv)
{
    return stdin_make("bendin", BENDIN, argc, argv);
}
void *touchin_new(symbol *, long argc, atom *argv)
{
    return stdin_make("touchin", TOUCHIN, argc, argv);
}
void *pgmin_new(symbol *, long argc, atom *argv) { return stdin_make("pgmin", PGMIN, argc, argv); }

// The free method of all the port classes. On another thread it waits in point_leave until a
// running fan_out has finished, so an object is not freed in the middle of its input.
void midi_free(object *x) { point_leave(x); }

// ---- The raw input part ----

struct t_midiin {
    object ob;
    outlet *out;
    char enabled;
    // Unlike in t_stdin, null here means that nothing is received.
    t_sysmidiport *port;
    short number;
    short abbrev;
    short bynumber;
    object *plug;
    // MIDIIN, SYSEXIN or RTIN; subtracting MIDIIN gives the index into g_midiin_classes.
    int point;
};

kivclass *g_midiin_classes[3];

// The atoms are port, address of the bytes and their number, as midiin_sendinput packs them. The
// bytes belong to the caller and are read only during this call.
void midiin_input(t_midiin *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !x->enabled || !x->port)
        return;
    if ((t_sysmidiport *)atom_getobj(argv) != x->port)
        return;
    auto *bytes = (const unsigned char *)atom_getobj(argv + 1);
    long size = (long)atom_getlong(argv + 2);
    eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, 0, (object *)x);
    for (long i = 0; i < size; i++)
        outlet_int(x->out, bytes[i]);
    eventcontext_end();
}

void midiin_enable(t_midiin *x, long on) { x->enabled = on != 0; }

void *midiin_make(const char *name, int point, long argc, atom *argv)
{
    MidiArgs a;
    if (!getmidiargs(name, 1, argc, argv, &a))
        return nullptr;
    sysmidi_openports();
    // Allocated before the critical region is entered, so the failure return cannot leave it
    // locked.
    auto *x = (t_midiin *)object_alloc(g_midiin_classes[point - MIDIIN]);
    if (!x)
        return nullptr;
    sysmidi_critical_enter();
    // Without a port name, the first number picks a group of 16 channels: 0 looks up offset 0, and
    // 1 looks up offset 16.
    x->port = a.found ? sysmidi_idtoport(a.id, 1) : sysmidi_offsettoport(16 * a.numbers[0], 1);
    x->enabled = 1;
    x->out = (outlet *)outlet_new(x, nullptr);
    x->number = (short)a.numbers[0];
    x->abbrev = (short)a.abbrev;
    x->point = point;
    // Joined after the fields are filled in, because from here on the polling thread can deliver
    // input to the object.
    point_join(point, (object *)x);
    sysmidi_critical_exit();
    return x;
}

void *midiin_new(symbol *, long argc, atom *argv)
{
    return midiin_make("midiin", MIDIIN, argc, argv);
}
void *sysexin_new(symbol *, long argc, atom *argv)
{
    return midiin_make("sysexin", SYSEXIN, argc, argv);
}
void *rtin_new(symbol *, long argc, atom *argv) { return midiin_make("rtin", RTIN, argc, argv); }

// ---- The output part ----

struct t_stdout {
    object ob;
    // The full status byte, rebuilt by stdout_chan from base and channel.
    short status;
    // The data byte set ahead of time: velocity for noteout, key or controller number for polyout
    // and ctlout. It stays 0 in the other kinds.
    short data;
    t_sysmidiport *port;
    // Nonzero once a port was chosen by name or menu. While it is 0, the port follows the channel.
    short explicitport;
    // Absolute and 1-based, counted over all output ports.
    short channel;
    char enabled;
    unsigned char base;
    char length;
    char swap;
    char abbrev;
    object *plug;
};

struct OutKind {
    const char *name;
    unsigned char base;
    // When true the stored data byte goes before the incoming value. Polyout and ctlout put the
    // number first this way, and bendout sends 0 as its lower byte.
    bool swap;
    // Bytes in the message, counting the status byte.
    char length;
    int inlets;
};

// The *out_new functions, g_stdout_classes, the constructor table in midiobjects_initclass and the
// texts in stdout_assist all use this order, so they must change together.
const OutKind kOutKinds[] = {
    {"noteout", 144, false, 3, 2}, {"polyout", 160, true, 3, 2},   {"ctlout", 176, true, 3, 2},
    {"bendout", 224, true, 3, 1},  {"touchout", 208, false, 2, 1}, {"pgmout", 192, false, 2, 1},
};
kivclass *g_stdout_classes[6];

long clamp7(long v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

// Clears the low four bits to get the start of the channel's group of 16: channels 1 to 16 give 0,
// and 18 gives 17 & ~15 = 16.
t_sysmidiport *port_bychannel(long channel)
{
    return sysmidi_offsettoport((channel - 1) & ~15L, 0);
}

// Needs base and explicitport to be set already. For noteout with 32 output channels, 18 gives
// status 144 + 1 = 145 and, with no explicit port, the port at offset 16. With only 16 channels,
// 18 is limited to 16 and gives status 159.
void stdout_chan(t_stdout *x, long v)
{
    long total = sysmidi_outchans();
    long channel = v <= 1 ? 1 : std::min(v, total);
    if (channel < 1)
        channel = 1;  // no output ports: still a valid channel nibble
    x->channel = (short)channel;
    x->status = (short)(x->base + mod16(channel - 1));
    if (!x->explicitport && !x->plug)
        x->port = port_bychannel(channel);
}

void stdout_data(t_stdout *x, long v) { x->data = (short)clamp7(v); }

void stdout_int(t_stdout *x, int64_t n)
{
    if (!x->enabled)
        return;
    long v = (long)n;
    // Program numbers start at 1 for the user. Subtracting before the clamp matters: 128 becomes
    // 127, and 0 becomes -1 and then 0.
    if (x->base == 192)
        v -= 1;
    v = clamp7(v);
    // Looks again at each send while there is no port, so the object recovers when an earlier
    // lookup found none or its port was deleted. If there is still none, the value is dropped.
    if (!x->port && !x->plug)
        x->port = port_bychannel(x->channel);
    if (!x->port)
        return;
    if (x->swap)
        sysmidi_sendbytes(x->port, x->length, x->status, x->data, v);
    else
        sysmidi_sendbytes(x->port, x->length, x->status, v, x->data);
}

void stdout_float(t_stdout *x, double f) { stdout_int(x, (int64_t)f); }
void stdout_enable(t_stdout *x, long on) { x->enabled = on != 0; }

// The same message means the stored data byte for kinds with two extra inlets and the channel for
// those with one.
void stdout_in1(t_stdout *x, long v)
{
    if (x->base == 144 || x->base == 160 || x->base == 176)
        stdout_data(x, v);
    else
        stdout_chan(x, v);
}

void stdout_in2(t_stdout *x, long v) { stdout_chan(x, v); }

// Builds output object number kind of kOutKinds. For ctlout, the numbers 7 and 2 store controller
// 7 and set channel 2, giving status 177.
void *stdout_make(int kind, long argc, atom *argv)
{
    const OutKind &k = kOutKinds[kind];
    MidiArgs a;
    if (!getmidiargs(k.name, 0, argc, argv, &a))
        return nullptr;
    auto *x = (t_stdout *)object_alloc(g_stdout_classes[kind]);
    if (!x)
        return nullptr;
    sysmidi_openports();
    // Set before stdout_chan runs below, which would otherwise replace the named port by the one
    // for the channel.
    x->explicitport = (short)a.found;
    x->port = a.found ? sysmidi_idtoport(a.id, 0) : nullptr;
    x->enabled = 1;
    x->base = k.base;
    x->swap = k.swap;
    x->length = k.length;
    x->data = 0;
    if (k.inlets == 2) {
        intin(x, 2);
        intin(x, 1);
    } else
        intin(x, 1);
    long channel = a.numbers[0];
    if (k.inlets == 2) {
        long data = a.numbers[0];
        if (kind == 2 && a.count == 0)
            data = 1;  // ctlout with no numbers: controller 1
        if (kind != 0)
            stdout_data(x, data);
        // Noteout takes only a channel, leaving its velocity at 0; polyout and ctlout take the
        // data byte first and then the channel. A missing channel is 0 here, which stdout_chan
        // raises to 1.
        channel = kind == 0 ? a.numbers[0] : a.numbers[1];
    }
    stdout_chan(x, channel);
    x->abbrev = (char)a.abbrev;
    point_join(-1, (object *)x);
    return x;
}

void *noteout_new(symbol *, long argc, atom *argv) { return stdout_make(0, argc, argv); }
void *polyout_new(symbol *, long argc, atom *argv) { return stdout_make(1, argc, argv); }
void *ctlout_new(symbol *, long argc, atom *argv) { return stdout_make(2, argc, argv); }
void *bendout_new(symbol *, long argc, atom *argv) { return stdout_make(3, argc, argv); }
void *touchout_new(symbol *, long argc, atom *argv) { return stdout_make(4, argc, argv); }
void *pgmout_new(symbol *, long argc, atom *argv) { return stdout_make(5, argc, argv); }

// ---- midiout ----

struct t_midiout {
    object ob;
    t_sysmidiport *port;
    char enabled;
    short abbrev;
    object *plug;
};

kivclass *g_midiout_class;

// Sends one raw byte per call, unchanged and with no status logic, so the sender must supply
// complete messages. Without a port the byte is dropped.
void midiout_int(t_midiout *x, int64_t n)
{
    if (x->enabled && x->port)
        sysmidi_sendbytes(x->port, 1, (long)n, 0, 0);
}

void midiout_float(t_midiout *x, double f) { midiout_int(x, (int64_t)f); }

// Sends the integers in order and skips other items, floats included, although a single float is
// accepted by midiout_float.
void midiout_list(t_midiout *x, symbol *, long argc, atom *argv)
{
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_LONG)
            midiout_int(x, atom_getlong(argv + i));
}

void midiout_enable(t_midiout *x, long on) { x->enabled = on != 0; }

void midiout_info(t_midiout *)
{
    if (sysmidi_hasdriver())
        sysmidi_listinfo();
}

void *midiout_new(symbol *, long argc, atom *argv)
{
    MidiArgs a;
    if (!getmidiargs("midiout", 0, argc, argv, &a))
        return nullptr;
    auto *x = (t_midiout *)object_alloc(g_midiout_class);
    if (!x)
        return nullptr;
    sysmidi_openports();
    // With no port id the port at channel offset 0 is used.
    x->port = a.id ? sysmidi_idtoport(a.id, 0) : sysmidi_offsettoport(0, 0);
    x->enabled = 1;
    x->abbrev = (short)a.abbrev;
    point_join(-1, (object *)x);
    return x;
}

// ---- Choosing a port (every port-using object) ----

enum Family { INPUT_PART, RAW_INPUT, OUTPUT_PART, MIDIOUT };

// Tells the object structs apart by class, since each keeps its port and abbrev in a different
// place. Anything not in the three arrays is taken for a midiout, so pass only objects of the
// classes registered here.
Family family_of(object *x)
{
    kivclass *c = object_class(x);
    for (kivclass *k : g_stdin_classes)
        if (k == c)
            return INPUT_PART;
    for (kivclass *k : g_midiin_classes)
        if (k == c)
            return RAW_INPUT;
    for (kivclass *k : g_stdout_classes)
        if (k == c)
            return OUTPUT_PART;
    return MIDIOUT;
}

// Gives the address of the object's port so that the port methods below can read and replace it
// without knowing the struct. in is 1 for inputs and is passed on to the sysmidi lookups; only an
// object with output_part set may be cast to t_stdout.
t_sysmidiport **port_field(object *x, long *in, bool *output_part)
{
    Family f = family_of(x);
    *in = f == INPUT_PART || f == RAW_INPUT;
    *output_part = f == OUTPUT_PART;
    switch (f) {
    case INPUT_PART:
        return &((t_stdin *)x)->port;
    case RAW_INPUT:
        return &((t_midiin *)x)->port;
    case OUTPUT_PART:
        return &((t_stdout *)x)->port;
    default:
        return &((t_midiout *)x)->port;
    }
}

void set_abbrev(object *x, long abbrev)
{
    switch (family_of(x)) {
    case INPUT_PART:
        ((t_stdin *)x)->abbrev = (char)abbrev;
        break;
    case RAW_INPUT:
        ((t_midiin *)x)->abbrev = (short)abbrev;
        break;
    case OUTPUT_PART:
        ((t_stdout *)x)->abbrev = (char)abbrev;
        break;
    default:
        ((t_midiout *)x)->abbrev = (short)abbrev;
        break;
    }
}

long get_abbrev(object *x)
{
    switch (family_of(x)) {
    case INPUT_PART:
        return ((t_stdin *)x)->abbrev;
    case RAW_INPUT:
        return ((t_midiin *)x)->abbrev;
    case OUTPUT_PART:
        return ((t_stdout *)x)->abbrev;
    default:
        return ((t_midiout *)x)->abbrev;
    }
}

// A name that is not found leaves the port as it was. For the channel-message outputs the choice
// also becomes explicit, so later channel changes no longer move the port.
void midi_port(object *x, symbol *s)
{
    long in = 0, abbrev = 0, found = 0;
    bool output_part = false;
    t_sysmidiport **field = port_field(x, &in, &output_part);
    int64_t id = sysmidi_parseport(s, in, &abbrev, &found);
    if (!found)
        return;
    *field = sysmidi_idtoport(id, in);
    set_abbrev(x, abbrev);
    if (output_part)
        ((t_stdout *)x)->explicitport = 1;
}

// The selector itself is taken as the port name, so a message holding just the name chooses the
// port.
void midi_anything(object *x, symbol *s, long, atom *) { midi_port(x, s); }

// Objects that carry raw bytes have no channel to pick a port by, so their port menu has no entry
// for "none".
bool is_raw(object *x)
{
    Family f = family_of(x);
    return f == RAW_INPUT || f == MIDIOUT;
}

void midi_enumerate(object *x, long *count, symbol ***items)
{
    long in = 0;
    bool output_part = false;
    t_sysmidiport **field = port_field(x, &in, &output_part);
    sysmidi_listportitems(is_raw(x) ? 1 : 0, *field, in, count, items);
}

// Items count from 1 and must match the list midi_enumerate asks for. In a raw object item 1 is
// port index 0. In the others item 1 clears the port, item 2 does nothing, and the ports start at
// item 3, so item 4 is index 1.
void midi_itemchosen(object *x, long item)
{
    long in = 0;
    bool output_part = false;
    t_sysmidiport **field = port_field(x, &in, &output_part);
    if (is_raw(x)) {
        if (t_sysmidiport *p = sysmidi_indextoport(item - 1, in))
            *field = p;
        return;
    }
    // Without a port an input hears all ports, and an output goes back to finding its port by
    // channel at the next send.
    if (item == 1) {
        *field = nullptr;
        if (output_part)
            ((t_stdout *)x)->explicitport = 0;
    } else if (item >= 3) {
        if (t_sysmidiport *p = sysmidi_indextoport(item - 3, in)) {
            *field = p;
            if (output_part)
                ((t_stdout *)x)->explicitport = 1;
        }
    }
}

// Moves an object off a port that is going away: first to the port with the same abbrev, else to
// the first port in the list, else to null. Objects on other ports are not touched.
void midi_portdeleted(object *x, t_sysmidiport *port)
{
    long in = 0;
    bool output_part = false;
    t_sysmidiport **field = port_field(x, &in, &output_part);
    if (*field != port)
        return;
    // A lookup may still return the port being deleted, hence the comparisons with it here and in
    // the last step.
    t_sysmidiport *next = sysmidi_abbrevtoport(get_abbrev(x), in);
    if (!next || next == port || get_abbrev(x) == 0)
        next = sysmidi_indextoport(0, in);
    *field = next == port ? nullptr : next;
}

void portdeleted_handler(symbol *selector, t_sysmidiport *port)
{
    // The list is copied under the lock and walked without it, so the objects' methods do not run
    // with the lock held and the list may change meanwhile.
    std::vector<object *> snapshot;
    {
        std::lock_guard<std::recursive_mutex> g(points().lock);
        snapshot = points().porters;
    }
    // The selector differs for input and output ports, and an object has a method for just one of
    // them, so the test skips objects of the other direction.
    for (object *x : snapshot)
        if (zgetfn(x, selector))
            object_method(x, selector, port);
}

// ---- The fan-outs, on the thread that polls the scheduler ----

void fan_out(int point, long argc, atom *argv, bool raw)
{
    // Held for the whole walk, including everything the objects send, so another thread cannot
    // change the list or complete midi_free in the meantime.
    std::lock_guard<std::recursive_mutex> g(points().lock);
    auto &v = points().members[point];
    // Goes by index and reads the size again each time, because an object may add or remove
    // members as it sends, which would make iterators invalid.
    for (size_t i = 0; i < v.size(); i++) {
        object *x = v[i];
        if (raw)
            midiin_input((t_midiin *)x, nullptr, argc, argv);
        else
            stdin_input((t_stdin *)x, nullptr, argc, argv);
    }
}

// Turns one parsed channel message into atoms for its receive point. state[0] is the kind and
// state[1] the channel from 0, counted over all ports, since stdin_accept subtracts the port's
// offset. Kind 3 with channel 17 and bytes 7, 100 becomes port, 7, 100, 18: four atoms, which
// stdin_input passes to stdin_input2.
void stdin_sendinput(int64_t *state, t_sysmidiport *port, const unsigned char *data, long count)
{
    // Indexed by kind. Kinds 0 and 1, note-off and note-on, both go to notein.
    static const int kPoints[7] = {NOTEIN, NOTEIN, POLYIN, CTLIN, PGMIN, TOUCHIN, BENDIN};
    int64_t kind = state[0];
    if (kind < 0 || kind > 6)
        return;
    bool two = kind <= 3;
    // A bend needs both bytes present although only the second, its upper seven bits, is passed
    // on.
    long needed = kind == 6 || two ? 2 : 1;
    if (count < needed)
        return;
    atom av[4];
    atom_setobj(av, port);
    long ac;
    if (kind == 6) {
        atom_setlong(av + 1, data[1] & 127);
        ac = 2;
    } else {
        atom_setlong(av + 1, data[0] & 127);
        ac = 2;
        if (two) {
            // A note-off is reported as velocity 0, whatever release velocity it carries.
            atom_setlong(av + 2, kind == 0 ? 0 : data[1] & 127);
            ac = 3;
        }
    }
    // The channel goes last, so its position, and with it the number of atoms, depends on whether
    // there are one or two values.
    atom_setlong(av + ac, state[1] + 1);
    fan_out(kPoints[kind], ac + 1, av, false);
}

// Passes raw bytes on by address without copying them, so they must stay valid until fan_out
// returns. Kinds other than 1, 2 and 3 are dropped.
void midiin_sendinput(long kind, t_sysmidiport *port, const unsigned char *bytes, long size)
{
    int point = kind == 2 ? MIDIIN : kind == 3 ? SYSEXIN : kind == 1 ? RTIN : -1;
    if (point < 0)
        return;
    atom av[3];
    atom_setobj(av, port);
    atom_setobj(av + 1, (void *)bytes);
    atom_setlong(av + 2, size);
    fan_out(point, 3, av, true);
}

// ---- Assistance ----

void copy_text(char *out, const char *text) { snprintf(out, 512, "%s", text); }

const char *const kPortText = " port Message Sets MIDI Input Port/Device";

void stdin_assist(t_stdin *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1) {
        copy_text(out, kPortText);
        return;
    }
    struct Texts {
        const char *first, *second;
    };
    // In the order of Point, NOTEIN to PGMIN. A null second text marks kinds with a single value.
    static const Texts kTexts[6] = {{" Pitch", " Velocity"},
                                    {" Key Pressure", " Key Number"},
                                    {" Controller Value", " Controller Number"},
                                    {" Pitch Bend Amount", nullptr},
                                    {" After Touch", nullptr},
                                    {" Program Change", nullptr}};
    const Texts &t = kTexts[x->point];
    if (index == 0)
        copy_text(out, t.first);
    else if (index == 1 && t.second && (x->point == NOTEIN || x->match == -1 || !x->chanout))
        copy_text(out, t.second);
    else
        copy_text(out, " MIDI Channel");
}

void midiin_assist(t_midiin *x, void *, long kind, long, char *out)
{
    if (!out)
        return;
    static const char *const kOut[3] = {" Raw MIDI Messages", " System-Exclusive Messages",
                                        " Incoming MIDI Clock Messages"};
    copy_text(out, kind == 1 ? kPortText : kOut[x->point - MIDIIN]);
}

void stdout_assist(t_stdout *x, void *, long kind, long index, char *out)
{
    if (!out || kind != 1)
        return;
    static const char *const kTexts[6][3] = {
        {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"},
        {" Key Pressure", " Key Number", " MIDI Channel"},
        {" Controller Value", " Controller Number", " MIDI Channel"},
        {" Pitch Bend Amount", " MIDI Channel", nullptr},
        {" After Touch", " MIDI Channel", nullptr},
        {" Program Change", " MIDI Channel", nullptr}};
    // The object does not store its kind, but the base status differs in every row of kOutKinds
    // and so identifies it.
    int k = 0;
    for (int i = 0; i < 6; i++)
        if (kOutKinds[i].base == x->base)
            k = i;
    if (index >= 0 && index < 3 && kTexts[k][index])
        copy_text(out, kTexts[k][index]);
}

void midiout_assist(t_midiout *, void *, long kind, long, char *out)
{
    if (out && kind == 1)
        copy_text(out, " Raw MIDI Messages");
}

// ---- Registration ----

void add_port_messages(kivclass *c, bool input)
{
    class_addmethod(c, as_method(midi_port), "port", ATOM_SYM, 0);
    class_addmethod(c, as_method(midi_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midi_enumerate), "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, as_method(midi_itemchosen), "objectspecific_itemchosen", ATOM_CANT, 0);
    // The two names must agree with the selector that portdeleted_handler is called with, since it
    // finds the method by that name.
    class_addmethod(c, as_method(midi_portdeleted), input ? "inportdeleted" : "outportdeleted",
                    ATOM_CANT, 0);
}

kivclass *make_class(const char *name, method fn, method free_fn, long size, long type)
{
    kivclass *c = type == ATOM_GIMME ? class_new(name, fn, free_fn, size, nullptr, ATOM_GIMME, 0)
                                     : class_new(name, fn, free_fn, size, nullptr, type, 0);
    return c;
}

}  // namespace

void midiobjects_initclass()
{
    // g_midiout_class is set after the other port classes are registered, so a second call does
    // nothing.
    if (g_midiout_class)
        return;
    static const struct {
        const char *name;
        method fn;
    } kIn[6] = {{"notein", as_method(notein_new)},   {"polyin", as_method(polyin_new)},
                {"ctlin", as_method(ctlin_new)},     {"bendin", as_method(bendin_new)},
                {"touchin", as_method(touchin_new)}, {"pgmin", as_method(pgmin_new)}};
    // i doubles as the Point value: kIn must keep the order of the enum, because stdin_make picks
    // the class by point.
    for (int i = 0; i < 6; i++) {
        kivclass *c =
            make_class(kIn[i].name, kIn[i].fn, as_method(midi_free), sizeof(t_stdin), ATOM_GIMME);
        class_addmethod(c, as_method(stdin_input), "input", ATOM_GIMME, 0);
        class_addmethod(c, as_method(stdin_input1), "input1", ATOM_CANT, 0);
        // The first three classes, notein, polyin and ctlin, are those with two values per
        // message.
        if (i <= CTLIN)
            class_addmethod(c, as_method(stdin_input2), "input2", ATOM_CANT, 0);
        if (i == CTLIN)
            class_addmethod(c, as_method(ctlin_set), "set", ATOM_LONG, 0);
        class_addmethod(c, as_method(stdin_enable), "enable", ATOM_LONG, 0);
        class_addmethod(c, as_method(stdin_assist), "assist", ATOM_CANT, 0);
        class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
        add_port_messages(c, true);
        class_register(_sym_box, c);
        g_stdin_classes[i] = c;
    }
    static const struct {
        const char *name;
        method fn;
    } kRaw[3] = {{"midiin", as_method(midiin_new)},
                 {"sysexin", as_method(sysexin_new)},
                 {"rtin", as_method(rtin_new)}};
    // Here i is the point less MIDIIN, so kRaw must keep the order MIDIIN, SYSEXIN, RTIN.
    for (int i = 0; i < 3; i++) {
        kivclass *c = make_class(kRaw[i].name, kRaw[i].fn, as_method(midi_free), sizeof(t_midiin),
                                 ATOM_GIMME);
        class_addmethod(c, as_method(midiin_input), "input", ATOM_GIMME, 0);
        class_addmethod(c, as_method(midiin_input), "input1", ATOM_GIMME, 0);
        class_addmethod(c, as_method(midiin_enable), "enable", ATOM_LONG, 0);
        class_addmethod(c, as_method(midiin_assist), "assist", ATOM_CANT, 0);
        add_port_messages(c, true);
        class_register(_sym_box, c);
        g_midiin_classes[i] = c;
    }
    static const method kOut[6] = {as_method(noteout_new),  as_method(polyout_new),
                                   as_method(ctlout_new),   as_method(bendout_new),
                                   as_method(touchout_new), as_method(pgmout_new)};
    for (int i = 0; i < 6; i++) {
        kivclass *c = make_class(kOutKinds[i].name, kOut[i], as_method(midi_free), sizeof(t_stdout),
                                 ATOM_GIMME);
        class_addmethod(c, as_method(stdout_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(stdout_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(stdout_in1), "in1", ATOM_LONG, 0);
        // Kinds with one extra inlet get their channel through in1 and have no in2.
        if (kOutKinds[i].inlets == 2)
            class_addmethod(c, as_method(stdout_in2), "in2", ATOM_LONG, 0);
        class_addmethod(c, as_method(stdout_enable), "enable", ATOM_LONG, 0);
        class_addmethod(c, as_method(stdout_assist), "assist", ATOM_CANT, 0);
        class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
        add_port_messages(c, false);
        class_register(_sym_box, c);
        g_stdout_classes[i] = c;
    }
    kivclass *c = make_class("midiout", as_method(midiout_new), as_method(midi_free),
                             sizeof(t_midiout), ATOM_GIMME);
    class_addmethod(c, as_method(midiout_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiout_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiout_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiout_enable), "enable", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiout_info), "info", 0);
    class_addmethod(c, as_method(midiout_assist), "assist", ATOM_CANT, 0);
    add_port_messages(c, false);
    class_register(_sym_box, c);
    g_midiout_class = c;

    midiconvert_initclass();
    // Comes last because the handlers reach objects through the class arrays filled above.
    midiobjects_sethandlers();
}

// Kept apart from the class setup so that the handlers can be installed again without registering
// the classes twice.
void midiobjects_sethandlers()
{
    sysmidi_setinputhandlers(stdin_sendinput, midiin_sendinput);
    sysmidi_setportdeletedhandler(portdeleted_handler);
}
