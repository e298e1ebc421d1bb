/* Named integer tables: a name whose thing is a "tabledata" object holds a
   table of 64-bit entries. The expression language reads and writes them
   through these calls. Main thread or the scheduler, like the tables. */
#ifndef KIV_TABLES_H
#define KIV_TABLES_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* The handle of the entries and their count of the table bound to the name:
   0, or -1 (both left untouched) when the name is bound to nothing or to an
   object of another class. */
KIV_EXPORT long table_get(symbol *name, int64_t ***handle, long *size);
/* Tells the table's clients that its entries changed ("modified"): 0, or -1
   as table_get. */
KIV_EXPORT long table_dirty(symbol *name);

/* A table object holding a copy of the count 64-bit values, or null. */
KIV_EXPORT void *tabfromhandle(int64_t **values, long count);

KIV_END_C

#endif
