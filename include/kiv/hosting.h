/* Plug-in and audio-device hosting: the classes through which the audio
   extension hosts plug-ins and opens audio devices. They are made by class
   name in "nobox" and driven through object_method; their set-ups run once at
   start-up. Main thread. */
#ifndef KIV_HOSTING_H
#define KIV_HOSTING_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The plug-in wrapper "jpluginwrapper": registers the class, fills the
   plug-in format list (VST, VST3, LV2) and the preset-format table; once. */
KIV_EXPORT void jpluginwrapper_initclass(void);
/* The format list and the preset-format table alone. */
KIV_EXPORT void jpluginwrapper_setup(void);

KIV_END_C

#endif
