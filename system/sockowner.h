// Who owns the other end of a loopback TCP connection. The kernel's socket
// tables know the user of every socket on the machine, as SO_PEERCRED tells it
// for a local socket; this asks them for the peer's socket of an accepted
// connection. Thread-safe.
#pragma once

namespace kiv::sockowner {

// True when the peer socket of a connected loopback TCP descriptor belongs to
// the effective user. False when it belongs to another user, is not on this
// machine, or cannot be found (a peer that has gone already).
bool peer_is_same_user(int fd);

}  // namespace kiv::sockowner
