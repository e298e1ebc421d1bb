/* Bringing the kernel up and down. The application shell runs kiv_startup
   once on the main thread before its main loop, and kiv_shutdown once after. */
#ifndef KIV_STARTUP_H
#define KIV_STARTUP_H

#include "kiv/filetypes.h"
#include "kiv/sysabout.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* 0 when the kernel is up; anything else means the application must quit. */
KIV_EXPORT long kiv_startup(void);
KIV_EXPORT void kiv_shutdown(void);

/* Start-up files: those of the application's folder of that name (with its
   subfolders, except any named "disabled"), those of a folder, those of the
   packages' folders of that name (not their subfolders), and one file by
   its type. */
KIV_EXPORT void startup_load(const char *name);
KIV_EXPORT void startup_load_folder(short path);
KIV_EXPORT void startup_load_from_packages(const char *name);
KIV_EXPORT void startup_load_one(t_fourcc type, const char *name, short path);

/* The version number: major << 8 | minor << 4 | revision (0 above 9). */
KIV_EXPORT short get_kivversion(void);

/* The audio extension framework: loaded at start-up when it is installed,
   reported and skipped when it is not. */
KIV_EXPORT void ad_load(void);
KIV_EXPORT void ad_unload(void);

/* The plug-in option words (start-up sets 1, 1 and null). */
KIV_EXPORT void plug_getoptions(long *audio, long *midi, void **extra);
KIV_EXPORT void plug_setoptions(long audio, long midi, void *extra);
KIV_EXPORT void plug_init(void);
KIV_EXPORT void plug_free(void);
KIV_EXPORT void kitf_init(void);
KIV_EXPORT void kitf_idle(void);

/* Key events for the key objects: 1 when one of them took the event. A
   function bound to "##keylistener##" ("##keyuplistener##") hears every
   event first; modifier bit 0x200 keeps it from the key objects. */
KIV_EXPORT long kiv_unicodekeydown(long a, long b, long modifiers, long c);
KIV_EXPORT long kiv_unicodekeyup(long a, long b, long modifiers, long c);
KIV_EXPORT long kiv_dounicodekey(long a, long b, long modifiers, long c, symbol *listener,
                                 void **outlets);

/* The program's own collective ("<program>.kvf" at the top of the install
   tree) is opened by start-up and its patchers once start-up is over; this
   entry does nothing. */
KIV_EXPORT void collective_load(void);

KIV_END_C

/* The program's entry is the shell's (kiv/kivapplication.h); code outside the
   kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/kivapplication.h"
#endif

#endif
