/* Writing a file whose name a document gave: the rule every writing object
   follows for names that came in a message. The file stays inside the
   document's folder (or a folder the user chose), never enters the program's
   own folders, never goes through a link, and replaces only a file of the
   writer's own kind. A name the user gave in a save dialog is the user's and
   needs none of this. Main thread. */
#ifndef KIV_DOCFILE_H
#define KIV_DOCFILE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Whether a file already at the name holds what this writer makes (owner is
   the writing object); an empty file is anyone's and is not asked about. */
typedef long (*docfile_isown)(object *owner, const char *content, long size);

/* Writes size bytes at name for the object x. A relative name is taken in
   folder, or in x's document folder when folder is 0 (a folder the user
   chose is passed as its path id; a document from no folder binds its
   names to none, though never into the program's folders or through a
   link). suffixes is a null-ended list: the first is added to a name that
   has none of them; null or empty keeps names as given. label names the
   kind in the console ("PNG picture"). Answers 0 and the full native name
   written in written (writtensize bytes; may be null), or -1 after one
   console line on x that names the file. */
KIV_EXPORT long docfile_write(object *x, const char *name, short folder, const char *label,
                              const char *const *suffixes, docfile_isown isown, const char *bytes,
                              long size, char *written, long writtensize);

KIV_END_C

#endif
