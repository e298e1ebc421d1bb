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
#include <functional>
#include <string>

// Peer input is bounded: a header line longer than this, or content larger
// than this, ends the exchange and closes that connection only.
constexpr long kRemoteMaxLine = 64 * 1024;
constexpr long kRemoteMaxContent = 16 * 1024 * 1024;
constexpr long kRemoteMaxAtoms = 4096;
// Reads time out so that a silent peer cannot hold a thread for ever: an
// accepted connection waits at most this long for each read, a client this
// long for its response.
constexpr int kRemoteServerReadMs = 10000;
constexpr int kRemoteClientReadMs = 60000;
constexpr int kRemoteConnectMs = 100;
// A request also has one deadline in all, however slowly its bytes come: a
// connection that has proved it knows the token has this long to send its
// request, and again this long to close after the response.
constexpr int kRemoteRequestMs = 10000;
// Connections served at once; more are closed as they arrive, so that a
// flood of silent connections cannot tie up a thread each.
constexpr long kRemoteMaxConnections = 64;
// A connection that has not yet proved it knows the token gets this long, and
// this many bytes, for its proof; at most this many such connections that
// have begun to talk are served at once, the oldest gone silent making way for
// a newcomer.
constexpr int kRemoteProofMs = 2000;
constexpr long kRemoteMaxProofLine = 256;
constexpr long kRemoteMaxUnproven = 16;
// Accepted connections that have said nothing yet wait with the listener, no
// thread each, at most this many, the oldest making way.
constexpr long kRemoteMaxWaiting = 512;
// A client waits at most this long for the server to prove itself.
constexpr int kRemoteHandshakeMs = 5000;

namespace kiv::remote {
struct Stream;
}

// A stream connection over TCP or a local socket (class "tcpconnection").
struct _tcpconnection {
    object ob;
    kiv::remote::Stream *stream;  // owned; null while idle
    void *listener;               // owned juce::StreamingSocket, or null
    int local_listen_fd;          // listening local socket, or -1
    std::string *local_path;      // the socket file listened on, removed on stop
    unsigned long local_inode;    // and its inode, so a newer one is left alone
    t_systhread listen_thread;
    std::atomic<bool> stop;
    object *owner;
    int read_timeout_ms;  // negative: none
    // No read goes past this point of the steady clock (milliseconds; 0:
    // none), so that a peer dripping bytes cannot stretch an exchange.
    std::atomic<long long> deadline_ms;
    bool local;  // the stream is a local socket (peer uid checked)
};

// Sets a connection's deadline this many milliseconds from now (0 clears it).
void conn_setdeadline(void *connection, int ms_from_now);

// Symbols the layer sends by name.
symbol *remote_sym(const char *name);

// One line read a byte at a time: CR bytes are dropped, LF ends it. The text
// (zero-ended) and its length are handed out also on failure; the caller
// frees the text. A line longer than kRemoteMaxLine fails.
long remote_readline(const std::function<long(char *)> &read1, char **text, long *length);
// The first line that is not empty, through a line reader; a failed read ends
// it with its error and no line. The caller frees the line.
long remote_readnonempty(const std::function<long(char **, long *)> &readline, char **text,
                         long *length);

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

// The per-launch token: 64 hex digits from getrandom(). The server writes it
// beside the socket in the private runtime folder, mode 0600, once it is
// listening. The token itself never travels: on every connection the server
// sends a challenge, the client answers with a proof made from the token, the
// challenge and its own nonce, and the server proves itself the same way
// before the client sends its request, so a peer that does not know the
// token learns nothing from either side.
//   server: "kivchallenge <32 hex>"
//   client: "kivproof <32 hex nonce> <64 hex proof>"
//   server: "kivproof <64 hex proof>"
std::string remote_token_new(void);
std::string remote_token_path(symbol *address);  // from a connect address
std::string remote_token_path_listen(long port, symbol *name);
bool remote_token_write(const std::string &path, const std::string &token);
std::string remote_token_read(const std::string &path);
std::string remote_nonce(void);
// HMAC-SHA256 over the role ("client" or "server") and both nonces, in hex;
// empty when the token is unusable.
std::string remote_proof(const std::string &token, const char *role, const std::string &challenge,
                         const std::string &nonce);
// The server's side, on an accepted connection: sends the challenge, checks
// the client's proof and proves itself. 1 when the peer knows the token, -1
// when it sent a wrong proof, 0 when it sent none (silence, a line too long,
// a closed connection).
// The challenge is sent apart (remote_challenge_send), as soon as the
// connection is accepted, so that a client can answer while it waits for its
// thread.
bool remote_challenge_send(void *connection, const std::string &challenge);
int remote_handshake_server(void *connection, const std::string &token,
                            const std::string &challenge);
// The client's side, right after connecting with the token read for the
// address before connecting (a client without one does not connect): 0 when
// the server proved it knows the token, -1 otherwise (nothing else is sent).
long remote_handshake_client(void *connection, const std::string &token);

// The server's wait support for the client (kivserver.cpp).
bool kivserver_exists(void);
// True while the main thread runs a request whose connection presented the
// token.
bool kivserver_servingpeer(void);
// Pending requests that may run during a main-thread wait; under the mutex.
long kivserver_pendingallowed(void);
