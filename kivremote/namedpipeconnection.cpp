// The "namedpipeconnection" class: the connection interface of "tcpconnection"
// over a named pipe (JUCE's NamedPipe, a pair of FIFOs). The remote-object
// layer itself talks TCP or local sockets; this class serves other users of
// the same interface.
//
// Pipes are made inside the user's private runtime folder (the name prefix),
// so the FIFOs, which JUCE makes readable and writable for everyone, cannot
// be reached by other users. A FIFO pair carries one conversation at a time:
// the listener offers the next pipe under the name only once the connection
// it handed over has been disconnected or freed. Reads are timed so that a
// stop or a silent peer never holds a thread.

#include "kivremote/kivremote.h"
#include "kivremote/stream.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "system/localsocket.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct t_npconn {
    object ob;
    juce::NamedPipe *pipe;  // owned
    t_systhread listen_thread;
    std::atomic<bool> stop;
    object *owner;
    symbol *pipename;
    unsigned char held;
    bool has_held;
    std::string *prefix;
    // Shared with the listener while this connection is the one being served.
    std::shared_ptr<std::atomic<bool>> *serving;
    int read_timeout_ms;
};

kivclass *g_class = nullptr;
constexpr int kListenPollMs = 100;

void *np_new(void)
{
    auto *x = (t_npconn *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->pipe = nullptr;
    x->listen_thread = nullptr;
    new (&x->stop) std::atomic<bool>(false);
    x->owner = nullptr;
    x->pipename = nullptr;
    x->held = 0;
    x->has_held = false;
    std::string folder = kiv::localsocket::runtime_folder();
    x->prefix = new std::string(folder.empty() ? std::string() : folder + "/");
    x->serving = nullptr;
    x->read_timeout_ms = kRemoteClientReadMs;
    return x;
}

// The full pipe name for a plain name; empty when there is no private folder
// or the name could leave it.
std::string np_path(t_npconn *x, const char *name)
{
    if (x->prefix->empty() || !name || !*name || strchr(name, '/') || !strcmp(name, "..") ||
        x->prefix->size() + strlen(name) + 4 >= kiv::localsocket::kMaxPath)
        return {};
    return *x->prefix + name;
}

void np_release(t_npconn *x)
{
    if (x->serving) {
        **x->serving = false;
        delete x->serving;
        x->serving = nullptr;
    }
}

void np_drop_pipe(t_npconn *x)
{
    if (x->pipe) {
        x->pipe->close();
        delete x->pipe;
        x->pipe = nullptr;
    }
    np_release(x);
}

void *np_stoplistening(t_npconn *x)
{
    if (x->listen_thread) {
        x->stop = true;
        unsigned int ignored = 0;
        systhread_join(x->listen_thread, &ignored);
        x->listen_thread = nullptr;
    }
    return nullptr;
}

void np_free(t_npconn *x)
{
    np_stoplistening(x);
    np_drop_pipe(x);
    delete x->prefix;
}

void *np_connect(t_npconn *x, symbol *address)
{
    np_drop_pipe(x);
    if (!address || !address->name)
        return (void *)-1L;
    const char *name = address->name;
    if (const char *scheme = strstr(name, "://"))
        name = scheme + 3;
    std::string path = np_path(x, name);
    if (path.empty())
        return (void *)-1L;
    auto *pipe = new juce::NamedPipe();
    if (!pipe->openExisting(juce::String(path.c_str()))) {
        delete pipe;
        return (void *)-1L;
    }
    x->pipe = pipe;
    return nullptr;
}

void *np_disconnect(t_npconn *x)
{
    if (!x->pipe)
        return (void *)-1L;
    np_drop_pipe(x);
    return nullptr;
}

void *np_isconnected(t_npconn *x) { return (void *)(long)(x->pipe && x->pipe->isOpen() ? 1 : 0); }

void *np_write(t_npconn *x, const char *bytes, long count)
{
    if (!x->pipe || !bytes || count <= 0)
        return nullptr;
    int n = x->pipe->write(bytes, (int)count, x->read_timeout_ms);
    return (void *)(long)(n < 0 ? 0 : n);
}

// Bytes one at a time, so that a time-out never loses what already came.
long np_read_timed(t_npconn *x, char *buffer, long count, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    long got = 0;
    while (got < count && x->pipe) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || x->pipe->read(buffer + got, 1, (int)left) != 1)
            break;
        ++got;
    }
    return got;
}

void *np_read(t_npconn *x, char *buffer, long count)
{
    if (!buffer || count <= 0)
        return nullptr;
    // The byte the listener took counts as the first of this read; the rest
    // come under the same time-out as any read, however the writer split them.
    long got = 0;
    if (x->has_held) {
        buffer[0] = (char)x->held;
        x->has_held = false;
        got = 1;
    } else if (!x->pipe) {
        return (void *)-1L;
    }
    got += np_read_timed(x, buffer + got, count - got, x->read_timeout_ms);
    return (void *)(got > 0 ? got : -1L);
}

void *np_readline(t_npconn *x, char **text, long *length)
{
    if (!text || !length || !x->pipe || !x->pipe->isOpen())
        return (void *)-1L;
    return (void *)remote_readline([x](char *c) { return (long)np_read(x, c, 1); }, text, length);
}

void *np_waitforclientdisconnect(t_npconn *x)
{
    char c;
    while (x->pipe && x->pipe->isOpen() && (long)np_read(x, &c, 1) == 1) {
    }
    return nullptr;
}

void *np_handoff(void *arg)
{
    auto *c = (t_npconn *)arg;
    object_method(c->owner, gensym("handleconnection"), c);
    return nullptr;
}

void *np_listenthread(void *arg)
{
    auto *x = (t_npconn *)arg;
    std::shared_ptr<std::atomic<bool>> serving;
    std::string path = np_path(x, x->pipename->name);
    while (!x->stop) {
        if (serving && *serving) {
            systhread_sleep(5);  // the last connection still holds the pipe
            continue;
        }
        auto *pipe = new juce::NamedPipe();
        if (!pipe->createNewPipe(juce::String(path.c_str()), false)) {
            delete pipe;
            systhread_sleep(5);
            continue;
        }
        char byte = 0;
        bool arrived = false;
        while (!x->stop && !arrived)
            arrived = pipe->read(&byte, 1, kListenPollMs) == 1;
        if (!arrived) {
            delete pipe;
            break;
        }
        auto *c = (t_npconn *)np_new();
        if (!c) {
            delete pipe;
            continue;
        }
        c->pipe = pipe;
        c->owner = x->owner;
        c->held = (unsigned char)byte;
        c->has_held = true;
        c->read_timeout_ms = kRemoteServerReadMs;
        serving = std::make_shared<std::atomic<bool>>(true);
        c->serving = new std::shared_ptr<std::atomic<bool>>(serving);
        t_systhread thread = nullptr;
        if (systhread_create(as_method(np_handoff), c, 0, 0, 0, &thread) != 0) {
            object_free(c);
            continue;
        }
        systhread_detach(thread);
    }
    return nullptr;
}

// Two atoms: the name symbol and the owner object.
void *np_startlistening(t_npconn *x, long argc, atom *argv)
{
    np_stoplistening(x);
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_OBJ)
        return (void *)-1L;
    symbol *name = atom_getsym(argv);
    if (np_path(x, name ? name->name : nullptr).empty())
        return (void *)-1L;
    x->stop = false;
    x->owner = (object *)atom_getobj(argv + 1);
    x->pipename = name;
    long err = systhread_create(as_method(np_listenthread), x, 0, 0, 0, &x->listen_thread);
    if (err) {
        x->listen_thread = nullptr;
        return (void *)err;
    }
    return nullptr;
}

}  // namespace

void namedpipeconnection_initclass(void)
{
    kivclass *c = class_new("namedpipeconnection", as_method(np_new), as_method(np_free),
                            sizeof(t_npconn), nullptr, 0);
    conn_addmessages(c, {as_method(np_connect), as_method(np_disconnect),
                         as_method(np_startlistening), as_method(np_stoplistening),
                         as_method(np_isconnected), as_method(np_write), as_method(np_read),
                         as_method(np_readline), as_method(np_waitforclientdisconnect)});
    class_register(_sym_nobox, c);
    g_class = c;
}
