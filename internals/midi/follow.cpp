// The "follow" object: a score follower on the sequence record. It compares
// played pitches with the notes of the score, allowing a number of skipped
// notes within a time window, and reports how far the performance has got;
// it also plays the score, whose bytes come back into its own "in1", which
// reports the pitch of each note-on. Same thread rules as "seq".

#include "internals/midi/midiseq.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstring>

namespace {

// Tracks a player's position in a stored score. The cursor normally rests on the next expected
// note, with noteindex and scoretime moved along by step. A played pitch is first looked up among
// recently skipped notes, then searched for from the cursor onwards; a match moves the cursor past
// the note found, and a failed search puts it back. The follow message must come first, since it
// sets the cursor and the flag that matching and next depend on. Bytes from playback take a
// separate path, through a small parser to the right outlet.
struct Slot {
    int64_t time;
    short pitch;  // 0 = empty
};

// The sequence record must stay the first member: follow_bytes gets a t_midiseq pointer and casts
// it to t_follow. The fields scoretime, lastmatch and the slot times are all sums of event delays
// from the start of the score, so they can be compared directly.
struct t_follow {
    t_midiseq seq;
    char octave;
    short skiplimit;
    short window;
    int64_t noteindex;
    double scoretime;
    double lastmatch;
    Slot slots[16];
    bool before;  // the cursor stands just before the first event
    int parser;
    long pending;
    outlet *left;
    outlet *right;
};

kivclass *g_follow_class;

// Before the first event only an empty score counts as ended. After that the cursor is valid while
// curevent is below 16, or below lastcount in the last block.
bool at_end(t_follow *x)
{
    t_midiseq *s = &x->seq;
    if (x->before)
        return midiseq_isempty(s);
    return !(s->curblock && s->curevent < (s->curblock == s->last ? s->lastcount : 16));
}

t_seqevent *current(t_follow *x)
{
    return at_end(x) || x->before ? nullptr : &x->seq.curblock->ev[x->seq.curevent];
}

// The mask drops the channel, so 0x95 counts like 0x90. Velocity 0 is not a note here.
bool is_note(const t_seqevent *e) { return e && (e->b[0] & 0xF0) == 0x90 && e->b[2] != 0; }

void advance(t_follow *x)
{
    t_midiseq *s = &x->seq;
    if (x->before) {
        x->before = false;
        s->curblock = &s->first;
        s->curevent = 0;
        return;
    }
    // In the last block curevent is allowed to run up to the event count, which is the state
    // at_end recognises.
    if (++s->curevent >= 16 && s->curblock != s->last && s->curblock->next) {
        s->curblock = s->curblock->next;
        s->curevent = 0;
    }
}

// Moves to the next note-on with a velocity, adding the delays on the way;
// false (and a console line when asked) at the end of the score.
bool step(t_follow *x, bool report)
{
    if (at_end(x)) {
        if (report)
            object_post((object *)x, "still end of score");
        return false;
    }
    // Counted before the search, so stepping off the last note still raises the index: in a score
    // of three notes, 0 to 2, it ends at 3.
    x->noteindex++;
    do {
        advance(x);
        if (at_end(x))
            return true;
        // Delays of events that aren't notes are added too; without them later notes would seem
        // too early.
        x->scoretime += current(x)->delay;
    } while (!is_note(current(x)));
    return true;
}

bool matches(t_follow *x, long p, long q)
{
    // With the octave option a score pitch of 60 accepts 48, 60 and 72, but not 84.
    return p == q || (x->octave && (p == q + 12 || p == q - 12));
}

void clear_slots(t_follow *x) { memset(x->slots, 0, sizeof x->slots); }

void follow_follow(t_follow *x, long n)
{
    midiseq_stopall(&x->seq);
    clear_slots(x);
    x->seq.following = 1;
    x->before = true;
    x->noteindex = -1;
    x->scoretime = 0;
    x->lastmatch = 0;
    // This first step lands on note 0, so an argument of 2 ends on note 2 if the score is long
    // enough. An empty score leaves the index at -1.
    step(x, true);
    for (long i = 0; i < n; i++)
        step(x, true);
    outlet_int(x->left, x->noteindex);
}

void follow_int(t_follow *x, int64_t n)
{
    long p = (long)n;
    if (x->seq.recording) {
        // While recording, the pitch is stored as a note-on with velocity 60 and no matching is
        // done.
        midiseq_recordbyte(&x->seq, 144);
        midiseq_recordbyte(&x->seq, p & 127);
        midiseq_recordbyte(&x->seq, 60);
        return;
    }
    if (!x->seq.following)
        return;
    // Skipped notes expire by score time: with a window of 150 and the last match at 1000, those
    // at 850 or earlier are dropped.
    for (Slot &s : x->slots)
        if (s.pitch && (double)s.time <= x->lastmatch - x->window)
            s.pitch = 0;
    for (Slot &s : x->slots)
        if (s.pitch && matches(x, p, s.pitch)) {
            s.pitch = 0;  // a note played late: consumed
            return;
        }
    // The search moves the real cursor, so its state is saved here; a wrong note must leave the
    // position unchanged.
    t_seqblock *block = x->seq.curblock;
    long event = x->seq.curevent;
    bool before = x->before;
    int64_t index = x->noteindex;
    double time = x->scoretime;
    Slot passed[16] = {};
    long count = 0;
    bool limited = false;
    double limit = 0;
    for (;;) {
        t_seqevent *e = current(x);
        bool fail = !e || (limited && x->scoretime > limit);
        if (e && !fail && !is_note(e)) {
            object_bug((object *)x, "follow_check");
            fail = true;
        }
        if (fail) {
            x->seq.curblock = block;
            x->seq.curevent = event;
            x->before = before;
            x->noteindex = index;
            x->scoretime = time;
            return;
        }
        if (matches(x, p, e->b[1]))
            break;
        // A ring that keeps the last 16 notes skipped in this search.
        passed[count % 16] = {(int64_t)x->scoretime, e->b[1]};
        count++;
        // Going over the skip limit doesn't end the search but starts the window. With a limit of
        // 2, a third skipped note at 1000 sets the limit to 1150, and notes up to and including
        // that time are still tried.
        if (count > x->skiplimit && !limited) {
            limited = true;
            limit = x->scoretime + x->window;
        }
        step(x, false);
    }
    x->lastmatch = x->scoretime;
    Slot table[16] = {};
    long k = 0;
    // Newly skipped notes go in first, oldest to newest: after 20 skips these are numbers 4 to 19.
    // Earlier slots fill whatever room is left, and the rest are forgotten.
    for (long i = count > 16 ? count - 16 : 0; i < count; i++)
        table[k++] = passed[i % 16];
    for (const Slot &s : x->slots)
        if (s.pitch && k < 16)
            table[k++] = s;
    memcpy(x->slots, table, sizeof table);
    step(x, false);
    // Every index passed is sent, not just the final one: from note 0, a match on note 2 outputs
    // 1, 2 and 3, the last being the note now expected.
    for (int64_t i = index + 1; i <= x->noteindex; i++)
        outlet_int(x->left, i);
}

void follow_float(t_follow *x, double f) { follow_int(x, (int64_t)f); }

void follow_in1(t_follow *x, long b)
{
    // Parser state 0 ignores data bytes, 1 awaits a pitch and 2 awaits the byte after it. Going
    // back to 1 after a pair supports running status: 144 60 64 62 64 outputs 60, then 62.
    if (b & 0x80) {
        x->parser = (b & 0xF0) == 0x90 ? 1 : 0;
        return;
    }
    if (x->parser == 1) {
        x->pending = b;
        x->parser = 2;
    } else if (x->parser == 2) {
        outlet_int(x->right, x->pending);
        x->parser = 1;
    }
}

void follow_bytes(t_midiseq *s, long b) { follow_in1((t_follow *)s, b); }

void follow_next(t_follow *x)
{
    clear_slots(x);
    if (!x->seq.following) {
        object_error((object *)x, "next: need to turn on follow");
        return;
    }
    t_seqevent *e = current(x);
    if (!e) {
        object_post((object *)x, "end of score");
        return;
    }
    if (!is_note(e))
        object_bug((object *)x, "follow_next");
    // The note goes through the same parser as playback, so its pitch leaves the right outlet
    // before the new index leaves the left.
    for (int i = 0; i < 3; i++)
        follow_in1(x, e->b[i]);
    step(x, false);
    x->lastmatch = 0;
    outlet_int(x->left, x->noteindex);
}

void follow_in1_msg(t_follow *x, long b) { follow_in1(x, b); }

void follow_assist(t_follow *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, " MIDI Pitch Input, Many Other Messages");
    else
        snprintf(out, 512, index == 0 ? " Number of Note In Score" : " MIDI Pitch Output");
}

void *follow_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_follow *)object_alloc(g_follow_class);
    if (!x)
        return nullptr;
    midiseq_init(&x->seq);
    // Playback bytes reach the parser through this callback.
    x->seq.bytesink = follow_bytes;
    x->right = (outlet *)outlet_new(x, "int");
    x->left = (outlet *)outlet_new(x, "int");
    x->skiplimit = 2;
    x->window = 150;
    x->noteindex = -1;
    x->before = true;
    long i = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && !strcmp(atom_getsym(argv)->name, "-o")) {
        x->octave = 1;
        i++;
    }
    if (i < argc) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            object_error((object *)x, "bad filename");
        else {
            x->seq.filename = atom_getsym(argv + i);
            if (!midiseq_locate(&x->seq, x->seq.filename))
                object_error((object *)x, "couldn't read %s", x->seq.filename->name);
        }
        // An argument of the wrong type is reported but still used up, so later ones keep their
        // places and the default stays.
        i++;
    }
    if (i < argc) {
        if (atom_gettype(argv + i) != ATOM_LONG)
            object_error((object *)x, "third arg needs an integer");
        else {
            int64_t n = atom_getlong(argv + i);
            // Clamped before the cast because the field is a short: 40000 becomes 32767 and -5
            // becomes 0.
            x->skiplimit = (short)(n < 0 ? 0 : n > 32767 ? 32767 : n);
        }
        i++;
    }
    if (i < argc) {
        if (atom_gettype(argv + i) != ATOM_LONG)
            object_error((object *)x, "fourth arg needs an integer");
        else {
            int64_t n = atom_getlong(argv + i);
            x->window = (short)(n < 0 ? 0 : n > 32767 ? 32767 : n);
        }
    }
    return x;
}

void follow_free(t_follow *x) { midiseq_release(&x->seq); }

}  // namespace

void follow_initclass()
{
    // A second call returns here, so the class is registered only once.
    if (g_follow_class)
        return;
    kivclass *c = class_new("follow", as_method(follow_new), as_method(follow_free),
                            sizeof(t_follow), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(follow_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(follow_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(follow_follow), "follow", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(follow_next), "next", 0);
    class_addmethod(c, as_method(follow_in1_msg), "in1", ATOM_LONG, 0);
    class_addmethod(c, as_method(follow_assist), "assist", ATOM_CANT, 0);
    midiseq_addmessages(c);
    class_register(_sym_box, c);
    g_follow_class = c;
}
