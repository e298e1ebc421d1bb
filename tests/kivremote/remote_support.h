// Pieces shared by the remote-object tests: an in-memory connection class
// (bytes written are kept, bytes to read are given), a class a peer may
// create with an attribute and methods, a private runtime folder, a free
// loopback port, a raw socket client that speaks the token handshake, a
// scripted peer and a pump for the main thread.

#pragma once

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/remote.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace remotetest {

using kivtest::as_method;

// ---- An in-memory connection ----

struct Pipe {
    object ob;
    std::string *out;
    std::string *in;
    size_t pos;
};

inline void *pipe_write(Pipe *x, const char *bytes, long count)
{
    x->out->append(bytes, (size_t)count);
    return (void *)count;
}

inline void *pipe_read(Pipe *x, char *buffer, long count)
{
    long n = std::min<long>(count, (long)(x->in->size() - x->pos));
    memcpy(buffer, x->in->data() + x->pos, (size_t)n);
    x->pos += (size_t)n;
    return (void *)n;
}

inline void *pipe_readline(Pipe *x, char **text, long *length)
{
    std::string line;
    long result = -1;
    while (x->pos < x->in->size()) {
        char c = (*x->in)[x->pos++];
        if (c == '\r')
            continue;
        if (c == '\n') {
            result = 0;
            break;
        }
        line += c;
    }
    *text = (char *)sysmem_newptr((long)line.size() + 1);
    memcpy(*text, line.c_str(), line.size() + 1);
    *length = (long)line.size();
    return (void *)result;
}

inline void pipe_free(Pipe *x)
{
    delete x->out;
    delete x->in;
}

inline kivclass *pipe_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("remotetest_pipe", nullptr, as_method(pipe_free), sizeof(Pipe), nullptr, 0);
        class_addmethod(k, as_method(pipe_write), "write", ATOM_CANT, 0);
        class_addmethod(k, as_method(pipe_read), "read", ATOM_CANT, 0);
        class_addmethod(k, as_method(pipe_readline), "readline", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline Pipe *pipe_new(const std::string &input = "")
{
    Pipe *x = (Pipe *)object_alloc(pipe_class());
    x->out = new std::string;
    x->in = new std::string(input);
    x->pos = 0;
    return x;
}

// ---- A class the peer may create ----

struct Attr {
    object ob;
    symbol *name;
};

struct Thing {
    object ob;
    void *extension;
    long value;
    long base;
};

inline std::atomic<int> &things_freed()
{
    static std::atomic<int> n{0};
    return n;
}

inline long attr_get(Thing *x, Attr *, long *count, atom **atoms)
{
    if (*count < 1 || !*atoms)
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
    *count = 1;
    atom_setlong(*atoms, x->value);
    return 0;
}

inline long attr_set(Thing *x, Attr *, long count, atom *atoms)
{
    if (count < 1)
        return -1;
    x->value = (long)atom_getlong(atoms);
    return 0;
}

inline void *attr_getname(Attr *a) { return a->name; }
inline void *attr_getflags(Attr *) { return nullptr; }
inline void *attr_setflags(Attr *, long) { return nullptr; }
inline void *attr_getmethod(Attr *, symbol *which)
{
    if (which == gensym("get"))
        return (void *)as_method(attr_get);
    if (which == gensym("set"))
        return (void *)as_method(attr_set);
    return nullptr;
}

inline kivclass *attr_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("remotetest_attr", nullptr, nullptr, sizeof(Attr), nullptr, 0);
        class_addmethod(k, as_method(attr_getname), "getname", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_getmethod), "getmethod", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_getflags), "getflags", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_setflags), "setflags", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

kivclass *thing_class();

inline void *thing_new(symbol *, long argc, atom *argv)
{
    Thing *x = (Thing *)object_alloc(thing_class());
    x->base = argc > 0 ? (long)atom_getlong(argv) : 0;
    x->value = 0;
    return x;
}

inline void thing_free(Thing *) { ++things_freed(); }

// "add": base plus the argument.
inline long thing_add(Thing *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, x->base + (argc > 0 ? (long)atom_getlong(argv) : 0));
    return 0;
}

// "self": the object itself, which the server must not free.
inline long thing_self(Thing *x, symbol *, long, atom *, atom *rv)
{
    atom_setobj(rv, x);
    return 0;
}

// "copy": a new object made for the reply, with its value as bytes.
inline long thing_copy(Thing *x, symbol *, long, atom *, atom *rv)
{
    Thing *c = (Thing *)object_new_typed(gensym("nobox"), gensym("remotetest_thing"), 0, nullptr);
    c->value = x->value;
    c->base = x->base;
    atom_setobj(rv, c);
    return 0;
}

// "content": the length of the request's content.
inline long thing_content(Thing *, symbol *, long, atom *, atom *rv)
{
    long len = 0;
    char *data = nullptr;
    long err = kivserver_getcontent(&len, &data);
    atom_setlong(rv, err ? -1 : len);
    return 0;
}

// As the system's own containers: the bytes go into a new handle for the
// caller; reading takes the length first.
inline void *thing_serialize(Thing *x, t_handle *out)
{
    t_handle h = sysmem_newhandle(sizeof(long) * 2);
    memcpy(*h, &x->value, sizeof(long));
    memcpy(*h + sizeof(long), &x->base, sizeof(long));
    *out = h;
    return nullptr;
}

inline void *thing_deserialize(Thing *x, long length, const char *bytes)
{
    if (length != (long)(sizeof(long) * 2))
        return (void *)-1L;
    memcpy(&x->value, bytes, sizeof(long));
    memcpy(&x->base, bytes + sizeof(long), sizeof(long));
    return nullptr;
}

// "stopserver": stops the server from inside the request.
inline long thing_stopserver(Thing *, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, kivserver_stopkivserver());
    return 0;
}

inline kivclass *thing_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("remotetest_thing", as_method(thing_new), as_method(thing_free),
                                sizeof(Thing), nullptr, ATOM_GIMME, 0);
        k->obex_offset = offsetof(Thing, extension);
        class_addmethod(k, as_method(thing_add), "add", ATOM_GIMMEBACK, 0);
        class_addmethod(k, as_method(thing_self), "self", ATOM_GIMMEBACK, 0);
        class_addmethod(k, as_method(thing_copy), "copy", ATOM_GIMMEBACK, 0);
        class_addmethod(k, as_method(thing_content), "content", ATOM_GIMMEBACK, 0);
        class_addmethod(k, as_method(thing_stopserver), "stopserver", ATOM_GIMMEBACK, 0);
        class_addmethod(k, as_method(thing_serialize), "serializeblob", ATOM_CANT, 0);
        class_addmethod(k, as_method(thing_deserialize), "deserializeblob", ATOM_CANT, 0);
        Attr *a = (Attr *)object_alloc(attr_class());
        a->name = gensym("value");
        class_addattr(k, (object *)a);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// ---- Environment ----

// Points the runtime folder at a fresh private folder that child processes
// inherit.
inline std::string use_private_runtime()
{
    const char *tmp = getenv("TMPDIR");
    std::string run = std::string(tmp ? tmp : "/tmp") + "/run";
    std::filesystem::create_directories(run);
    chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    return run + "/com.orvane." + std::to_string((unsigned long)geteuid());
}

inline int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A free loopback port whose next port is free too, for a server and a peer
// that sits one port above it; both are held while they are tried, so other
// programs binding ports meanwhile are not picked.
inline int free_port_pair()
{
    for (int attempt = 0; attempt < 100; attempt++) {
        int first = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(first, (sockaddr *)&a, sizeof a) != 0 ||
            getsockname(first, (sockaddr *)&a, &len) != 0) {
            close(first);
            continue;
        }
        int port = ntohs(a.sin_port);
        int second = socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = htons((uint16_t)(port + 1));
        bool both = port < 65535 && bind(second, (sockaddr *)&a, sizeof a) == 0;
        close(second);
        close(first);
        if (both)
            return port;
    }
    return free_port();
}

// Services the main thread's queue until the condition holds or the time is
// up; whether it held.
inline bool pump_until(const std::function<bool()> &done, int ms = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs a client on another thread while the main thread serves.
inline bool serve_while(const std::function<void()> &client, int ms = 15000)
{
    std::atomic<bool> finished{false};
    std::thread t([&] {
        client();
        finished = true;
    });
    bool ok = pump_until([&] { return finished.load(); }, ms);
    if (!ok)
        kivserver_stopkivserver();  // wakes the client's reads
    t.join();
    return ok;
}

// A raw connection: TCP to the loopback port, or the local socket path.
inline int raw_connect(int port, const std::string &path = "")
{
    if (!path.empty()) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline void raw_send(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

// Everything the peer sends until it closes or stays silent for the time.
inline std::string raw_receive(int fd, int ms = 5000)
{
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            break;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, (size_t)n);
    }
    return got;
}

// Whether the peer closes the connection within the time; what it says
// before (a challenge) is skipped.
inline bool closed_by_peer(int fd, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       end - std::chrono::steady_clock::now())
                       .count();
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        if (left <= 0 || poll(&p, 1, left) != 1)
            return false;
        if (recv(fd, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
}

// ---- The token handshake, as a peer speaks it ----

inline std::string hex_of(const unsigned char *bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// HMAC-SHA256 of "ROLE CHALLENGE NONCE" keyed by the token, in hex.
inline std::string proof_of(const std::string &token, const std::string &role,
                            const std::string &challenge, const std::string &nonce)
{
    std::string message = role + " " + challenge + " " + nonce;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), token.data(), (int)token.size(), (const unsigned char *)message.data(),
         message.size(), mac, &length);
    return hex_of(mac, length);
}

// One line from a raw socket, without its CR LF; empty after the time.
inline std::string raw_line(int fd, int ms = 3000)
{
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       end - std::chrono::steady_clock::now())
                       .count();
        pollfd p{fd, POLLIN, 0};
        char c;
        if (left <= 0 || poll(&p, 1, left) <= 0 || recv(fd, &c, 1, 0) != 1)
            return line;
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return line;
}

// A client's half of the handshake on a raw socket: true when the server
// proved it knows the token too.
inline bool raw_handshake(int fd, const std::string &token)
{
    std::string challenge = raw_line(fd);
    if (challenge.rfind("kivchallenge ", 0) != 0)
        return false;
    challenge = challenge.substr(13);
    std::string nonce(32, '7');
    std::string line =
        "kivproof " + nonce + " " + proof_of(token, "client", challenge, nonce) + "\r\n";
    send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    return raw_line(fd) == "kivproof " + proof_of(token, "server", challenge, nonce);
}

// A scripted peer on a loopback port: it writes a token file for the port in
// the runtime folder (so our client knows the token), proves itself, and
// answers every request with what the answer function gives for its header
// line, recording the header lines and everything the client sent.
struct ScriptedPeer {
    int listen_fd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> requests;
    std::string heard;
    bool prove = true;  // false: a squatter that cannot prove itself
    std::function<std::string(const std::string &)> answer;

    void start(int port, const std::string &runtime)
    {
        std::string token(64, 'c');
        std::string path = runtime + "/tcp-" + std::to_string(port) + ".token";
        int tf = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(tf, 0);
        ASSERT_EQ(write(tf, token.data(), token.size()), 64);
        close(tf);
        listen_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listen_fd, (sockaddr *)&a, sizeof a), 0);
        ASSERT_EQ(listen(listen_fd, 8), 0);
        thread = std::thread([this] { run(); });
    }
    void run()
    {
        while (!stop) {
            pollfd p{listen_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            int fd = accept(listen_fd, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string challenge(32, 'e');
            raw_send(fd, "kivchallenge " + challenge + "\r\n");
            std::string proof = raw_line(fd, 2000);
            std::string nonce = proof.size() > 41 ? proof.substr(9, 32) : std::string();
            raw_send(fd, "kivproof " +
                             (prove ? proof_of(std::string(64, 'c'), "server", challenge, nonce)
                                    : std::string(64, '0')) +
                             "\r\n");
            std::string request = raw_line(fd, prove ? 2000 : 300);
            {
                std::lock_guard<std::mutex> g(lock);
                requests.push_back(request);
                heard += proof + "\n" + request + "\n";
            }
            raw_send(fd, answer ? answer(request) : std::string());
            raw_receive(fd, 2000);  // until the client closes
            close(fd);
        }
    }
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> g(lock);
        return requests;
    }
    std::string everything_heard()
    {
        std::lock_guard<std::mutex> g(lock);
        return heard;
    }
    ~ScriptedPeer()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (listen_fd >= 0)
            close(listen_fd);
    }
};

inline std::string read_file(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    std::string s;
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

}  // namespace remotetest
