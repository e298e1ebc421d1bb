// The "seq" object: records raw MIDI bytes with their timing, plays them
// back at any speed or in step with "tick", and reads and writes MIDI and
// text files ("read" and "write" run on the main thread through defer).
// Messages, the clock and "tick" come one at a time on the object's thread.

#include "internals/midi/midiseq.h"
#include "kiv/commonsyms.h"

#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/document/docfolder.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Turns a stream of MIDI bytes into timed events and back. While recording, seq_byte assembles
// complete messages, and record_delay gives each the time since the previous event before
// midiseq_append stores it. Playback walks the same blocks with a cursor: seq_start rewinds it,
// seq_task sends what is due and arms the clock for the next event, and in tick mode seq_tick
// decides when that clock may run. Recording and playing share the insysex flag, so both begin
// with seq_stop, which closes an open system exclusive. File reads replace or extend nothing here
// themselves; they choose a format and hand the bytes to the readers.
kivclass *g_seq_class;

constexpr long kMaxSequenceFile = 64L << 20;  // bytes read from one file at most

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// ---- Storage ----

}  // namespace

bool midiseq_isempty(const t_midiseq *x) { return x->last == &x->first && x->lastcount == 0; }

// Frees the chained blocks only, since the first one is part of the record. The cursor is reset
// too, because it may point into a block just freed. It leaves the playing flag alone, so
// seq_record calls seq_stop first.
void midiseq_empty(t_midiseq *x)
{
    t_seqblock *b = x->first.next;
    while (b) {
        t_seqblock *next = b->next;
        sysmem_freeptr(b);
        b = next;
    }
    x->first.next = nullptr;
    x->last = &x->first;
    x->lastcount = 0;
    x->eventcount = 0;
    x->length = 0;
    x->full = SEQ_ROOM;
    x->curblock = &x->first;
    x->curevent = 0;
}

// Fills the last block and chains a new one when its 16 places are used. The delay is held to 16
// bits here, so a caller with a longer one must pass it through midiseq_splitdelay first or lose
// the excess.
bool midiseq_append(t_midiseq *x, long delay, unsigned char b0, unsigned char b1, unsigned char b2,
                    unsigned char b3)
{
    if (x->full)
        return false;
    if (x->eventcount >= kSeqMaxEvents) {
        x->full = SEQ_TOOLONG;
        return false;
    }
    if (x->lastcount == 16) {
        // The cleared memory gives a null next pointer, which ends the walks in midiseq_empty and
        // cursor_step.
        auto *b = (t_seqblock *)sysmem_newptrclear(sizeof(t_seqblock));
        if (!b) {
            x->full = SEQ_NOMEMORY;
            return false;
        }
        x->last->next = b;
        x->last = b;
        x->lastcount = 0;
    }
    t_seqevent &e = x->last->ev[x->lastcount++];
    e.delay = (uint16_t)(delay < 0 ? 0 : delay > 65535 ? 65535 : delay);
    e.b[0] = b0;
    e.b[1] = b1;
    e.b[2] = b2;
    e.b[3] = b3;
    x->eventcount++;
    x->length += e.delay;
    return true;
}

// Null only for an empty sequence: a new block gets its first event in the same call that chains
// it, so lastcount is never left at 0 in a later block.
t_seqevent *midiseq_lastevent(t_midiseq *x)
{
    return x->lastcount ? &x->last->ev[x->lastcount - 1] : nullptr;
}

long midiseq_splitdelay(t_midiseq *x, double delay)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(delay > 0))
        return 0;
    if (x->full)
        return 0;
    if (delay > kSeqMaxLength - x->length) {
        x->full = SEQ_TOOLONG;
        return 0;
    }
    // A delay of 150000 stores two markers (131070 ms) and returns 18930; exactly 65535 needs no
    // marker, as it still fits in one event.
    while (delay > 65535.0) {
        if (!midiseq_append(x, 65535, SEQ_NOEVENT, 0, 0, 0))
            return 0;
        delay -= 65535.0;
    }
    return (long)delay;
}

void midiseq_postfull(t_midiseq *x, const char *name)
{
    if (x->full == SEQ_NOMEMORY)
        object_error((object *)x, "%s: out of memory after %ld events, read stopped", name,
                     x->eventcount);
    else if (x->full == SEQ_TOOLONG)
        object_error((object *)x, "%s: sequence too long (%ld events, %.0f ms), read stopped", name,
                     x->eventcount, x->length);
}

namespace {

// ---- Recording ----

long status_length(int b)
{
    static const long kSystem[16] = {0, 1, 3, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    if (b < 0xC0 || (b >= 0xE0 && b < 0xF0))
        return 3;
    if (b < 0xE0)
        return 2;
    return kSystem[b & 15];
}

// Restarts the measurement at each call, so it must be called once per stored event. Any markers
// for a long gap are appended here, ahead of the event that the caller then appends.
long record_delay(t_midiseq *x)
{
    double now = now_ms();
    long delay = midiseq_splitdelay(x, now - x->lasttime);
    x->lasttime = now;
    return delay;
}

// Packs a system exclusive four bytes to an event: F0 7E 7F 09 01 F7 becomes F0 7E 7F 09 and then
// 01 F7 0 0. An event's delay is taken when its first byte arrives; the next three bytes only fill
// it. Zeros after F7 are padding, which send_event never reaches because it stops at F7.
void sysex_store(t_midiseq *x, unsigned char b)
{
    if (b == 0xF0 || x->sysexfill >= 4) {
        midiseq_append(x, record_delay(x), b, 0, 0, 0);
        x->sysexfill = 1;
    } else if (t_seqevent *e = midiseq_lastevent(x))
        e->b[x->sysexfill++] = b;
    if (b == 0xF7) {
        x->insysex = 0;
        x->count = 0;
    }
}

void seq_byte(t_midiseq *x, long n)
{
    if (!x->recording)
        return;
    auto b = (unsigned char)n;
    // Active sensing is dropped; its value is also SEQ_NOEVENT, so a stored one would read as a
    // marker.
    if (b == 0xFE)
        return;
    if (x->insysex) {
        // Inside a system exclusive only data bytes and F7 are stored as they come. Another status
        // byte, real-time ones included, closes it with an added F7 and is then handled below as a
        // message of its own.
        if (!(b & 0x80) || b == 0xF7) {
            sysex_store(x, b);
            return;
        }
        object_post((object *)x, "unterminated sysex");
        sysex_store(x, 0xF7);
    }
    if (b == 0xF0) {
        x->insysex = 1;
        sysex_store(x, b);
        return;
    }
    if (b & 0x80) {
        if (x->count > 1)
            object_post((object *)x, "truncated midi message");
        x->expected = status_length(b);
        memset(x->buf, 0, 4);
        x->buf[0] = b;
        x->count = 1;
    } else if (x->expected > 0 && x->count < x->expected)
        x->buf[x->count++] = b;
    else
        return;
    if (x->expected > 0 && x->count == x->expected) {
        midiseq_append(x, record_delay(x), x->buf[0], x->buf[1], x->buf[2], x->buf[3]);
        // Keeps the status byte in place for running status: 90 3C 64 3E 64 stores two note
        // events, both starting with 90. For a one-byte message count already equals expected, so
        // data bytes that follow it are ignored.
        x->count = 1;
    }
}

void seq_int(t_midiseq *x, int64_t n) { seq_byte(x, (long)n); }
void seq_float(t_midiseq *x, double f) { seq_byte(x, (long)f); }

// Ends recording and playing alike. An open system exclusive gets its closing F7 in the place it
// was going, the sequence or the output, so the test on recording has to come before the flags are
// cleared. The clock is left as it is; seq_task does nothing once playing is 0.
void seq_stop(t_midiseq *x)
{
    if (x->insysex) {
        object_post((object *)x, "incomplete sysex");
        if (x->recording)
            sysex_store(x, 0xF7);
        else if (x->bytesink)
            x->bytesink(x, 247);
        else
            outlet_int(x->byteout, 247);
        x->insysex = 0;
    }
    x->playing = 0;
    x->recording = 0;
    x->following = 0;
}

void start_recording(t_midiseq *x)
{
    x->recording = 1;
    x->lasttime = now_ms();
    memset(x->buf, 0, 4);
    x->count = 0;
    x->expected = 0;
    x->insysex = 0;
    // A value of 4 means no event is open, so the next system exclusive byte starts a new one.
    x->sysexfill = 4;
}

void seq_record(t_midiseq *x)
{
    seq_stop(x);
    midiseq_empty(x);
    start_recording(x);
}

// Keeps the stored events and records after them; timing starts now, so the pause since the
// earlier recording is not stored.
void seq_append_msg(t_midiseq *x)
{
    seq_stop(x);
    start_recording(x);
}

// ---- Playing ----

bool cursor_valid(t_midiseq *x)
{
    return x->curblock && x->curevent < (x->curblock == x->last ? x->lastcount : 16);
}

// Past the end of the last block the cursor stays there with curevent at 16, which cursor_valid
// rejects.
void cursor_step(t_midiseq *x)
{
    if (++x->curevent >= 16 && x->curblock != x->last && x->curblock->next) {
        x->curblock = x->curblock->next;
        x->curevent = 0;
    }
}

void send_byte(t_midiseq *x, long b)
{
    if (x->bytesink)
        x->bytesink(x, b);
    else
        outlet_int(x->byteout, b);
}

// Sends only the bytes the message really has, as every event stores four. Markers send nothing
// and serve just to carry time. A system exclusive runs over several events, so insysex stays set
// from F0 until F7 has gone out.
void send_event(t_midiseq *x, const t_seqevent &e)
{
    int s = e.b[0];
    if (s == SEQ_NOEVENT && !x->insysex)
        return;
    if (s == 0xF0 || x->insysex) {
        x->insysex = 1;
        for (int i = 0; i < 4; i++) {
            send_byte(x, e.b[i]);
            if (e.b[i] == 0xF7) {
                x->insysex = 0;
                break;
            }
        }
        return;
    }
    send_byte(x, s);
    if (s < 0xF1) {
        send_byte(x, e.b[1]);
        if (!(s >= 0xC0 && s <= 0xDF))
            send_byte(x, e.b[2]);
        return;
    }
    // The lengths match status_length: F2 sends two data bytes, F3 and F5 one, the rest none.
    int low = s & 15;
    if (low == 2 || low == 3 || low == 5)
        send_byte(x, e.b[1]);
    if (low == 2)
        send_byte(x, e.b[2]);
}

// Speed is a factor in 1024ths applied to the delay: at 512 a delay of 500 ms becomes 250. The
// 64-bit product keeps a large delay from overflowing.
long scaled(t_midiseq *x, long d) { return (long)(((int64_t)d * x->speed) >> 10); }

// Clock callback: sends the event at the cursor and any following ones with a delay of 0, then
// arms the clock for the next. At the end it clears playing before the bang, so that a "start"
// triggered by the bang is not undone.
void seq_task(t_midiseq *x)
{
    if (!x->playing)
        return;
    do {
        send_event(x, x->curblock->ev[x->curevent]);
        cursor_step(x);
        // Sending can run a patch that stops this object, so the flag is checked again before the
        // cursor is used.
        if (!x->playing)
            return;  // stopped by what it sent
    } while (cursor_valid(x) && x->curblock->ev[x->curevent].delay == 0);
    if (!cursor_valid(x)) {
        x->playing = 0;
        if (x->bangout)
            outlet_bang(x->bangout);
        return;
    }
    long d = x->curblock->ev[x->curevent].delay;
    // A deadline of 0 means free running. In tick mode the next event is armed only if it falls
    // before the deadline set by the last tick; otherwise it waits for another tick, so playback
    // halts when ticks cease.
    if (x->deadline == 0.0)
        clock_delay(x->clock, scaled(x, d));
    else if (x->deadline > now_ms() + scaled(x, d))
        clock_delay(x->clock, scaled(x, d));
    // Keeps seqtime as the sequence time of the event at the cursor, which seq_tick compares with
    // the time the ticks have reached.
    x->seqtime += d;
}

// A negative n waits for ticks, 0 plays at normal speed, and a positive n is a speed in 1024ths:
// 2048 gives a factor of 512, which halves the delays.
void seq_start(t_midiseq *x, long n)
{
    x->deadline = n >= 0 ? 0.0 : -1.0;
    seq_stop(x);
    x->curblock = &x->first;
    x->curevent = 0;
    if (midiseq_isempty(x))
        return;
    x->playing = 1;
    long s = n > 0 ? n : 1024;
    x->speed = 1048576 / s;
    long d = x->first.ev[0].delay;
    x->seqtime = d;
    x->ticks = 0;
    if (x->deadline == 0.0)
        clock_delay(x->clock, scaled(x, d));
}

void seq_bang(t_midiseq *x) { seq_start(x, 1024); }

// Each tick stands for 1/48 second of sequence time. The first one after "start" only sets the
// reference point; later ones work out how far the next event lies ahead and arm the clock if it
// is near.
void seq_tick(t_midiseq *x)
{
    double now = now_ms();
    long previous = x->lasttick;
    x->lasttick = (long)now;
    if (!x->playing || x->deadline == 0.0)
        return;
    long n = x->ticks++;
    if (n == 0)
        return;
    double interval = now - previous;
    interval = interval < 2 ? 2 : interval > 1200 ? 1200 : interval;
    x->speed = (long)(21333.0 / interval);
    // Whole groups of 48 ticks count as exactly 1000 ms, so rounding cannot build up: tick 60
    // gives 1000 + (12 * 21333 >> 10) = 1249.
    double expected = (double)((n / 48) * 1000 + (((n % 48) * 21333) >> 10));
    double ahead = x->speed * (x->seqtime - expected) / 1024.0;
    x->deadline = now + 40.0;
    // An overdue event is sent at once; one 40 ms or more ahead is left for a later tick.
    if (ahead < 40.0)
        clock_delay(x->clock, ahead < 0 ? 0 : (long)ahead);
}

// ---- Editing ----

void seq_delay(t_midiseq *x, long n)
{
    if (midiseq_isempty(x)) {
        object_warn((object *)x, "empty");
        return;
    }
    if (n >= 65535) {
        object_error((object *)x, "delay limited to 65535");
        return;
    }
    x->first.ev[0].delay = (uint16_t)(n < 0 ? 0 : n);
}

// Scales every delay; results outside 0 to 65535 are held at those bounds
// rather than wrapped.
void seq_hook(t_midiseq *x, double f)
{
    for (t_seqblock *b = &x->first; b; b = b->next) {
        long n = b == x->last ? x->lastcount : 16;
        for (long i = 0; i < n; i++) {
            // Each delay is truncated by itself, so the total can shrink more than the factor
            // says: four delays of 3 ms at 0.5 become 1 ms each, 4 ms instead of 6.
            double d = std::trunc(b->ev[i].delay * f);
            b->ev[i].delay = (uint16_t)(d < 0 || std::isnan(d) ? 0 : d > 65535 ? 65535 : d);
        }
        if (b == x->last)
            break;
    }
}

// Lists only the first block, at most 16 events, and ends with "..." if there are more. The open
// flag carries a system exclusive from one event to the next, shown by "->".
void seq_print(t_midiseq *x)
{
    if (midiseq_isempty(x)) {
        object_post((object *)x, "no sequence");
        return;
    }
    object_post((object *)x, "midiseq:");
    long n = x->last == &x->first ? x->lastcount : 16;
    bool open = false;
    for (long i = 0; i < n; i++) {
        const t_seqevent &e = x->first.ev[i];
        char line[128];
        if (e.b[0] == SEQ_NOEVENT && !open)
            snprintf(line, sizeof line, "(%ld)-> ", (long)e.delay);
        else if (e.b[0] == 0xF0 || open) {
            int k = snprintf(line, sizeof line, open ? "(%ld)-> " : "(%ld) ", (long)e.delay);
            open = true;
            for (int j = 0; j < 4; j++) {
                k += snprintf(line + k, sizeof line - k, "%d ", e.b[j]);
                if (e.b[j] == 0xF7) {
                    open = false;
                    break;
                }
            }
        } else if (e.b[0] >= 0xC0 && e.b[0] <= 0xDF)
            snprintf(line, sizeof line, "(%ld) %d %d", (long)e.delay, e.b[0], e.b[1]);
        else
            snprintf(line, sizeof line, "(%ld) %d %d %d", (long)e.delay, e.b[0], e.b[1], e.b[2]);
        post("%s", line);
    }
    if (x->last != &x->first)
        post("...");
}

// ---- Files ----

bool read_file(const std::string &native, std::string *out)
{
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxSequenceFile)
        return false;
    in.seekg(0);
    out->resize((size_t)size);
    in.read(out->data(), size);
    return (bool)in;
}

// Compares whole suffixes in these four spellings only; "a.Txt" does not count as text.
bool ends_in_text(const std::string &name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    return ext == ".txt" || ext == ".text" || ext == ".TXT" || ext == ".TEXT";
}

// The native path of a file named for reading: an absolute name as it is,
// else the file found on the search path.
std::string locate(const char *name)
{
    if (name[0] == '/')
        return name;
    char found[KIV_PATH_MAX];
    snprintf(found, sizeof found, "%s", name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != 0)
        return {};
    char folder[KIV_PATH_MAX];
    if (path_tonativefolder(path, folder, sizeof folder) != 0)
        return {};
    return std::string(folder) + "/" + found;
}

// The suffix decides the format first. A name without a known MIDI or text suffix is judged by
// content: "MThd" at the start means a MIDI file, anything else is read as text.
void seq_doread(t_midiseq *x, symbol *s, short argc, atom *argv)
{
    (void)s;
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (!name)
        name = x->filename;
    if (!name || !*name->name)
        return;
    std::string native = locate(name->name);
    std::string data;
    if (native.empty() || !read_file(native, &data)) {
        object_error((object *)x, "%s: can't open", name->name);
        return;
    }
    std::string ext =
        native.substr(native.rfind('.') == std::string::npos ? native.size() : native.rfind('.'));
    bool bare = ext == ".n8n9";
    bool midi = ext == ".mid" || ext == ".midi" || ext == ".smf" || ext == ".MID";
    if (bare || midi || (!ends_in_text(native) && data.compare(0, 4, "MThd") == 0))
        midiseq_readmidi(x, (const unsigned char *)data.data(), (long)data.size(), name->name,
                         bare);
    else
        midiseq_readtext(x, data.data(), (long)data.size(), name->name);
}

void seq_read(t_midiseq *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : _sym_nothing);
    defer(x, as_method(seq_doread), _sym_read, 1, &a);
}

// A sequence's files: Standard MIDI Files, or the text form.
const char *const kSeqSuffixes[] = {".mid", ".midi", ".smf", ".txt", ".text", nullptr};
// Judges by content alone and ignores the name, so either form is accepted under any of the
// suffixes.
bool is_sequence_file(const std::string &, const std::string &content)
{
    return ownfile_ismidi(content) || ownfile_isseqtext(content);
}
const ownfile_kind kSeqKind = {"MIDI", kSeqSuffixes, is_sequence_file};

// The name comes from a message (or is the one read last): a relative name
// is taken in the document's folder, ".mid" is added to a name with none of
// the sequence's suffixes, and a file that is not a sequence's is never
// replaced (see ownfile.h).
void seq_dowrite(t_midiseq *x, symbol *, short argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    // An empty name stands for "write" without an argument and falls back on the stored file name;
    // without one, nothing is written.
    if (!name || !*name->name)
        name = x->filename;
    if (!name || !*name->name)
        return;
    // The form follows the suffix of the final path: a text suffix gives the text form, all others
    // a MIDI file.
    auto make = [x](const std::string &native, std::string *bytes) {
        *bytes = ends_in_text(native) ? midiseq_textform(x) : midiseq_midibytes(x);
        return true;
    };
    if (ownfile_write((object *)x, name->name, docfolder_get((object *)x), kSeqKind, make).empty())
        return;
    object_post((object *)x, "writing: %s", name->name);
}

void seq_write(t_midiseq *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : _sym_nothing);
    defer(x, as_method(seq_dowrite), _sym_write, 1, &a);
}

// The buffer passed in must hold at least 512 characters.
void seq_assist(t_midiseq *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, " MIDI Data In, Many Other Messages");
    else
        snprintf(out, 512, index == 0 ? " MIDI Data Out When Playing" : " bang When Sequence Done");
}

void *seq_new(symbol *name)
{
    auto *x = (t_midiseq *)object_alloc(g_seq_class);
    if (!x)
        return nullptr;
    // Must come before midiseq_locate, as the readers append through the last-block pointer set
    // here.
    midiseq_init(x);
    x->bangout = (outlet *)outlet_new(x, "bang");
    x->byteout = (outlet *)outlet_new(x, "int");
    x->filename = name && *name->name ? name : nullptr;
    if (x->filename)
        midiseq_locate(x, name);
    return x;
}

void seq_free(t_midiseq *x) { midiseq_release(x); }

}  // namespace

// Sets only the fields that do not start at zero; the rest, such as the counts and flags, must
// already be zero. The last-block pointer leads into the record itself, so a t_midiseq cannot be
// copied or moved as plain memory.
void midiseq_init(t_midiseq *x)
{
    x->last = &x->first;
    x->curblock = &x->first;
    x->speed = 1024;
    x->sysexfill = 4;
    x->clock = clock_new(x, as_method(seq_task));
}

void midiseq_release(t_midiseq *x)
{
    midiseq_empty(x);
    if (x->clock)
        clock_free(x->clock);
    x->clock = nullptr;
}

// Tries the file first so that a missing one gives false without a console error, then reads it
// again through seq_doread. This runs directly, not through defer, so the events are in place on
// return.
bool midiseq_locate(t_midiseq *x, symbol *name)
{
    std::string native = locate(name->name);
    std::string data;
    if (native.empty() || !read_file(native, &data))
        return false;
    atom a;
    atom_setsym(&a, name);
    seq_doread(x, nullptr, 1, &a);
    return true;
}

void midiseq_stopall(t_midiseq *x) { seq_stop(x); }
void midiseq_recordbyte(t_midiseq *x, long byte) { seq_byte(x, byte); }

// The handlers take a t_midiseq pointer, so a class that uses them must have that record at the
// start of its object.
void midiseq_addmessages(kivclass *c)
{
    class_addmethod(c, as_method(seq_record), "record", 0);
    class_addmethod(c, as_method(seq_append_msg), "append", 0);
    class_addmethod(c, as_method(seq_start), "start", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(seq_bang), "bang", 0);
    class_addmethod(c, as_method(seq_stop), "stop", 0);
    class_addmethod(c, as_method(seq_delay), "delay", ATOM_LONG, 0);
    class_addmethod(c, as_method(seq_print), "print", 0);
    class_addmethod(c, as_method(seq_read), "read", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(seq_write), "write", ATOM_DEFSYM, 0);
}

void midiseq_initclass()
{
    // Makes repeated calls harmless; seq_new allocates from this class, so it is set before any
    // object is made.
    if (g_seq_class)
        return;
    kivclass *c = class_new("seq", as_method(seq_new), as_method(seq_free), sizeof(t_midiseq),
                            nullptr, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(seq_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(seq_float), "float", ATOM_FLOAT, 0);
    midiseq_addmessages(c);
    class_addmethod(c, as_method(seq_tick), "tick", 0);
    class_addmethod(c, as_method(seq_hook), "hook", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(seq_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_seq_class = c;
}
