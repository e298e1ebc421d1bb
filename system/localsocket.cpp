// Local stream sockets over AF_UNIX and the private runtime folder (see
// localsocket.h). Descriptors are made close-on-exec so that launched
// processes inherit none of them.

#include "system/localsocket.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kiv::localsocket {

namespace {

// A folder that exists (made 0700 when missing) and that only we can use.
bool private_folder(const std::string &path)
{
    // EEXIST is no failure, since the folder normally remains from an earlier call; the checks
    // below then decide for a new and an old folder alike.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat does not follow a symbolic link, so a link at this path fails the folder test even
    // when it points to a folder.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The mask 077 picks the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused. The mode is not repaired here.
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool fill_address(const std::string &path, sockaddr_un *addr)
{
    // The strict comparison with sun_path keeps one byte for the terminating zero, which the
    // memset below supplies.
    if (path.empty() || path.size() >= kMaxPath || path.size() >= sizeof addr->sun_path)
        return false;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

int wait_for(int fd, short events, int timeout_ms)
{
    pollfd p{fd, events, 0};
    for (;;) {
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

}  // namespace

std::string runtime_folder()
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && *runtime) {
        base = runtime;
    } else {
        const char *tmp = getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    // Stopping at one character keeps a base of "/" from becoming empty.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = base + "/com.orvane." + std::to_string((unsigned long)geteuid());
    return private_folder(folder) ? folder : std::string();
}

std::string path_for_name(const std::string &name)
{
    // "." and ".." hold no slash, yet would name the folder itself or its parent.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    std::string folder = runtime_folder();
    if (folder.empty())
        return {};
    std::string path = folder + "/" + name;
    // With a folder of 40 characters the name may have 62: 40 + 1 + 62 = 103, the longest path
    // accepted.
    return path.size() < kMaxPath ? path : std::string();
}

int listen_on(const std::string &path)
{
    sockaddr_un addr;
    if (!fill_address(path, &addr))
        return -1;
    struct stat st;
    // bind fails on a path that exists, even when nobody listens there any more, so an old socket
    // file has to go first.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return -1;
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The 0700 folder keeps others out between bind and chmod; the process's
    // mask is left alone, since other threads may be making files meanwhile.
    if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int accept_from(int listen_fd, int timeout_ms)
{
    if (listen_fd < 0 || wait_for(listen_fd, POLLIN, timeout_ms) <= 0)
        return -1;
    // An accepted descriptor does not inherit close-on-exec from the listening one, so it is asked
    // for again.
    return accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

int connect_to(const std::string &path, int timeout_ms)
{
    sockaddr_un addr;
    if (!fill_address(path, &addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int r = connect(fd, (sockaddr *)&addr, sizeof addr);
    if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        int err = 0;
        socklen_t len = sizeof err;
        if (wait_for(fd, POLLOUT, timeout_ms) > 0 &&
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            r = 0;
    }
    if (r != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking mode, which write_fd relies on: its send must wait for room, where a
    // non-blocking one would fail and end the write early.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool peer_is_same_user(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials; they are not data the peer sends over the stream.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

long read_fd(int fd, void *buffer, long count, int timeout_ms)
{
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole call, so a peer sending in small pieces can't stretch it: with
    // 1000 ms, a piece arriving after 700 leaves 300 for the rest.
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    long got = 0;
    while (got < count) {
        int wait = -1;
        if (timeout_ms >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            // A negative wait would make poll wait without limit, so a passed deadline must end
            // the loop here.
            if (left.count() <= 0)
                break;
            wait = (int)left.count();
        }
        int ready = wait_for(fd, POLLIN, wait);
        if (ready <= 0)
            break;
        ssize_t n = recv(fd, (char *)buffer + got, (size_t)(count - got), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // An error after some bytes still returns those bytes; a plain end of stream with none
            // gives 0, not -1.
            if (n < 0 && got == 0)
                return -1;
            break;
        }
        got += n;
    }
    return got;
}

long write_fd(int fd, const void *buffer, long count)
{
    long done = 0;
    while (done < count) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would by
        // default end the process. send may take only part: if 60 of 100 bytes go, the next round
        // sends 40 from offset 60.
        ssize_t n = send(fd, (const char *)buffer + done, (size_t)(count - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace kiv::localsocket
