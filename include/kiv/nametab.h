/* The class name table and the object-browser category index: what the
   system knows of classes that are not loaded yet. The table maps class names
   to the external files that define them and to their help files, and lists
   per file the classes it defines; the index groups class names into
   categories. Both are filled by "kiv" messages ("objectfile", "oblist") and
   used on the main thread only, without locks; nothing is ever removed. */
#ifndef KIV_NAMETAB_H
#define KIV_NAMETAB_H

#include "kiv/linklist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* One class name table entry; a memory block owned by its file's list. */
typedef struct nametab_entry {
  symbol *class_name;
  symbol *file_name;
  symbol *help_name;
} t_nametab_entry;

/* The empty symbol as help name records the file name as help name. */
KIV_EXPORT void nametab_add(symbol *class_name, symbol *file_name, symbol *help_name);
/* 1 with the entry's file name copied (at most 512 bytes); else the class
   name itself is copied and 0 returned. Null arguments: 0, nothing copied. */
KIV_EXPORT long nametab_filename(char *out, symbol *class_name);
/* 1 with the entry's help name copied (at most 256 bytes); else an empty
   text and 0. */
KIV_EXPORT long nametab_helpname(char *out, symbol *class_name);
/* The file's entries (a list of t_nametab_entry), or null; *name is the file
   name without its document or external suffix. */
KIV_EXPORT t_linklist *nametab_oblist(const char *file_name, symbol **name);
/* 1 with the first class name recorded for the file; else the stripped file
   name and 0. */
KIV_EXPORT long nametab_objectname(const char *file_name, symbol **class_name);
/* 1 plus the number of classes recorded for the file. */
KIV_EXPORT long nametab_objectcount(const char *file_name);
/* Index 0 .. entries-1: that entry's class name and 1. Otherwise the
   stripped file name, and 1 only when index equals the number of entries of
   a file that has some (the file's own class). */
KIV_EXPORT long nametab_objectname_index(const char *file_name, long index, symbol **class_name);
/* Adds every class name recorded for the file that is not yet a loaded
   "box" class as an alias of the class being installed. */
KIV_EXPORT void nametab_makealiases(symbol *file_name);

/* The category index. finder_symaddclass is the "oblist" handler; it keeps
   categories and the classes of each in case-free name order and keeps
   duplicates. The arrays handed out are new memory blocks the caller frees
   with sysmem_freeptr. */
KIV_EXPORT void finder_symaddclass(object *receiver, symbol *category, symbol *class_name,
                                   symbol *ignored);
KIV_EXPORT void finder_addclass(symbol *category, symbol *class_name);
KIV_EXPORT void finder_getcategories(long *count, symbol ***categories);
KIV_EXPORT void finder_getclasses(symbol *category, long *count, symbol ***classes);
/* -1 for a null out pointer, -4 when the working array cannot be had,
   else 0; with no category holding the class, count 0 and a null array. */
KIV_EXPORT long finder_getcategories_forclassname(symbol *class_name, long *count,
                                                  symbol ***categories);
/* Posts "cat: %s" for each category and " %s" for each of its classes. */
KIV_EXPORT void finder_test(void);

KIV_END_C

#endif
