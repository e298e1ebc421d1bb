// Kernel-internal layout of the time base, its clock sources and the event
// record that its lists hold (the time-base clock). The exported layer is
// include/kiv/itm.h. Every field is used on the thread of the time base's
// scheduler; the registry tables are filled on the main thread.

#pragma once

#include "kiv/hashtab.h"
#include "kiv/itm.h"
#include "kiv/linklist.h"
#include "kiv/object.h"

// An event of a time base: a tick, the task called with its owner, and where
// it is kept. One-shot events sit in the regular list, permanent ones in an
// event list; both lists are sorted by tick.
struct itm_event {
    object ob;
    double tick;
    method task;
    void *spare;
    void *owner;
    char permanent;
    long grid;          // quantization grid in ticks; 0 for none
    symbol *eventlist;  // the list a permanent event is in (null: the default one)
    t_itm *tb;          // null while not set
    void *timevalue;
    char setwhilerunning;
};

struct _itm_clocksource {
    object ob;
    itm_getticks_fn getticks;
    itm_getstate_fn getstate;
    symbol *name;
    void *reserved;
    itm_gettempo_fn gettempo;
    itm_gettimesignature_fn gettimesignature;
    itm_getsr_fn getsr;
};

// The record a plug-in host reads the transport from: 16 words, filled by its
// own function at the moment it is read.
struct itm_plugsync {
    double reserved0, reserved8, reserved16;
    double position_quarters;
    double numerator;
    double denominator;
    float quarters_per_beat;  // 4 / denominator
    float pad52;
    double beat;
    double bar;
    double units_quarters;
    double samples_per_quarter;
    double running;
    double flags;
    void (*fill)(struct itm_plugsync *record);
    t_itm *tb;
    double tempo;
};
static_assert(sizeof(itm_plugsync) == 128, "plug-in sync record is 16 words");

struct _itm {
    object ob;
    symbol *name;
    t_linklist *regular;      // one-shot events by tick
    t_linklist *permanent;    // the default permanent list, by tick
    t_linklist *samename;     // every time base of this name (shared, not owned)
    void *scheduler;          // null: the global scheduler
    double starttime;         // scheduler ms of the anchor
    double startticks;        // position at the anchor
    double currenteventtick;  // while one of its events runs; 0 otherwise
    void *regularclock;
    void *permanentclock;
    char running;
    long maxeventspertick;
    itm_event *lastpermanent;
    double tempo;
    double ticksperms;
    double mspertick;
    long tsnum;
    long tsden;
    t_hashtab *eventlists;  // named permanent lists
    t_linklist *currentlist;
    char listchanged;
    char seeked;  // a seek happened while events ran
    char ineventloop;
    itm_plugsync plugsync;
    double pokedtick;      // -1: none
    double pokedpermtick;  // -1: none
    t_itm_clocksource *source;
    symbol *sourcename;
    double origintick;
    long originbar;
    long originbeat;
    double originunits;
    char resetbarcount;
    double lasttempo;
    char tschanged;
    long refcount;
    void *obex;
};

// A double as a whole number, clamped to the range doubles hold exactly (not
// a number reads 0), so that counts made from times never overflow.
inline long itm_tolong(double v)
{
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    if (!(v == v))
        return 0;
    return (long)(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

// Whether the time base counts itself.
bool itm_isinternal(const t_itm *tb);

// Arm the regular or the permanent clock for the event at the tick.
void itm_poke(t_itm *tb, double tick);
void itm_pokeperm(t_itm *tb, double tick);
// Arms the permanent clock for the first event at or after the position.
void itm_armpermanent(t_itm *tb);
// The permanent list of that name (null or empty: the default one), made on
// demand when create is set.
t_linklist *itm_eventlist(t_itm *tb, symbol *name, bool create);
// Whether event a comes before event b, for linklist_insert_sorted.
long itm_event_compare(void *a, void *b);
