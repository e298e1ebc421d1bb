/* The document loader: every way of opening a document ends here. A file is
   read by its four-character type: JSON patchers become patchers, message
   text is evaluated, other types are handed on or refused. Around each
   outermost load it keeps the self-load check and the loadbang bracket.
   Entry points answer the loaded object or null and report on the console.
   Main thread only. */
#ifndef KIV_DOCLOADER_H
#define KIV_DOCLOADER_H

#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Ten atoms "#0" to "#9", for documents the user opens. */
KIV_EXPORT void crosshatch(short *outcount, atom *out);
/* Ten atoms for a document's arguments: a unique number (a counter from
   1000), the first nine arguments, integer 0 for the rest; *outcount is
   always 10. */
KIV_EXPORT void argpad(short argc, atom *argv, short *outcount, atom *out);

/* A JSON patcher file to a patcher, in the "box" or the given name space. */
KIV_EXPORT object *jpatcher_load(const char *name, short path, long argc, atom *argv);
KIV_EXPORT object *jpatcher_load_namespace(const char *name, short path, long argc, atom *argv,
                                           symbol *name_space);
/* JSON patcher text to a patcher; no text or length 0 gives an empty one. */
KIV_EXPORT object *jpatcher_load_frombuffer(const char *name, short path, const char *text,
                                            long length, long argc, atom *argv);
KIV_EXPORT object *jpatcher_load_frombuffer_namespace(const char *name, short path,
                                                      const char *text, long length, long argc,
                                                      atom *argv, symbol *name_space);
/* A document dictionary (with its "patcher" entry, changed in place) to a
   patcher. */
KIV_EXPORT object *jpatcher_load_fromdictionary(const char *name, short path, object *d, long argc,
                                                atom *argv);
KIV_EXPORT object *jpatcher_load_fromdictionary_namespace(const char *name, short path, object *d,
                                                          long argc, atom *argv,
                                                          symbol *name_space);
/* JSON patcher text loaded inside its own loadbang bracket. */
KIV_EXPORT object *lowload_jpatcher_frombuffer(const char *text, long length);
/* Hands the next new patcher a table (a t_hashtab) of entries for its
   object extension: that patcher copies them (as references) and clears the
   hand-over; entries flagged 0x200 also reach its sub-patchers. The table
   stays the caller's. Null withdraws a table no patcher has taken. */
KIV_EXPORT void jpatcher_setobexprototype(object *table);
/* The same, handing the patcher made a table of entries for its object
   extension (jpatcher_setobexprototype); the table stays the caller's. */
KIV_EXPORT object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length,
                                                                 object *prototype);

/* Device files: the data of the "ptch" chunk that follows the "ampf" chunk,
   in a new handle the caller frees; 0, or -1 when the file is no device, a
   chunk is cut short or either chunk is missing. */
KIV_EXPORT long loader_loadakvd_tohandle(const char *name, short path, t_handle *out);
/* Writes a device file of the kind ('aaaa', 'mmmm', 'iiii') whose "ptch"
   chunk holds the patcher text, replacing any file of that name whole; 0,
   or -1 when it could not be written. */
KIV_EXPORT long loader_saveakvd(const char *name, short path, t_fourcc kind, const char *patcher,
                                long length);
/* A device's patcher from its "ptch" data (JSON patcher text); the table,
   when given, is handed to the patcher as its object-extension prototype. */
KIV_EXPORT object *lowload_jpatcher_fromakvd_data(symbol *name, const char *data, long length,
                                                  void *table);

/* Loadbangs wait while suspended; the last resume sends the queued ones. */
KIV_EXPORT void loadbang_suspend(void);
KIV_EXPORT void loadbang_resume(void);

/* The document in that file (type 0: asked of the file). */
KIV_EXPORT object *fileload(const char *name, short path);
KIV_EXPORT object *fileload_type(const char *name, short path, t_fourcc type);
KIV_EXPORT object *fileload_extended(const char *name, short path, t_fourcc type, long argc,
                                     atom *argv, short *out);
/* The document with that name on the search path, shown. */
KIV_EXPORT object *stringload(const char *name);
/* A document with arguments padded to ten (argpad). */
KIV_EXPORT object *intload(const char *name, short path, long ignored, short argc, atom *argv,
                           long openastext);

/* The same with a known type; the class symbol and the last flag are ignored. */
KIV_EXPORT object *intload_type(const char *name, short path, t_fourcc type, symbol *classname,
                                short argc, atom *argv, long openastext);
/* The document of that name on the search path (documents, collectives,
   devices and snapshots) with its arguments padded; with the front flag it
   is shown. A collective opens its own patchers and answers null. */
KIV_EXPORT object *nameload(const char *name, short argc, atom *argv, long front);
KIV_EXPORT object *nameload_unique(const char *name, short argc, atom *argv, long front,
                                   long unique);
KIV_EXPORT object *nameload_unique_internal(const char *name, short path, t_fourcc type, short argc,
                                            atom *argv, long front, long unique);
/* The type and folder the next box of an unknown class is loaded from
   (0, 0: search the path). */
KIV_EXPORT void loader_setpath(t_fourcc type, short path);

/* Opens a dropped or named file by its type; before dropload_flushqueue has
   run the file is queued. 1 when handled, 0 when not. */
KIV_EXPORT long dropload(const char *name, short path);
/* Marks the application ready and opens the queued files in arrival order. */
KIV_EXPORT void dropload_flushqueue(void);

/* The document loaded from the file, or the one already open from it, sent
   "vis" to bring its window forward; null when it cannot be loaded. */
KIV_EXPORT object *onecopy_fileload(const char *filename, short path);

KIV_END_C

#endif
