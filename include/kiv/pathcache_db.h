/* Kiv Runtime's file and documentation database "__kiv5db__": one SQLite
   file per installed copy of the program, in the preferences folder, filled
   by a scan of the search path on a worker thread and asked by the "db."
   messages of the "kiv" receiver. Every function answers 0 (or an empty
   result) and changes nothing while no database exists. */
#ifndef KIV_PATHCACHE_DB_H
#define KIV_PATHCACHE_DB_H

#include "kiv/compat.h"
#include "kiv/types.h"

#include <stdint.h>

KIV_BEGIN_C

/* Once per process: the database file's name and the role table. */
KIV_EXPORT void pathcache_init(void);
/* Creates the database (when "db.enable 1" came first) and starts an update. */
KIV_EXPORT void pathcache_new(void);
/* 1 when "db.enable" turned the database on. */
KIV_EXPORT long pathcache_isenabled(void);
KIV_EXPORT void pathcache_enable(long on);
/* The database file's full path ("" before pathcache_init). */
KIV_EXPORT const char *pathcache_filepath(void);
/* A statement of fixed text and numbers, formatted into 4096 bytes: 0, the
   database's error code, or -1 (too long; nothing run). The caller owns the
   "sqlite_result" put into *result. */
KIV_EXPORT long pathcache_sql(object **result, const char *fmt, ...) KIV_PRINTF(2, 3);
/* The schema pass: tables, version row, seeded types and roles; files count
   as unconfirmed until a scan confirms them. */
KIV_EXPORT void pathcache_create_schema(void);
/* The type_id of a four-character code and suffix, made when missing. */
KIV_EXPORT long pathcache_gettypekey(const char *fcc, const char *suffix, const char *description);
KIV_EXPORT void pathcache_role_define(const char *name, long showsuffix);
KIV_EXPORT void pathcache_role_add(const char *name, long showsuffix);
/* Copies a name for a LIKE pattern with the escape character '#': '%', '_'
   and '#' are escaped. dst holds at least 2 * strlen(src) + 1 bytes. */
KIV_EXPORT void pathcache_escape(char *dst, const char *src);
/* "YYYY-MM-DD hh:mm:ss" in local time into buf (at least 20 bytes). */
KIV_EXPORT void pathcache_datetostring(uint64_t seconds, char *buf);
/* Drops and rebuilds every table. */
KIV_EXPORT void pathcache_reset(void);

/* Starts a full update on the update thread unless one runs; 0. */
KIV_EXPORT long pathcache_update(void *arg);
/* 1 while an update runs; pathcache_update_wait waits for the update and
   the folder thread to end. */
KIV_EXPORT long pathcache_isupdating(void);
KIV_EXPORT void pathcache_update_wait(void);
/* Scans one folder: 0, the first failure of a file, or -1. */
KIV_EXPORT long pathcache_addfolder_do(short path, long force, long fromupdate, long *done,
                                       const char *signature);
/* pathcache_addfolder (a folder joined the search path: scanned on the
   folder thread), pathcache_removefolder (its files are marked gone) and
   pathcache_object_typed (a box's class was typed: its objects' typed-usage
   count goes up) are declared in kiv/compat.h, where the main program's
   callers find them. */
/* Asks for an object without a file of its own: kind "internal" (built into
   the program), "alias" or "external" (of the external file named, without
   its ".kvo"; the program's own when that is not filed). Filed by the next
   update, or soon on the main thread once the first update has finished. */
KIV_EXPORT void pathcache_addvirtual(const char *kind, const char *name, const char *file);
/* Files the objects asked for so far; each name once per file. */
KIV_EXPORT void pathcache_object_addvirtual_qfn(void);
/* Harvests one document of the folder as a scan does: a reference page,
   tutorial or vignette (kind "reffile", "tutorial", "vignette") for its
   text and metadata, a patcher or help file for its text and tags, filed
   under the object of that id and name. */
KIV_EXPORT void pathcache_harvest_xml(const char *filename, short path, long objectid,
                                      const char *objectname, const char *kind);
KIV_EXPORT void pathcache_harvest_json(const char *filename, short path, long objectid,
                                       const char *objectname, const char *kind);
/* Stores the searchable text of one document. */
KIV_EXPORT void pathcache_addcontent(const char *title, const char *doctype, long objectid,
                                     const char *text);
/* A metadata entry (object name, role name or id, class, data): queued
   until the database is ready, applied at once afterwards. */
KIV_EXPORT void pathcache_addmetadata(const char *objectname, const char *rolename, long roleid,
                                      const char *cls, const char *data);
KIV_EXPORT void pathcache_update_metadata_summary(long objectid);
/* Removes the rows of files that are gone, their objects and metadata. */
KIV_EXPORT void pathcache_flushorphans(void);
/* The searches: a JSON result file (a name without a folder goes into the
   temporary folder). 0, or -1 when the file cannot be written. */
KIV_EXPORT long pathcache_db_search(const char *resultfile, const char *kind, const char *text);
KIV_EXPORT long pathcache_db_simpledocsearch(const char *resultfile, const char *text);

/* Folders taken out of and added to the path cache, and a class typed into
   an object box (its text's first word) counted as used once more. */
KIV_EXPORT void pathcache_removefolder(short path);
KIV_EXPORT long pathcache_addfolder(short path, long subfolders);
KIV_EXPORT long pathcache_object_typed(void *box, const char *text);

KIV_END_C

#endif
