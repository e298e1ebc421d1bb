// Bounded reads and all-or-nothing writes of the settings files.

#include "core/files/prefsfile.h"
#include "core/internal/files.h"

#include "core/files/fileops.h"
#include "core/files/path.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

PrefsRead read_text(const std::string &native, std::string *out, size_t limit,
                    prefsfile_stamp *stamp)
{
    // File times come from the coarse clock, read here before the look: a
    // change after the look is stamped in this second or later (unless the
    // clock is set back). Read in user space, it costs no system call.
    struct timespec before = {0, 0};
    if (stamp && clock_gettime(CLOCK_REALTIME_COARSE, &before) != 0)
        before.tv_sec = 0;
    // One look at the entry gives its kind and its size. A name that cannot
    // be looked at counts as missing: the built-in settings stand.
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return PrefsRead::missing;
    if (!S_ISREG(st.st_mode))
        return PrefsRead::unreadable;
    uintmax_t size = (uintmax_t)st.st_size;
    if (size > limit)
        return PrefsRead::toobig;
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return PrefsRead::unreadable;
    out->assign((size_t)size, '\0');
    in.read(out->data(), (std::streamsize)size);
    out->resize((size_t)in.gcount());
    // The look came before the bytes were read, so a change in between makes
    // the next look differ from the stamp.
    if (stamp) {
        stamp->seen = st;
        stamp->settled = st.st_mtim.tv_sec < before.tv_sec;
    }
    return PrefsRead::ok;
}

}  // namespace

PrefsRead prefsfile_readtext(const std::string &native, std::string *out, size_t limit)
{
    return read_text(native, out, limit, nullptr);
}

PrefsRead prefsfile_readjson(const std::string &native, t_dictionary **out, prefsfile_stamp *stamp)
{
    *out = nullptr;
    std::string text;
    PrefsRead r = read_text(native, &text, kPrefsFileMaxBytes, stamp);
    std::string name = fs::path(native).filename().string();
    if (r == PrefsRead::missing)
        return r;
    if (r == PrefsRead::toobig) {
        error("%s: file too big, using the built-in settings (kept as %s.bad)", name.c_str(),
              name.c_str());
        std::error_code ec;
        fs::rename(native, native + ".bad", ec);
        return r;
    }
    if (r != PrefsRead::ok) {
        error("%s: can't read the file, using the built-in settings", name.c_str());
        return r;
    }
    // The reader wants a terminated text; a zero byte inside ends it early,
    // which makes the JSON malformed rather than silently shorter.
    if (text.find('\0') != std::string::npos) {
        r = PrefsRead::malformed;
    } else {
        *out = dictionary_fromjson(text.c_str());
        if (!*out)
            r = PrefsRead::malformed;
    }
    if (r == PrefsRead::malformed) {
        error("%s: not a valid settings file, using the built-in settings (kept as %s.bad)",
              name.c_str(), name.c_str());
        std::error_code ec;
        fs::rename(native, native + ".bad", ec);
    }
    return r;
}

bool prefsfile_unchanged(const std::string &native, const prefsfile_stamp &stamp)
{
    struct stat st;
    return stamp.settled && stat(native.c_str(), &st) == 0 && path_sameentry(stamp.seen, st);
}

void prefsfile_keepaside(const std::string &native)
{
    std::error_code ec;
    fs::copy_file(native, native + ".bad", fs::copy_options::overwrite_existing, ec);
}

long prefsfile_writetext(const std::string &native, const std::string &text)
{
    if (fileops_holds(native, text))
        return 0;
    int err = replacefile_write(native, text);
    return err ? -(long)err : 0;
}

bool prefsfile_absent(const std::string &native)
{
    struct stat st;
    return !native.empty() && lstat(native.c_str(), &st) != 0 && errno == ENOENT;
}

bool prefsfile_tojson(t_dictionary *d, std::string *out)
{
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return false;
    bool ok = false;
    if (jsonwriter_writedictionary(w, d) == 0) {
        t_handle h = nullptr;
        if (jsonwriter_getoutput(w, &h) == 0 && h && *h) {
            out->assign(*h);
            ok = true;
        }
    }
    object_free(w);
    return ok;
}

std::string prefsfile_folder(bool create) { return path_preferences_native(create); }
