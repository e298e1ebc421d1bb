/* The file database: the "sqlite" and "sqlite_result" classes that hold a
   named SQLite database and the rows one statement returned, the db_ layer
   through which every caller reads them, the file database "__kivdb__" that a
   scan of the search path fills, and the searches that turn a typed text into
   SQL over it. A database serialises its statements with a lock of its own,
   so any thread may query; the scan and its watches run on a worker thread,
   everything else of the browser on the main thread. */
#ifndef KIV_FILEDB_H
#define KIV_FILEDB_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

struct _dictionary;

/* Opens the database called name (the file at path, in any of the system's
   path forms, or the one of that name already kept when path is null) into
   *db, freeing what *db held; 0, or -1 when no database was made. */
KIV_EXPORT long db_open(symbol *name, const char *path, object **db);
/* Frees *db and sets it to null; 0. */
KIV_EXPORT long db_close(object **db);
/* Formats the SQL into 4096 bytes and runs it; 0 without doing anything for a
   null database, -1 (with "DB: Query Overrun!" in the log) for longer text,
   else the statement's result (0 on success). */
KIV_EXPORT long db_query(object *db, object **result, const char *fmt, ...) KIV_PRINTF(3, 4);
/* Runs the SQL text unchanged; -1 for a null database, else the statement's result. */
KIV_EXPORT long db_query_direct(object *db, object **result, const char *sql);
/* As db_query with the database's reporting ("log") off for the statement;
   longer text is cut to 4095 bytes. */
KIV_EXPORT long db_query_silent(object *db, object **result, const char *fmt, ...) KIV_PRINTF(3, 4);
/* The key of the last inserted row into *id; 0. */
KIV_EXPORT long db_query_getlastinsertid(object *db, long *id);
/* Makes the table with the key column named after it less one trailing "s". */
KIV_EXPORT long db_query_table_new(object *db, const char *table);
/* Adds a column, quietly (an existing column is no error worth a report). */
KIV_EXPORT long db_query_table_addcolumn(object *db, const char *table, const char *column,
                                         const char *type, const char *constraint);
KIV_EXPORT long db_transaction_start(object *db);
KIV_EXPORT long db_transaction_end(object *db);
KIV_EXPORT long db_transaction_flush(object *db);
/* A standing query (sql may be null) in *view; 0, or -1 when none was made. */
KIV_EXPORT long db_view_create(object *db, const char *sql, object **view);
/* Removes *view when both are non-null and sets it to null; 0. */
KIV_EXPORT long db_view_remove(object *db, object **view);
/* The view's current rows into *result (the view keeps them); -1 for a null address. */
KIV_EXPORT long db_view_getresult(object *view, object **result);
/* Sets the view's query; -1 for a null view. */
KIV_EXPORT long db_view_setquery(object *view, const char *sql);
/* Row and field counts; 0 for a null result. */
KIV_EXPORT long db_result_numrecords(object *result);
KIV_EXPORT long db_result_numfields(object *result);
/* Moves to the next row: the result while rows remain, null after the last
   and for a null result. */
KIV_EXPORT void *db_result_nextrecord(object *result);
KIV_EXPORT void db_result_reset(object *result);
KIV_EXPORT void db_result_clear(object *result);
/* The column's name, null past the last one. */
KIV_EXPORT const char *db_result_fieldname(object *result, long field);
/* The field's text, owned by the result; null for NULL and outside the rows. */
KIV_EXPORT const char *db_result_string(object *result, long record, long field);
/* The field read as a number; 0 when it is null or does not start with one. */
KIV_EXPORT long db_result_long(object *result, long record, long field);
KIV_EXPORT float db_result_float(object *result, long record, long field);
/* A date field ("2014-03-05 10:20:30") in the system's seconds; 0 for null. */
KIV_EXPORT uint64_t db_result_datetimeinseconds(object *result, long record, long field);
/* Writes the date of the seconds into text (at least 20 bytes); its length. */
KIV_EXPORT long db_util_datetostring(uint64_t seconds, char *text);
/* Reads a date into *seconds and returns them; 0 for text that is no date. */
KIV_EXPORT uint64_t db_util_stringtodate(const char *text, uint64_t *seconds);

/* Registers the database classes and fetches their methods, once: on the
   first need (a query, a class of the database looked up by name). */
KIV_EXPORT void db_init(void);

/* The file database "__kivdb__", opened (and its tables made) on first use;
   null only when no database can be made. Waits for the scans queued so far
   (the search path's, kivdb_watchfolder's) to end, so a query sees them whole. */
KIV_EXPORT void *kivdb_getdb(void);
/* Starts the scan of the search path on the worker thread and the watches
   of its folders; the main thread only gathers the folders. Again after a
   change of the search path (kivdb_packageschanged). */
KIV_EXPORT void kivdb_init(void);
KIV_EXPORT void kivdb_packageschanged(void);
/* Scans one folder tree now, on the calling thread, into the file database
   (the headless search and the benchmarks); the number of files recorded. */
KIV_EXPORT long kivdb_scanfolder(const char *folder);
/* Scans a folder tree on the worker thread and watches it, as the search
   path's folders are. */
KIV_EXPORT void kivdb_watchfolder(const char *folder);
/* How many scans and rescans have finished (tests wait on it). */
KIV_EXPORT long kivdb_scancount(void);
/* Stops the scan and the watches; the database stays. */
KIV_EXPORT void kivdb_shutdown(void);
/* A headless start: the search path is scanned on the first query, not now. */
KIV_EXPORT void kivdb_initonquery(void);
/* Stops the scan and closes the database, its log merged into its file; the
   next kivdb_getdb opens it again. */
KIV_EXPORT void kivdb_close(void);
/* Copies the folder text into out (2048 bytes), in the system's path form
   when it converts, else as it stands. */
KIV_EXPORT void kivdb_conformpath(const char *in, char *out);

/* Tells the file database that a file was written or removed; the new
   file's id (or -1 when it is not recorded) and 0. */
KIV_EXPORT long kivdb_addfile(const char *name, short path);
KIV_EXPORT long kivdb_removefile(const char *name, short path);

/* Makes the user's "Snippets" folder. */
KIV_EXPORT void snippets_createfolder(void);
/* 1 when the folder is not the "Snippets" folder or inside it. */
KIV_EXPORT long snippets_isoutsidefolder(short path);
/* 1 when a name from a message can name a snippet file in its folder (no
   separator, "..", leading dot or control character), else 0. */
KIV_EXPORT long snippet_nameisvalid(const char *name);

/* Runs a typed search over the file database: the found rows under
   "sqlresult", the normalized text under "optimized" and the values by
   prefix under "elements"; 0, or -1 with the dictionary unchanged. */
KIV_EXPORT long unibrowser_search_dosearch(const char *text, struct _dictionary *results);
/* The completions of the search field's text: 0 (file names) or 1 (tags) on
   success, 1 for mode 2 (collections), -1 on failure and other modes. */
KIV_EXPORT long unibrowser_search_autocomplete_dosearch(long mode, const char *text,
                                                        struct _dictionary *results);

/* One snippet file's information found on the search path, with its
   "identifier", "readonly" and "morlsnippet"; a new dictionary or null. */
KIV_EXPORT struct _dictionary *unibrowser_search_getsnippetdictionary(const char *filename);
/* Snippets by id, by exact name or used object, or by words, into results
   under their file names; 0 when one was found, else -1. */
KIV_EXPORT long unibrowser_search_snippets_dosearch(long identifier, const char *text,
                                                    struct _dictionary *results, long exact);
/* 1 when the database knows a snippet "<name> Example" in a folder that exists. */
KIV_EXPORT long snippet_hasexample(const char *name);
/* The object of the day ("name", "description") into d: the same all day, and
   nothing when no object has an example; 0, or -1 without a database. */
KIV_EXPORT long unibrowser_search_ootd(struct _dictionary *d);

/* Adds to results the collection dictionaries: "factory" and "collections"
   (the user's), and under "packages" one container dictionary ("name",
   "type" "container", "contents") per package that has collections. The
   arrays own their dictionaries. Always -1: callers read the dictionary. */
KIV_EXPORT long unibrowser_search_collection_getall(struct _dictionary *results);
/* The collection names that complete the word (the part before any "@";
   a name matches when it begins with the word or has it after a blank,
   without regard to case): under "sqlresult", a dictionary of the user's
   names ("collections"), the shipped ones ("orvane") and "packages", an
   array of one-entry dictionaries from package name to its names. 1. */
KIV_EXPORT long unibrowser_search_collection_autocomplete(const char *word,
                                                          struct _dictionary *results);

/* Adds the text to the named list ("recent", "favorite") of the class in the
   name space, kept across runs; nonzero when it was added (an empty text or
   one already listed is not). A full "recent" list of 20 takes a new text in
   its first place. */
KIV_EXPORT long objectcollection_addtext(symbol *name_space, symbol *class_name, symbol *list,
                                         symbol *text);
/* The list's texts in order: *count, and when it is above 0 a new array in
   *items that the caller frees with sysmem_freeptr. */
KIV_EXPORT void objectcollection_getitems(symbol *name_space, symbol *class_name, symbol *list,
                                          long *count, symbol ***items);

/* Collections of files, kept one a file "<name>.kivcoll" in the user's
   "Collections" folder. collectionlist_read reads a list file's
   "collections" into a new "collectionlist" (*list); 0, or -1 with *list
   null. collection_getallnames gathers the names of the user's (flag 1),
   the factory (2) and the packages' (4) collections into a new atom array;
   0, or -1 with it null when there is none. The others take names that must
   stay inside the folder (no separator, "..", leading dot or control
   character) and answer 0, or -1 when nothing was written or deleted. */
KIV_EXPORT long collectionlist_read(const char *file, short path, object **list);
KIV_EXPORT long collection_getallnames(object **names, long flags);
/* Writes each file list and query of a dictionary in the list form. */
KIV_EXPORT long collection_updatefromdictionary(struct _dictionary *d);
KIV_EXPORT long collection_deletenamed(const char *name);
/* Writes the new name's file, then deletes the old one. */
KIV_EXPORT long collection_renamenamed(const char *old_name, const char *new_name);
/* The dictionaries of the collections, as collection_getallnames; 0. */
KIV_EXPORT long collection_getalldictionaries(object **dictionaries, long flags);

/* One remembered text of the user history. */
typedef struct _userhistory_entry {
  symbol *text;
  symbol *kind;
  symbol *othertext; /* the empty symbol when none */
  long date;         /* larger for more recent entries of one key */
} t_userhistory_entry;

/* Remembers the text under the key, most recent first: an earlier entry of
   the same text leaves the list. Kept across runs in "userhistory.kivpref". */
KIV_EXPORT void userhistory_add(symbol *key, symbol *text, symbol *kind, symbol *othertext);
/* The entries of the key whose text contains the given text (case counts),
   in list order: *count, and when it is above 0 a new array in *entries that
   the caller frees with sysmem_freeptr. A key never used leaves both as they
   were. */
KIV_EXPORT void userhistory_search(symbol *key, const char *text, long *count,
                                   t_userhistory_entry **entries);
/* Writes the history into the preferences folder; nothing when it is empty. */
KIV_EXPORT void userhistory_save(void);

KIV_END_C

#endif
