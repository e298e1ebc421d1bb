// The remote-object server ("kivserver"): one per process, bound to
// "s_kivserver_instance". It listens on a loopback TCP port or a local socket,
// takes one request per connection on that connection's thread, and runs the
// requests one at a time on the main thread through its service queue
// element. The server's mutex guards the pending list, the set of live
// connections and the done flag of a main-thread client wait; its condition
// wakes the main thread when a request arrives or a read finishes.
//
// Every connection must first prove it knows the per-launch token that the
// server wrote, once listening, mode 0600, into the private runtime folder.
// That proof and the loopback address are the gate: only a process of this
// user can read the token, and a peer that passes may create objects of any
// class and look up any bound name, as the client calls expect. Connections are counted before their threads
// start, those not yet proved have a small share of the slots and a short
// deadline, and every request has one deadline in all. Only objects made for
// a reply are freed after it, and the objects the server created are freed
// when it is freed; a stop asked from inside a request waits for its reply.

#include "kivremote/kivremote.h"
#include "kivremote/stream.h"

#include "core/internal/callcast.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

namespace {

struct Context {
    void *connection = nullptr;
    symbol *selector = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    long flags = 0, contentlength = 0;
    char *content = nullptr;
    bool done = false;  // under the server's mutex
    bool ran = false;
    bool authenticated = false;  // the connection presented the token
};

// An object the peer created or looked up. The object is the bound thing of
// the symbol; owned objects are freed with their entry.
struct ServerObject {
    symbol *bound = nullptr;
    bool owned = false;
};

struct t_kivserver {
    object ob;
    std::map<long, ServerObject> *table;
    void *listening;
    long nextid;
    atom startparam;
    symbol *remote;
    std::deque<Context *> *pending;
    std::set<void *> *live;                     // connections counted in active
    std::deque<void *> *unproven;               // of those, not yet proved, oldest first
    std::map<void *, std::string> *challenges;  // sent to the unproven
    long active;                                // connections admitted and not yet gone
    bool stopping;
    t_qelem *service;
    t_systhread_mutex mutex;
    t_systhread_cond cond;
    std::string *token;
    std::string *tokenpath;
};

kivclass *g_server_class = nullptr;
t_kivserver *g_server = nullptr;
Context *g_current = nullptr;  // main thread only
int g_entercount = 0;
std::mutex g_config_lock;
std::string g_commandline;
bool g_has_commandline = false;
bool g_stop_after_request = false;  // main thread only

symbol *sym(const char *s) { return gensym(s); }

void server_lock(t_kivserver *x) { systhread_mutex_lock(x->mutex); }
void server_unlock(t_kivserver *x) { systhread_mutex_unlock(x->mutex); }

void reply(Context *c, const char *selector, long argc, atom *argv, long contentlength = 0,
           const char *content = nullptr)
{
    kivremote_sendmessage(c->connection, gensym(selector), argc, argv, 0, contentlength, content);
}

void reply_err(Context *c, const char *selector, long err)
{
    atom a;
    atom_setlong(&a, err);
    reply(c, selector, 1, &a);
}

void reply_err_id(Context *c, const char *selector, long err, long id)
{
    atom a[2];
    atom_setlong(a, err);
    atom_setlong(a + 1, id);
    reply(c, selector, 2, a);
}

bool is_name(const atom *a)
{
    return atom_gettype(a) == ATOM_SYM && atom_getsym(a) && atom_getsym(a)->name &&
           *atom_getsym(a)->name;
}

void free_entry(ServerObject &so)
{
    if (so.owned && so.bound && so.bound->thing) {
        object *o = so.bound->thing;
        so.bound->thing = nullptr;
        object_free(o);
    }
}

long enter(t_kivserver *x, symbol *bound, bool owned)
{
    long id = x->nextid++;
    (*x->table)[id] = ServerObject{bound, owned};
    return id;
}

object *object_fromid(t_kivserver *x, const atom *a, ServerObject **entry = nullptr)
{
    if (atom_gettype(a) != ATOM_LONG)
        return nullptr;
    auto it = x->table->find((long)atom_getlong(a));
    if (it == x->table->end())
        return nullptr;
    object *o = it->second.bound ? it->second.bound->thing : nullptr;
    if (!o) {
        kivremote_cpost(0, "kivserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n",
                        (void *)&it->second, it->second.bound ? it->second.bound->name : "");
        return nullptr;
    }
    if (entry)
        *entry = &it->second;
    return o;
}

// Whether the result of a call is an object made for this reply: not the
// object called, not one the peer can name by id, not registered in a name
// space (which would mean someone else holds it).
bool made_for_reply(t_kivserver *x, object *result, object *target)
{
    if (result == target)
        return false;
    for (auto &kv : *x->table)
        if (kv.second.bound && kv.second.bound->thing == result)
            return false;
    symbol *ns = nullptr, *name = nullptr;
    return object_findregisteredbyptr(&ns, &name, result) != 0;
}

void run_request(t_kivserver *x, Context *c)
{
    const char *sel = c->selector ? c->selector->name : "";
    std::string response = std::string(sel) + "_response";
    long argc = c->argc;
    atom *argv = c->argv;
    if (!strcmp(sel, "object_new_typed")) {
        if (argc < 2 || !is_name(argv) || !is_name(argv + 1))
            return reply_err_id(c, response.c_str(), -1, 0);
        symbol *ns = atom_getsym(argv), *cls = atom_getsym(argv + 1);
        object *o = (object *)object_new_typed(ns, cls, argc - 2, argv + 2);
        if (!o) {
            // The class may belong to the audio extension, which registers
            // its classes when its first object is made.
            cpost("loading audio lib!\n");
            if (!_sym_dsp->thing)
                if (void *osc = object_new(_sym_box, gensym("cycle~")))
                    object_free(osc);
            o = (object *)object_new_typed(ns, cls, argc - 2, argv + 2);
        }
        if (!o)
            return reply_err_id(c, response.c_str(), -1, 0);
        symbol *bound = symbol_unique();
        bound->thing = o;
        return reply_err_id(c, response.c_str(), 0, enter(x, bound, true));
    }
    if (!strcmp(sel, "object_get")) {
        if (argc != 1 || !is_name(argv) || !atom_getsym(argv)->thing)
            return reply_err_id(c, response.c_str(), -1, 0);
        return reply_err_id(c, response.c_str(), 0, enter(x, atom_getsym(argv), false));
    }
    if (!strcmp(sel, "object_free")) {
        long err = -1;
        if (argc >= 1 && atom_gettype(argv) == ATOM_LONG) {
            auto it = x->table->find((long)atom_getlong(argv));
            if (it != x->table->end()) {
                ServerObject so = it->second;
                x->table->erase(it);
                free_entry(so);
                err = 0;
            }
        }
        return reply_err(c, response.c_str(), err);
    }
    if (!strcmp(sel, "object_method_typed")) {
        atom result[2];
        atom_setlong(result, -1);
        result[1].type = ATOM_NONE;
        result[1].value.integer = 0;
        object *o =
            argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM ? object_fromid(x, argv) : nullptr;
        if (!o)
            return reply(c, response.c_str(), 2, result);
        symbol *msg = atom_getsym(argv + 1);
        kivremote_cpost(0, "kivservercontext_object_method_typed: calling %s method on %p\n",
                        msg->name, (void *)o);
        long err = object_method_typed(o, msg, argc - 2, argv + 2, result + 1);
        atom_setlong(result, err);
        t_handle blob = nullptr;
        if (atom_gettype(result + 1) == ATOM_OBJ) {
            object *r = (object *)atom_getobj(result + 1);
            if (r && object_mess(r, sym("serializeblob"))) {
                // The class writes its bytes into a new handle it hands over.
                if (object_method(r, sym("serializeblob"), &blob) != nullptr && blob) {
                    sysmem_freehandle(blob);
                    blob = nullptr;
                }
            }
            if (blob) {
                atom_setsym(result + 1, object_classname(r));
            } else {
                cpost("kivservercontext_object_method_typed: object atom but no serializeblob\n");
                atom_setlong(result + 1, 0);
            }
            if (r && made_for_reply(x, r, o))
                object_free(r);
        }
        long len = blob ? (long)sysmem_handlesize(blob) : 0;
        reply(c, response.c_str(), 2, result, len, blob ? *blob : nullptr);
        if (blob)
            sysmem_freehandle(blob);
        return;
    }
    if (!strcmp(sel, "object_attr_setvalueof")) {
        object *o = argc >= 2 && is_name(argv + 1) ? object_fromid(x, argv) : nullptr;
        long err = o ? object_attr_setvalueof(o, atom_getsym(argv + 1), argc - 2, argv + 2) : -1;
        return reply_err(c, response.c_str(), err);
    }
    if (!strcmp(sel, "object_attr_getvalueof")) {
        object *o = argc >= 2 && is_name(argv + 1) ? object_fromid(x, argv) : nullptr;
        long count = 0;
        atom *values = nullptr;
        long err = o ? object_attr_getvalueof(o, atom_getsym(argv + 1), &count, &values) : -1;
        if (err != 0)
            count = 0;
        atom *out = (atom *)sysmem_newptr((count + 1) * (long)sizeof(atom));
        if (!out) {
            if (values)
                sysmem_freeptr(values);
            return reply_err(c, response.c_str(), -4);
        }
        atom_setlong(out, err);
        if (count > 0)
            memcpy(out + 1, values, count * sizeof(atom));
        reply(c, response.c_str(), count + 1, out);
        sysmem_freeptr(out);
        if (values)
            sysmem_freeptr(values);
        return;
    }
    // Not one of the six: answered as a malformed request.
    reply_err(c, response.c_str(), -1);
}

void finish(t_kivserver *x, Context *c)
{
    server_lock(x);
    c->done = true;
    systhread_cond_broadcast(x->cond);
    server_unlock(x);
}

void service_task(t_kivserver *) { kivserver_serviceconnections(0); }

// Counts a connection before its thread starts, so that the server is not
// freed while the thread is on its way (the listener calls this from its own
// thread). Refused (non-null) while stopping or when every slot is taken. A
// newcomer beyond the share of connections that have not yet proved
// themselves makes the oldest of them go.
// Sends the challenge as soon as the listener accepts a connection, so that a
// client that knows the token answers while it waits for its thread.
void *server_greetconnection(t_kivserver *x, void *connection)
{
    std::string challenge = remote_nonce();
    if (!remote_challenge_send(connection, challenge))
        return (void *)-1L;
    server_lock(x);
    bool ok = !x->stopping;
    if (ok)
        (*x->challenges)[connection] = challenge;
    server_unlock(x);
    return ok ? nullptr : (void *)-1L;
}

void *server_admitconnection(t_kivserver *x, void *connection)
{
    server_lock(x);
    bool greeted = x->challenges->count(connection) != 0;
    server_unlock(x);
    if (!greeted && server_greetconnection(x, connection) != nullptr)
        return (void *)-1L;
    server_lock(x);
    bool ok = !x->stopping && x->active < kRemoteMaxConnections && !x->live->count(connection);
    if (ok && (long)x->unproven->size() >= kRemoteMaxUnproven) {
        // The oldest that has said nothing goes; when all are talking, the
        // newcomer waits for none of them.
        auto silent = x->unproven->end();
        for (auto it = x->unproven->begin();
             it != x->unproven->end() && silent == x->unproven->end(); ++it)
            if (!conn_readable(*it))
                silent = it;
        if (silent == x->unproven->end()) {
            ok = false;
        } else {
            conn_interrupt(*silent);
            x->unproven->erase(silent);
        }
    }
    if (ok) {
        x->active++;
        x->live->insert(connection);
        x->unproven->push_back(connection);
    } else {
        x->challenges->erase(connection);
    }
    server_unlock(x);
    if (!ok)
        kivremote_cpost(0, "kivserver_handleconnection: too many connections, closing %p\n",
                        connection);
    return ok ? nullptr : (void *)-1L;
}

void forget_unproven(t_kivserver *x, void *connection)
{
    x->challenges->erase(connection);
    for (auto it = x->unproven->begin(); it != x->unproven->end(); ++it)
        if (*it == connection) {
            x->unproven->erase(it);
            return;
        }
}

// The listener could not start the thread of an admitted connection.
void *server_abandonconnection(t_kivserver *x, void *connection)
{
    server_lock(x);
    x->challenges->erase(connection);
    if (x->live->erase(connection)) {
        forget_unproven(x, connection);
        x->active--;
        systhread_cond_broadcast(x->cond);
    }
    server_unlock(x);
    return nullptr;
}

// The body run on an accepted connection's own thread.
void *server_handleconnection(t_kivserver *x, void *connection)
{
    kivremote_cpost(0, "kivserver_handleconnection: x=%p connection=%p\n", (void *)x, connection);
    server_lock(x);
    bool admitted = x->live->count(connection) != 0;
    server_unlock(x);
    if (!admitted && server_admitconnection(x, connection) != nullptr) {
        object_free(connection);
        return (void *)-1L;
    }
    server_lock(x);
    bool stopping = x->stopping;
    auto sent = x->challenges->find(connection);
    std::string challenge = sent != x->challenges->end() ? sent->second : std::string();
    server_unlock(x);

    auto leave = [x, connection] {
        server_lock(x);
        x->live->erase(connection);
        forget_unproven(x, connection);
        server_unlock(x);
        object_free(connection);
        server_lock(x);
        x->active--;
        systhread_cond_broadcast(x->cond);
        server_unlock(x);
    };

    // Until the peer has proved it knows the token it is nobody, with little
    // time and few bytes for its proof.
    conn_setdeadline(connection, kRemoteProofMs);
    int proved = stopping ? 0 : remote_handshake_server(connection, *x->token, challenge);
    if (proved != 1) {
        if (proved < 0)
            error("kivserver: refused a connection that does not know the token");
        leave();
        return (void *)-1L;
    }
    server_lock(x);
    forget_unproven(x, connection);
    server_unlock(x);

    auto *c = new Context;
    c->connection = connection;
    c->authenticated = true;
    conn_setdeadline(connection, kRemoteRequestMs);
    if (kivremote_readmessage(connection, &c->selector, &c->argc, &c->argv, &c->flags,
                              &c->contentlength, &c->content) != 0) {
        delete c;
        leave();
        return (void *)-1L;
    }
    server_lock(x);
    x->pending->push_back(c);
    qelem_set(x->service);
    systhread_cond_broadcast(x->cond);
    while (!c->done)
        systhread_cond_wait(x->cond, x->mutex);
    stopping = x->stopping;
    server_unlock(x);
    kivremote_cpost(
        0, "kivserver_handleconnection: x=%p connection=%p msc=%p waitcompletion returned\n",
        (void *)x, connection, (void *)c);
    conn_setdeadline(connection, kRemoteRequestMs);
    if (c->ran && !stopping)
        conn_waitforclientdisconnect(connection);
    kivremote_cpost(
        0,
        "kivserver_handleconnection: x=%p connection=%p msc=%p waitforclientdisconnect returned\n",
        (void *)x, connection, (void *)c);
    conn_disconnect(connection);
    if (c->argv)
        sysmem_freeptr(c->argv);
    if (c->content)
        sysmem_freeptr(c->content);
    delete c;
    leave();
    return nullptr;
}

void server_free(t_kivserver *x)
{
    kivserver_stop(x);
    server_lock(x);
    x->stopping = true;
    // Requests not yet run are answered by closing their connections; the
    // threads still reading are woken.
    for (Context *c : *x->pending)
        c->done = true;
    x->pending->clear();
    for (void *conn : *x->live)
        conn_interrupt(conn);
    systhread_cond_broadcast(x->cond);
    while (x->active > 0)
        systhread_cond_wait(x->cond, x->mutex);
    server_unlock(x);
    // No longer the instance: what the freed objects do on their way out
    // (a proxy telling its peer) no longer waits on this server.
    if (g_server == x)
        g_server = nullptr;
    symbol *s = gensym("s_kivserver_instance");
    if (s->thing == (object *)x)
        s->thing = nullptr;
    for (auto &kv : *x->table)
        free_entry(kv.second);
    delete x->table;
    delete x->pending;
    delete x->live;
    delete x->unproven;
    delete x->challenges;
    qelem_free(x->service);
    if (!x->tokenpath->empty())
        unlink(x->tokenpath->c_str());
    explicit_bzero(x->token->data(), x->token->size());
    delete x->token;
    delete x->tokenpath;
    systhread_cond_free(x->cond);
    systhread_mutex_free(x->mutex);
}

void quit_free(void *)
{
    if (g_server)
        object_free(g_server);
}

// Listening starts from the queue. The token is written only once the server
// listens: a client that finds no token does not talk to whoever holds the
// port or the name.
void *deferred_startlistening(void *conn, symbol *, short argc, atom *argv)
{
    t_kivserver *x = g_server;
    if (!x || x->listening != conn)
        return nullptr;
    if (object_method(conn, gensym("startlistening"), (void *)(long)argc, argv) != nullptr) {
        if (atom_gettype(argv) == ATOM_LONG)
            error("kivserver: cannot listen on port %" PRId64 "; no peer can reach this process",
                  atom_getlong(argv));
        else
            error("kivserver: cannot listen on %s; no peer can reach this process",
                  atom_getsym(argv)->name);
        // The token file for the port or the name is not ours to remove:
        // whoever listens there may have written it.
        x->tokenpath->clear();
        return nullptr;
    }
    if (!remote_token_write(*x->tokenpath, *x->token)) {
        error("kivserver: cannot write the connection token; no peer can reach this process");
        x->tokenpath->clear();
    }
    return nullptr;
}

}  // namespace

void kivserver_initclass(void)
{
    kivclass *c =
        class_new("kivserver", nullptr, as_method(server_free), sizeof(t_kivserver), nullptr, 0);
    class_addmethod(c, as_method(kivserver_start), "start", ATOM_CANT, 0);
    class_addmethod(c, as_method(kivserver_stop), "stop", ATOM_CANT, 0);
    class_addmethod(c, as_method(server_handleconnection), "handleconnection", ATOM_CANT, 0);
    class_addmethod(c, as_method(server_greetconnection), "greetconnection", ATOM_CANT, 0);
    class_addmethod(c, as_method(server_admitconnection), "admitconnection", ATOM_CANT, 0);
    class_addmethod(c, as_method(server_abandonconnection), "abandonconnection", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_server_class = c;
}

bool kivserver_exists(void) { return g_server != nullptr; }

KIV_EXPORT void *kivserver_new(void)
{
    kivremote_init();
    if (g_server)
        return g_server;
    t_kivserver *x = (t_kivserver *)object_alloc(g_server_class);
    if (!x)
        return nullptr;
    x->table = new std::map<long, ServerObject>;
    x->listening = nullptr;
    x->nextid = 1;
    atom_setlong(&x->startparam, 0);
    x->remote = nullptr;
    x->pending = new std::deque<Context *>;
    x->live = new std::set<void *>;
    x->unproven = new std::deque<void *>;
    x->challenges = new std::map<void *, std::string>;
    x->active = 0;
    x->stopping = false;
    x->service = qelem_new(x, as_method(service_task));
    systhread_mutex_new(&x->mutex, 0);
    systhread_cond_new(&x->cond, 0);
    x->token = new std::string;
    x->tokenpath = new std::string;
    g_server = x;
    gensym("s_kivserver_instance")->thing = (object *)x;
    static bool quit_installed = false;
    if (!quit_installed) {
        quit_installed = true;
        quittask_install(as_method(quit_free), nullptr);
    }
    return x;
}

KIV_EXPORT long kivserver_stop(void *p)
{
    t_kivserver *x = (t_kivserver *)p;
    if (!x || !x->listening)
        return -1;
    object_method(x->listening, gensym("stoplistening"));
    object_free(x->listening);
    x->listening = nullptr;
    return 0;
}

KIV_EXPORT long kivserver_start(void *p, symbol *, long argc, atom *argv)
{
    t_kivserver *x = (t_kivserver *)p;
    if (!x)
        return -1;
    kivserver_stop(x);
    atom listen[2];
    long port = 0;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_LONG) {
        port = (long)atom_getlong(argv);
        atom_setlong(&x->startparam, port);
        // The peer listens one port above, so the highest port is not ours.
        if (port <= 0 || port >= 65535) {
            error("kivserver: cannot listen on port %ld; no peer can reach this process", port);
            x->remote = nullptr;
            return -1;
        }
        char url[64];
        snprintf(url, sizeof url, "kivremote://127.0.0.1:%ld", port + 1);
        x->remote = gensym(url);
        atom_setlong(listen, port);
    } else {
        atom_setsym(&x->startparam, gensym("kft64_701"));
        x->remote = gensym("kft64_701");
        atom_setsym(listen, gensym("kft64_701_LS"));
    }
    // A fresh token for every start; the file sits beside the socket.
    if (!x->tokenpath->empty())
        unlink(x->tokenpath->c_str());
    *x->token = remote_token_new();
    *x->tokenpath = remote_token_path_listen(port, port > 0 ? nullptr : atom_getsym(listen));
    if (x->token->empty() || x->tokenpath->empty()) {
        error("kivserver: cannot make the connection token; no peer can reach this process");
        x->tokenpath->clear();
        return -1;
    }
    x->listening = conn_new();
    if (!x->listening)
        return -1;
    atom_setobj(listen + 1, x);
    defer_low(x->listening, as_method(deferred_startlistening), nullptr, 2, listen);
    return -1;
}

KIV_EXPORT long kivserver_startkivserver(long argc, atom *argv)
{
    if (g_server)
        return 0;
    void *x = kivserver_new();
    if (!x)
        return -1;
    kivserver_start(x, nullptr, argc > 0 ? 1 : 0, argv);
    return 0;
}

KIV_EXPORT long kivserver_stopkivserver(void)
{
    if (!g_server)
        return -1;
    // Asked from inside a request: the server goes once that request has
    // been answered, since its connection's thread waits for the answer.
    if (g_current) {
        g_stop_after_request = true;
        return 0;
    }
    object_free(g_server);
    return 0;
}

KIV_EXPORT void kivserver_setcommandline(const char *text)
{
    std::lock_guard<std::mutex> lock(g_config_lock);
    g_commandline = text ? text : "";
    g_has_commandline = text != nullptr;
}

KIV_EXPORT symbol *kivserver_getremoteurl(void)
{
    if (g_server)
        return g_server->remote;
    std::string word;
    {
        std::lock_guard<std::mutex> lock(g_config_lock);
        if (!g_has_commandline)
            return nullptr;
        size_t at = g_commandline.find("/sms ");
        if (at == std::string::npos)
            return nullptr;
        word = g_commandline.substr(at + 5);
    }
    size_t end = word.find_first_of(" \t");
    if (end != std::string::npos)
        word.resize(end);
    atom a;
    char *stop = nullptr;
    long port = strtol(word.c_str(), &stop, 10);
    if (!word.empty() && stop && *stop == 0)
        atom_setlong(&a, port);
    else
        atom_setsym(&a, gensym(word.c_str()));
    kivserver_startkivserver(1, &a);
    return g_server ? g_server->remote : nullptr;
}

KIV_EXPORT long kivserver_getcontent(long *length, char **data)
{
    if (length)
        *length = 0;
    if (data)
        *data = nullptr;
    if (!length || !data || !g_current)
        return -1;
    *length = g_current->contentlength;
    *data = g_current->content;
    return 0;
}

bool kivserver_servingpeer(void) { return g_current && g_current->authenticated; }

KIV_EXPORT void kivserver_serviceconnections(long fromread)
{
    t_kivserver *x = g_server;
    if (!x)
        return;
    ++g_entercount;
    kivremote_cpost(0, "kivserver_serviceconnections: fromread=%s entercount=%d\n",
                    fromread ? "true" : "false", g_entercount);
    for (;;) {
        Context *next = nullptr;
        server_lock(x);
        for (auto it = x->pending->begin(); it != x->pending->end(); ++it) {
            if (fromread && ((*it)->flags & 1))
                continue;  // waits until the main thread is not itself waiting
            next = *it;
            x->pending->erase(it);
            break;
        }
        server_unlock(x);
        if (!next)
            break;
        Context *previous = g_current;
        g_current = next;
        run_request(x, next);
        next->ran = true;
        g_current = previous;
        finish(x, next);
        if (g_stop_after_request)
            break;
    }
    --g_entercount;
    if (g_stop_after_request && !g_current) {
        g_stop_after_request = false;
        if (g_server == x)
            object_free(x);
    }
}

KIV_EXPORT long kivserver_lock(void)
{
    return g_server ? systhread_mutex_lock(g_server->mutex) : -1;
}
KIV_EXPORT long kivserver_unlock(void)
{
    return g_server ? systhread_mutex_unlock(g_server->mutex) : -1;
}
KIV_EXPORT long kivserver_wait(void)
{
    return g_server ? systhread_cond_wait(g_server->cond, g_server->mutex) : -1;
}
KIV_EXPORT long kivserver_signal(void)
{
    return g_server ? systhread_cond_broadcast(g_server->cond) : -1;
}
long kivserver_pendingallowed(void)
{
    long n = 0;
    if (g_server)
        for (Context *c : *g_server->pending)
            n += (c->flags & 1) ? 0 : 1;
    return n;
}

KIV_EXPORT long kivserver_connectionspending(void)
{
    if (!g_server)
        return 0;
    server_lock(g_server);
    long n = (long)g_server->pending->size();
    server_unlock(g_server);
    return n;
}
