// Layer jpatcherlib/lessons. The lesson record the lesson modules share and
// the browser and lesson window read: what a lesson file or a remote list
// entry said, and whether it is open or downloading. Its texts point into the
// dictionary it was read from, which it keeps. Main thread.

#pragma once

#include "kiv/lesson.h"
#include "kiv/object.h"

struct t_lessonstep {
    double start, stop;  // milliseconds; stop -1: the movie's end
    const char *description, *comment;
};

struct _lesson {
    object ob;
    long stepcount;
    t_lessonstep *steps;
    const char *description;
    long estimatedtime;  // minutes
    long level;          // 0 intro, 1 intermediate, 2 advanced
    long sequence;       // -1: before every numbered lesson of its level
    symbol *filename;
    short path;
    symbol *coverimage;  // null: none
    symbol *id;
    symbol *title;
    symbol *startpatcher, *endpatcher, *movie;  // endpatcher null: none
    object *patcher, *view, *window;            // set while open
    char remote, downloading, isnew;
    const char *remoteurl, *coverurl;  // below the server's base address
    const char *sha256;                // the archive's digest from the list
    symbol *pending;                   // file name of the last download started
    t_dictionary *dictionary;
};

// Makes an empty lesson (the catalogue makes one per remote entry).
t_lesson *lesson_alloc();
// The "kiv" messages of lessons and tours ("openlesson", "showtour",
// "startuptour", "forcestartuptour"), which the start defines; each makes
// the classes it needs when it is sent.
void lesson_sethandlers(void);
