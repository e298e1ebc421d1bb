/* The bounded fifo: the most recent pointer-sized items up to a capacity,
   newest first, compared by identity. The fifo never owns its items: an item
   that leaves it is handed back, detached. A list of symbols can be saved to
   and loaded from a dictionary file. One thread at a time. */
#ifndef KIV_FIFO_H
#define KIV_FIFO_H

#include "kiv/atom.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _fifo {
  object ob;
  t_linklist *items; /* newest at index 0 */
  int64_t length;    /* the capacity */
};
typedef struct _fifo t_fifo;

/* Flags of fifo_symbols_fromatoms and fifo_symbols_readdictionary. */
enum {
  FIFO_FLAG_KEEP = 1,   /* reading: add to what the fifo holds */
  FIFO_FLAG_UNIQUE = 2, /* add with fifo_add_unique */
  FIFO_FLAG_FORWARD = 4 /* first atom to last, so the last ends newest */
};

/* A new empty fifo keeping at most length items; null when memory runs out. */
KIV_EXPORT t_fifo *fifo_new(long length);
/* The class's free method: drops the items without freeing them (free the
   fifo with object_free). */
KIV_EXPORT void fifo_free(t_fifo *x);
/* Drops every item without freeing it. */
KIV_EXPORT void fifo_clear(t_fifo *x);
/* Sets the capacity; items beyond it go at the next add. */
KIV_EXPORT void fifo_setlength(t_fifo *x, long length);

/* Each answers the item dropped to keep the capacity, or null. */
KIV_EXPORT void *fifo_add(t_fifo *x, void *item);
KIV_EXPORT void *fifo_add_unique(t_fifo *x, void *item);
/* Adds a new atom array holding copies of the atoms. */
KIV_EXPORT void *fifo_addatoms(t_fifo *x, long count, const atom *atoms);

/* 1 when the item is held, else 0. */
KIV_EXPORT long fifo_contains(t_fifo *x, void *item);
/* The number of items held, the capacity, and the room left; 0 for a null
   fifo. */
KIV_EXPORT long fifo_getitemcount(t_fifo *x);
KIV_EXPORT long fifo_getlength(t_fifo *x);
KIV_EXPORT long fifo_getavailablespace(t_fifo *x);
/* The item at the index counted from the newest or the oldest; null when the
   index is out of range. */
KIV_EXPORT void *fifo_getindex_newestfirst(t_fifo *x, long index);
KIV_EXPORT void *fifo_getindex_oldestfirst(t_fifo *x, long index);
/* The newest or oldest item; null when empty. */
KIV_EXPORT void *fifo_getnewest(t_fifo *x);
KIV_EXPORT void *fifo_getoldest(t_fifo *x);
/* Takes out and answers the newest or oldest item (not freed); null when
   empty. */
KIV_EXPORT void *fifo_remove_newest(t_fifo *x);
KIV_EXPORT void *fifo_remove_oldest(t_fifo *x);
/* New arrays (sysmem_freeptr) of all items in the named order. */
KIV_EXPORT long fifo_getall_newestfirst(t_fifo *x, long *count, void ***items);
KIV_EXPORT long fifo_getall_oldestfirst(t_fifo *x, long *count, void ***items);

/* The items taken as symbols, as a new array of symbol atoms, newest first;
   the outputs are left alone when the fifo is empty. */
KIV_EXPORT long fifo_symbols_toatoms_newestfirst(t_fifo *x, long *count, atom **atoms);
/* The result of the last add, -1 for no atoms. */
KIV_EXPORT long fifo_symbols_fromatoms(t_fifo *x, long count, const atom *atoms, long flags);
/* The symbols, newest first, under key in a dictionary file in folder path;
   nothing is written for an empty fifo. */
KIV_EXPORT long fifo_symbols_writedictionary(t_fifo *x, symbol *key, const char *filename,
                                             short path);
KIV_EXPORT long fifo_symbols_readdictionary(t_fifo *x, symbol *key, const char *filename,
                                            short path, long flags);

KIV_END_C

#endif
