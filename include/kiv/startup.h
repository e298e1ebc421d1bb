/* Bringing the kernel up and down. The application shell runs kiv_startup
   once on the main thread before its main loop, and kiv_shutdown once after. */
#ifndef KIV_STARTUP_H
#define KIV_STARTUP_H

#include "kiv/types.h"

KIV_BEGIN_C

/* 0 when the kernel is up; anything else means the application must quit. */
KIV_EXPORT long kiv_startup(void);
KIV_EXPORT void kiv_shutdown(void);

/* The version line the About window and the support report show. */
KIV_EXPORT void sysabout_getversion(char *out, long size);

/* The program: the application shell's entry, called by main(). */
KIV_EXPORT int kiv_main(int argc, char **argv);

KIV_END_C

#endif
