// The bounded whole-file reader: the file is opened without blocking and
// judged by its descriptor, so what is read is what was judged.

#include "core/files/boundedread.h"

#include "kiv/console.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens, checks and reads a file through one descriptor and gives back a single outcome. The size
// from fstat refuses a large file early and reserves memory, while the read loop counts the bytes
// that really arrive. boundedread_report turns an outcome into a console message and says nothing
// for ok or missing.
BoundedRead boundedread_file(const std::string &native, size_t limit, std::string *out)
{
    out->clear();
    int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? BoundedRead::missing : BoundedRead::failed;
    struct stat st;
    BoundedRead result = BoundedRead::ok;
    if (fstat(fd, &st) != 0)
        result = BoundedRead::failed;
    else if (!S_ISREG(st.st_mode))
        result = BoundedRead::not_regular;
    else if ((unsigned long long)st.st_size > limit)
        result = BoundedRead::too_large;
    else
        out->reserve((size_t)st.st_size);
    char buffer[65536];
    while (result == BoundedRead::ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = BoundedRead::failed;
        if (n <= 0)
            break;
        // Catches a file that grew after fstat, before the append, so out never exceeds limit;
        // exactly limit bytes still passes.
        if (out->size() + (size_t)n > limit)
            result = BoundedRead::too_large;
        else
            out->append(buffer, (size_t)n);
    }
    close(fd);
    // A failure midway leaves earlier blocks in out; they are dropped so that text comes only with
    // ok.
    if (result != BoundedRead::ok)
        out->clear();
    return result;
}

void boundedread_report(const char *label, const std::string &native, size_t limit, BoundedRead why)
{
    if (why == BoundedRead::not_regular)
        error("%s: %s: not read: not a regular file", label, native.c_str());
    else if (why == BoundedRead::too_large)
        error("%s: %s: not read: larger than %zu bytes", label, native.c_str(), limit);
    else if (why == BoundedRead::failed)
        error("%s: %s: can't read", label, native.c_str());
}
