// Local (Unix-domain) stream sockets and the user's private runtime folder:
// the stand-in for the local-socket forms the connection layer needs, which
// JUCE 7 lacks. Sockets and the server's token files live in one folder that
// only the effective user can enter (0700); a peer is accepted only when the
// kernel reports the same user id for it. All calls are thread-safe.
#pragma once

#include <string>

namespace kiv::localsocket {

// Paths of 104 characters or more are refused, as on the platforms whose
// socket address is that small.
constexpr size_t kMaxPath = 104;

// The private folder: "$XDG_RUNTIME_DIR/com.orvane.<euid>", or, without a
// runtime folder, "<temp folder>/com.orvane.<euid>". Made 0700 when missing;
// an existing one must be a real folder of the effective user with no access
// for group or others. Empty when no such folder can be had.
std::string runtime_folder();

// The socket path for a local name inside the private folder; empty when the
// folder is missing, the name holds a '/' or is empty, or the path is too long.
std::string path_for_name(const std::string &name);

// Binds and listens on a path, replacing an old socket file there (and only a
// socket). The socket file is made with mode 0600. The descriptor, or -1.
int listen_on(const std::string &path);

// Waits up to timeout_ms for a connection; the accepted descriptor, or -1.
int accept_from(int listen_fd, int timeout_ms);

// Connects with a time-out; the descriptor, or -1.
int connect_to(const std::string &path, int timeout_ms);

// True when the peer of a connected local socket runs as the effective user.
bool peer_is_same_user(int fd);

// Reads up to count bytes, waiting at most timeout_ms in all (negative: no
// limit). The bytes read (fewer at the end of the stream or the time-out), or
// -1 for an error before any byte arrived.
long read_fd(int fd, void *buffer, long count, int timeout_ms);

// Writes all bytes; the count written (fewer only on an error).
long write_fd(int fd, const void *buffer, long count);

}  // namespace kiv::localsocket
