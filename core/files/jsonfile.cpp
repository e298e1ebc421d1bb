// JSON files as dictionaries: the whole file is read and parsed before
// anything is handed back, so an empty, truncated or malformed file gives an
// error and no dictionary; writing goes through replacefile, so the target
// is replaced only once the new file is complete. Any thread that owns the
// dictionary.

#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Documents are text; anything larger than this is not one.
constexpr uint64_t kMaxFile = 1ULL << 30;

void set_why(char *why, const char *text)
{
    if (why)
        snprintf(why, JSONREADER_ERRORSTRING_SIZE, "%s", text);
}

}  // namespace

jsonfile_status jsonfile_load(const char *name, short path, t_dictionary **out, char *why)
{
    *out = nullptr;
    set_why(why, "");
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, READ_PERM) != 0 || !fh)
        return jsonfile_status::missing;
    uint64_t size = 0;
    if (sysfile_geteof(fh, &size) != 0 || size > kMaxFile) {
        sysfile_close(fh);
        set_why(why, "can't read the file");
        return jsonfile_status::unreadable;
    }
    // The size just taken sizes the read, where the text reader would look
    // at the file's entry again for it.
    char **text = (char **)sysmem_newhandle(0);
    uint64_t got = size;
    long err = !text || sysmem_resizehandle(text, size + 1) ? -1 : sysfile_read(fh, &got, *text);
    if (err == KIV_FILEERR_EOF)
        err = 0;
    if (!err && got < size)
        err = sysmem_resizehandle(text, got + 1);
    if (!err)
        (*text)[got] = 0;
    sysfile_close(fh);
    if (err) {
        if (text)
            sysmem_freehandle(text);
        set_why(why, "can't read the file");
        return jsonfile_status::unreadable;
    }
    // The reader wants a terminated text; a zero byte inside would end it
    // early, which makes the file malformed rather than silently shorter.
    size_t length = (size_t)sysmem_handlesize(text);
    length = length ? length - 1 : 0;
    if (strlen(*text) == 0 && length == 0) {
        sysmem_freehandle(text);
        set_why(why, "the file is empty");
        return jsonfile_status::empty;
    }
    if (strlen(*text) != length) {
        sysmem_freehandle(text);
        set_why(why, "the file holds a zero byte");
        return jsonfile_status::notjson;
    }
    t_jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(text);
        set_why(why, "out of memory");
        return jsonfile_status::unreadable;
    }
    atom parsed = {};
    err = jsonreader_parse(reader, *text, &parsed);
    if (err && why)
        jsonreader_errorstring(reader, *text, why);
    object_free(reader);
    sysmem_freehandle(text);
    if (atomisdictionary(&parsed)) {
        if (!err) {
            *out = (t_dictionary *)atom_getobj(&parsed);
            return jsonfile_status::ok;
        }
        object_free(atom_getobj(&parsed));
    } else if (atom_gettype(&parsed) == ATOM_OBJ && atom_getobj(&parsed)) {
        object_free(atom_getobj(&parsed));
    }
    return err ? jsonfile_status::notjson : jsonfile_status::notobject;
}

long jsonfile_read(const char *name, short path, t_dictionary **out)
{
    char why[JSONREADER_ERRORSTRING_SIZE];
    switch (jsonfile_load(name, path, out, why)) {
    case jsonfile_status::ok:
    case jsonfile_status::notobject:
        return 0;
    case jsonfile_status::missing:
        return KIV_ERR_GENERIC;
    default:
        error("%s: %s", name, why);
        return KIV_ERR_GENERIC;
    }
}

JsonFileName::JsonFileName(const char *name)
{
    strncpy(text, name, sizeof text - 1);
    text[sizeof text - 1] = 0;
}

KIV_EXPORT long dictionary_read(const char *filename, short path, t_dictionary **d)
{
    if (!filename || !d)
        return KIV_ERR_INVALID_PTR;
    switch (jsonfile_load(filename, path, d, nullptr)) {
    case jsonfile_status::ok:
        return 0;
    case jsonfile_status::missing:
        error("dictionary_read: can't find %s", filename);
        return KIV_ERR_GENERIC;
    case jsonfile_status::unreadable:
        error("dictionary_read: can't read %s", filename);
        return KIV_ERR_GENERIC;
    default:
        error("dictionary_read: %s is not a JSON dictionary", filename);
        return KIV_ERR_GENERIC;
    }
}

KIV_EXPORT long dictionary_write(t_dictionary *d, const char *filename, short path)
{
    if (!d || !filename)
        return KIV_ERR_INVALID_PTR;
    char full[4096];
    if (path_toabsolutesystempath(path, filename, full) != 0) {
        error("dictionary_write: can't write %s", filename);
        return KIV_ERR_GENERIC;
    }
    t_handle h = nullptr;
    if (dictionary_serializeblob(d, &h) != 0 || !h)
        return KIV_ERR_GENERIC;
    std::string text = *h ? std::string(*h) : std::string();
    sysmem_freehandle(h);
    if (replacefile_write(full, text) != 0) {
        error("dictionary_write: can't write %s", filename);
        return KIV_ERR_GENERIC;
    }
    return 0;
}
