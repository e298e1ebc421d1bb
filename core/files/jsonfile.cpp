// Reads a JSON file into a dictionary for the interface loaders.

#include "core/files/jsonfile.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstring>

long jsonfile_read(const char *name, short path, t_dictionary **out)
{
    *out = nullptr;
    t_filehandle fh = nullptr;
    long err = path_opensysfile(name, path, &fh, READ_PERM);
    if (err)
        return err;
    char **text = (char **)sysmem_newhandle(0);
    if (!text) {
        sysfile_close(fh);
        return KIV_ERR_OUT_OF_MEM;
    }
    err = sysfile_readtextfile(fh, text, 0, TEXT_NULL_TERMINATE);
    sysfile_close(fh);
    if (err) {
        sysmem_freehandle(text);
        return err;
    }
    t_jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(text);
        return KIV_ERR_OUT_OF_MEM;
    }
    atom parsed = {};
    err = jsonreader_parse(reader, *text, &parsed);
    if (err) {
        char why[JSONREADER_ERRORSTRING_SIZE];
        why[0] = 0;
        jsonreader_errorstring(reader, *text, why);
        error("%s: %s", name, why);
    }
    object_free(reader);
    sysmem_freehandle(text);
    if (atomisdictionary(&parsed)) {
        *out = (t_dictionary *)atom_getobj(&parsed);
    } else if (atom_gettype(&parsed) == ATOM_OBJ && atom_getobj(&parsed)) {
        object_free(atom_getobj(&parsed));
    }
    return err;
}

JsonFileName::JsonFileName(const char *name)
{
    strncpy(text, name, sizeof text - 1);
    text[sizeof text - 1] = 0;
}
