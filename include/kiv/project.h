/* Projects: a folder holding a piece's patchers, media, code and data, with
   a document "NAME.kivproj" (a dictionary written as JSON), items sorted into
   categories by their file kind and search folders of its own. While an event
   of a project is handled, file lookup asks the project first. A project is
   an object of the nobox class "project"; free it with object_free.
   Main thread only. */
#ifndef KIV_PROJECT_H
#define KIV_PROJECT_H

#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/projects.h"

KIV_BEGIN_C

struct _xpcoll;

/* The folder identifier of a patcher held only in memory (no folder). */
enum { PROJECT_EMBEDDED_FOLDER = 32767 };

/* Creation flags of project_new: 1 the top-level patchers are not opened on
   load, 2 the document is not written back when the project changes. */
enum { PROJECT_FLAG_NOAUTOOPEN = 1, PROJECT_FLAG_NOSAVE = 2 };

/* Item flags as the project view reads them. */
enum {
  PROJECT_ITEM_TOPLEVEL = 1,
  PROJECT_ITEM_EXPLICIT = 2,
  PROJECT_ITEM_LOCAL = 4,
  PROJECT_ITEM_MISSING = 8,
  PROJECT_ITEM_CHANGED = 16,
  PROJECT_ITEM_MARKED = 32
};

/* What the project's notifications "add", "delete" and "modified" carry:
   the located file's name and folder, or the item's name and folder 0. */
typedef struct _project_itemlocation {
  char name[KIV_PATH_MAX];
  short folder;
} t_project_itemlocation;

/* A new project of that name in the folder (read from its document when one
   is there), or null with the reasons on the console: no name, or a folder
   that is the home folder, a volume root or a "Desktop". */
KIV_EXPORT object *project_new(symbol *name, short folder, long flags);
/* The open project of document "NAME.kivproj" in that folder, shown again,
   or a new one registered as open; null when it cannot be made. */
KIV_EXPORT object *project_load(const char *filename, short folder);
/* Unpacks a zipped project (".kivzip") into the default projects folder and
   opens it; null (reported) when the archive holds links or no project
   document, or a project of its name exists there already. Its open actions
   run only when the user allows them. */
KIV_EXPORT object *project_unpack(const char *filename, short folder);
/* The entries of a zip archive's central directory (the directory followed
   by its end record, as in the file) that are symbolic links; -1 when the
   bytes are no such directory. */
KIV_EXPORT long project_archive_countlinks(const unsigned char *data, long size);
/* Evaluates the project's "openactions.txt" (messages to named receivers):
   0, also when there is none; -1 when it cannot be read. */
KIV_EXPORT long project_openactions_read(object *project);
/* The default projects folder ("Projects" in the user's folder of the
   application, or the folder named last by project_setdefaultpotentialpath),
   or for a device project the default devices folder ("Kiv for Tarsk
   Devices"), made when missing; 0 when it cannot be. */
KIV_EXPORT short project_get_defaultpath(object *project);
/* Makes "Projects" (or, for devices, "Kiv for Tarsk Devices") in the folder
   the default folder of its kind, made when missing; a folder already of
   that name (or "Kiv 6 Projects", for projects) is the default folder
   itself. Its identifier, or 0 when it cannot be made. */
KIV_EXPORT short project_setdefaultpath(short folder, long devices);
/* The full path name of the default folder for projects (devices 0) or
   device projects (1, "Kiv for Tarsk Devices") into name (KIV_PATH_MAX
   bytes), made in the user's folder of the application when none was named:
   0, or -1 when there is none. */
KIV_EXPORT long project_getdefaultpotentialpath(char *name, long devices);
/* Registers the "project" class (nobox) and its forwarder "project_cx";
   once, at start-up. */
KIV_EXPORT void project_init(void);
/* At quit: removes each default folder (projects, device projects) that
   holds nothing. */
KIV_EXPORT void project_shutdown(void);
/* Names that default folder: a path whose last name is the default
   folder's ("Projects", "Kiv 6 Projects" or "Kiv for Tarsk Devices") is the
   folder itself, any other holds it. The folder is made when a project
   first needs it; the one named before goes when it is empty. An empty text
   or one that names no place changes nothing. */
KIV_EXPORT void project_setdefaultpotentialpath(const char *text, long devices);
/* The projects opened through project_load, in opening order; owned by the
   registry (do not free). */
/* The document of the patcher item of that name (case ignored): the one the
   project opened and still hears, else the item's file loaded now (shown
   when asked) and heard until it goes; null when there is no such item or
   it cannot be loaded. */
KIV_EXPORT object *project_openpatcheritem(object *project, const char *name, long show);
KIV_EXPORT t_linklist *project_getopenprojects(void);

/* A new project in a new folder of that name in the parent, registered as
   open; a name that is taken gets "-1", "-2", ... (warned), and an existing
   folder is never deleted: replace only reuses one that holds nothing but
   this project's document. name is a buffer of KIV_PATH_MAX bytes that
   receives the name used. Null when the folder cannot be made. */
KIV_EXPORT object *project_newatpath(char *name, short parent, long flags, long replace);
/* Asks for a new project's name and place (the default projects folder to
   start with; an empty name takes the chosen folder's own name), makes it
   there and shows its window. Null when the dialog was cancelled or the
   folder could not be made. */
KIV_EXPORT object *project_newfrommenu(void);
/* Makes a new project of the patcher: the same question as
   project_newfrommenu (the patcher's current project's name, else "New
   Project", to start with), then the patcher saved as "NAME.kivpat" in the
   project's "patchers" folder, each named sub-patcher saved there beside it
   unless a file of its name is there already, and the files it uses added
   as items. The patcher is freed and its saved file opened as the project's
   top-level patcher. Null when the dialog was cancelled, the folder could
   not be made or the patcher could not be saved (the patcher is then kept). */
KIV_EXPORT object *project_newfrompatcher(object *patcher);
/* Frees the project and opens its document again, once the current event
   is over; a project that had a window shows it again. */
KIV_EXPORT void project_reload(object *project);
/* A copy of the project's folder under a new name in the destination (0:
   the default projects folder) opened as a project with every search folder
   of the original; null when the name is taken or the copy fails. */
KIV_EXPORT object *project_clone(object *project, symbol *newname, short destination);

/* The document as a new dictionary the caller frees; the two parts alone. */
KIV_EXPORT t_dictionary *project_serialize(object *project);
KIV_EXPORT t_dictionary *project_serialize_contents(object *project, long deviceexport);
KIV_EXPORT t_dictionary *project_serialize_searchpath(object *project);
/* Applies a document (or one part) to the project. */
KIV_EXPORT void project_deserialize(object *project, t_dictionary *d);
KIV_EXPORT void project_deserialize_contents(object *project, t_dictionary *d);
KIV_EXPORT void project_deserialize_searchpath(object *project, t_dictionary *d);
/* Writes the document into the project folder: 0, or -1 when the project
   has no folder or the file cannot be written. */
KIV_EXPORT long project_save(object *project);
/* A string of the dictionary in composed Unicode form, newly allocated (the
   caller frees it with sysmem_freeptr), or null; the same as a symbol. */
KIV_EXPORT char *project_dictionary_getconformedstring(t_dictionary *d, symbol *key);
KIV_EXPORT symbol *project_dictionary_getconformedsym(t_dictionary *d, symbol *key);

/* The target folder or file relative to the base folder ("." the same,
   "./a" inside, "../b" beside) into out (2048 bytes): 0, or -1 when either
   name has no absolute form, they lie on different volumes (out then holds
   the target) or the text does not fit. */
KIV_EXPORT long path_torelativepath(const char *base, const char *target, char *out);
/* Resolves a relative text ("./a/b", "../x", "a\\b") against a folder, one
   segment at a time, into a file name and its folder: 0, or an error. */
KIV_EXPORT long path_fromrelativepath(short base, const char *relative, char *filename,
                                      short *folder);

/* The project folder (0 when it has none); 1 when it has a folder; the
   folder's own name into a KIV_PATH_MAX buffer. */
KIV_EXPORT short project_getprojectfolder(object *project);
KIV_EXPORT long project_has_path(object *project);
KIV_EXPORT void project_getprojectfoldername(object *project, char *name);

/* Adds a file as an explicit item after position index (-1: at the end):
   1 when an item was added, 0 when the file was already an item or no
   category takes its kind. *flags receives the item's PROJECT_ITEM_ flags
   when not null. */
KIV_EXPORT long project_add_file(object *project, const char *name, short folder, long index,
                                 long *flags);
/* 1 when no item has the name (case ignored), else 0 with the item's
   PROJECT_ITEM_ flags in *flags when not null. */
KIV_EXPORT long project_itemname_is_unique(object *project, const char *name, long *flags);
/* Removes an explicit item; one that another item still needs stays as an
   implicit one. 0, or -1 when there is no such item. */
KIV_EXPORT long project_remove_item(object *project, const char *name);
/* The number of items of every category. */
KIV_EXPORT long project_getitemcount(object *project);

/* ---- Items one by one ----
   An item (dataspec) is one file of the project: its name, kind, flags and
   pinned folder. A record the project holds (after project_add_dataspec) is
   the project's: freeing the project frees it. */
typedef struct _project_dataspec t_project_dataspec;

/* A new record, not located and in no category; a null or empty kind is
   taken from the name, else "file". Null without a project or a name. */
KIV_EXPORT t_project_dataspec *project_init_dataspec(object *project, const char *name,
                                                     const char *kind, long isexplicit, long local,
                                                     long toplevel, short folder);
/* The same, then located: a missing file leaves it missing (with the kind
   given, or "file"); a found one takes the found name, the found file's
   kind (when none was given), and changed when local changed. */
KIV_EXPORT t_project_dataspec *project_create_dataspec(object *project, const char *name,
                                                       const char *kind, long isexplicit,
                                                       long local, long toplevel, short folder);
/* An item for the file in the folder: folder 0 is searched (as
   project_create_dataspec); another folder must hold the file, whose kind the
   item takes, pinned to the pinned folder. Null for a folder above 0 or a
   file that is not there. */
KIV_EXPORT t_project_dataspec *project_create_dataspec_forfile(object *project, const char *name,
                                                               short folder, long isexplicit,
                                                               long local, long toplevel,
                                                               short pinned);
/* The item of a patcher held only in memory (folder PROJECT_EMBEDDED_FOLDER),
   named after the project: explicit, local and top-level. */
KIV_EXPORT t_project_dataspec *project_create_dataspec_forjpatcher(object *project,
                                                                   object *patcher);
/* Appends the record to the category of its kind and tells the clients
   ("add"). 0, or -1 when no category takes the kind or the record is held
   already (the caller keeps it then). */
KIV_EXPORT long project_add_dataspec(object *project, t_project_dataspec *item);
/* Frees the record, taking it out of its category first ("delete"). */
KIV_EXPORT void project_free_dataspec(object *project, t_project_dataspec *item);
/* Removes the item: without the remove flag an item other items still need
   only becomes implicit. Implicit items that so lose their last parent go as
   well. */
KIV_EXPORT void project_delete_dataspec(object *project, t_project_dataspec *item, long remove);
/* Where the item's file is: 0 with its name (KIV_PATH_MAX) and folder, and
   *local set to whether the project's own folders found it; else -1. */
KIV_EXPORT long project_locate_dataspec(object *project, t_project_dataspec *item, char *name,
                                        short *folder, long *local);
/* Opens the item's document, or brings it to the front: 1, else 0. */
KIV_EXPORT long project_open_dataspec(object *project, t_project_dataspec *item, long show);
/* The files the item's patcher depends on become implicit items; updating
   gathers them again and removes the implicit items nothing needs. */
KIV_EXPORT void project_add_dependencies_forspec(object *project, t_project_dataspec *item);
KIV_EXPORT void project_update_dependencies_forspec(object *project, t_project_dataspec *item);
/* Locates every item again (after a search folder change). */
KIV_EXPORT void project_update_dataspecs(object *project);
/* What a record holds: its name, kind, PROJECT_ITEM_ flags and folder. */
KIV_EXPORT const char *project_dataspec_getname(t_project_dataspec *item);
KIV_EXPORT const char *project_dataspec_getkind(t_project_dataspec *item);
KIV_EXPORT long project_dataspec_getflags(t_project_dataspec *item);
KIV_EXPORT short project_dataspec_getfolder(t_project_dataspec *item);
/* The item of that name (case ignored), or null. */
KIV_EXPORT t_project_dataspec *project_find_dataspec(object *project, const char *name);

/* Adds a search folder (path name; null or "<none>" an empty slot) at index
   (-1: the end): 0, or -1 when the text names no folder. */
KIV_EXPORT long project_searchpath_doadd(object *project, symbol *path, long recursive, long index,
                                         long enabled, symbol *label);
/* Puts the project folder back as the first search folder. */
KIV_EXPORT void project_searchpath_addself(object *project);
/* Rebuilds the project's cache of its enabled search folders' files. */
KIV_EXPORT void project_searchpath_rebuild(object *project);
/* Finds a file through the project: its items, its search folders, the
   system's search path and the default folder, in that order; with *local
   0 the system's version first. 0 found (*local: found in the project), -1
   not found with the name restored. */
KIV_EXPORT long project_locatefile_flags(object *project, char *name, short *path, t_fourcc *type,
                                         const t_fourcc *types, long count, long *local,
                                         long flags);

/* The category's folder in the project folder ("patchers", "media", ...),
   made when missing; 0 when the project has no folder or no such category. */
KIV_EXPORT short project_getpathforcategory(object *project, const char *category);
/* Copies (and rebuilds the project's file cache) or moves a file into its
   category folder: 0 with the folder in *out, -1 when the source is missing
   or the category folder holds a file of that name already. */
KIV_EXPORT long project_copylocalfile(object *project, const char *category, const char *name,
                                      short source, short *out);
KIV_EXPORT long project_movelocalfile(object *project, const char *category, const char *name,
                                      short source, short *out);
/* Sorts the project folder's item files (every file with force) into their
   category folders: 1 when something moved. A clash with a different file
   in the root moves the root copy into a dated folder in "duplicates"; one
   in another subfolder stays, reported. */
KIV_EXPORT long project_organize(object *project, long force);
/* Organizes when the project organizes itself, else frees its watchers. */
KIV_EXPORT void project_organize_setup(object *project, long force);
/* Consolidating gathers every item's file into its category folder;
   deconsolidating keeps only what the global search path does not
   provide. Files of the folder that belong to no item go to
   "_DeletedItems". With snapshot, asks for a file and writes a zipped
   consolidated copy there. */
KIV_EXPORT void project_consolidate(object *project, long consolidate, long snapshot);
KIV_EXPORT void project_consolidate_files(object *project, long consolidate);
/* Writes a zipped consolidated copy of the project ("NAME.kivzip", the
   extension added when missing) into the folder: 0, or -1 (reported). */
KIV_EXPORT long project_snapshot_tofile(object *project, const char *filename, short folder);
/* The default snapshot name, "NAME_YYYYMMDD_HHMMSS.kivzip" in local time. */
KIV_EXPORT void project_snapshot_name(object *project, char *name, long size);

/* Device projects: the project a device patcher carries inside itself,
   with no folder of its own and the patcher as its embedded top-level item.
   From the device's name, or from the project document the patcher stored
   (null, warned, when the patcher has no "##devicename##"). */
KIV_EXPORT object *project_newfromdevicepatcher(symbol *name, object *patcher);
KIV_EXPORT object *project_newfrompatcherdictionary(object *patcher, t_dictionary *d);
/* Hands the project to the patcher ("embedproject"), freeing a project the
   patcher held before, and adds the patcher's item. */
KIV_EXPORT void project_embed_in_existing_patcher(object *project, object *patcher);
/* 1 when the project is a device's: its patcher is in a host's device or
   carries "##akvd##". */
KIV_EXPORT long project_is_device(object *project);
/* 1 when the project is a device's whose patcher was loaded from a
   collective, which is given back (null otherwise). */
KIV_EXPORT long project_is_frozendevice(object *project, struct _xpcoll **collective);

KIV_END_C

#endif
