/* Kiv Runtime, the run-only program: its entry, its start-up order and the
   main-thread service its application timer drives. The program is the same
   kernel (libkiv.so) started through kivruntime_main; the kernel asks
   kiv_isrunonly (kiv/variant.h) where the run-only program behaves
   otherwise: its start-up folders ("init", "extensions") are read without
   their subfolders, prototype folders name a class per subfolder, a project
   or zipped project given to open is opened as one, and its own file and
   documentation database (kiv/pathcache_db.h) stands in for the main
   program's. */
#ifndef KIV_RUNONLY_H
#define KIV_RUNONLY_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The run-only program's entry, called by its main(): selects the run-only
   start-up and main-thread service, then runs the application. */
KIV_EXPORT int kivruntime_main(int argc, char **argv);

/* The run-only start-up order, each step announced on the debug output as
   "startup call: NAME"; returns 0. */
KIV_EXPORT long kivruntime_startup(void);
/* Registers the patcher library's classes once; a second call does nothing. */
KIV_EXPORT void jpatcher_api_init(void);
/* The process-wide start-up flags: the program is a standalone built around
   a collective; the clue window shows at start-up. */
KIV_EXPORT void kivruntime_setstartupflags(long standalone, long cluewindow);

/* One pass of the main-thread service; a nested call returns at once. */
KIV_EXPORT void kiv_tick(void);
/* The interval of the application's event timer in ms (0 while none runs). */
KIV_EXPORT long kivruntime_timerinterval(void);

KIV_END_C

#endif
