/* Dependency lists: every file a patcher needs to run elsewhere, one
   "dependency" record per file: the externals of its boxes' classes, files
   objects report through "fileusage", sub-patcher files, the patcher's own
   listed dependencies, each folder's files, and recursively what patcher
   files found so need. A list belongs to whoever made it (free it with
   object_free). Main thread only. */
#ifndef KIV_DEPENDENCYLIST_H
#define KIV_DEPENDENCYLIST_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/atomarray.h"
#include "kiv/collective.h"
#include "kiv/filetypes.h"
#include "kiv/linklist.h"
#include "kiv/object.h"

KIV_BEGIN_C

/* Record flags. */
enum {
  DEPENDENCY_FLAG_EXPLICIT = 1,      /* listed in the top patcher's own dependencies */
  DEPENDENCY_FLAG_FROMONLYFOLDER = 2 /* known only because it lies in a listed folder */
};

/* One needed file; the attributes "name", "type", "flags", "path" and
   "sources" read these fields. */
typedef struct _dependency {
  object ob;
  symbol *name;         /* as found, usually with its extension */
  t_fourcc type;        /* "fold" for a folder; 0 when nothing was found */
  t_atomarray *sources; /* symbols of the files that brought it in; "" the top patcher */
  long flags;           /* DEPENDENCY_FLAG_... */
  short path;           /* where it was found; 0 when it was not */
  uint64_t moddate;     /* seconds; 0 when not measured */
  uint64_t size;        /* bytes; 0 when not measured */
} t_dependency;

KIV_STATIC_ASSERT(offsetof(t_dependency, name) == 32, "dependency.name");
KIV_STATIC_ASSERT(offsetof(t_dependency, type) == 40, "dependency.type");
KIV_STATIC_ASSERT(offsetof(t_dependency, sources) == 48, "dependency.sources");
KIV_STATIC_ASSERT(offsetof(t_dependency, flags) == 56, "dependency.flags");
KIV_STATIC_ASSERT(offsetof(t_dependency, path) == 64, "dependency.path");
KIV_STATIC_ASSERT(sizeof(t_dependency) == 88, "dependency size");

typedef struct _dependencylist t_dependencylist;

/* Registers "dependency" and "dependencylist" in the nobox name space. */
KIV_EXPORT void dependency_initclass(void);
KIV_EXPORT void dependencylist_initclass(void);
/* A new record of that name and type with no sources, or null. */
KIV_EXPORT t_dependency *dependency_new(symbol *name, t_fourcc type);

/* The dependencies of the patcher, walked at once; null without a patcher. */
KIV_EXPORT t_dependencylist *dependencylist_new(object *patcher);
/* Walks the patcher again; unchanged patcher files keep their results. */
KIV_EXPORT void dependencylist_refresh(t_dependencylist *x);
/* The number of records, and the record at that position (null past the end). */
KIV_EXPORT long dependencylist_getsize(t_dependencylist *x);
KIV_EXPORT t_dependency *dependencylist_getindex(t_dependencylist *x, long index);
/* The first record of that name, or of the name with an extension of one
   of the types; null when none. */
KIV_EXPORT t_dependency *dependencylist_getnamed(t_dependencylist *x, symbol *name,
                                                 const t_fourcc *types, long count);
/* Records a file an object reports (flags bit 1: ignored), found on the
   search path when path is 0; with a type symbol, of exactly that type. */
KIV_EXPORT void dependencylist_addfile(t_dependencylist *x, long flags, symbol *name, short path);
KIV_EXPORT void dependencylist_addfilename(t_dependencylist *x, long flags, symbol *name);
KIV_EXPORT void dependencylist_addfiletype(t_dependencylist *x, long flags, symbol *name,
                                           short path, symbol *type);
/* Fills a collective being written: the top patcher as its main entry, then
   every located file ("Adding file %s"; "Unable to add %s!" for one that is
   refused or was not found). Flags: 1 leaves out externals excluded from
   collectives, 2 marks every file low priority. Returns 0. */
KIV_EXPORT long dependencylist_buildcollective(t_dependencylist *x, t_xpcoll *collective,
                                               long flags);
/* The number of records buildcollective handles with those flags. */
KIV_EXPORT long dependencylist_getfilteredsize(t_dependencylist *x, long flags);
/* 1 when the file is a factory external or one excluded from collectives. */
KIV_EXPORT long dependencylist_isexcludedfromcollective(t_dependency *d);

KIV_END_C

#endif
