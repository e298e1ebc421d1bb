// The zip service "kivzlib" (in "nobox"), which collectives ask by class name
// to zip an external's bundle folder and to unzip one again, on libzip.
// "zip" (source, destination) and "unzip" (zip file, destination folder)
// take full names in any style, each as a C string or as a symbol, and
// answer 0 on success, else -1 with a console line. An archive is outside input: every entry name and size is
// checked before anything is written, so no entry lands outside the
// destination folder and the whole unpacks to at most kMaxUnpackedBytes;
// entries are copied in bounded pieces, and one that unpacks to more than it
// states is cut off and removed. Main thread.

#include "system/kivzlib.h"

#include "core/internal/callcast.h"
#include "core/values/symbol.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "core/base/dynlib.h"

#include <zip.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// libzip, loaded with the first zip or unzip rather than at start-up: only
// collectives use it, and it brings libcrypto and libbz2 with it.
struct zip_calls {
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_dir_add) dir_add;
    decltype(&::zip_source_file) source_file;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_stat_index) stat_index;
};

const zip_calls *zip_load()
{
    static zip_calls c;
    static const bool loaded = [] {
        void *lib = dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
        bool ok = lib && dynlib_resolve(lib, "zip_open", &c.open) &&
                  dynlib_resolve(lib, "zip_close", &c.close) &&
                  dynlib_resolve(lib, "zip_discard", &c.discard) &&
                  dynlib_resolve(lib, "zip_strerror", &c.strerror) &&
                  dynlib_resolve(lib, "zip_dir_add", &c.dir_add) &&
                  dynlib_resolve(lib, "zip_source_file", &c.source_file) &&
                  dynlib_resolve(lib, "zip_file_add", &c.file_add) &&
                  dynlib_resolve(lib, "zip_source_free", &c.source_free) &&
                  dynlib_resolve(lib, "zip_fopen_index", &c.fopen_index) &&
                  dynlib_resolve(lib, "zip_fread", &c.fread) &&
                  dynlib_resolve(lib, "zip_fclose", &c.fclose) &&
                  dynlib_resolve(lib, "zip_get_num_entries", &c.get_num_entries) &&
                  dynlib_resolve(lib, "zip_get_name", &c.get_name) &&
                  dynlib_resolve(lib, "zip_stat_index", &c.stat_index);
        if (!ok)
            error("kivzlib: zip archives need libzip: %s", dlerror());
        return ok;
    }();
    return loaded ? &c : nullptr;
}

// The most an archive may unpack to, all entries together: a bundle or a
// lesson with its movies is far smaller, and a hostile archive of a few
// kilobytes can claim (or hold) terabytes.
constexpr zip_uint64_t kMaxUnpackedBytes = zip_uint64_t(1) << 30;

struct t_kivzlib {
    object ob;
};

kivclass *g_kivzlib_class = nullptr;

void *kivzlib_new(symbol *, long, atom *) { return object_alloc(g_kivzlib_class); }

// Callers pass names either way: the service's callers outside the kernel
// pass C strings, the kernel's own callers symbols.
std::string native(const void *name)
{
    const char *text = !name                   ? nullptr
                       : symbol_isrecord(name) ? ((const symbol *)name)->name
                                               : (const char *)name;
    if (!text || !*text)
        return {};
    char out[2048] = {};
    if (path_nameconform(text, out, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0)
        return text;
    return out;
}

// Adds the file or folder at source under the name in the archive.
bool add_tree(zip_t *z, const fs::path &source, const std::string &name)
{
    const zip_calls *zl = zip_load();
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        if (zl->dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return false;
        for (const auto &child : fs::directory_iterator(source, ec))
            if (!add_tree(z, child.path(), name + "/" + child.path().filename().string()))
                return false;
        return !ec;
    }
    zip_source_t *src = zl->source_file(z, source.c_str(), 0, -1);
    if (!src)
        return false;
    if (zl->file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zl->source_free(src);
        return false;
    }
    return true;
}

long kivzlib_zip(t_kivzlib *, const void *source, const void *destination)
{
    const fs::path from = native(source), to = native(destination);
    const zip_calls *zl = from.empty() || to.empty() ? nullptr : zip_load();
    if (!zl)
        return -1;
    int err = 0;
    zip_t *z = zl->open(to.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        error("kivzlib: can't create %s (error %d)", to.c_str(), err);
        return -1;
    }
    if (!add_tree(z, from, from.filename().string())) {
        error("kivzlib: can't add %s: %s", from.c_str(), zl->strerror(z));
        zl->discard(z);
        return -1;
    }
    if (zl->close(z) != 0) {
        error("kivzlib: can't write %s: %s", to.c_str(), zl->strerror(z));
        zl->discard(z);
        return -1;
    }
    return 0;
}

// Copies the entry to target, at most `stated` bytes: an entry that holds
// more than its directory says is refused and its file removed.
bool copy_entry(zip_t *z, zip_uint64_t index, zip_uint64_t stated, const fs::path &target,
                const char *archive)
{
    const zip_calls *zl = zip_load();
    zip_file_t *f = zl->fopen_index(z, index, 0);
    if (!f)
        return false;
    FILE *out = fopen(target.c_str(), "wb");
    bool ok = out != nullptr, overlong = false;
    zip_uint64_t written = 0;
    char buf[65536];
    while (ok) {
        zip_int64_t n = zl->fread(f, buf, sizeof buf);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if ((zip_uint64_t)n > stated - written) {
            overlong = true;
            ok = false;
            break;
        }
        written += (zip_uint64_t)n;
        ok = fwrite(buf, 1, (size_t)n, out) == (size_t)n;
    }
    if (out && fclose(out) != 0)
        ok = false;
    zl->fclose(f);
    if (overlong)
        error("kivzlib: %s: entry %s unpacks to more than the %llu bytes it states", archive,
              target.filename().c_str(), (unsigned long long)stated);
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

long kivzlib_unzip(t_kivzlib *, const void *zipfile, const void *folder)
{
    const fs::path from = native(zipfile), to = native(folder);
    const zip_calls *zl = from.empty() || to.empty() ? nullptr : zip_load();
    if (!zl)
        return -1;
    int err = 0;
    zip_t *z = zl->open(from.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        error("kivzlib: can't open %s (error %d)", from.c_str(), err);
        return -1;
    }
    const zip_int64_t count = zl->get_num_entries(z, 0);
    std::vector<std::string> names;
    std::vector<zip_uint64_t> sizes;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; i++) {
        const char *name = zl->get_name(z, (zip_uint64_t)i, ZIP_FL_ENC_GUESS);
        if (!name || !xpcoll_entrynameissafe(name)) {
            error("kivzlib: %s: entry name %s would leave the destination folder", from.c_str(),
                  name ? name : "(none)");
            zl->discard(z);
            return -1;
        }
        zip_stat_t st;
        if (zl->stat_index(z, (zip_uint64_t)i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxUnpackedBytes - total) {
            error("kivzlib: %s: entries unpack to more than %llu bytes", from.c_str(),
                  (unsigned long long)kMaxUnpackedBytes);
            zl->discard(z);
            return -1;
        }
        total += st.size;
        names.emplace_back(name);
        sizes.push_back(st.size);
    }
    std::error_code ec;
    long result = 0;
    for (size_t i = 0; i < names.size() && !result; i++) {
        const std::string &name = names[i];
        const fs::path target = to / name;
        if (name.back() == '/') {
            fs::create_directories(target, ec);
        } else {
            fs::create_directories(target.parent_path(), ec);
            if (!copy_entry(z, i, sizes[i], target, from.c_str()))
                result = -1;
        }
        if (ec || result) {
            error("kivzlib: can't write %s", target.c_str());
            result = -1;
        }
    }
    zl->discard(z);
    return result;
}

}  // namespace

void kivzlib_initclass(void)
{
    if (class_getifloaded(_sym_nobox, gensym("kivzlib")))
        return;
    kivclass *c = class_new("kivzlib", as_method(kivzlib_new), nullptr, sizeof(t_kivzlib), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    g_kivzlib_class = c;
    class_addmethod(c, as_method(kivzlib_zip), "zip", ATOM_CANT, 0);
    class_addmethod(c, as_method(kivzlib_unzip), "unzip", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
}
