/* The object category data: every object class the Object Explorer and its
   icon palette list, read once from "obj-qlookup.json" of the interfaces
   folders (the application's first, then each package's, the first entry
   of a class winning), with its categories, digest and palette look.
   Categories are kept sorted by name without regard to case, and the
   classes of each by "name" the same way. Main thread only. */
#ifndef KIV_OBJDATA_H
#define KIV_OBJDATA_H

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _dictionary;
struct _hashtab;
struct _linklist;

/* One category: its name and its object entries (dictionaries with "name",
   "flags" and what the lookup file gave), sorted by name. */
typedef struct _objcategory {
  object ob;
  symbol *name;
  struct _linklist *objects;
  long owned; /* 1: the record frees its entries (made by a filter run) */
} t_objcategory;

/* Object entry flags. */
enum { OBJDATA_PALETTE = 1, OBJDATA_OWNERITEM = 2, OBJDATA_AUDIO = 8, OBJDATA_MATRIX = 16 };

/* Reads the lookup files and builds the categories; 0, or -1 when there is
   no readable lookup file. */
KIV_EXPORT long objdata_init(void);
/* The sorted list of category records (the module's); -1 before a load. */
KIV_EXPORT long objdata_getcategories(struct _linklist **list);
/* The record of a category into *record; -1 before a load or when unknown. */
KIV_EXPORT long objdata_lookupcategory(symbol *category, t_objcategory **record);
/* The entry of a class in a category into *entry; unchanged when none. */
KIV_EXPORT void objdata_getobjectbynameincategory(symbol *category, symbol *class_name,
                                                  struct _dictionary **entry);
/* 1 when the class is listed in the category. */
KIV_EXPORT long objdata_ismemberofcategory(symbol *class_name, symbol *category);
/* Lists a known class in an existing category too, once ("kiv" message
   "addobjecttocategory"); nothing for an unknown class or category. */
KIV_EXPORT void objdata_addobjecttocategory(symbol *class_name, symbol *category);
/* The badge (an icon name) drawn over a category's classes ("kiv" message
   "setbadgeforcategory"); the badge of the first category holding a class. */
KIV_EXPORT void objdata_setcategorybadge(symbol *category, symbol *badge);
KIV_EXPORT symbol *objdata_getcategorybadge(symbol *category);
KIV_EXPORT symbol *objdata_classcategorybadge(symbol *class_name);

/* The filter of a filter run: non-zero keeps the item. */
typedef long (*objdata_filterfn)(void *arg, symbol *name, symbol *digest, long flags, symbol *kind);
/* The categories of the classes the filter keeps, plus with flag 2 one
   category per owner ("querykind": its "getlabel" and the items of its
   "execute"); a new table of new records that the caller frees, or null
   before a load. */
KIV_EXPORT struct _hashtab *objdata_performfilter(objdata_filterfn filter, void *arg, long flags,
                                                  long count, object **owners);
/* Order of category names for hashtab_funall_sorted: "Basic" first, then by bytes. */
KIV_EXPORT long objdata_categoryname_sort(void *a, void *b);

KIV_END_C

#endif
