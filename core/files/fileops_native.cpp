// File operations on native (POSIX) paths: status, copying, moving and
// deleting files and folder trees, and the per-process temporary-files folder,
// with std::filesystem and plain system calls. Used by the path-id half
// (fileops.cpp) and kernel modules that hold native paths. Symbolic links
// stand for aliases; the temporary folder's name is guarded by its mutex.

#include "core/files/fileops.h"
#include "core/internal/files.h"

#include "core/files/path.h"
#include "core/files/pathname.h"
#include "core/files/sysfile.h"
#include "system/bundle.h"
#include "kiv/charset.h"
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
#include <new>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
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

// The application's identifier; its last part names the temporary folder.
constexpr const char *kAppIdentifier = "com.orvane.Kiv";

long err_of(const std::error_code &ec) { return ec ? kiv_errno_to_fileerr(ec.value()) : 0; }

long err_now() { return kiv_errno_to_fileerr(errno); }

// Copies the bytes of one open descriptor into another.
long copy_fd(int in, int out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return err_now();
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, (size_t)(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return err_now();
            }
            done += w;
        }
    }
}

// Writes the content of source into a new sibling of target and moves it
// over target once complete, with the given permission bits.
long write_beside(const std::string &source, const std::string &target, mode_t mode)
{
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return err_now();
    long copy_err = 0;
    int err = replacefile_fill(
        target,
        [&](int out) {
            copy_err = copy_fd(in, out);
            return copy_err ? (errno ? errno : EIO) : 0;
        },
        (int)(mode & 07777));
    close(in);
    if (copy_err)
        return copy_err;
    return err ? kiv_errno_to_fileerr(err) : 0;
}

bool pid_alive(long pid) { return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM); }

std::mutex g_temp_mutex;
std::string g_temp_folder;

}  // namespace

// ---- native operations ----

bool fileops_holds(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size == text.size();
    if (same) {
        std::string held(text.size(), '\0');
        size_t done = 0;
        while (done < held.size()) {
            ssize_t n = read(fd, held.data() + done, held.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        same = done == held.size() && held == text;
    }
    close(fd);
    return same;
}

fileops_stat fileops_statpath(const std::string &path)
{
    fileops_stat s{};
    // The name's own status first: for all but a link it is already the
    // status of what the name stands for, so only a link costs a second call.
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st))
        return s;
    bool link = S_ISLNK(st.st_mode);
    if (link && stat(path.c_str(), &st))
        return fileops_stat{};
    s = fileops_statentry(st);
    s.link = link;
    return s;
}

fileops_stat fileops_statentry(const struct stat &st)
{
    fileops_stat s{};
    s.exists = true;
    s.folder = S_ISDIR(st.st_mode);
    s.size = s.folder ? 0 : (uint64_t)st.st_size;
    s.created = st.st_ctim.tv_sec;
    s.modified = st.st_mtim.tv_sec;
    s.modified_ns = st.st_mtim.tv_nsec;
    s.accessed = st.st_atim.tv_sec;
    return s;
}

long fileops_copyfile(const std::string &from, const std::string &to)
{
    struct stat st;
    if (stat(from.c_str(), &st))
        return err_now();
    if (S_ISDIR(st.st_mode))
        return kiv_errno_to_fileerr(EISDIR);
    return write_beside(from, to, st.st_mode);
}

long fileops_movefile(const std::string &from, const std::string &to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return err_now();
    // Another volume: copy, then remove the original.
    long err = fileops_copyfile(from, to);
    if (!err && unlink(from.c_str()))
        err = err_now();
    return err;
}

long fileops_delete(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st))
        return err_now();
    if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0)
        return err_now();
    return 0;
}

long fileops_deletetree(const std::string &path)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return kiv_errno_to_fileerr(ENOENT);
    fs::remove_all(path, ec);  // removes links, never follows them
    return err_of(ec);
}

long fileops_copytree(const std::string &from, const std::string &to, bool subfolders)
{
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path &item = it->path();
        fs::path dest = fs::path(to) / item.filename();
        fs::file_status ls = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_symlink(ls)) {
            fs::remove(dest, ec);
            fs::copy_symlink(item, dest, ec);
        } else if (fs::is_directory(ls)) {
            if (!subfolders)
                continue;
            fs::create_directory(dest, ec);
            if (ec)
                break;
            long err = fileops_copytree(item.string(), dest.string(), true);
            if (err)
                return err;
        } else {
            long err = fileops_copyfile(item.string(), dest.string());
            if (err)
                return err;
        }
    }
    return err_of(ec);
}

long fileops_replacecontent(const std::string &source, const std::string &target)
{
    struct stat st;
    mode_t mode = 0666 & ~[] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    if (stat(target.c_str(), &st) == 0)
        mode = st.st_mode;
    return write_beside(source, target, mode);
}

std::string fileops_tempfoldername(const char *identifier)
{
    std::string last = "Frondivox";
    if (identifier && *identifier) {
        const char *dot = strrchr(identifier, '.');
        last = dot ? dot + 1 : identifier;
        if (last.size() >= 21)
            last.resize(19);
    }
    return "temp64-" + last;
}

std::string fileops_tempfolder(void)
{
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    if (!g_temp_folder.empty())
        return g_temp_folder;
    const char *tmp = getenv("TMPDIR");
    // The base carries the user id: the temporary folder is shared by every
    // user, and another user's base must never hold our files.
    fs::path base = fs::path(tmp && *tmp ? tmp : "/tmp") /
                    (fileops_tempfoldername(kAppIdentifier) + "-" + std::to_string(geteuid()));
    std::error_code ec;
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        error("%s: temporary folder not used: it is not a folder of this user", base.c_str());
        return std::string();
    }
    if ((st.st_mode & 077) != 0 && chmod(base.c_str(), 0700) != 0) {
        error("%s: temporary folder not used: others may reach it", base.c_str());
        return std::string();
    }
    // Folders of processes that no longer run are left over from a crash;
    // a running instance's folder is never touched.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        char *rest = nullptr;
        long pid = strtol(n.c_str(), &rest, 10);
        if (rest && !*rest && pid > 0 && pid != (long)getpid() && !pid_alive(pid)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
    fs::path mine = base / std::to_string(getpid());
    // A folder of this pid is from an earlier process that had the same id.
    fs::remove_all(mine, ec);
    if (!fs::create_directory(mine, ec) || ec)
        return std::string();
    chmod(mine.c_str(), 0700);
    g_temp_folder = mine.string();
    return g_temp_folder;
}

void fileops_removetempfolder(void)
{
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    if (g_temp_folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(g_temp_folder, ec);
    g_temp_folder.clear();
}
