/* The program's look: installed as the toolkit's default look-and-feel for
   every window the program opens, at the shell's start-up; the tooltip
   window lives from then to the shell's shutdown. Main thread. */
#ifndef KIV_KIVLOOK_H
#define KIV_KIVLOOK_H

#include "kiv/types.h"

KIV_BEGIN_C

/* windows: the program shows windows (not headless), so a tooltip window
   is made. */
KIV_EXPORT void kivlook_install(long windows);
KIV_EXPORT void kivlook_uninstall(void);

KIV_END_C

#endif
