// The MIDI conversion objects, which use no port: "midiparse" turns a stream
// of MIDI bytes into note, control and other messages; "midiformat" turns
// such messages into MIDI bytes. Each object belongs to the thread that
// sends it its messages.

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

// Adding 16 before the second % keeps the result in 0 to 15 for negative v, where C++ leaves %
// negative: 17 gives 1, and -1 gives (-1 + 16) % 16 = 15.
long mod16(long v) { return ((v % 16) + 16) % 16; }
// Writes up to 512 bytes including the ending zero, so out must have room for that many; longer
// text is cut.
void copy_text(char *out, const char *text) { snprintf(out, 512, "%s", text); }

struct t_midiparse {
    object ob;
    outlet *out[7];  // note, poly, control, program, aftertouch, bend, channel
    // The last status byte (128 or more), or -1 before one has come. It stays set after a complete
    // message, so more data bytes can follow without a new status byte (running status).
    int64_t status;
    // First data byte of a two-byte message (0 to 127) while it waits for the second; -1 when none
    // waits.
    int64_t pending;
};

kivclass *g_midiparse_class;

// The channel goes out before the list, so a receiver already has it when the pitch or number
// arrives.
void midiparse_pair(t_midiparse *x, outlet *o, long ch, long a, long b)
{
    outlet_int(x->out[6], ch);
    atom av[2];
    atom_setlong(av, a);
    atom_setlong(av + 1, b);
    outlet_list(o, nullptr, 2, av);
}

// Takes one byte per call and keeps its place in status and pending. For 147, 60, 100: status
// becomes 147, 60 waits in pending, then 100 completes the message and sends channel (147 & 15) +
// 1 = 4, followed by the list 60 100.
void midiparse_int(t_midiparse *x, int64_t n)
{
    long b = (long)n;
    if (b >= 128) {
        x->status = b;
        return;
    }
    // Data bytes that come before the first status byte belong to no message and are dropped.
    if (x->status < 0)
        return;
    long d = b & 127, ch = (x->status & 15) + 1;
    switch (x->status & 240) {
    case 128:
    case 144:
    case 160:
    case 176:
        if (x->pending < 0) {
            x->pending = d;
            return;
        }
        // Note-off and note-on share an outlet. A note-off goes out with velocity 0 and its
        // release velocity is dropped, so 128, 60, 64 sends the list 60 0.
        if ((x->status & 240) <= 144)
            midiparse_pair(x, x->out[0], ch, x->pending, (x->status & 240) == 144 ? d : 0);
        else
            midiparse_pair(x, x->out[(x->status & 240) == 160 ? 1 : 2], ch, x->pending, d);
        x->pending = -1;
        return;
    // Program change and aftertouch carry a single data byte, so they are sent at once and leave
    // pending alone.
    case 192:
        outlet_int(x->out[6], ch);
        outlet_int(x->out[3], d);
        return;
    case 208:
        outlet_int(x->out[6], ch);
        outlet_int(x->out[4], d);
        return;
    case 224:
        if (x->pending < 0) {
            x->pending = d;
            return;
        }
        // Only the second byte, the upper seven bits of the bend, is sent; the first one serves
        // just to tell the two apart. 224, 0, 64 sends channel 1 and then 64.
        outlet_int(x->out[6], ch);
        outlet_int(x->out[5], d);
        x->pending = -1;
        return;
    // System messages (status 240 and up) end here, so the data bytes that follow them are
    // ignored.
    default:
        return;
    }
}

void midiparse_float(t_midiparse *x, double f) { midiparse_int(x, (int64_t)f); }

// Also gives midiparse_new its starting state. The resting value has to be -1 because 0 is a valid
// waiting data byte.
void midiparse_bang(t_midiparse *x)
{
    x->status = -1;
    x->pending = -1;
}

void *midiparse_new(void)
{
    auto *x = (t_midiparse *)object_alloc(g_midiparse_class);
    if (!x)
        return nullptr;
    for (int i = 6; i >= 0; i--)
        x->out[i] = (outlet *)outlet_new(x, nullptr);
    midiparse_bang(x);
    return x;
}

// ---- midiformat ----

struct t_midiformat {
    object ob;
    outlet *out;
    // Complete status bytes, ready to send: the high half is the message kind, the low half the
    // channel less 1. Indexed by the FMT_ constants.
    unsigned char status[6];  // poly, note, control, program, aftertouch, bend
    void *proxies[6];
    long inletnum;
};

kivclass *g_midiformat_class;
// The order must match kBases in midiformat_new. It is not the inlet order, where note comes
// before poly.
enum { FMT_POLY, FMT_NOTE, FMT_CTL, FMT_PGM, FMT_TOUCH, FMT_BEND };

// Floats are cut toward zero, so 60.9 gives 60; a symbol or any other type counts as 0.
long as_int(const atom *a)
{
    if (atom_gettype(a) == ATOM_LONG)
        return (long)atom_getlong(a);
    if (atom_gettype(a) == ATOM_FLOAT)
        return (long)atom_getfloat(a);
    return 0;
}

// Sends a three-byte message one byte at a time. A list of fewer than two items sends nothing, not
// even the status, and items after the second are ignored. On channel 1 the note list 60 100 comes
// out as 144, 60, 100.
void midiformat_listkind(t_midiformat *x, int which, long argc, atom *argv)
{
    if (argc < 2)
        return;
    outlet_int(x->out, x->status[which]);
    outlet_int(x->out, as_int(argv));
    outlet_int(x->out, as_int(argv + 1));
}

// Serves inlet 0: the method numbers here run one ahead of the inlet numbers. The selector is
// ignored, which lets midiformat_int pass null for it.
void midiformat_in1(t_midiformat *x, symbol *, long argc, atom *argv)
{
    midiformat_listkind(x, FMT_NOTE, argc, argv);
}
void midiformat_in2(t_midiformat *x, symbol *, long argc, atom *argv)
{
    midiformat_listkind(x, FMT_POLY, argc, argv);
}
void midiformat_in3(t_midiformat *x, symbol *, long argc, atom *argv)
{
    midiformat_listkind(x, FMT_CTL, argc, argv);
}

void midiformat_in4(t_midiformat *x, long v)
{
    outlet_int(x->out, x->status[FMT_PGM]);
    outlet_int(x->out, v);
}

void midiformat_in5(t_midiformat *x, long v)
{
    outlet_int(x->out, x->status[FMT_TOUCH]);
    outlet_int(x->out, v);
}

// The bend inlet takes only the upper seven bits, sent last; the lower byte is made up from them
// and sent first. 100 sends 2 * 100 - 128 = 72 and then 100, 127 sends 126 and then 127, and
// values up to 65 send 0 first.
void midiformat_in6(t_midiformat *x, long v)
{
    outlet_int(x->out, x->status[FMT_BEND]);
    outlet_int(x->out, v > 65 ? 2 * v - 128 : 0);
    outlet_int(x->out, v);
}

// Swaps the channel half of the six status bytes and keeps the kind half, sending nothing. Channel
// 10 turns a note status of 144 into 144 | 9 = 153.
void midiformat_in7(t_midiformat *x, long v)
{
    for (unsigned char &s : x->status)
        s = (unsigned char)((s & 0xF0) | mod16(v - 1));
}

// Routes by the inlet the message came in at. The first three inlets need the whole list; the
// others use its first item, and an empty list does nothing there.
void midiformat_list(t_midiformat *x, symbol *s, long argc, atom *argv)
{
    switch (proxy_getinlet((object *)x)) {
    case 0:
        midiformat_in1(x, s, argc, argv);
        break;
    case 1:
        midiformat_in2(x, s, argc, argv);
        break;
    case 2:
        midiformat_in3(x, s, argc, argv);
        break;
    default:
        if (argc > 0) {
            long v = as_int(argv);
            switch (proxy_getinlet((object *)x)) {
            case 3:
                midiformat_in4(x, v);
                break;
            case 4:
                midiformat_in5(x, v);
                break;
            case 5:
                midiformat_in6(x, v);
                break;
            case 6:
                midiformat_in7(x, v);
                break;
            }
        }
    }
}

// Wraps the number as a one-item list so that the inlet choice is made in one place. In the first
// three inlets such a list is too short for midiformat_listkind, so a lone number sends nothing.
void midiformat_int(t_midiformat *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    midiformat_list(x, nullptr, 1, &a);
}

void midiformat_float(t_midiformat *x, double f) { midiformat_int(x, (int64_t)f); }

void *midiformat_new(long channel)
{
    auto *x = (t_midiformat *)object_alloc(g_midiformat_class);
    if (!x)
        return nullptr;
    // Inlets 1 to 6 are proxies, stored one place lower; inlet 0 is the object itself.
    for (int i = 6; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    x->out = (outlet *)outlet_new(x, nullptr);
    static const unsigned char kBases[6] = {160, 144, 176, 192, 208, 224};
    // 0 means channel 1 here. Without this case mod16(-1) would give 15, which is channel 16.
    long nibble = channel == 0 ? 0 : mod16(channel - 1);
    for (int i = 0; i < 6; i++)
        x->status[i] = (unsigned char)(kBases[i] | nibble);
    return x;
}

void midiformat_free(t_midiformat *x)
{
    for (void *p : x->proxies)
        if (p)
            proxy_delete(p);
}

void midiparse_assist(t_midiparse *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    static const char *const kOut[7] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                        "Poly Key Pressure (list: Key, Value)",
                                        "Control Change (list: Controller Number, Value)",
                                        "Program Change",
                                        "Aftertouch",
                                        "Pitch Bend",
                                        "MIDI Channel"};
    if (kind == 1)
        copy_text(out, " MIDI Message Input");
    else if (index >= 0 && index < 7)
        copy_text(out, kOut[index]);
}

void midiformat_assist(t_midiformat *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    static const char *const kIn[7] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                       " Poly Key Pressure (list: Key, Value)",
                                       " Control Change (list: Controller Number, Value)",
                                       " Program Change",
                                       " After Touch",
                                       " Pitch Bend",
                                       " Set MIDI Channel"};
    if (kind != 1)
        copy_text(out, " MIDI Message Output");
    else if (index >= 0 && index < 7)
        copy_text(out, kIn[index]);
}

// Sets the flag for the channel inlet alone, the one inlet whose input changes stored state
// without sending bytes.
void midiformat_inletinfo(t_midiformat *, void *, long index, char *flag)
{
    if (flag)
        *flag = index == 6;
}

}  // namespace

void midiconvert_initclass()
{
    kivclass *c =
        class_new("midiparse", as_method(midiparse_new), nullptr, sizeof(t_midiparse), nullptr, 0);
    class_addmethod(c, as_method(midiparse_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiparse_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiparse_bang), "bang", 0);
    class_addmethod(c, as_method(midiparse_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    // midiparse_new allocates from this pointer, so it must be set before an object can be made.
    g_midiparse_class = c;

    c = class_new("midiformat", as_method(midiformat_new), as_method(midiformat_free),
                  sizeof(t_midiformat), nullptr, ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(midiformat_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiformat_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiformat_in1), "in1", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiformat_in2), "in2", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiformat_in3), "in3", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiformat_in4), "in4", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_in5), "in5", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_in6), "in6", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_in7), "in7", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(midiformat_inletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_midiformat_class = c;
}
