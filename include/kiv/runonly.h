/* Kiv Runtime, the run-only program: its entry, its start-up order and the
   main-thread service its application timer drives. The program is the same
   kernel (libkiv.so) started through kivruntime_main; the kernel asks
   kiv_isrunonly (kiv/variant.h) where the run-only program behaves
   otherwise: its start-up folders ("init", "extensions") are read without
   their subfolders, prototype folders name a class per subfolder, a project
   or zipped project given to open is opened as one, and its own file and
   documentation database (kiv/pathcache_db.h) stands in for the main
   program's. */
#ifndef KIV_RUNONLY_H
#define KIV_RUNONLY_H

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/types.h"

typedef struct _undomanager t_undomanager;

KIV_BEGIN_C

/* The run-only program's entry, called by its main(): selects the run-only
   start-up and main-thread service, then runs the application. */
KIV_EXPORT int kivruntime_main(int argc, char **argv);

/* The run-only start-up order, each step announced on the debug output as
   "startup call: NAME"; returns 0. */
KIV_EXPORT long kivruntime_startup(void);
/* Registers the patcher library's classes once; a second call does nothing. */
KIV_EXPORT void jpatcher_api_init(void);
/* The process-wide start-up flags: the program is a standalone built around
   a collective; the clue window shows at start-up. */
KIV_EXPORT void kivruntime_setstartupflags(long standalone, long cluewindow);

/* One pass of the main-thread service; a nested call returns at once. */
KIV_EXPORT void kiv_tick(void);
/* The interval of the application's event timer in ms (0 while none runs). */
KIV_EXPORT long kivruntime_timerinterval(void);

/* The run-only undo history as it is copied out: "jundo" (a history of two
   groups, "undostack" and "redostack"), "jundo_commandgroup" (a name and its
   members, newest first; a group owns and frees its members) and
   "jundo_command" (a name, a message and its arguments). Names are copied;
   a null name leaves none. Registered once; a second call does nothing. */
KIV_EXPORT void runonly_undo_initclass(void);
KIV_EXPORT object *runonly_undo_new(object *patcher);
/* The undo (redo 0) or redo (redo 1) stack of a history. */
KIV_EXPORT object *runonly_undo_getstack(object *history, long redo);
KIV_EXPORT object *runonly_undogroup_new(const char *name);
/* Puts a command or group in front of the group, which then owns it; -1
   (and the entry freed) when it is neither. */
KIV_EXPORT long runonly_undogroup_push(object *group, object *entry);
KIV_EXPORT long runonly_undogroup_getsize(object *group);
KIV_EXPORT object *runonly_undogroup_getindex(object *group, long index);
KIV_EXPORT object *runonly_undocommand_new(const char *name, symbol *message, long argc,
                                           const atom *argv);
KIV_EXPORT void runonly_undocommand_setname(object *command, const char *name);
KIV_EXPORT const char *runonly_undocommand_getname(object *command);
/* Sends the command's message with its arguments to the target. */
KIV_EXPORT long runonly_undocommand_execute(object *command, object *target);
/* The dictionary forms: "undo" {"undostack", "redostack"} for a history;
   "commandgroup" {"name"} and "commands" (one dictionary per member, newest
   first) for a group; "command" {"name", "message", "argv"} for a command.
   -1 and nothing written for a null entry or dictionary. */
KIV_EXPORT long runonly_undo_appendtodictionary(object *history, t_dictionary *d);
KIV_EXPORT long runonly_undogroup_appendtodictionary(object *group, t_dictionary *d);
KIV_EXPORT long runonly_undocommand_appendtodictionary(object *command, t_dictionary *d);
/* A history holding the edit controller's steps: each undo step a group of
   its name with the commands that take it back, each redo step one with the
   commands that do it again. The caller frees it. */
KIV_EXPORT object *runonly_undo_fromundomanager(t_undomanager *manager, object *patcher);

/* Gives the edit controller class the run-only program's "copyjundo". */
KIV_EXPORT void runonly_controller_init(void);
/* Gives the patcher class the run-only program's forms: "statusbarvisible"
   storing a value other than 0, 1 or 2 as 0, and "contextmenu" offering only
   "Open Original". A second call does nothing. */
KIV_EXPORT void runonly_patcher_init(void);
/* Gives the "kiv" object the run-only program's handlers (documents opened
   by type, the database messages) and its "resolvealias" switch (char,
   invisible, 0 at first). A second call adds nothing. */
KIV_EXPORT void runonly_kiv_init(void);
/* The "resolvealias" switch: 1 when file references resolve links. */
KIV_EXPORT long runonly_resolvealias(void);
/* Gives the Parameter Objects window the run-only program's
   "order_setvalue": the order is set on the parameter itself (0 without a
   number), not as an undoable edit. A second call does nothing. */
KIV_EXPORT void runonly_paramwindow_init(void);

/* A record of one object of the object explorer's icon palette (class
   "iconpalette_objectinfo"): "getname" answers the name it was made with
   (the empty symbol for none). The caller frees it. */
KIV_EXPORT object *iconpalette_objectinfo_new(symbol *name);

/* Defines the preferences whose accessors act otherwise in the run-only
   program: "default_fontsize" and "system_fontname" (kept as given),
   "gridsizedefault" (two numbers: the grid new patchers take; one number
   changes nothing), "fixwidthratio" (the process's) and "refreshrate" (the
   rate windows are redrawn at, in ms). Run before the preferences file is
   read. */
KIV_EXPORT void runonly_prefs_define(void);

/* A prototype's record (class "protorec"): its file name, its name (the
   file name without its prototype suffix: ".kivproto", ".kivpat",
   ".kivhelp", ".txt" or ".json") and the folder holding it. Null for an
   empty file name; the caller frees it. */
KIV_EXPORT object *protorec_new(symbol *file, short path);
KIV_EXPORT symbol *protorec_getfile(object *rec);
KIV_EXPORT symbol *protorec_getname(object *rec);
KIV_EXPORT short protorec_getpath(object *rec);

/* Kiv Runtime's database beside its scan and searches (kiv/pathcache_db.h):
   folder filters, the log flag, table dumps and the export and import of
   metadata. Tables are written as JSON files, {"fields": [column names],
   "records": [[values in column order], ...]}, integer columns as numbers
   and the rest as text. Main thread. */

/* Marks a kind of file "include" or "ignore" in a folder's filter; a folder
   ending in a separator and a star names every folder below it. 0, or -1 for a mode other
   than those two, an empty folder or kind. */
KIV_EXPORT long pathcache_setfilter(const char *mode, const char *folder, const char *kind);
/* 1 when a scan of the folder passes over files of the kind. */
KIV_EXPORT long pathcache_filterskips(const char *folder, const char *kind);
/* Forgets every filter. */
KIV_EXPORT void pathcache_clearfilters(void);
/* Sets the database's log flag. */
KIV_EXPORT void pathcache_db_log(long on);
/* Writes the tables environment, files, metadata, objects, paths, roles and
   types, each into the file's full path followed by ".TABLE.kivdbtable".
   The name, as one from a message, stays inside the preferences folder (a
   relative name is taken there), goes through no link and replaces only a
   file this exchange wrote. 0, or -1 without a database or when a file
   cannot be written. */
KIV_EXPORT long pathcache_dump(const char *file);
/* The metadata table into the file (null: "exported-metadata.json" in the
   preferences folder), held to that folder as a dump is. 0, or -1. */
KIV_EXPORT long pathcache_exportmetadata(const char *file);
/* The records of such a file added as metadata entries in one transaction:
   the number added, or -1 when the file cannot be read, is no regular file
   or is larger than 64 MiB (each with a console line), or lacks one of the
   columns "class", "data", "object_name" and "object_role_id_ext". */
KIV_EXPORT long pathcache_importmetadata(const char *file);
/* The reader behind the import: calls fn once per record of the exported
   text. The number of records, or -1 as above. */
KIV_EXPORT long pathcache_metadata_fromjson(const char *text, long length,
                                            void (*fn)(void *arg, const char *objectname,
                                                       long roleid, const char *cls,
                                                       const char *data),
                                            void *arg);

KIV_END_C

#endif
