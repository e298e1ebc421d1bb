/* The version texts the system shows, and the start-up progress call kept
   for externals. Texts are cut to the caller's size and always terminated. */
#ifndef KIV_SYSABOUT_H
#define KIV_SYSABOUT_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The interface's word for "Version". */
KIV_EXPORT void sysabout_getversionprefix(char *out, long size);
/* The prefix and the installed program's short version, "Version 7.0.1". */
KIV_EXPORT void sysabout_getshortversion(char *out, long size);
/* The full line the console and the support report show. */
KIV_EXPORT void sysabout_getversion(char *out, long size);
/* Accepts a progress message and shows nothing. */
KIV_EXPORT void sysabout_post(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_END_C

/* The about window is the shell's (kiv/sysabout_window.h); code outside the
   kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/sysabout_window.h"
#endif

#endif
