// Reading a JSON file of the application's folders into a dictionary, for the
// loaders of interface files (labels, the interface definition). Main thread.
#ifndef KIV_CORE_FILES_JSONFILE_H
#define KIV_CORE_FILES_JSONFILE_H

typedef struct _dictionary t_dictionary;

// Reads the file and parses it. A parse error is posted as "<name>: <why>"
// and returned; *out is a new dictionary when the top level was an object
// (the caller frees it), null otherwise.
long jsonfile_read(const char *name, short path, t_dictionary **out);

// A file name cut to the 511 characters the loaders keep.
struct JsonFileName {
    explicit JsonFileName(const char *name);
    char text[512];
};

#endif
