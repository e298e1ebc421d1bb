/* Hosting: the classes through which an audio extension hosts plug-ins and
   reaches the sound hardware, and through which a host program shows a
   device's patcher in its window. They live in the "nobox" name space, are
   found by class name and are called only directly through object_method
   with plain arguments. Main thread, except where a block says otherwise. */
#ifndef KIV_HOSTING_H
#define KIV_HOSTING_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* ---- The audio device wrapper ----
   "jaw_typelist" answers the device types ("gettypes"); "jaudiowrapper",
   made with (owner, type name symbol), is one device of one type: its
   devices, channels, rates and sizes, "createdevice", "start", "stop" and
   the two callbacks below, which it calls with the owner first. The type
   "dummy" is a silent device of the system's own, last in the list; the
   empty type name picks the first type that can make its default device. */

/* Registers both classes and builds the shared type list; once. */
KIV_EXPORT void jaudiowrapper_initclass(void);

/* The io callback, on the device's own thread: one buffer of frames per
   channel, inputs to read and outputs to fill, valid only during the call. */
typedef void (*jaudiowrapper_iofunction)(void *owner, const float *const *inputs, int32_t numinputs,
                                         float *const *outputs, int32_t numoutputs, int32_t frames);
/* The hardware callback: the type's list of devices changed. */
typedef void (*jaudiowrapper_hardwarefunction)(void *owner);

/* ---- The host device window ---- */

/* A device's window inside a host's window: the "nobox" class "tarskwind",
   made with the patcher view it shows. Its "windowhandle" attribute holds
   the host's window, on this platform a ChildWindowHost (see
   jpatcherlib/view/popups/ChildWindow.h) the host integration owns. */
typedef struct _tarskwind t_tarskwind;

/* Registers "tarskwind" in "nobox"; later calls do nothing. */
KIV_EXPORT void tarskwind_initclass(void);

/* ---- The plug-in wrapper ----
   "jpluginwrapper", made with (format name symbol, file name, path id,
   owner, plug-in name, unique id), holds one hosted VST, VST3 or LV2
   plug-in; "perform" runs on the audio thread. */

/* Registers the class and fills the plug-in format list (VST, VST3, LV2)
   and the preset-format table; once. */
KIV_EXPORT void jpluginwrapper_initclass(void);
/* The format list and the preset-format table alone. */
KIV_EXPORT void jpluginwrapper_setup(void);

KIV_END_C

#endif
