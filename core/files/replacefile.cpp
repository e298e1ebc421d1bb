// Writing a file beside its target and renaming it over (see replacefile.h).
// Any thread; the temporary name is unique (mkstemp), so writers of
// different targets in one folder never meet.

#include "core/internal/files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// fill returns 0 or an errno value and must leave the descriptor open, since it is synced and
// closed here. The target keeps its old content until the rename.
int replacefile_fill(const std::string &native_path, const std::function<int(int fd)> &fill,
                     int mode)
{
    if (native_path.empty())
        return ENOENT;
    std::string folder = ".";
    std::string name = native_path;
    size_t slash = native_path.rfind('/');
    if (slash != std::string::npos) {
        // For a file directly under the root the slash is at 0, and one character is kept so that
        // the folder is "/" and not empty.
        folder = native_path.substr(0, slash ? slash : 1);
        name = native_path.substr(slash + 1);
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp writes the final name into tmp.
    std::string tmp = folder + "/." + name + ".kivsave-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return errno ? errno : EIO;
    int err = fill(fd);
    // Synced before the rename, so that the new name does not come to stand for bytes not yet on
    // disk.
    if (!err && fsync(fd) != 0)
        err = errno;
    if (!err) {
        struct stat old;
        // A negative mode keeps the old file's permissions. A new file gets 0666 less the umask:
        // 022 gives 0644.
        if (mode < 0 && stat(native_path.c_str(), &old) == 0) {
            mode = (int)(old.st_mode & 07777);
        } else if (mode < 0) {
            mode_t mask = umask(0);
            umask(mask);
            mode = (int)(0666 & ~mask);
        }
        if (fchmod(fd, (mode_t)mode & 07777) != 0)
            err = errno;
    }
    if (close(fd) != 0 && !err)
        err = errno;
    if (!err && rename(tmp.c_str(), native_path.c_str()) != 0)
        err = errno;
    if (err)
        unlink(tmp.c_str());
    return err;
}

namespace {

// write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
// repeated.
int write_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            return errno ? errno : EIO;
        if (n > 0)
            done += (size_t)n;
    }
    return 0;
}

}  // namespace

int replacefile_write(const std::string &native_path, const std::string &bytes)
{
    return replacefile_fill(native_path, [&bytes](int fd) { return write_all(fd, bytes); });
}

// The explicit 0600 also overrides wider permissions of an existing file.
int replacefile_write_private(const std::string &native_path, const std::string &bytes)
{
    return replacefile_fill(
        native_path, [&bytes](int fd) { return write_all(fd, bytes); }, 0600);
}
