/* Entry points of older versions, kept so that older externals still load
   and link: cursor and drawing calls of the old graphics layer, calls of an
   old image library and of the old file database, key and mouse state,
   string resources, and the hooks the patcher code calls at fixed points.
   Most do nothing or report on the console that they are no longer
   supported; none stops the program. Main thread. */
#ifndef KIV_COMPAT_H
#define KIV_COMPAT_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Cursors and drawing. */
KIV_EXPORT void wind_setcursor(long cursor);
KIV_EXPORT void arrowcursor(void);
KIV_EXPORT void waitcursor(void);
KIV_EXPORT void editcursor(void);
KIV_EXPORT void handcursor(void);
KIV_EXPORT void crosscursor(void);
KIV_EXPORT void pencilcursor(void);
KIV_EXPORT void blankcursor(void);
KIV_EXPORT void nocursor(void);
KIV_EXPORT void fourgrowcursor(void);
KIV_EXPORT void twogrowcursor(void);
KIV_EXPORT void diaggrowcursor(void);
KIV_EXPORT void CopyFromGWorld(void *world, void *rect);
KIV_EXPORT void drawstr(const char *text);
KIV_EXPORT void *GWorldFromPict(void *picture);
KIV_EXPORT void plug_setloopfun(method fn);

/* The old image library: every call reports and fails. */
KIV_EXPORT long qtimage_open(const char *name, short path, void **image, void *extra);
KIV_EXPORT long handle2tempfile(void *handle, char *name, short *path);
KIV_EXPORT long qtimage_getrect(const char *name, short path, void *rect, void *extra);
KIV_EXPORT void *qti_extra_new(void);
KIV_EXPORT void qti_extra_free(void *extra);
KIV_EXPORT long qti_extra_flags_set(void *extra, long flags);
KIV_EXPORT long qti_extra_flags_get(void *extra, long *flags);
KIV_EXPORT long qti_extra_time_set(void *extra, double time);
KIV_EXPORT long qti_extra_time_get(void *extra, double *time);
KIV_EXPORT long qti_extra_scalemode_set(void *extra, long mode);
KIV_EXPORT long qti_extra_scalemode_get(void *extra, long *mode);
KIV_EXPORT long qti_extra_rect_set(void *extra, void *rect);
KIV_EXPORT long qti_extra_rect_get(void *extra, void *rect);
KIV_EXPORT long qti_extra_pixelformat_set(void *extra, long format);
KIV_EXPORT long qti_extra_pixelformat_get(void *extra, long *format);
KIV_EXPORT long qti_extra_matrix_set(void *extra, void *matrix);
KIV_EXPORT long qti_extra_matrix_get(void *extra, void *matrix);

/* Quiet leftovers. */
KIV_EXPORT int32_t rescopy(long type, long id);
KIV_EXPORT void notify_free(void *x);
KIV_EXPORT void inspector_open(void *x, void *target, void *unused);
KIV_EXPORT void kivupdatechecker_init(void);
KIV_EXPORT void *kivupdatechecker_new(void);
KIV_EXPORT void kivupdatechecker_startcheck(void *checker);

/* The old file database; its work is done elsewhere now. */
KIV_EXPORT void kivdb_filter(void *x, symbol *s, long argc, void *argv);
KIV_EXPORT void kivdb_tag(void *x, symbol *s, long argc, void *argv);
KIV_EXPORT long kivdb_search(void *query, void *results);
KIV_EXPORT long kivdb_search_sprintf(const char *fmt, ...);
KIV_EXPORT int32_t kivdb_getstate(void);
KIV_EXPORT void *kivdb_getobject(void);
KIV_EXPORT const char *kivdb_getrefpath(void);
KIV_EXPORT void kivdb_beginbatch(void);
KIV_EXPORT void kivdb_endbatch(void);
KIV_EXPORT void kivdb_setenabled(long on);
KIV_EXPORT void kivdb_flush(void);
KIV_EXPORT long kivdb_querydictionary(void *query, void **result);

/* Hooks of the patcher code; -1 means "not handled". */
KIV_EXPORT void jpatcher_api_initextra(void);
KIV_EXPORT void jpatcher_appendextratodictionary(object *patcher, void *dictionary);
KIV_EXPORT void patcherview_newhook(object *view);
KIV_EXPORT void jpatcher_pastehook(object *patcher, void *dictionary);
KIV_EXPORT void jpatchercontroller_pastehook(object *controller, void *dictionary);
KIV_EXPORT long patcherview_deselecthook(object *view);
KIV_EXPORT long patchercomponent_mousehook(object *component, void *event);

/* Sixtieths of a second since start-up, each call larger than the last. */
KIV_EXPORT unsigned long UniqueTickCount(void);

/* String resources: lists of a 16-bit count and that many length-prefixed
   strings, by identifier. getstring counts from 1 (0 or less gives the
   first) and gives "" and -1 when the list or the string is missing. */
KIV_EXPORT void sysres_init(void);
KIV_EXPORT void sysres_addstring(const void *list, short id);
KIV_EXPORT long sysres_getstring(short id, short index, char *dest);
KIV_EXPORT long sysres_copyindex(const void *list, short index, char *dest);

KIV_END_C

/* The keyboard and mouse state is the platform layer's (kiv/compat_keys.h),
   the path cache's folders the runtime's (kiv/pathcache_db.h); code outside
   the kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/compat_keys.h"
#include "kiv/pathcache_db.h"
#endif

#endif
