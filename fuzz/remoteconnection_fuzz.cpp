// A connection's readers on bytes from a peer over a real local socket: the
// line reader a server uses for the proof line and the message reader after
// it. Any input reads as lines and messages or fails cleanly; a line never
// grows past the header bound and content never past the content bound.

#include "kiv/atom.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/remote.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr long kMaxLine = 64 * 1024;
constexpr long kMaxContent = 16 * 1024 * 1024;
constexpr size_t kMaxInput = 512 * 1024;  // fits the socket's buffer
int g_listen = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char base[] = "/tmp/kiv-remoteconnection-XXXXXX";
    if (!mkdtemp(base))
        abort();
    setenv("XDG_RUNTIME_DIR", base, 1);
    std::string folder =
        std::string(base) + "/com.orvane." + std::to_string((unsigned long)geteuid());
    mkdir(folder.c_str(), 0700);
    kiv_startup();
    kivremote_init();
    std::string path = folder + "/fuzzconn";
    g_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (g_listen < 0 || bind(g_listen, (sockaddr *)&a, sizeof a) != 0 || listen(g_listen, 4) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    void *conn = object_new(gensym("nobox"), gensym("tcpconnection"));
    if (!conn || object_method(conn, gensym("connect"), gensym("fuzzconn")) != nullptr)
        abort();
    int peer = accept(g_listen, nullptr, nullptr);
    if (peer < 0)
        abort();
    int buffer = 1 << 20;
    setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            abort();
        sent += (size_t)n;
    }
    shutdown(peer, SHUT_WR);  // the peer says no more: reads end, never wait

    // The first line, as a server reads the proof line.
    char *line = nullptr;
    long length = -1;
    long err = (long)object_method(conn, gensym("readline"), &line, &length);
    if (!line || length < 0 || length > kMaxLine || line[length] != 0 || (err != 0 && err != -1))
        abort();
    sysmem_freeptr(line);

    for (int i = 0; i < 8; ++i) {
        symbol *s = nullptr;
        long argc = -1, flags = -1, contentlength = -1;
        atom *argv = nullptr;
        char *content = nullptr;
        err = kivremote_readmessage(conn, &s, &argc, &argv, &flags, &contentlength, &content);
        if (err != 0) {
            if (argc != 0 || argv || content || contentlength != 0)
                abort();  // a failure hands nothing out
            if (!object_method(conn, gensym("isconnected")))
                break;
            continue;
        }
        if (!s || argc < 0 || (argc > 0) != (argv != nullptr) || contentlength < 0 ||
            contentlength > kMaxContent || (contentlength > 0) != (content != nullptr))
            abort();
        if (argv)
            sysmem_freeptr(argv);
        if (content)
            sysmem_freeptr(content);
    }
    object_free(conn);
    close(peer);
    return 0;
}
