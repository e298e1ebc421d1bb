/* The "kiv" receiver: the one global object, bound to the symbol "kiv", that
   message boxes, start-up files, menus and other subsystems message to set up
   and command the application as a whole. Its class also makes the
   placeholder bound to "ravlen" and "rvl" until the matrix extension loads,
   and the support-information dictionary bound to "#kiv:supportinfo". */
#ifndef KIV_KIVOBJ_H
#define KIV_KIVOBJ_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Makes and registers the classes "kiv" and "ravlendummy" in "nobox" and the
   support-information dictionary; later calls do nothing. */
KIV_EXPORT void kiv_initclass(void);
/* A new receiver with its built-in values. */
KIV_EXPORT void *kiv_new(void);
/* The object bound to "ravlen" when there is one, else a new placeholder. */
KIV_EXPORT void *ravlendummy_new(void);
KIV_EXPORT void ravlendummy_anything(void *x, symbol *s, long argc, atom *argv);
/* Makes the dictionary bound to "#kiv:supportinfo" unless it exists. */
KIV_EXPORT void kiv_initsupportinfo(void);

/* The no-loadbang-disable option ("setoption noloadbangdisable"): the low
   byte of the value is kept and read back sign-extended. */
KIV_EXPORT void noloadbangdisable_set(long v);
KIV_EXPORT long noloadbangdisable_get(void);

KIV_END_C

#endif
