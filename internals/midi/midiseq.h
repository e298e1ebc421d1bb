// The sequence record shared by "seq" and "follow" and the file forms of a
// sequence (Standard MIDI File format 0, the bare "n8n9" track, the text
// form). Events are 6 bytes: a 16-bit delay in ms since the previous event
// and four bytes; they live in blocks of 16, the first inside the record.
// One thread at a time: the object's messages and its clock.
#pragma once

#include "kiv/clock.h"
#include "kiv/object.h"
#include "kiv/outlet.h"

#include <cstdint>
#include <string>

struct t_seqevent {
    uint16_t delay;
    unsigned char b[4];
};

struct t_seqblock {
    t_seqevent ev[16];
    t_seqblock *next;
};

enum { SEQ_NOEVENT = 0xFE };

// Why a sequence takes no more events: none of these, or its bound on events
// or on length was reached, or a block could not be had.
enum t_seqfull { SEQ_ROOM = 0, SEQ_TOOLONG, SEQ_NOMEMORY };

// A sequence holds at most this many events and lasts at most this long (ms,
// about 24.8 days), so no file or recording can grow it past ~26 MB.
constexpr long kSeqMaxEvents = 1L << 22;
constexpr double kSeqMaxLength = 2147483647.0;

struct t_midiseq {
    object ob;
    t_seqblock first;
    t_seqblock *last;      // the block that holds the last event
    long lastcount;        // events used in the last block; every other block is full
    long eventcount;       // events stored, at most kSeqMaxEvents
    double length;         // sum of the delays stored, in ms, at most kSeqMaxLength
    t_seqfull full;        // set by the first event refused, cleared by emptying
    t_seqblock *curblock;  // play cursor
    long curevent;
    // recording
    double lasttime;
    unsigned char buf[4];
    long count;
    long expected;
    char insysex;
    long sysexfill;  // bytes in the current system exclusive event
    // playing
    char playing;
    long speed;
    double deadline;
    double seqtime;
    long ticks;
    long lasttick;
    t_clock *clock;
    char recording;
    char following;
    symbol *filename;
    outlet *byteout;
    outlet *bangout;  // null for "follow"
    // Where played bytes go when they do not leave an outlet ("follow").
    void (*bytesink)(t_midiseq *x, long byte);
};

// The record's messages that "follow" shares with "seq".
void midiseq_addmessages(struct kivclass *c);
void midiseq_init(t_midiseq *x);
void midiseq_release(t_midiseq *x);
void midiseq_stopall(t_midiseq *x);
void midiseq_recordbyte(t_midiseq *x, long byte);
// Reads the named file found as "read" finds it; false when it cannot be read.
bool midiseq_locate(t_midiseq *x, symbol *name);
void follow_initclass();

// Storage.
void midiseq_empty(t_midiseq *x);
bool midiseq_isempty(const t_midiseq *x);
// Appends one event; false, with the reason kept in "full", once the
// sequence takes no more (every later append is refused too).
bool midiseq_append(t_midiseq *x, long delay, unsigned char b0, unsigned char b1, unsigned char b2,
                    unsigned char b3);
// Appends the delay as no-event markers of 65535 ms while it is longer, and
// answers the rest; negative delays give 0. A delay that would take the
// sequence past its length stores nothing and sets "full" (the answer is 0).
long midiseq_splitdelay(t_midiseq *x, double delay);
// The one console line of a reader that stopped because the sequence was full.
void midiseq_postfull(t_midiseq *x, const char *name);
t_seqevent *midiseq_lastevent(t_midiseq *x);
// Calls fn for every event in order; stops when fn answers false.
template <typename F> void midiseq_foreach(t_midiseq *x, F fn)
{
    for (t_seqblock *b = &x->first; b; b = b->next) {
        long n = b == x->last ? x->lastcount : 16;
        for (long i = 0; i < n; i++)
            if (!fn(b->ev[i]))
                return;
        if (b == x->last)
            return;
    }
}

// Files. The readers post the system's messages and keep what they read.
void midiseq_readmidi(t_midiseq *x, const unsigned char *bytes, long size, const char *name,
                      bool bare);
void midiseq_readtext(t_midiseq *x, const char *text, long size, const char *name);
std::string midiseq_midibytes(t_midiseq *x);
std::string midiseq_textform(t_midiseq *x);
void midiseq_initclass();
