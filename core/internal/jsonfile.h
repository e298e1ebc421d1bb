// JSON files as dictionaries: the one reader of a JSON file into a
// dictionary (documents through dictionary_read, interface and label files,
// snapshots) and the writer of a dictionary to a file. Any thread that owns
// the dictionary.
#ifndef KIV_CORE_FILES_JSONFILE_H
#define KIV_CORE_FILES_JSONFILE_H

#include "kiv/json.h"

typedef struct _dictionary t_dictionary;

enum class jsonfile_status { ok, missing, unreadable, empty, notjson, notobject };

// Reads the whole file and parses it. ok and a new dictionary in *out (the
// caller frees it); otherwise *out is null: the file cannot be opened, cannot
// be read (or is larger than 1 GiB or binary), is empty, is not JSON (a zero
// byte inside counts as malformed) or its top level is not an object. why,
// when given (JSONREADER_ERRORSTRING_SIZE bytes), gets the parser's reason.
jsonfile_status jsonfile_load(const char *name, short path, t_dictionary **out, char *why);

// For the interface loaders: an unreadable, empty or malformed file is
// posted as "<name>: <why>" and gives an error code; a top level that is not
// an object gives 0 and a null *out.
long jsonfile_read(const char *name, short path, t_dictionary **out);

// A file name cut to the 511 characters the loaders keep.
struct JsonFileName {
    explicit JsonFileName(const char *name);
    char text[512];
};

#endif
