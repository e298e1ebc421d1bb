/* Loading externals: bundles (".kvo" folders, type 'iLaX') whose executable
   defines object classes. The class registry hands a class name's file to
   external_load the first time a box names the class; the start-up loader,
   dropped files and the document loader call it too. The executable's
   "ext_main", or failing that "main", is called with the bundle; failures
   are posted once and remembered until the low-priority queue next runs.
   Externals load only from folders of the search path. Main thread: loads
   must not overlap. */
#ifndef KIV_LOADER_H
#define KIV_LOADER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* 0 when the external in that file was loaded, else -1 or the error of the
   step that failed. */
KIV_EXPORT short external_load(const char *filename, short path, char *class_name);
/* The bundle step of external_load; memory is refused (non-zero: -1). */
KIV_EXPORT short external_bundleload(void *memory, const char *filename, char *class_name,
                                     short path);
/* Old code-fragment externals are never loaded; 0. */
KIV_EXPORT short external_fragload(const char *filename, short path);

/* The name of the "box" class whose name equals the given one ignoring case
   (loading its external when needed), or null. */
KIV_EXPORT symbol *auxtable_checksym(symbol *name);
/* An object of that class made from the atoms, or null. */
KIV_EXPORT object *auxtable_checkname(const char *name, short count, atom *atoms);
/* An object of the loaded "box" class matching the name ignoring case, or
   null; *found is 1 when such a class was found (or memory is low). */
KIV_EXPORT object *auxtable_search(short *found, symbol *name, short count, atom *atoms);

/* Entry points of the old loader, kept for callers: they do nothing. */
KIV_EXPORT long force_install(void);
KIV_EXPORT void Install(void);
KIV_EXPORT void newobject_reset(void);
KIV_EXPORT long vstplug_load(void);

/* Loads the framework bundle of that name from the frameworks folder of the
   installation (<root>/lib/kiv): 0 with the bundle in *bundle, else an
   error (-4960 once the folder was found) and null. */
KIV_EXPORT long LoadFrameworkBundle(const char *name, void **bundle);

/* 0 when an external defining the class was found and loaded, else -1 or
   the loader's error. */
KIV_EXPORT short class_load(symbol *name);

KIV_END_C

#endif
