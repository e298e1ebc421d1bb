/* Hosting: the windows and wrappers through which Kiv's patchers run inside
   another program and other programs' processors run inside Kiv. Main
   thread only. */
#ifndef KIV_HOSTING_H
#define KIV_HOSTING_H

#include "kiv/types.h"

KIV_BEGIN_C

/* ---- The host device window ---- */

/* A device's window inside a host's window: the "nobox" class "tarskwind",
   made with the patcher view it shows. Its "windowhandle" attribute holds
   the host's window, on this platform a ChildWindowHost (see
   jpatcherlib/view/popups/ChildWindow.h) the host integration owns. */
typedef struct _tarskwind t_tarskwind;

/* Registers "tarskwind" in "nobox"; later calls do nothing. */
KIV_EXPORT void tarskwind_initclass(void);

KIV_END_C

#endif
