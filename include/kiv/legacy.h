/* The older class-definition interface and its support calls. A definition
   is collected in an install record (c_setup, then setup and one add call
   per message) and turned into a registered class by c_install; records
   nest while externals load. Definitions run on the main thread and the
   record stack is unguarded. The two fixed-size-class heaps share one
   kernel mutex; everything else here is a plain call. */
#ifndef KIV_LEGACY_H
#define KIV_LEGACY_H

#include <stdint.h>

#include "kiv/class.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Definition calls; all act on the innermost open install record. */
KIV_EXPORT t_handle c_setup(messlist *destination, symbol *class_name, short path,
                            symbol *file_name);
KIV_EXPORT void c_new(symbol *name, method free_method, long instance_size, long tiny,
                      long noinlet);
KIV_EXPORT void setup(messlist **out_list, method constructor, method free_method,
                      long instance_size, method menu_method, short type, ...);
KIV_EXPORT void class_setname(const char *class_name, const char *file_name);
KIV_EXPORT void *alias(const char *name);
KIV_EXPORT void check_alias(const char *requested, const char *actual);
KIV_EXPORT void addmess(method function, const char *name, short type, ...);
KIV_EXPORT void c_addmess(method function, symbol *selector, short type, ...);
KIV_EXPORT void addint(method function);
KIV_EXPORT void addfloat(method function);
KIV_EXPORT void addbang(method function);
KIV_EXPORT void addinx(method function, short n);
KIV_EXPORT void addftx(method function, short n);
KIV_EXPORT void addanything(method function);
KIV_EXPORT void addlist(method function);
KIV_EXPORT long c_install(messlist **destination);
KIV_EXPORT long box_class_register(kivclass *c);
KIV_EXPORT short install_loadingpath(void);

/* Instances of legacy classes. obj_new defines the class on first use
   (when *list is null) with the definition function, then allocates. */
KIV_EXPORT void *obj_new(messlist **list, method definition);
KIV_EXPORT void *box_obj_new(messlist **list, method definition);
KIV_EXPORT void *c_newobject(messlist *list);
KIV_EXPORT void *newobject(messlist *list);
KIV_EXPORT void class_setnoinlet(kivclass *c);
KIV_EXPORT void class_noinlet(messlist *list);

/* Typed outlets, and a message sent from atoms: one symbol is a message
   without arguments, one number "int" or "float"; a first number sends
   "list", a first symbol is the selector; anything else sends nothing. */
KIV_EXPORT void *bangout(void *x);
KIV_EXPORT void *intout(void *x);
KIV_EXPORT void *floatout(void *x);
KIV_EXPORT void *listout(void *x);
KIV_EXPORT void *outlet_atoms(void *outlet, short count, atom *atoms);

/* Creation by class name through the legacy object-creation receiver
   bound to "#N". */
KIV_EXPORT void *newinstance(symbol *class_name, short count, atom *atoms);

/* Version, event numbers and kept-for-old-callers calls. */
KIV_EXPORT short kivversion(void);
KIV_EXPORT long evnum_get(void);
/* clock_set, clock_delay and clock_unset under their old names. */
struct _clock;
KIV_EXPORT void evnum_incr(void);
KIV_EXPORT long clock_getextfmt(void);
KIV_EXPORT long lockout_set(long value);
KIV_EXPORT void wind_noworrymove(long value);

/* Quit tasks: run once at shutdown, newest first. */
typedef struct quittask t_quittask;
KIV_EXPORT t_quittask *quittask_install(method function, void *argument);
KIV_EXPORT void quittask_remove(method function);
KIV_EXPORT void quittask_remove2(method function, void *argument);
KIV_EXPORT void quittask_exec(void);

/* Memory. getbytes16 and freebytes16 use the 16-byte-aligned heap;
   dofreebytes takes back a tagged block of the 8-byte-aligned heap. */
KIV_EXPORT char *getbytes(long size);
KIV_EXPORT void freebytes(void *block);
KIV_EXPORT char *getbytes16(long size);
KIV_EXPORT void freebytes16(char *block, long size);
KIV_EXPORT void dofreebytes(void *block, long size);
KIV_EXPORT t_handle newhandle(long size);
KIV_EXPORT void disposhandle(t_handle handle);
KIV_EXPORT int32_t growhandle(t_handle handle, long size);
KIV_EXPORT void utils_report(void);
KIV_EXPORT void utils_resetcount(void);

/* Objects. */
KIV_EXPORT void freeobject(object *x);
KIV_EXPORT void freeraw(object *x, kivclass *c);

KIV_END_C

/* The old time calls are the scheduler's (kiv/legacytime.h), the default
   volume the file layer's (kiv/fileops.h) and tables from handles the
   objects' (kiv/tables.h); code outside the kernel gets them here too, as it
   always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/fileops.h"
#include "kiv/legacytime.h"
#include "kiv/tables.h"
#endif

#endif
