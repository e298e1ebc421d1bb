// Internal records and helpers of the remote-object layer: the connection
// class, the client's proxy, the bounds on peer input, the message text form
// and the per-launch token. The public calls are in include/kiv/remote.h.
#pragma once

#include "kiv/atom.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/remote.h"
#include "kiv/systhread.h"

#include <atomic>
#include <string>

// Peer input is bounded: a header line longer than this, or content larger
// than this, ends the exchange and closes that connection only.
constexpr long kRemoteMaxLine = 64 * 1024;
constexpr long kRemoteMaxContent = 16 * 1024 * 1024;
constexpr long kRemoteMaxAtoms = 4096;
// Reads time out so that a silent peer cannot hold a thread for ever: an
// accepted connection waits this long for each request or disconnect, a client
// this long for its response.
constexpr int kRemoteServerReadMs = 10000;
constexpr int kRemoteClientReadMs = 60000;
constexpr int kRemoteConnectMs = 100;

namespace kiv::remote {
struct Stream;
}

// A stream connection over TCP or a local socket (class "tcpconnection").
struct _tcpconnection {
    object ob;
    kiv::remote::Stream *stream;  // owned; null while idle
    void *listener;               // owned juce::StreamingSocket, or null
    int local_listen_fd;          // listening local socket, or -1
    t_systhread listen_thread;
    std::atomic<bool> stop;
    object *owner;
    int read_timeout_ms;  // negative: none
    bool local;           // the stream is a local socket (peer uid checked)
};

// Symbols the layer sends by name.
symbol *remote_sym(const char *name);

// Calls a connection's message by name.
long conn_connect(void *c, symbol *address);
long conn_disconnect(void *c);
long conn_write(void *c, const char *bytes, long count);
long conn_read(void *c, char *buffer, long count);
long conn_readline(void *c, char **text, long *length);
long conn_isconnected(void *c);
void conn_waitforclientdisconnect(void *c);
void *conn_new(void);

// The message text form of atoms: integers in decimal, floats in the shortest
// form that reads back to the same double (always with a '.' or an exponent),
// symbols between double quotes with '"' and '\' escaped by a backslash.
std::string remote_atoms_totext(long argc, const atom *argv);
// Parses that form (bare words are symbols or numbers as they read). At most
// kRemoteMaxAtoms atoms; false for unterminated quotes or too many atoms.
bool remote_text_toatoms(const char *text, long *argc, atom **argv);

// The parse of a header line (the worker of kivremote_readmessage, without
// the reads). Returns 0 when "message " was found. The selector and the
// content length are set whenever found; atoms only when asked for.
struct RemoteHeader {
    symbol *selector = nullptr;
    long flags = 0;
    long contentlength = 0;
    bool has_remote = false;
};
long remote_parseheader(const char *line, long length, RemoteHeader *h, long *argc, atom **argv);

// The token a server presents: 64 hex digits from getrandom(). Its file lives
// beside the socket in the private runtime folder, mode 0600.
std::string remote_token_new(void);
std::string remote_token_path(symbol *address);  // from a connect address
std::string remote_token_path_listen(long port, symbol *name);
bool remote_token_write(const std::string &path, const std::string &token);
std::string remote_token_read(const std::string &path);
// The line a client writes first; the server compares in constant time.
bool remote_token_matches(const char *line, long length, const std::string &token);
long remote_token_send(void *connection, symbol *address);

// The server's wait support for the client (kivserver.cpp).
bool kivserver_exists(void);
// Pending requests that may run during a main-thread wait; under the mutex.
long kivserver_pendingallowed(void);
