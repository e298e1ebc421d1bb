// Dictionaries as JSON files: the whole file is read and parsed before
// anything is handed back, so a truncated or malformed file gives an error
// line and no dictionary; writing goes to a temporary file beside the target
// that replaces it only once it is complete. Main thread or any thread that
// owns the dictionary.

#include "kiv/jpatcher.h"

#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Documents are text; anything larger than this is not one.
constexpr long kMaxFile = 1L << 30;

bool read_whole(const char *path, std::string &out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        if ((long)out.size() > kMaxFile) {
            fclose(f);
            return false;
        }
    }
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace

KIV_EXPORT long dictionary_read(const char *filename, short path, t_dictionary **d)
{
    if (!filename || !d)
        return KIV_ERR_INVALID_PTR;
    *d = nullptr;
    char full[4096];
    if (path_toabsolutesystempath(path, filename, full) != 0) {
        error("dictionary_read: can't find %s", filename);
        return KIV_ERR_GENERIC;
    }
    std::string text;
    if (!read_whole(full, text)) {
        error("dictionary_read: can't read %s", filename);
        return KIV_ERR_GENERIC;
    }
    if (text.find('\0') != std::string::npos) {
        error("dictionary_read: %s is not a JSON dictionary", filename);
        return KIV_ERR_GENERIC;
    }
    t_dictionary *parsed = dictionary_fromjson(text.c_str());
    if (!parsed) {
        error("dictionary_read: %s is not a JSON dictionary", filename);
        return KIV_ERR_GENERIC;
    }
    *d = parsed;
    return 0;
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
    const char *text = *h;
    size_t length = text ? strlen(text) : 0;
    std::string temp = std::string(full) + ".tmp-" + std::to_string((long)getpid());
    long result = KIV_ERR_GENERIC;
    if (FILE *f = fopen(temp.c_str(), "wb")) {
        bool ok = fwrite(text ? text : "", 1, length, f) == length;
        ok = fclose(f) == 0 && ok;
        if (ok && rename(temp.c_str(), full) == 0)
            result = 0;
        else
            remove(temp.c_str());
    }
    sysmem_freehandle(h);
    if (result != 0)
        error("dictionary_write: can't write %s", filename);
    return result;
}
