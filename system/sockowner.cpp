// The owner of a loopback TCP peer (see sockowner.h): first through the
// socket-diagnostics netlink family, which looks one socket up by its
// addresses and ports, then, where that is not available, through the text
// tables in /proc/net.

#include "system/sockowner.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv::sockowner {

namespace {

// The peer's socket is the one whose own end is our peer's address and whose
// remote end is our address.
struct Ends {
    sockaddr_storage self{}, peer{};
    int family = 0;
};

bool ends_of(int fd, Ends *e)
{
    socklen_t a = sizeof e->self, b = sizeof e->peer;
    if (getsockname(fd, (sockaddr *)&e->self, &a) != 0 ||
        getpeername(fd, (sockaddr *)&e->peer, &b) != 0)
        return false;
    e->family = e->self.ss_family;
    return (e->family == AF_INET || e->family == AF_INET6) && e->peer.ss_family == e->family;
}

bool is_loopback(const Ends &e)
{
    if (e.family == AF_INET)
        return (ntohl(((const sockaddr_in *)&e.peer)->sin_addr.s_addr) >> 24) == 127;
    return IN6_IS_ADDR_LOOPBACK(&((const sockaddr_in6 *)&e.peer)->sin6_addr);
}

void fill_end(const sockaddr_storage &s, __be16 *port, __be32 *addr)
{
    if (s.ss_family == AF_INET) {
        *port = ((const sockaddr_in *)&s)->sin_port;
        memcpy(addr, &((const sockaddr_in *)&s)->sin_addr, 4);
    } else {
        *port = ((const sockaddr_in6 *)&s)->sin6_port;
        memcpy(addr, &((const sockaddr_in6 *)&s)->sin6_addr, 16);
    }
}

// 1 found (uid set), 0 not found, -1 the family is not available.
int uid_by_netlink(const Ends &e, uid_t *uid)
{
    int nl = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0)
        return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = (__u8)e.family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    fill_end(e.peer, &message.request.id.idiag_sport, message.request.id.idiag_src);
    fill_end(e.self, &message.request.id.idiag_dport, message.request.id.idiag_dst);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    int result = -1;
    if (sendto(nl, &message, sizeof message, 0, (sockaddr *)&kernel, sizeof kernel) ==
        (ssize_t)sizeof message) {
        alignas(nlmsghdr) char buffer[8192];
        pollfd p{nl, POLLIN, 0};
        ssize_t n = poll(&p, 1, 1000) == 1 ? recv(nl, buffer, sizeof buffer, 0) : -1;
        auto *h = (nlmsghdr *)buffer;
        if (n > 0 && NLMSG_OK(h, (size_t)n)) {
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                *uid = ((inet_diag_msg *)NLMSG_DATA(h))->idiag_uid;
                result = 1;
            } else if (h->nlmsg_type == NLMSG_ERROR &&
                       h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                // No such socket is an answer; an unknown request is not.
                int err = -((nlmsgerr *)NLMSG_DATA(h))->error;
                result = err == ENOENT ? 0 : -1;
            }
        }
    }
    close(nl);
    return result;
}

// The same from /proc/net/tcp or tcp6, whose addresses are the raw 32-bit
// words of the address in hexadecimal.
bool uid_by_table(const Ends &e, uid_t *uid)
{
    auto text = [](const sockaddr_storage &s) {
        __be16 port = 0;
        __be32 addr[4] = {};
        fill_end(s, &port, addr);
        char out[64];
        if (s.ss_family == AF_INET)
            snprintf(out, sizeof out, "%08X:%04X", addr[0], ntohs(port));
        else
            snprintf(out, sizeof out, "%08X%08X%08X%08X:%04X", addr[0], addr[1], addr[2], addr[3],
                     ntohs(port));
        return std::string(out);
    };
    std::string own = text(e.peer), remote = text(e.self);
    FILE *f = fopen(e.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6", "re");
    if (!f)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
        char local[64], rem[64];
        unsigned long owner = 0;
        if (sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %lu", local, rem, &owner) == 3 &&
            own == local && remote == rem) {
            *uid = (uid_t)owner;
            found = true;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

bool peer_is_same_user(int fd)
{
    Ends e;
    if (fd < 0 || !ends_of(fd, &e) || !is_loopback(e))
        return false;
    uid_t uid = 0;
    int r = uid_by_netlink(e, &uid);
    if (r < 0)
        r = uid_by_table(e, &uid) ? 1 : 0;
    return r == 1 && uid == geteuid();
}

}  // namespace kiv::sockowner
