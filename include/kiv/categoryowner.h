/* Category owners of the file browser: the registry that makes one owner
   object per category and class name space, the owner classes that turn a
   typed search into SQL over the file database and describe its rows, the
   text helpers they share, and the query kinds the Object Explorer lists.
   Owners answer private messages ("basequery", "query", "filter" ...) sent
   with object_method; their SQL and display names live in buffers of their
   own, valid until their next answer of the same kind. Main thread only. */
#ifndef KIV_CATEGORYOWNER_H
#define KIV_CATEGORYOWNER_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

struct _dictionary;
struct _linklist;

/* An owner's constructor: the category key and the class name space. */
typedef object *(*categoryowner_constructor)(symbol *key, symbol *name);

/* Stores the constructor under the key, replacing an earlier one. */
KIV_EXPORT void categoryowner_register(symbol *key, categoryowner_constructor make);
/* The owner of the key for the class name space into *owner, made on the
   first request and kept for the run; null when no class has the key. */
KIV_EXPORT void categoryowner_get(symbol *key, symbol *name, object **owner);
/* Registers every owner class of the file browser, once. */
KIV_EXPORT void categoryowners_init(void);

/* Registers the "browsermodel" class, whose one object runs the owners'
   base queries ("basequery" category, name space) and, 10 ms after the last
   "query" dictionary, their search, announcing "results" to its clients. */
KIV_EXPORT void browsermodel_initclass(void);

/* Writes into out an "AND ..." condition on the column that finds names
   starting with the text, or containing it once it is 3 bytes or more (flag
   1: short texts also right after a dot); empty for the empty symbol. The
   text is LIKE-escaped and quote-doubled, so out must hold
   2 * strlen(column) + 4 * strlen(text) + 56 bytes. */
KIV_EXPORT void categoryowner_likefilter(char *out, const char *column, symbol *text, long flags);
/* Empties out, or with showfactory 0 writes the condition (under 128 bytes)
   that leaves out factory content, files beside the application and example
   folders. */
KIV_EXPORT void categoryowner_pathfilter(char *out, long showfactory);
/* Adds to d under "description" the text between "##" and the next " ##"
   (or "##"), at most 510 bytes; nothing without both markers. */
KIV_EXPORT void categoryowner_hashdescription(const char *text, struct _dictionary *d);

/* Query kinds: fixed questions to the file database with a label, each a
   "querykind" object answering "getlabel" and "execute". querykind_init
   stores a new list of the twelve kinds (the caller owns it); 0, or the
   database's error with the list empty. */
KIV_EXPORT void querykind_initclass(void);
KIV_EXPORT long querykind_init(struct _linklist **list);
KIV_EXPORT long querykind_generic(object *kind, object **result);
KIV_EXPORT long querykind_dogeneric(object **result, const char *kind);

/* A placeholder of the favourite-saving popup: -1. */
KIV_EXPORT long kivdb_addfavorite(object *x);

KIV_END_C

/* The menu of a folder's files from the database is the shell's
   (kiv/jmenu.h); code outside the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jmenu.h"
#endif

#endif
