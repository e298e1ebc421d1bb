// The check and the write behind every file a document names for a writing
// object: the name gets the kind's suffix, stays inside the document's folder
// and out of the program's folders, goes through no link, and replaces only a
// file of the object's own kind (the name alone proves nothing). The folder
// is walked one component at a time from the document's folder with
// O_NOFOLLOW, and the bytes land in a new file beside the target that is
// renamed over it, so nothing swapped in after the check is ever followed.
// Main thread.

#include "core/internal/files.h"

#include "core/files/path.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/sysmem.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary name must stay below the file system's 255 bytes a name.
constexpr size_t kMaxTempStem = 200;

bool ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != tolower((unsigned char)tail[i]))
            return false;
    return true;
}

// A descriptor that closes itself.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    void reset(int to)
    {
        if (fd >= 0)
            close(fd);
        fd = to;
    }
};

// The full native name for a name given in a message.
std::string resolve(const char *name, short folder)
{
    char out[KIV_PATH_MAX] = "";
    // A native absolute name is taken as it is; the folder resolves a
    // relative name and the system's own full names ("Root:/a").
    short in = folder;
    char leaf[KIV_PATH_MAX] = "";
    if (name[0] == '/')
        snprintf(out, sizeof out, "%s", name);
    else if (strstr(name, ":/") ? path_frompotentialpathname(name, &in, leaf) != 0 ||
                                      path_toabsolutesystempath(in, leaf, out) != 0
                                : path_toabsolutesystempath(folder, name, out) != 0)
        return "";
    return std::filesystem::path(out).lexically_normal().string();
}

std::string without_trailing_slash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Whether path is folder or lies below it; *rest is what follows the folder.
bool below(const std::string &path, const std::string &folder, std::string *rest)
{
    if (folder.empty())
        return false;
    if (folder == "/") {
        *rest = path.size() > 1 ? path.substr(1) : "";
        return path[0] == '/';
    }
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    if (path.size() == folder.size()) {
        rest->clear();
        return true;
    }
    if (path[folder.size()] != '/')
        return false;
    *rest = path.substr(folder.size() + 1);
    return true;
}

bool inside(const std::string &path, const std::string &folder)
{
    std::string rest;
    return below(path, folder, &rest);
}

// The program's own folders, canonical: its resources, its support folder,
// its externals and the folder of the program itself. A folder that holds
// the user's home (a program found at "/" or in the home itself, as in a
// broken install) is too wide to be the program's and is left out.
std::vector<std::string> program_folders()
{
    const char *home_env = getenv("HOME");
    std::string home = home_env && *home_env ? path_canonical(home_env) : std::string();
    std::vector<std::string> out;
    auto add = [&out, &home](const std::string &native) {
        if (native.empty())
            return;
        std::string folder = without_trailing_slash(path_canonical(native));
        if (folder != "/" && (home.empty() || !inside(home, folder)))
            out.push_back(folder);
    };
    add(path_native(path_getapppath()));
    if (path_getsupportpath())
        add(path_native(path_getsupportpath()));
    std::string root = path_native(path_contentspath());
    if (!root.empty()) {
        add(root + "/lib/kiv");
        add(root + "/bin");
    }
    return out;
}

enum class Walk { ok, link, failed };

// Opens each folder of rel ("a/b") below the open folder at, never through
// a link.
Walk walk_down(int at, const std::string &rel, Fd *out)
{
    out->reset(dup(at));
    size_t from = 0;
    while (out->fd >= 0 && from < rel.size()) {
        size_t end = rel.find('/', from);
        std::string part =
            rel.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? rel.size() : end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return Walk::failed;  // a normalised name keeps ".." only above the root
        int next = openat(out->fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st;
            bool link = fstatat(out->fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode);
            return link ? Walk::link : Walk::failed;
        }
        out->reset(next);
    }
    return out->fd >= 0 ? Walk::ok : Walk::failed;
}

// The content of the regular file leaf in the open folder, read without
// following a link; false when it cannot be read.
bool read_leaf(int dir, const std::string &leaf, std::string *content)
{
    Fd f;
    f.reset(openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (size_t)st.st_size > kOwnfileMaxJudged)
        return false;
    content->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (content->size() + (size_t)n > kOwnfileMaxJudged)
            return false;
        content->append(buffer, (size_t)n);
    }
}

// Writes the bytes to a new hidden file in the open folder and renames it
// over leaf; mode, when not negative, gives the permission bits. 0 or errno.
int write_beside(int dir, const std::string &leaf, const std::string &bytes, int mode)
{
    static std::mt19937 random{std::random_device{}()};
    std::string stem = "." + leaf.substr(0, kMaxTempStem) + ".kivsave-";
    std::string tmp;
    Fd f;
    for (int tries = 0; tries < 100 && f.fd < 0; tries++) {
        char tag[16];
        snprintf(tag, sizeof tag, "%08x", (unsigned)random());
        tmp = stem + tag;
        f.reset(
            openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (f.fd < 0 && errno != EEXIST)
            return errno ? errno : EIO;
    }
    if (f.fd < 0)
        return EEXIST;
    int err = 0;
    for (size_t done = 0; !err && done < bytes.size();) {
        ssize_t n = write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            err = errno ? errno : EIO;
        else if (n > 0)
            done += (size_t)n;
    }
    if (!err && fsync(f.fd) != 0)
        err = errno;
    if (!err && mode >= 0 && fchmod(f.fd, (mode_t)mode & 07777) != 0)
        err = errno;
    int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0 && !err)
        err = errno;
    if (!err && renameat(dir, tmp.c_str(), dir, leaf.c_str()) != 0)
        err = errno;
    if (err)
        unlinkat(dir, tmp.c_str(), 0);
    return err;
}

// What the documents of one folder have written this run: the files they
// made and the bytes by which they grew the disk (a file replaced by a
// larger one counts the difference), so a document that writes without end
// stops at a bound instead of filling the disk. Keyed by the document's
// folder, canonical; main thread.
struct Written {
    long files = 0;
    uint64_t bytes = 0;
    bool told = false;  // the console has said so once
};
std::map<std::string, Written> g_written;

// Whether the folder's documents may write this much more: false, with one
// console line for the folder, past the bound.
bool within_budget(object *x, const std::string &folder, const std::string &native, bool made,
                   uint64_t growth)
{
    Written &w = g_written[folder];
    if (w.files + (made ? 1 : 0) <= kOwnfileMaxFiles && w.bytes + growth <= kOwnfileMaxBytes)
        return true;
    if (!w.told)
        object_error(x,
                     "%s: not written: the documents of %s wrote %ld files and %llu bytes this "
                     "run, their most; more are refused until the program starts again",
                     native.c_str(), folder.c_str(), w.files, (unsigned long long)w.bytes);
    w.told = true;
    return false;
}

void spend_budget(const std::string &folder, bool made, uint64_t growth)
{
    Written &w = g_written[folder];
    w.files += made ? 1 : 0;
    w.bytes += growth;
}

}  // namespace

bool ownfile_ismidi(const std::string &content) { return content.compare(0, 4, "MThd") == 0; }

bool ownfile_isseqtext(const std::string &content)
{
    for (unsigned char c : content)
        if (!isdigit(c) && !strchr(" \t\r\n;-", c))
            return false;
    return true;
}

bool ownfile_isdictjson(const std::string &content)
{
    if (content.empty() || content.find('\0') != std::string::npos)
        return false;
    t_dictionary *d = dictionary_new();
    bool own = false;
    if (d && dictionary_deserializeblob(d, 0, content.c_str()) == 0) {
        t_handle h = nullptr;
        if (dictionary_serializeblob(d, &h) == 0 && h && *h)
            own = content == *h;
        if (h)
            sysmem_freehandle(h);
    }
    if (d)
        object_free(d);
    return own;
}

std::string ownfile_write(object *x, const char *name, short folder, const ownfile_kind &kind,
                          const ownfile_maker &make)
{
    if (!name || !*name)
        return "";
    std::string native = resolve(name, folder ? folder : path_getdefault());
    if (native.empty() || native.back() == '/') {
        object_error(x, "%s: can't create", name);
        return "";
    }
    bool suffixed = false;
    for (const char *const *s = kind.suffixes; *s && !suffixed; s++)
        suffixed = ends_with(native, *s);
    if (!suffixed && kind.suffixes[0])
        native += kind.suffixes[0];
    std::filesystem::path target(native);
    std::string leaf = target.filename().string();
    std::string parent = without_trailing_slash(target.parent_path().string());

    // A patcher from no folder was typed by the user: its names are bound to
    // no folder, though still kept out of the program's and off links.
    bool bound = folder != 0;
    std::string root = bound ? without_trailing_slash(path_native(folder)) : "";
    std::string rootcanon = bound ? without_trailing_slash(path_canonical(root)) : "";
    Fd dir;
    if (bound) {
        std::string rel;
        if (root.empty() || (!below(parent, root, &rel) && !below(parent, rootcanon, &rel))) {
            object_error(x, "%s: not written: outside the document's folder", native.c_str());
            return "";
        }
        Fd top;
        top.reset(open(rootcanon.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Walk w = top.fd < 0 ? Walk::failed : walk_down(top.fd, rel, &dir);
        if (w == Walk::link) {
            object_error(x, "%s: not written: the name goes through a link", native.c_str());
            return "";
        }
        if (w != Walk::ok) {
            object_error(x, "%s: can't create", native.c_str());
            return "";
        }
    } else {
        dir.reset(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd < 0) {
            object_error(x, "%s: can't create", native.c_str());
            return "";
        }
    }

    // The program's folders are the program's, even when writable; only a
    // document that lives in one (one the program ships) writes there.
    std::string place = without_trailing_slash(path_canonical(parent)) + "/" + leaf;
    for (const std::string &own : program_folders())
        if (inside(place, own) && !(bound && inside(rootcanon, own))) {
            object_error(x, "%s: not written: inside the program's folders", native.c_str());
            return "";
        }

    struct stat st;
    bool exists = fstatat(dir.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        object_error(x, "%s: not written: the name is a link", native.c_str());
        return "";
    }
    if (exists) {
        std::string content;
        bool own = S_ISREG(st.st_mode) && read_leaf(dir.fd, leaf, &content) &&
                   (content.empty() || kind.is_own(native, content));
        if (!own) {
            object_error(x, "%s: not replaced: the file there is not a %s file", native.c_str(),
                         kind.label);
            return "";
        }
    }
    std::string bytes;
    if (!make(native, &bytes))
        return "";
    const uint64_t before = exists ? (uint64_t)st.st_size : 0;
    const uint64_t growth = bytes.size() > before ? bytes.size() - before : 0;
    if (bound && !within_budget(x, rootcanon, native, !exists, growth))
        return "";
    if (write_beside(dir.fd, leaf, bytes, exists ? (int)(st.st_mode & 07777) : -1) != 0) {
        object_error(x, "%s: can't create", native.c_str());
        return "";
    }
    if (bound)
        spend_budget(rootcanon, !exists, growth);
    return native;
}
