// The byte stream under a connection object: TCP or a local socket. Reads
// take a time-out for the whole count; interrupt() may be called from another
// thread to wake a blocked read.
#pragma once

#include "kiv/class.h"

#include <array>

namespace kiv::remote {

struct Stream {
    virtual ~Stream() = default;
    // Bytes read: fewer than count at the end of the stream or the time-out;
    // -1 for an error before any byte. A negative time-out waits for ever.
    virtual long read(void *buffer, long count, int timeout_ms) = 0;
    virtual long write(const void *buffer, long count) = 0;
    virtual void close() = 0;
    virtual void interrupt() = 0;
    virtual bool connected() = 0;
    // Whether bytes (or the end of the stream) wait to be read; never blocks.
    virtual bool readable() = 0;
    virtual int handle() = 0;  // the descriptor, for polling; -1 when closed
};

Stream *stream_for_fd(int fd);

}  // namespace kiv::remote

void tcpconnection_initclass(void);
// The connection message set, bodies in this order: connect, disconnect,
// startlistening, stoplistening, isconnected, write, read, readline,
// waitforclientdisconnect. Every connection class answers the same names.
void conn_addmessages(kivclass *c, const std::array<method, 9> &bodies);
void namedpipeconnection_initclass(void);
void conn_interrupt(void *connection);
// Whether a tcpconnection has bytes waiting to be read; never blocks.
bool conn_readable(void *connection);
long conn_is_local(void *connection);
