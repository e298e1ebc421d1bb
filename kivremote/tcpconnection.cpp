// The "tcpconnection" class: a byte stream to a peer over TCP (JUCE's
// StreamingSocket) or over a local socket (system/localsocket), that can also
// listen and hand every accepted connection to an owner's "handleconnection"
// on a thread of its own. A connection is used by one thread at a time;
// "stoplistening" may come from another. TCP listeners bind the loopback
// address only; local sockets live in the user's private runtime folder. Both
// accept only peers of the same user. Reads stop at the connection's deadline.

#include "kivremote/kivremote.h"
#include "kivremote/stream.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "system/localsocket.h"
#include "system/sockowner.h"

#include <juce_core/juce_core.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::remote {

namespace {

using steady = std::chrono::steady_clock;

int ms_left(steady::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    return left.count() > 0 ? (int)left.count() : 0;
}

struct JuceStream final : Stream {
    std::unique_ptr<juce::StreamingSocket> socket;
    explicit JuceStream(juce::StreamingSocket *s) : socket(s) {}
    long read(void *buffer, long count, int timeout_ms) override
    {
        auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
        long got = 0;
        while (got < count) {
            int wait = -1;
            if (timeout_ms >= 0 && (wait = ms_left(deadline)) == 0)
                break;
            if (socket->waitUntilReady(true, wait) != 1)
                break;
            int n = socket->read((char *)buffer + got, (int)(count - got), false);
            if (n <= 0) {
                if (n < 0 && got == 0)
                    return -1;
                break;
            }
            got += n;
        }
        return got;
    }
    // Written with MSG_NOSIGNAL: a peer that has closed gives a short count,
    // never SIGPIPE.
    long write(const void *buffer, long count) override
    {
        int fd = socket->getRawSocketHandle();
        return fd < 0 ? 0 : localsocket::write_fd(fd, buffer, count);
    }
    void close() override { socket->close(); }
    void interrupt() override
    {
        int fd = socket->getRawSocketHandle();
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    bool connected() override { return socket->isConnected(); }
    bool readable() override { return socket->waitUntilReady(true, 0) == 1; }
    int handle() override { return socket->getRawSocketHandle(); }
};

struct FdStream final : Stream {
    int fd;
    explicit FdStream(int f) : fd(f) {}
    ~FdStream() override { close(); }
    long read(void *buffer, long count, int timeout_ms) override
    {
        return fd < 0 ? -1 : localsocket::read_fd(fd, buffer, count, timeout_ms);
    }
    long write(const void *buffer, long count) override
    {
        return fd < 0 ? 0 : localsocket::write_fd(fd, buffer, count);
    }
    void close() override
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void interrupt() override
    {
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    bool connected() override { return fd >= 0; }
    bool readable() override
    {
        pollfd p{fd, POLLIN, 0};
        return fd >= 0 && poll(&p, 1, 0) == 1;
    }
    int handle() override { return fd; }
};

kivclass *g_class = nullptr;

}  // namespace

Stream *stream_for_fd(int fd) { return new FdStream(fd); }

}  // namespace kiv::remote

using kiv::remote::Stream;
using t_conn = _tcpconnection;

namespace {

void conn_drop_stream(t_conn *x)
{
    if (x->stream) {
        x->stream->close();
        delete x->stream;
        x->stream = nullptr;
    }
}

// Splits a connect address: the text after "://" when there is one, cut to
// 2047 characters; host and port when it holds a colon, else a local name.
bool split_address(symbol *address, std::string *host, int *port, std::string *name)
{
    if (!address || !address->name)
        return false;
    std::string text = address->name;
    size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text = text.substr(scheme + 3);
    if (text.size() > 2047)
        text.resize(2047);
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        *name = text;
        *port = -1;
        return !text.empty();
    }
    *host = text.substr(0, colon);
    char *end = nullptr;
    long p = strtol(text.c_str() + colon + 1, &end, 10);
    if (p <= 0 || p > 65535)
        return false;
    *port = (int)p;
    return true;
}

void *conn_tcp_new(void)
{
    t_conn *x = (t_conn *)object_alloc(kiv::remote::g_class);
    if (!x)
        return nullptr;
    x->stream = nullptr;
    x->listener = nullptr;
    x->local_listen_fd = -1;
    x->listen_thread = nullptr;
    new (&x->stop) std::atomic<bool>(false);
    x->owner = nullptr;
    x->read_timeout_ms = kRemoteClientReadMs;
    new (&x->deadline_ms) std::atomic<long long>(0);
    x->local_path = new std::string;
    x->local = false;
    return x;
}

long long steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time-out of the next read: the connection's own, cut to what is left
// before its deadline.
int read_timeout(t_conn *x)
{
    long long deadline = x->deadline_ms;
    if (!deadline)
        return x->read_timeout_ms;
    long long left = deadline - steady_ms();
    if (left <= 0)
        return 0;
    if (x->read_timeout_ms >= 0 && x->read_timeout_ms < left)
        return x->read_timeout_ms;
    return (int)left;
}

void *conn_m_stoplistening(t_conn *x)
{
    if (x->listen_thread) {
        x->stop = true;
        unsigned int ignored = 0;
        systhread_join(x->listen_thread, &ignored);
        x->listen_thread = nullptr;
    }
    if (x->listener) {
        auto *l = (juce::StreamingSocket *)x->listener;
        l->close();
        delete l;
        x->listener = nullptr;
    }
    if (x->local_listen_fd >= 0) {
        close(x->local_listen_fd);
        x->local_listen_fd = -1;
        // Only the socket we bound is removed, not one bound after it.
        struct stat st;
        if (!x->local_path->empty() && lstat(x->local_path->c_str(), &st) == 0 &&
            S_ISSOCK(st.st_mode) && st.st_ino == x->local_inode)
            unlink(x->local_path->c_str());
        x->local_path->clear();
    }
    return nullptr;
}

void conn_free(t_conn *x)
{
    conn_m_stoplistening(x);
    conn_drop_stream(x);
    delete x->local_path;
}

void *conn_m_connect(t_conn *x, symbol *address)
{
    std::string host, name;
    int port = -1;
    conn_drop_stream(x);
    if (!split_address(address, &host, &port, &name))
        return (void *)-1L;
    kivremote_cpost(0, "tcpconnection_connect: calling connect\n");
    if (port > 0) {
        auto *s = new juce::StreamingSocket();
        if (!s->connect(juce::String(host.c_str()), port, kRemoteConnectMs)) {
            delete s;
            return (void *)-1L;
        }
        x->stream = new kiv::remote::JuceStream(s);
        x->local = false;
        return nullptr;
    }
    std::string path = kiv::localsocket::path_for_name(name);
    int fd = path.empty() ? -1 : kiv::localsocket::connect_to(path, kRemoteConnectMs);
    if (fd < 0) {
        kivremote_cpost(0, "tcpconnection_connect: failed!\n");
        return (void *)-1L;
    }
    kivremote_cpost(0, "tcpconnection_connect: succeeded\n");
    x->stream = kiv::remote::stream_for_fd(fd);
    x->local = true;
    return nullptr;
}

void *conn_m_disconnect(t_conn *x)
{
    if (!x->stream)
        return (void *)-1L;
    x->stream->close();
    return nullptr;
}

void *conn_m_isconnected(t_conn *x)
{
    return (void *)(long)(x->stream && x->stream->connected() ? 1 : 0);
}

void *conn_m_write(t_conn *x, const char *bytes, long count)
{
    if (!x->stream || !bytes || count <= 0)
        return nullptr;
    return (void *)x->stream->write(bytes, count);
}

void *conn_m_read(t_conn *x, char *buffer, long count)
{
    if (!x->stream || !buffer || count <= 0)
        return (void *)-1L;
    return (void *)x->stream->read(buffer, count, read_timeout(x));
}

void *conn_m_readline(t_conn *x, char **text, long *length)
{
    if (!text || !length || !x->stream || !x->stream->connected())
        return (void *)-1L;
    Stream *stream = x->stream;
    return (void *)remote_readline(
        [stream, x](char *c) { return stream->read(c, 1, read_timeout(x)); }, text, length);
}

void *conn_m_waitforclientdisconnect(t_conn *x)
{
    char c;
    while (x->stream && x->stream->connected() && x->stream->read(&c, 1, read_timeout(x)) == 1) {
    }
    return nullptr;
}

void *conn_handoff(void *arg)
{
    t_conn *c = (t_conn *)arg;
    object_method(c->owner, gensym("handleconnection"), c);
    return nullptr;
}

// Starts the thread of a connection that has begun to talk.
void conn_start_handler(t_conn *c)
{
    // An owner that counts its connections does so before the thread
    // exists, so that it is never freed while a thread is on its way to it;
    // it may refuse the connection.
    bool counted = object_getmethod(c->owner, gensym("admitconnection")) != nullptr;
    if (counted && object_method(c->owner, gensym("admitconnection"), c) != nullptr) {
        object_free(c);
        return;
    }
    kivremote_cpost(0, "tcpconnection_listenthread: calling systhread_create\n");
    t_systhread thread = nullptr;
    long err = systhread_create(as_method(conn_handoff), c, 0, 0, 0, &thread);
    if (err) {
        kivremote_cpost(0, "tcpconnection_listenthread: systhread_create returned error %lx\n",
                        (unsigned long)err);
        if (counted)
            object_method(c->owner, gensym("abandonconnection"), c);
        object_free(c);
        return;
    }
    systhread_detach(thread);
}

// Accepted connections wait with the listener, without a thread, until they
// say something: a flood of silent ones costs a descriptor each, never a
// thread or a slot of the owner, and ends at the deadline or when newer ones
// push the oldest out. An owner with "greetconnection" speaks first (the
// server sends its challenge) and may refuse.
struct Waiting {
    t_conn *c;
    long long since;
};

void conn_drop_waiting(t_conn *c)
{
    if (object_getmethod(c->owner, gensym("abandonconnection")))
        object_method(c->owner, gensym("abandonconnection"), c);
    object_free(c);
}

void conn_wait_for_talk(t_conn *listener, std::deque<Waiting> *waiting, Stream *stream, bool local)
{
    t_conn *c = (t_conn *)conn_tcp_new();
    if (!c) {
        delete stream;
        return;
    }
    c->stream = stream;
    c->owner = listener->owner;
    c->local = local;
    c->read_timeout_ms = kRemoteServerReadMs;
    if (object_getmethod(c->owner, gensym("greetconnection")) &&
        object_method(c->owner, gensym("greetconnection"), c) != nullptr) {
        conn_drop_waiting(c);
        return;
    }
    if ((long)waiting->size() >= kRemoteMaxWaiting) {
        conn_drop_waiting(waiting->front().c);
        waiting->pop_front();
    }
    waiting->push_back(Waiting{c, steady_ms()});
}

// Said at most once every few seconds, so that a flood of refused
// connections does not flood the console too.
void refused_other_user()
{
    static std::atomic<long long> last{0};
    long long now = steady_ms(), then = last;
    if (then && now - then < 5000)
        return;
    if (last.compare_exchange_strong(then, now))
        error("tcpconnection: refused a connection from another user");
}

// One accepted connection from the listening socket, or null; another
// user's is turned away here, before it costs anything more.
Stream *conn_accept_one(t_conn *x)
{
    if (x->local_listen_fd >= 0) {
        int fd = kiv::localsocket::accept_from(x->local_listen_fd, 0);
        if (fd < 0)
            return nullptr;
        if (!kiv::localsocket::peer_is_same_user(fd)) {
            close(fd);
            refused_other_user();
            return nullptr;
        }
        return kiv::remote::stream_for_fd(fd);
    }
    juce::StreamingSocket *s = ((juce::StreamingSocket *)x->listener)->waitForNextConnection();
    kivremote_cpost(0, "tcpconnection_listenthread: returned %p from waitForNextConnection\n",
                    (void *)s);
    if (!s)
        return nullptr;
    if (!kiv::sockowner::peer_is_same_user(s->getRawSocketHandle())) {
        delete s;
        refused_other_user();
        return nullptr;
    }
    return new kiv::remote::JuceStream(s);
}

void *conn_listenthread(void *arg)
{
    t_conn *x = (t_conn *)arg;
    bool local = x->local_listen_fd >= 0;
    int listen_fd =
        local ? x->local_listen_fd : ((juce::StreamingSocket *)x->listener)->getRawSocketHandle();
    std::deque<Waiting> waiting;
    std::vector<pollfd> fds;
    while (!x->stop) {
        fds.assign(1, pollfd{listen_fd, POLLIN, 0});
        for (const Waiting &w : waiting)
            fds.push_back(pollfd{w.c->stream->handle(), POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) {
            systhread_sleep(5);
            continue;
        }
        // Those that talk get their thread; those that hang up or pass the
        // deadline go.
        long long now = steady_ms();
        std::deque<Waiting> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            char byte;
            if (fds[i + 1].revents && recv(fds[i + 1].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1)
                conn_start_handler(waiting[i].c);
            else if (fds[i + 1].revents)
                conn_drop_waiting(waiting[i].c);  // gone without a word
            else if (now - waiting[i].since >= kRemoteProofMs)
                conn_drop_waiting(waiting[i].c);
            else
                still.push_back(waiting[i]);
        }
        waiting.swap(still);
        if (fds[0].revents & POLLIN)
            if (Stream *stream = conn_accept_one(x))
                conn_wait_for_talk(x, &waiting, stream, local);
    }
    for (const Waiting &w : waiting)
        conn_drop_waiting(w.c);
    return nullptr;
}

// Two atoms: a port number or a name symbol, and the owner object.
void *conn_m_startlistening(t_conn *x, long argc, atom *argv)
{
    conn_m_stoplistening(x);
    if (argc < 2 || !argv || atom_gettype(argv + 1) != ATOM_OBJ)
        return (void *)-1L;
    x->stop = false;
    x->owner = (object *)atom_getobj(argv + 1);
    if (atom_gettype(argv) == ATOM_SYM) {
        symbol *name = atom_getsym(argv);
        if (!name || !name->name || !*name->name)
            return (void *)-1L;
        std::string path = kiv::localsocket::path_for_name(name->name);
        x->local_listen_fd = path.empty() ? -1 : kiv::localsocket::listen_on(path);
        if (x->local_listen_fd < 0)
            return (void *)-1L;
        struct stat st;
        *x->local_path = path;
        x->local_inode = lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    } else if (atom_gettype(argv) == ATOM_LONG) {
        long port = (long)atom_getlong(argv);
        auto *l = new juce::StreamingSocket();
        if (port <= 0 || port > 65535 || !l->createListener((int)port, "127.0.0.1")) {
            delete l;
            return (void *)-1L;
        }
        x->listener = l;
    } else {
        return (void *)-1L;
    }
    long err = systhread_create(as_method(conn_listenthread), x, 0, 0, 0, &x->listen_thread);
    if (err) {
        x->listen_thread = nullptr;
        conn_m_stoplistening(x);
        return (void *)err;
    }
    return nullptr;
}

}  // namespace

long remote_readline(const std::function<long(char *)> &read1, char **text, long *length)
{
    long size = 256, len = 0, result = -1;
    char *buf = (char *)sysmem_newptr(size);
    if (!buf)
        return -1;
    for (;;) {
        char c;
        if (read1(&c) < 1)
            break;
        if (c == '\r')
            continue;
        if (c == '\n') {
            result = 0;
            break;
        }
        if (len + 1 >= size) {
            if (size >= kRemoteMaxLine)
                break;
            char *grown = (char *)sysmem_resizeptr(buf, size * 2);
            if (!grown)
                break;
            buf = grown;
            size *= 2;
        }
        buf[len++] = c;
    }
    buf[len] = 0;
    *text = buf;
    *length = len;
    return result;
}

void *conn_new(void)
{
    kivremote_init();
    return conn_tcp_new();
}

void conn_addmessages(kivclass *c, const std::array<method, 9> &bodies)
{
    static const char *const names[9] = {"connect",       "disconnect",  "startlistening",
                                         "stoplistening", "isconnected", "write",
                                         "read",          "readline",    "waitforclientdisconnect"};
    for (size_t i = 0; i < bodies.size(); ++i)
        class_addmethod(c, bodies[i], names[i], ATOM_CANT, 0);
}

void tcpconnection_initclass(void)
{
    kivclass *c = class_new("tcpconnection", as_method(conn_tcp_new), as_method(conn_free),
                            sizeof(t_conn), nullptr, 0);
    conn_addmessages(c, {as_method(conn_m_connect), as_method(conn_m_disconnect),
                         as_method(conn_m_startlistening), as_method(conn_m_stoplistening),
                         as_method(conn_m_isconnected), as_method(conn_m_write),
                         as_method(conn_m_read), as_method(conn_m_readline),
                         as_method(conn_m_waitforclientdisconnect)});
    class_register(_sym_nobox, c);
    kiv::remote::g_class = c;
}

// Wakes a thread blocked in a read on this connection (used when the server
// stops); the connection stays owned by that thread.
void conn_interrupt(void *c)
{
    t_conn *x = (t_conn *)c;
    if (x && x->stream)
        x->stream->interrupt();
}

long conn_is_local(void *c) { return c && ((t_conn *)c)->local; }

bool conn_readable(void *c)
{
    t_conn *x = (t_conn *)c;
    return x && object_classname_compare(c, gensym("tcpconnection")) && x->stream &&
           x->stream->readable();
}

void conn_setdeadline(void *c, int ms_from_now)
{
    if (c && object_classname_compare(c, gensym("tcpconnection")))
        ((t_conn *)c)->deadline_ms = ms_from_now > 0 ? steady_ms() + ms_from_now : 0;
}

// Message calls by name, so that another transport class can stand in.
long conn_connect(void *c, symbol *address)
{
    return (long)object_method(c, _sym_connect, address);
}
long conn_disconnect(void *c) { return (long)object_method(c, _sym_disconnect); }
long conn_write(void *c, const char *bytes, long count)
{
    return (long)object_method(c, _sym_write, bytes, (void *)count);
}
long conn_read(void *c, char *buffer, long count)
{
    return (long)object_method(c, _sym_read, buffer, (void *)count);
}
long conn_readline(void *c, char **text, long *length)
{
    return (long)object_method(c, gensym("readline"), text, length);
}
long conn_isconnected(void *c) { return (long)object_method(c, gensym("isconnected")); }
void conn_waitforclientdisconnect(void *c) { object_method(c, gensym("waitforclientdisconnect")); }
