/* Dictionaries read from and written to JSON files, the form of documents,
   snapshots and settings. Any thread that owns the dictionary. */
#ifndef KIV_JSONFILE_H
#define KIV_JSONFILE_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Dictionaries as JSON files: 0, or an error with a console line (nothing
   is kept from a file that does not read whole). */
KIV_EXPORT long dictionary_read(const char *filename, short path, t_dictionary **d);
KIV_EXPORT long dictionary_write(t_dictionary *d, const char *filename, short path);

KIV_END_C

#endif
