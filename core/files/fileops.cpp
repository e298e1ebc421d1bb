// File operations by path id: (path id, name) pairs become native paths
// through the path table and answer the system's codes; lookups by name
// resolve symbolic links, a folder copy keeps them as links. Used by every
// module that reads or writes files by path id. Temporary files and the
// remembered existing file are used on the main thread only.

#include "core/files/fileops.h"
#include "core/files/boundedread.h"
#include "core/files/collective.h"

#include "core/files/path.h"
#include "core/files/pathname.h"
#include "core/files/sysfile.h"
#include "system/bundle.h"
#include "kiv/charset.h"
#include "kiv/export.h"
#include "kiv/console.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <atomic>
#include <cctype>
#include <new>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Packs four characters into one number, first character highest: "fold" becomes 0x666F6C64. The
// casts to unsigned char keep a byte above 127 from being sign-extended over the others. The array
// parameter takes only literals of exactly four characters plus the terminator.
constexpr uint32_t fourcc(const char (&s)[5])
{
    return ((uint32_t)(unsigned char)s[0] << 24) | ((uint32_t)(unsigned char)s[1] << 16) |
           ((uint32_t)(unsigned char)s[2] << 8) | (uint32_t)(unsigned char)s[3];
}

}  // namespace

// ---- path ids ----

namespace {

// One copy made by path_copytotempfile, kept as name and folder id so that path_deletetempfiles
// can remove it later.
struct TempFile {
    std::string name;
    short path;
};
std::vector<TempFile> s_path_tempfiles;

// The remembered file that a new file replaces (path_setexistingfile).
std::string g_existing_native;

// Positive ids stand for collectives, which have no native folder; 0 and negative ids go through
// the path table. native_of relies on this and answers an empty path for a collective, so the
// functions built on it fail there instead of touching a wrong file.
bool is_collective(short path) { return path > 0; }

// The native path of a name in a folder; empty when the folder has no
// record. An empty name gives the folder itself.
std::string native_of(short path, const char *name)
{
    if (is_collective(path))
        return std::string();
    std::string folder = path_native(path);
    if (folder.empty())
        return folder;
    if (!name || !*name)
        return folder;
    // The root already ends in a slash, so "/" and "tmp" give "/tmp", while "/home" and "a" give
    // "/home/a".
    if (folder.back() != '/')
        folder += '/';
    return folder + name;
}

// A full name in any style as a native path.
std::string native_of_fullname(const char *name)
{
    if (!name || !*name)
        return std::string();
    char conformed[KIV_PATH_MAX];
    if (path_nameconform(name, conformed, PATH_STYLE_NATIVE, PATH_TYPE_TILDE_BOOT))
        return std::string();
    return conformed;
}

// Answers the folder and name of an existing native item: a folder answers
// itself and an empty name, unless it is a package and packages count as files.
long split_existing(const std::string &native, short *path, char *filename,
                    bool packages_are_files = true)
{
    // Links are resolved before the split, so the folder and name answered are those of the link's
    // target and may differ from what the caller passed.
    std::string target = path_canonical(native);
    fileops_stat st = fileops_statpath(target);
    if (!st.exists)
        return -1;
    fs::path p(target);
    // The name was just resolved and found there, so its folder (itself, or
    // the one holding it) is one without another look.
    if (st.folder && !(packages_are_files && path_ispackagename(p.filename().string()))) {
        short id = path_register_knownfolder(target);
        if (!id)
            return -1;
        *path = id;
        if (filename)
            *filename = 0;
        return 0;
    }
    // Files, and packages counted as files, are answered as the holding folder plus their own
    // name. The outputs are written only once the folder has an id, so a failure leaves them
    // untouched.
    short id = path_register_knownfolder(p.parent_path().string());
    if (!id)
        return -1;
    *path = id;
    if (filename)
        strncpy_zero(filename, p.filename().c_str(), KIV_PATH_MAX);
    return 0;
}

// Times before 1970 are negative in seconds and would turn into huge unsigned dates, so they
// become 0, the same value a missing file reports.
uint64_t to_date(int64_t seconds) { return seconds > 0 ? (uint64_t)seconds : 0; }

long create_native(const std::string &native, t_filehandle *fh)
{
    // This has to be asked before the create call, because afterwards the file is there in either
    // case. A file that already existed keeps its own permission bits and takes nothing from the
    // remembered one.
    bool existed = fileops_statpath(native).exists;
    long err = sysfile_createnative(native.c_str(), fh);
    if (err || existed || g_existing_native.empty())
        return err;
    // A file that replaces a remembered one takes its dates and permission bits.
    struct stat st;
    if (stat(g_existing_native.c_str(), &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        // The results of both calls are ignored: the file has been created and its handle is
        // valid, so failing to carry over dates or permissions does not fail the creation.
        futimens(sysfile_getfd(*fh), times);
        fchmod(sysfile_getfd(*fh), st.st_mode & 07777);
    }
    return 0;
}

}  // namespace

// For items that exist. A name that cannot be converted or found gives -1, and
// path_frompotentialpathname is the variant for files still to be made.
long path_frompathname(const char *name, short *path, char *filename)
{
    if (!path)
        return -1;
    std::string native = native_of_fullname(name);
    return native.empty() ? -1 : split_existing(native, path, filename);
}

long path_frompotentialpathname(const char *name, short *path, char *filename)
{
    if (!path)
        return -1;
    std::string native = native_of_fullname(name);
    if (native.empty())
        return -1;
    // An existing item is answered exactly as path_frompathname would, with links resolved. Only
    // when that fails is the name split as text.
    if (!split_existing(native, path, filename))
        return 0;
    // Not there yet: the folder must exist, the name is what follows it.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // With trailing slashes gone, "/tmp/new/" splits into the folder "/tmp" and the name "new".
    // Left in place, the slash would make the name empty and the folder the one that does not
    // exist yet.
    fs::path p(native);
    std::string folder = p.parent_path().string();
    short id = path_register_native(folder);
    if (!id)
        return -1;
    *path = id;
    if (filename)
        strncpy_zero(filename, p.filename().c_str(), KIV_PATH_MAX);
    return 0;
}

long path_topotentialname(short path, const char *name, char *result, long mustexist)
{
    if (!result)
        return -1;
    *result = 0;
    // The native path serves only for the checks here; the text answered comes from
    // path_fullnameof. path_tonativename is the one that answers the native path itself.
    std::string native = native_of(path, name);
    if (native.empty())
        return -1;
    if (mustexist && !fileops_statpath(native).exists)
        return -1;
    // An empty name is passed on as null, so both ways of saying "the folder itself" take the same
    // route.
    return path_fullnameof(path, name && *name ? name : nullptr, result) ? -1 : 0;
}

long path_topathname(short path, const char *name, char *result)
{
    return path_topotentialname(path, name, result, 1);
}

long path_tonativename(short path, const char *name, char *result, long mustexist)
{
    if (!result)
        return -1;
    *result = 0;
    std::string native = native_of(path, name);
    // A path that does not fit with its terminator is refused instead of cut, since a cut path
    // could name some other file.
    if (native.empty() || native.size() >= KIV_PATH_MAX)
        return -1;
    if (mustexist && !fileops_statpath(native).exists)
        return -1;
    strncpy_zero(result, native.c_str(), KIV_PATH_MAX);
    return 0;
}

// The name is both input and output: it is overwritten with the resolved file name, or emptied
// when the item is a folder. Its buffer therefore needs KIV_PATH_MAX bytes, whatever the length of
// the text passed in.
long path_resolvefile(char *name, short path, short *outpath)
{
    return path_resolvefile_pack(name, path, outpath, 1);
}

long path_resolvefile_pack(char *name, short path, short *outpath, long packagesarefiles)
{
    if (!name || !outpath)
        return -1;
    std::string native = native_of(path, name);
    // When packages do not count as files, a package is answered as a folder: its own id and an
    // empty name.
    return native.empty() ? -1 : split_existing(native, outpath, name, packagesarefiles != 0);
}

long path_fromunicodepathname(const unsigned short *name, short *path, char *filename,
                              long mustexist)
{
    if (!name || !path)
        return -1;
    long length = 0;
    // The input carries no length, so it must end in a zero unit; the count leaves that unit out.
    while (name[length])
        length++;
    long size = 0;
    char *text = charset_unicodetoutf8(name, length, &size);
    if (!text)
        return -1;
    long err = mustexist ? path_frompathname(text, path, filename)
                         : path_frompotentialpathname(text, path, filename);
    // The UTF-8 text is a temporary of this function and is freed on success and failure alike,
    // which is why the lookup's result is held in a variable first.
    sysmem_freeptr(text);
    return err;
}

long path_topotentialunicodename(short path, const char *name, unsigned short **result,
                                 long *length)
{
    if (!result)
        return -1;
    *result = nullptr;
    if (length)
        *length = 0;
    char native[KIV_PATH_MAX];
    // The item need not exist. Both outputs have been cleared by now, so any failure leaves a null
    // result and, when asked for, a length of 0.
    if (path_tonativename(path, name, native, 0))
        return -1;
    long count = 0;
    *result = charset_utf8tounicode(native, &count);
    if (!*result)
        return -1;
    if (length)
        *length = count;
    return 0;
}

long path_toabsolutesystempath(short path, const char *name, char *result)
{
    if (!result)
        return -1;
    *result = 0;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 0))
        return -1;
    // The boot volume is the root here, so the native conversion gives "/"
    // for it and "/Volumes/<volume>" for every other volume.
    if (!strchr(full, ':')) {
        strncpy_zero(result, full, 512);
        return 0;
    }
    return path_nameconform(full, result, PATH_STYLE_SLASH, PATH_TYPE_BOOT) ? -1 : 0;
}

// Finds where an open file lives by asking the kernel: the entry for a descriptor under
// /proc/self/fd is a link to the path it was opened on.
long path_infoforopensysfile(t_filehandle fh, char *filename, short *path)
{
    if (!fh || !path)
        return -1;
    int fd = sysfile_getfd(fh);
    if (fd < 0)
        return -1;
    // The fixed text is 14 characters and an int adds at most 11, so 64 bytes always hold the link
    // name.
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    // Descriptors that are not files on disk have targets such as "pipe:[1234]", which do not
    // start with a slash and have no folder to answer.
    if (ec || target.empty() || target.native()[0] != '/')
        return -1;
    fs::path folder = target.parent_path();
    short id = path_register_native(folder.string());
    if (!id)
        return -1;
    *path = id;
    if (filename)
        strncpy_zero(filename, target.filename().c_str(), KIV_PATH_MAX);
    return 0;
}

// ---- folder iteration ----

// The entries are read straight from the folder's descriptor, which a
// directory stream would first look at for its buffer's size; an entry's kind
// comes with it from the file system, so only a link (or a file system that
// gives no kinds) is looked at.
struct folderstate {
    // Owned by this record but not closed by its destruction: path_closefolder closes it, as does
    // the failure path in path_openfolder.
    int fd;
    // The native folder path, kept to build full item names for the entries that need a stat.
    std::string folder;
    long count;    // items returned plus one
    long folders;  // plain folders returned
    std::unique_ptr<char[]> buffer;
    // The unread part of the buffer runs from at up to filled, both in bytes. Starting with both
    // at 0 makes the first next_entry call read from the folder.
    ssize_t filled = 0, at = 0;
};

// Bytes asked for in one read. It has to hold at least one whole directory record, as getdents64
// fails when the next record does not fit; larger values mean fewer system calls for big folders.
constexpr size_t kFolderBuffer = 32768;

// Starts an iteration: path_foldernextfile then answers one item per call, and path_closefolder
// must end it. Null means there is nothing to close.
t_folderstate *path_openfolder(short path)
{
    std::string folder = native_of(path, nullptr);
    if (folder.empty())
        return nullptr;
    // O_DIRECTORY makes the open fail for anything but a folder, and O_CLOEXEC keeps the
    // descriptor out of programs started while the iteration is running.
    int fd = open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Both allocations use the non-throwing form, so running out of memory reaches the check below
    // with the descriptor still at hand to be closed.
    t_folderstate *state = new (std::nothrow) folderstate{fd, folder, 1, 0, nullptr};
    if (state)
        state->buffer.reset(new (std::nothrow) char[kFolderBuffer]);
    if (!state || !state->buffer) {
        delete state;
        close(fd);
        return nullptr;
    }
    return state;
}

namespace {

// Answers the next raw record, refilling the buffer when it is used up. The pointer leads into
// that buffer, so it is good only until the next call. The end of the folder and a read error both
// answer null.
const struct dirent64 *next_entry(t_folderstate *state)
{
    if (state->at >= state->filled) {
        state->filled = getdents64(state->fd, state->buffer.get(), kFolderBuffer);
        state->at = 0;
        if (state->filled <= 0)
            return nullptr;
    }
    const struct dirent64 *d = (const struct dirent64 *)(state->buffer.get() + state->at);
    // Records differ in length, so the step is the length stored in the record itself, never the
    // size of the struct.
    state->at += d->d_reclen;
    return d;
}

}  // namespace

// Answers 1 with the next item, or 0 at the end. Flag 1 reports packages as plain folders; flag 4
// reports links as themselves instead of as what they point to. The name buffer needs KIV_PATH_MAX
// bytes.
short path_foldernextfile(t_folderstate *state, uint32_t *filetype, char *name, short flags)
{
    if (!state || !name)
        return 0;
    while (const struct dirent64 *d = next_entry(state)) {
        const char *n = d->d_name;
        if (!strcmp(n, ".") || !strcmp(n, "..") || !strcmp(n, ".DS_Store"))
            continue;
        bool folder = d->d_type == DT_DIR;
        // A stat is needed for a link that is to be followed and for file systems that answer an
        // unknown kind. A link under flag 4 needs none: it is reported as a file, which folder
        // already says.
        if (d->d_type != DT_DIR && d->d_type != DT_REG && !(d->d_type == DT_LNK && (flags & 4))) {
            std::string item = state->folder + "/" + n;
            struct stat st;
            // A link whose target is missing fails the stat, but the lstat after it succeeds, so
            // the broken link is still listed, as a file. Only an item that is gone altogether is
            // passed over.
            bool ok = (flags & 4) ? lstat(item.c_str(), &st) == 0 : stat(item.c_str(), &st) == 0;
            if (!ok && lstat(item.c_str(), &st) != 0)
                continue;  // vanished since it was listed
            folder = S_ISDIR(st.st_mode);
        }
        uint32_t type = 0;
        if (folder) {
            size_t len = strlen(n);
            // The length test asks for something before the extension, so "a.kvo" counts and an
            // item named just ".kvo" does not.
            bool kvo = len > 4 && !strcmp(n + len - 4, ".kvo");
            bool package = kvo || path_ispackagename(n);
            if (package && !(flags & 1))
                type = kvo ? fourcc("iLaX") : fourcc("fold");
            else
                type = fourcc("fold");
            // Packages are left out of this count even when flag 1 reports them with the folder
            // type.
            if (!package)
                state->folders++;
        } else {
            t_fourcc registered = 0;
            // A name that matches no registered format keeps type 0; the file is listed all the
            // same.
            if (fileformat_type(n, &registered))
                type = registered;
        }
        if (filetype)
            *filetype = type;
        strncpy_zero(name, n, KIV_PATH_MAX);
        state->count++;
        return 1;
    }
    return 0;
}

void path_closefolder(t_folderstate *state)
{
    // Null is accepted, so a caller may pass on the result of a failed path_openfolder. The state
    // must not be used afterwards.
    if (!state)
        return;
    close(state->fd);
    delete state;
}

// ---- information ----

short path_exists(short path, const char *name)
{
    return fileops_statpath(native_of(path, name)).exists ? 1 : 0;
}

short path_namesfolder(short path, const char *name, long nopackages)
{
    std::string native = native_of(path, name);
    fileops_stat st = fileops_statpath(native);
    if (!st.exists || !st.folder)
        return 0;
    // The name tested comes from the joined path, so the check also works when no name was given
    // and the folder itself is meant.
    if (nopackages && path_ispackagename(fs::path(native).filename().string()))
        return 0;
    return 1;
}

// The common reader behind the single-value functions below. Each output may be null when it is
// not wanted, and the others are set to 0 when the item is missing, so they never keep old values.
long path_getfiledatesandsize(const char *name, short path, uint64_t *created, uint64_t *modified,
                              uint64_t *accessed, uint64_t *size)
{
    fileops_stat st = fileops_statpath(native_of(path, name));
    // Outputs and values are paired by position, so both arrays have to keep the same order.
    uint64_t *outs[] = {created, modified, accessed, size};
    uint64_t values[] = {to_date(st.created), to_date(st.modified), to_date(st.accessed), st.size};
    for (int i = 0; i < 4; ++i)
        if (outs[i])
            *outs[i] = st.exists ? values[i] : 0;
    return st.exists ? 0 : -1;
}

long path_getfilemoddate(const char *name, short path, uint64_t *date)
{
    return path_getfiledatesandsize(name, path, nullptr, date, nullptr, nullptr);
}

long path_getfilecreationdate(const char *name, short path, uint64_t *date)
{
    return path_getfiledatesandsize(name, path, date, nullptr, nullptr, nullptr);
}

long path_getfilesize(const char *name, short path, uint64_t *size)
{
    return path_getfiledatesandsize(name, path, nullptr, nullptr, nullptr, size);
}

long path_getmoddate(short path, uint64_t *date)
{
    // With a null name the path is the folder itself, so this is the folder's own date.
    return path_getfiledatesandsize(nullptr, path, nullptr, date, nullptr, nullptr);
}

long path_setfilemoddate(const char *name, short path, uint64_t date)
{
    std::string native = native_of(path, name);
    if (native.empty())
        return -1;
    // The first slot is the access time, which UTIME_OMIT leaves alone; the second sets the
    // modification time in whole seconds. With no flags given, a symbolic link is followed and its
    // target gets the date.
    struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t)date, 0}};
    return utimensat(AT_FDCWD, native.c_str(), times, 0) ? -1 : 0;
}

// Linux keeps no file type or creator: a file's type is decided from its
// name and content (the file-format registry), so they are taken and not
// stored. The alias marker is whether the name is a symbolic link, which no
// flag can make or undo: a request that differs from the item fails.
long path_setfileinfo(const char *name, short path, t_path_fileinfo *info)
{
    std::string native = native_of(path, name);
    struct stat st;
    if (native.empty() || !info || lstat(native.c_str(), &st) != 0)
        return -1;
    // The item was looked at with lstat, because a stat would describe the target and never show a
    // link.
    bool alias = S_ISLNK(st.st_mode);
    return alias == ((info->flags & PATH_FILEINFO_ALIAS) != 0) ? 0 : -1;
}

long path_setpermissions(short path, const char *name, long mode)
{
    std::string native = native_of(path, name);
    // chmod follows a symbolic link, so the target's permission bits are the ones that change.
    return native.empty() || chmod(native.c_str(), (mode_t)mode) ? -1 : 0;
}

// ---- opening and creating ----

long path_opensysfile(const char *name, short path, t_filehandle *fh, short permission)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    // Entries of collectives are opened by the collective layer.
    if (is_collective(path))
        return collective_opensysfile(name, path, fh);
    std::string native = native_of(path, name);
    // An empty name would stand for the folder itself, which is no file to open.
    if (native.empty() || !name || !*name)
        return -1;
    long err = sysfile_opennative(native.c_str(), permission, fh);
    // The handle is cleared again after an error, so callers can test either the result or the
    // handle.
    if (err)
        *fh = nullptr;
    return err ? -1 : 0;
}

long path_createsysfile(const char *name, short path, uint32_t filetype, t_filehandle *fh)
{
    (void)filetype;  // file types are not stored on this platform
    if (!fh || !name || !*name)
        return -1;
    *fh = nullptr;
    std::string native;
    // With no particular folder given, a name containing slashes is taken as a full pathname and
    // split into folder and leaf. With any other folder id the name is joined to that folder as it
    // stands.
    if ((path == 0 || path == path_getdefault()) && strchr(name, '/')) {
        short folder;
        char leaf[KIV_PATH_MAX];
        // An empty leaf means the name led to an existing folder, where no file can be created.
        if (path_frompotentialpathname(name, &folder, leaf) || !*leaf)
            return -1;
        native = native_of(folder, leaf);
    } else {
        native = native_of(path, name);
    }
    if (native.empty())
        return -1;
    // Goes through create_native, so a new file picks up the dates and permission bits of the file
    // remembered by path_setexistingfile.
    long err = create_native(native, fh);
    if (err)
        *fh = nullptr;
    return err ? -1 : 0;
}

// The memory lasts until the next call, and an empty or null name ends it. Until then
// create_native applies it to each file it newly creates, so a caller should clear it once the
// replacement has been made.
void path_setexistingfile(const char *name, short path)
{
    g_existing_native = name && *name ? native_of(path, name) : std::string();
}

// Puts the content of one file into another within the same folder. Problems with the files
// themselves are posted to the console as well as returned; bad arguments only return -1.
long path_overwritefile(const char *oldname, short path, const char *newname, uint32_t filetype)
{
    (void)filetype;  // file types are not stored on this platform
    if (!oldname || !newname)
        return -1;
    // Source and target would be the same file, so there is nothing to copy.
    if (!strcmp(oldname, newname))
        return 0;
    std::string source = native_of(path, oldname), target = native_of(path, newname);
    if (source.empty() || target.empty())
        return -1;
    if (access(source.c_str(), R_OK)) {
        // errno is still that of the access call just made, so the message carries the actual
        // reason.
        error("%s: error %ld opening file", oldname, (long)kiv_errno_to_fileerr(errno));
        return -1;
    }
    // A target that does not exist yet is fine; only one that exists and cannot be written is
    // refused here, before any content is touched.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK)) {
        error("%s: file is read-only", newname);
        return -1;
    }
    long err = fileops_replacecontent(source, target);
    // The replacement can still be denied after the check above, for instance by the folder's own
    // permissions, and then gives the same message.
    if (err == KIV_FILEERR_ACCESSDENIED || err == KIV_FILEERR_PERMISSION) {
        error("%s: file is read-only", newname);
        return -1;
    }
    if (err) {
        error("%s: error %ld copying file", newname, err);
        return -1;
    }
    return 0;
}

// ---- copying, moving, deleting ----

long path_copyfile(short path, const char *name, short dstpath, const char *newname)
{
    std::string from = native_of(path, name);
    // Without a new name the copy keeps the old one, so only the folder changes.
    std::string to = native_of(dstpath, newname && *newname ? newname : name);
    // The name is required because an empty one would make the whole source folder the thing to
    // copy.
    if (from.empty() || to.empty() || !name || !*name)
        return -1;
    return fileops_copyfile(from, to) ? -1 : 0;
}

long path_movefile(const char *name, short path, short dstpath, const char *newname)
{
    std::string from = native_of(path, name);
    std::string to = native_of(dstpath, newname && *newname ? newname : name);
    if (from.empty() || to.empty() || !name || !*name)
        return -1;
    if (fileops_statpath(to).exists)
        return -1;  // never replaces an item silently
    return fileops_movefile(from, to) ? -1 : 0;
}

// A move within one folder. A slash in the new name is refused, since it would take the file
// somewhere else. As path_movefile never replaces an item, renaming to a name in use fails, the
// file's present name included.
long path_renamefile(const char *name, short path, const char *newname)
{
    if (!newname || !*newname || strchr(newname, '/'))
        return -1;
    return path_movefile(name, path, path, newname);
}

long path_deletefile(const char *name, short path)
{
    // Without a name the path would be that of the folder, and deleting a file must never turn
    // into deleting its folder.
    if (!name || !*name)
        return -1;
    std::string native = native_of(path, name);
    return native.empty() || fileops_delete(native) ? -1 : 0;
}

long path_deletefile_unlink(const char *name, short path)
{
    // The ordinary delete comes first; the direct unlink is only the second try after it has
    // failed.
    if (!path_deletefile(name, path))
        return 0;
    std::string native = native_of(path, name);
    return native.empty() || unlink(native.c_str()) ? -1 : 0;
}

// The common part of the functions that make folders. With fresh set, an existing folder is
// deleted with its contents and made anew; without it, an existing folder is kept and simply
// answered. The parent has to exist, since one level is made.
static long folder_create(short path, const char *name, short *newpath, bool fresh)
{
    // A slash would reach into another folder, so a single name is all that is accepted.
    if (!name || !*name || strchr(name, '/'))
        return -1;
    std::string native = native_of(path, name);
    if (native.empty())
        return -1;
    fileops_stat st = fileops_statpath(native);
    if (st.exists && st.folder && fresh && fileops_deletetree(native))
        return -1;
    if (!st.exists || fresh) {
        // EEXIST is no failure: the folder may have been made by someone else since the look
        // above. The mode is narrowed by the process's umask.
        if (mkdir(native.c_str(), 0777) && errno != EEXIST)
            return -1;
    } else if (!st.folder) {
        // Something that is not a folder already has the name, and it is left alone.
        return -1;
    }
    short id = path_register_native(native);
    if (!id)
        return -1;
    if (newpath)
        *newpath = id;
    return 0;
}

// Keeps an existing folder and its contents; path_createnewfolder is the one that empties it.
long path_createfolder(short path, const char *name, short *newpath)
{
    return folder_create(path, name, newpath, false);
}

long path_createnewfolder(short path, const char *name, short *newpath)
{
    return folder_create(path, name, newpath, true);
}

// An empty name stands for the folder of the id itself, so the id alone is enough to delete a
// whole tree. Files are refused; path_deletefile is for those.
long path_deletefolder(short path, const char *name)
{
    std::string native = native_of(path, name);
    if (native.empty() || !fileops_statpath(native).folder)
        return -1;
    return fileops_deletetree(native) ? -1 : 0;
}

// Makes the destination folder under dstpath and copies the source's contents into it. With merge
// set, items already in the destination stay unless the copy touches them; otherwise folder_create
// starts it empty.
static long folder_copy(short srcpath, short dstpath, const char *name, long subfolders,
                        short *newpath, bool merge)
{
    std::string from = native_of(srcpath, nullptr);
    if (from.empty() || !name || !*name)
        return -1;
    short dest;
    if (folder_create(dstpath, name, &dest, !merge))
        return -1;
    std::string to = native_of(dest, nullptr);
    if (path_canonical(to) == path_canonical(from))
        return -1;
    if (fileops_copytree(from, to, subfolders != 0))
        return -1;
    // Written only after the whole copy has succeeded. After a failed copy the destination folder
    // may exist with part of the contents, and the caller is not given its id.
    if (newpath)
        *newpath = dest;
    return 0;
}

long path_copyfolder(short srcpath, short dstpath, const char *name, long subfolders,
                     short *newpath)
{
    return folder_copy(srcpath, dstpath, name, subfolders, newpath, false);
}

long path_mergefolder(short srcpath, short dstpath, const char *name, long subfolders,
                      short *newpath)
{
    return folder_copy(srcpath, dstpath, name, subfolders, newpath, true);
}

// ---- well-known folders ----

short fileops_folderid(const std::string &native) { return path_register_native(native); }

// An unset or empty HOME falls back to the root, so the paths built on this one are always
// absolute when HOME is.
static std::string home_folder()
{
    const char *home = getenv("HOME");
    return home && *home ? home : "/";
}

// user-dirs.dirs is small: a text over this, or a line over the line bound,
// is no file xdg-user-dirs wrote, and reading it would only cost memory.
static const size_t USERDIRS_MAX_TEXT = 64 * 1024;
// A longer line is passed over by itself and the lines after it still count, whereas a text over
// the other bound is refused as a whole.
static const size_t USERDIRS_MAX_LINE = 4 * 1024;

// The folder one line names when it is `XDG_<KEY>_DIR="..."` (leading blanks
// allowed): "$HOME" alone or followed by "/..." is under the home, "/..." is
// absolute, anything else (unquoted, relative, unterminated) names nothing.
// A backslash takes the next byte as it stands, as xdg-user-dirs writes it.
static bool userdirs_line(std::string_view line, const std::string &want, const char *home,
                          std::string *out)
{
    // Answers the first position at or after i that is not a blank. That may be the end of the
    // line, so each use below tests the bound before reading a character.
    auto skip = [&](size_t i) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return i;
    };
    size_t i = skip(0);
    if (line.compare(i, want.size(), want) != 0)
        return false;
    i = skip(i + want.size());
    // The equals sign has to follow the key directly or after blanks, so a longer key that merely
    // begins with the wanted one is refused here.
    if (i >= line.size() || line[i] != '=')
        return false;
    i = skip(i + 1);
    if (i >= line.size() || line[i] != '"')
        return false;
    ++i;
    std::string path;
    if (line.compare(i, 5, "$HOME") == 0) {
        i += 5;
        // "$HOME" must end right there: "$HOMES/x" would name another variable. A missing home
        // makes the line useless, as nothing could take the variable's place.
        if (!home || !*home || i >= line.size() || (line[i] != '/' && line[i] != '"'))
            return false;
        // The loop below appends what follows, so "$HOME/Desk" with the home "/home/user" becomes
        // "/home/user/Desk".
        path = home;
    } else if (i >= line.size() || line[i] != '/') {
        return false;
    }
    for (; i < line.size() && line[i] != '"'; ++i) {
        // After a backslash the next byte is copied without being tested as a closing quote, so an
        // escaped quote stays part of the name.
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        // The result is handed on as a C string, which a zero byte would cut short into a
        // different path.
        if (line[i] == 0)
            return false;
        path += line[i];
    }
    // The loop ran off the line without a closing quote. The output is written only after this
    // test, so a broken line cannot disturb a folder found on an earlier one.
    if (i >= line.size())
        return false;
    *out = std::move(path);
    return true;
}

// Looks up one key, such as "DESKTOP", in the text of user-dirs.dirs. The text needs no
// terminator, since its size is given. Answers 0 with the folder in result, or -1 with result
// untouched.
long fileops_userdirsfolder(const char *text, long textsize, const char *key, const char *home,
                            char *result, long size)
{
    if (!text || textsize < 0 || (size_t)textsize > USERDIRS_MAX_TEXT || !key || !result ||
        size <= 0)
        return -1;
    const std::string want = std::string("XDG_") + key + "_DIR";
    const std::string_view all(text, (size_t)textsize);
    std::string found;
    bool have = false;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        // The last line may lack its newline and is then read up to the end of the text.
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        // Every line is read: xdg-user-dirs takes the last one for a key.
        if (line.size() <= USERDIRS_MAX_LINE && userdirs_line(line, want, home, &found))
            have = true;
    }
    // The terminator needs a byte too: a buffer of 10 takes a folder name of at most 9 bytes.
    if (!have || found.size() >= (size_t)size)
        return -1;
    memcpy(result, found.c_str(), found.size() + 1);
    return 0;
}

// The text of user-dirs.dirs; empty when it is missing or is no file
// xdg-user-dirs wrote. Start-up asks for the documents folder several times:
// the text last read is taken again while the file's entry is as it was then,
// which rewriting the file changes, but only when the entry's times were
// behind the clock at that reading, since a change in the same tick could
// leave them as they were.
static std::string userdirs_text(const std::string &file)
{
    static std::mutex lock;
    // These strings are never destroyed, so a call made while the program is shutting down still
    // finds them usable.
    static std::string &kept_file = *new std::string(), &kept_text = *new std::string();
    static struct stat kept {};
    struct stat now;
    // Taken before the reading, so a change made between the two shows up as a different entry at
    // the next call and the text is read again.
    if (stat(file.c_str(), &now) != 0)
        return std::string();
    std::lock_guard<std::mutex> hold(lock);
    if (kept_file == file && path_sameentry(kept, now))
        return kept_text;
    std::string text;
    if (boundedread_file(file, USERDIRS_MAX_TEXT, &text) != BoundedRead::ok)
        text.clear();
    bool settled = path_settledentry(now);
    // An empty file name matches no real one, which makes the next call read the file afresh.
    kept_file = settled ? file : std::string();
    kept = now;
    // A file that failed to read is remembered as an empty text, so it is not read again while its
    // entry stays the same.
    kept_text = text;
    return text;
}

// Finds a user folder in three steps: the environment variable, then user-dirs.dirs, then the
// usual name under the home. For "DESKTOP" and "Desktop" these are XDG_DESKTOP_DIR, the line of
// the same name, and "Desktop" in the home folder. Nothing is created, and the folder is not
// checked to exist.
std::string fileops_userfolder(const char *key, const char *usual)
{
    std::string var = std::string("XDG_") + key + "_DIR";
    if (const char *v = getenv(var.c_str()); v && *v)
        return v;
    const std::string home = home_folder();
    const char *config = getenv("XDG_CONFIG_HOME");
    // The file is looked for in XDG_CONFIG_HOME, or in ".config" under the home when that is unset
    // or empty.
    std::string file =
        (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::string text = userdirs_text(file);
    char found[KIV_PATH_MAX];
    if (!text.empty() && fileops_userdirsfolder(text.data(), (long)text.size(), key, home.c_str(),
                                                found, sizeof found) == 0)
        return found;
    return home + "/" + usual;
}

short path_desktopfolder(void)
{
    return fileops_folderid(fileops_userfolder("DESKTOP", "Desktop"));
}
short path_userdocfolder(void)
{
    return fileops_folderid(fileops_userfolder("DOCUMENTS", "Documents"));
}
short path_userfolder(void) { return fileops_folderid(home_folder()); }

// Only works out the name. path_userkivfolder registers the folder and makes it when needed.
std::string fileops_userkivfolder(void)
{
    return fileops_userfolder("DOCUMENTS", "Documents") + "/Kiv 7";
}

static std::string make_userkivfolder(std::string kiv)
{
    std::error_code ec;
    // Makes missing parents as well, and reports no error when the folder is already there.
    fs::create_directories(kiv, ec);
    if (ec) {
        error("could not create '%s' folder in the documents folder (%i)", "Kiv 7",
              (int)kiv_errno_to_fileerr(ec.value()));
        return std::string();
    }
    return kiv;
}

std::string fileops_makeuserkivfolder(const std::string &kiv) { return make_userkivfolder(kiv); }

short path_userkivfolder(void)
{
    // The folder is there in all but a first run: registering it is the one
    // look at it, and only a miss makes it.
    std::string kiv = fileops_userkivfolder();
    if (short id = fileops_folderid(kiv))
        return id;
    // The name comes back empty when the folder could not be made, which has been posted by then,
    // so the answer is 0.
    kiv = make_userkivfolder(kiv);
    return kiv.empty() ? 0 : fileops_folderid(kiv);
}

// Follows XDG_DATA_HOME, with ".local/share" under the home as the fallback. Only the name is
// built; path_sharedkivfolder makes the folder.
std::string fileops_userdatafolder(void)
{
    const char *d = getenv("XDG_DATA_HOME");
    std::string data = d && *d ? std::string(d) : home_folder() + "/.local/share";
    return data + "/Orvane/Kiv 7";
}

// The shared user-data folder of this port is the user's product data
// folder, where packages, prototypes and templates live.
short path_sharedkivfolder(void)
{
    static std::mutex lock;
    static short remembered = 0;
    std::lock_guard<std::mutex> guard(lock);
    // Only a successful answer is remembered. After a failure the value is still 0, so the next
    // call tries again and may post its error again.
    if (remembered)
        return remembered;
    std::string kiv = fileops_userdatafolder();
    std::error_code ec;
    fs::create_directories(kiv, ec);
    if (ec || !fs::is_directory(kiv, ec)) {
        // When creation reported no error but the path is no folder, ec is clear, so ENOTDIR
        // supplies the reason shown.
        error("could not create '%s' folder in the shared folder (%i)", "Kiv 7",
              (int)kiv_errno_to_fileerr(ec ? ec.value() : ENOTDIR));
        return 0;
    }
    remembered = fileops_folderid(kiv);
    return remembered;
}

// An install tree of the application: its program at bin/kiv.
static bool is_application_tree(const fs::path &folder)
{
    std::string program = (folder / "bin" / "kiv").string();
    struct stat st;
    // A folder called "kiv" or a file without execute permission does not count. A link to the
    // program does, because stat follows it.
    return stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(program.c_str(), X_OK) == 0;
}

// Finds the install folder from the place of the running library, first by the expected layout,
// then by searching upwards. Empty when nothing fits.
static std::string application_tree(void)
{
    const std::string &own = path_ownlibrary();
    if (own.empty())
        return std::string();
    // The running code's tree: the library sits in its lib folder.
    fs::path tree = fs::path(own).parent_path().parent_path();
    if (tree.empty())
        return std::string();
    if (is_application_tree(tree))
        return tree.string();
    // A plug-in installed elsewhere: climb towards the root, trying each
    // folder and then the folders in it.
    for (fs::path level = tree.parent_path();; level = level.parent_path()) {
        if (is_application_tree(level))
            return level.string();
        std::error_code ec;
        // Looks one level down only, so the climb stays a matter of listing each folder on the way
        // to the root. An unreadable folder ends its own listing and the climb goes on.
        for (fs::directory_iterator it(level, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            // The tree itself has been tried above. The separate error code keeps one unreadable
            // entry from ending the listing.
            if (it->is_directory(kind) && it->path() != tree && is_application_tree(it->path()))
                return it->path().string();
        }
        // The parent of the root is the root again, so without this test the climb would never
        // end.
        if (level == level.root_path() || level.empty())
            break;
    }
    return std::string();
}

// Result needs KIV_PATH_MAX bytes and is emptied first, so it holds an empty string when the tree
// is not found.
long path_kitf_getapppath(char *result)
{
    if (!result)
        return -1;
    *result = 0;
    std::string tree = application_tree();
    if (tree.empty()) {
        cpost("Could not locate the Kiv executable. The Kiv installation is probably broken.\n");
        return -1;
    }
    strncpy_zero(result, pathname_fromnative(tree, true).c_str(), KIV_PATH_MAX);
    return 0;
}

short path_tempfolder(void)
{
    std::string folder = fileops_tempfolder();
    return folder.empty() ? 0 : fileops_folderid(folder);
}

// ---- temporary copies ----

static std::string unique_name(const std::string &folder, const std::string &suffix)
{
    // Atomic, so two threads asking at once get different numbers.
    static std::atomic<unsigned long> counter{0};
    for (;;) {
        // Process 4321 with the counter at 7 and the suffix ".wav" gives "u43217.wav". A name
        // already in the folder is passed over by counting on. The file itself is not created
        // here.
        std::string n =
            "u" + std::to_string((unsigned long)getpid()) + std::to_string(++counter) + suffix;
        if (!fileops_statpath(folder + "/" + n).exists)
            return n;
    }
}

// Answers the last extension with its dot: "mix.tar.gz" gives ".gz". A name without a dot, a name
// ending in one and a null name all give a lone ".".
static std::string extension_suffix(const char *name)
{
    const char *dot = name ? strrchr(name, '.') : nullptr;
    if (!dot)
        return ".";
    while (*dot == '.')
        ++dot;
    return std::string(".") + dot;
}

// Only proposes a name in the temporary folder. No file is made and none is recorded, so
// path_deletetempfiles does not delete it by name as it does the copies from path_copytotempfile.
long path_tempfilename(const char *extension, char *result, short *outpath)
{
    short temp = path_tempfolder();
    if (!temp || !result)
        return -1;
    std::string ext = extension && *extension ? extension : "";
    // Leading dots are dropped and one is put back below, so "wav" and ".wav" both end up as
    // ".wav".
    while (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    std::string n = unique_name(native_of(temp, nullptr), "." + ext);
    strncpy_zero(result, n.c_str(), KIV_PATH_MAX);
    if (outpath)
        *outpath = temp;
    return 0;
}

long path_copytotempfile(short path, const char *name, short *outpath, char *outname)
{
    short temp = path_tempfolder();
    std::string from = native_of(path, name);
    if (!temp || from.empty() || !name || !*name)
        return -1;
    std::string folder = native_of(temp, nullptr);
    // The copy gets a new name but keeps the extension, since a file's type is decided partly from
    // its name.
    std::string n = unique_name(folder, extension_suffix(name));
    if (fileops_copyfile(from, folder + "/" + n))
        return -1;
    // Recorded only after the copy has succeeded, so the list holds no names that were never made.
    s_path_tempfiles.push_back({n, temp});
    if (outpath)
        *outpath = temp;
    if (outname)
        strncpy_zero(outname, n.c_str(), KIV_PATH_MAX);
    return 0;
}

// Deletes the recorded copies one by one, then clears the list so that a second call does not try
// them again, and removes the folder last, once they are out of it. A copy that cannot be deleted
// is passed over.
void path_deletetempfiles(void)
{
    for (const TempFile &t : s_path_tempfiles)
        path_deletefile(t.name.c_str(), t.path);
    s_path_tempfiles.clear();
    fileops_removetempfolder();
}

// ---- folder records ----

long pathobject_fromstring(t_pathobject *out, const char *fullname)
{
    std::string native = native_of_fullname(fullname);
    return native.empty() ? -1 : pathobject_fromnative(out, native.c_str());
}

// Fills a record on the stack first, so nothing is allocated when the name is bad. The block
// answered comes from sysmem_newptr and belongs to the caller. Null means a bad name or no memory.
t_pathobject *pathobject_newfromstring(const char *fullname)
{
    t_pathobject record{};
    if (pathobject_fromstring(&record, fullname) != 0)
        return nullptr;
    t_pathobject *copy = (t_pathobject *)sysmem_newptr(sizeof(t_pathobject));
    if (copy)
        *copy = record;
    return copy;
}

long pathobject_subfolder(t_pathobject *record, const char *name, t_pathobject *result)
{
    if (!record || !record->folder || !name || !*name || !result)
        return -1;
    // The joined path is built in full before the call, so result may be the same record as the
    // one passed in.
    return pathobject_fromnative(result, (std::string(record->folder->name) + "/" + name).c_str());
}

long pathobject_tempfolder(t_pathobject *out)
{
    std::string folder = fileops_tempfolder();
    return folder.empty() ? -1 : pathobject_fromnative(out, folder.c_str());
}

// ---- bundles ----

// A native item of a bundle as its folder's id and its name; -1 when it is
// missing.
static long bundle_item(const std::string &native, char *outname, short *outpath)
{
    fileops_stat st = fileops_statpath(native);
    if (!st.exists)
        return -1;
    fs::path p(native);
    // The bundle functions answer a folder id and a name, so the id is that of the folder holding
    // the item, not of the bundle.
    short id = path_register_native(p.parent_path().string());
    if (!id)
        return -1;
    if (outpath)
        *outpath = id;
    if (outname)
        strncpy_zero(outname, p.filename().c_str(), KIV_PATH_MAX);
    return 0;
}

// A bundle is a folder here; anything else gives an empty path, which the callers below turn into
// -1.
static std::string bundle_native(const char *name, short path)
{
    std::string native = native_of(path, name);
    return fileops_statpath(native).folder ? native : std::string();
}

long path_getbundleresfile(const char *name, short path, char *outname, short *outpath)
{
    std::string bundle = bundle_native(name, path);
    if (bundle.empty())
        return -1;
    // The resource file is named after the bundle without its extension: "Synth.kvo" leads to
    // "Contents/Resources/Synth.rsrc".
    std::string stem = fs::path(bundle).stem().string();
    return bundle_item(bundle + "/Contents/Resources/" + stem + ".rsrc", outname, outpath);
}

long path_getbundleexecutable(const char *name, short path, char *outname, short *outpath)
{
    std::string bundle = bundle_native(name, path);
    kiv_bundle *b = bundle.empty() ? nullptr : bundle_open(bundle);
    if (!b)
        return -1;
    std::string executable = bundle_executablepath(b);
    // The path has been copied into a string of its own, so the bundle can be released before the
    // path is used, and is released whether or not there was an executable.
    bundle_release(b);
    return executable.empty() ? -1 : bundle_item(executable, outname, outpath);
}

long path_getbundleplist(const char *name, short path, char *outname, short *outpath)
{
    std::string bundle = bundle_native(name, path);
    return bundle.empty() ? -1 : bundle_item(bundle + "/Contents/Info.plist", outname, outpath);
}

// Lists the files directly inside the bundle's Resources folder. The outputs are cleared first, so
// a caller never sees old values. The array comes from sysmem_newptr and is the caller's to free;
// the symbols in it are not.
long path_getbundlenamedresfiles(const char *name, short path, symbol ***names, long *count,
                                 short *respath)
{
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    std::string bundle = bundle_native(name, path);
    if (bundle.empty() || !names || !count)
        return -1;
    std::string resources = bundle + "/Contents/Resources";
    // A bundle without resources is no error: the answer is 0 with a count of 0, and respath is
    // left as it was.
    if (!fileops_statpath(resources).folder)
        return 0;
    std::vector<symbol *> found;
    std::error_code ec;
    for (fs::directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // Subfolders are left out. The names follow the order of the directory, which is not
        // sorted.
        if (!it->is_directory(kind))
            found.push_back(gensym(it->path().filename().c_str()));
    }
    if (respath)
        *respath = path_register_native(resources);
    // Returns before allocating, so an empty list is a null array, never a block of size 0.
    if (found.empty())
        return 0;
    *names = (symbol **)sysmem_newptr((t_ptr_size)(sizeof(symbol *) * found.size()));
    if (!*names)
        return -1;
    // The block was sized for exactly this many symbols. The count is set last, so it is above 0
    // only when the array is filled.
    std::copy(found.begin(), found.end(), *names);
    *count = (long)found.size();
    return 0;
}

// ---- resource forks ----

// Linux files have no resource fork and there is no resource manager: these
// answer failure, as callers of the old file formats expect where forks are
// missing.
long path_createressysfile(const char *, short, uint32_t, t_filehandle *fh)
{
    if (fh)
        *fh = nullptr;
    return -1;
}

long path_openressysfile(const char *, short, t_filehandle *fh, short)
{
    if (fh)
        *fh = nullptr;
    return -1;
}

long path_openresfile(const char *, short, short *refnum, short)
{
    if (refnum)
        *refnum = -1;
    return -1;
}

long path_opendataforkresfile(const char *, short, short *refnum, short)
{
    if (refnum)
        *refnum = -1;
    return -1;
}

// Answers 1 for a name that can stand as a single file name: ASCII letters, digits and the few
// marks listed below. "Deutsch (de)" passes, while "a/b" fails on its slash, so an accepted name
// cannot lead into another folder.
KIV_EXPORT long translation_isplainname(const char *name)
{
    // "." and ".." consist of allowed characters but name folders, so they are refused by
    // themselves. 255 bytes is the usual Linux limit for one file name.
    if (!name || !*name || !strcmp(name, ".") || !strcmp(name, "..") || strlen(name) > 255)
        return 0;
    for (const char *p = name; *p; p++)
        if (!isalnum((unsigned char)*p) && !strchr(" ._()-", *p))
            return 0;
    return 1;
}
