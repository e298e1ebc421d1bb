// Layer jpatcherlib/lessons. What the catalogue and the remote lessons share:
// the fetch of the remote list, the catalogue's lookup by id, and the
// download client, whose requests are records of their own (never text a
// server could add to). The catalogue is main-thread only; the download
// client runs on the remote lessons' worker threads.

#pragma once

#include "kiv/lesson.h"

#include <atomic>
#include <cstdint>
#include <string>

// The catalogue's lesson with that id, or null.
t_lesson *lessoncatalog_findid(symbol *id);

struct RemoteResponse {
    long status = 0;     // the HTTP status of the last answer, 0 when none came
    std::string body;    // without "filename_out"
    std::string reason;  // why nothing usable came, for the console
};

struct RemoteRequest {
    std::string url;
    std::string file;                           // written with the answer; empty: kept as body
    int64_t max = 1 << 20;                      // bytes; a longer answer is refused
    long timeout = 30;                          // seconds for the whole transfer
    const std::atomic<bool> *cancel = nullptr;  // set: the transfer stops soon after
};

// Performs a GET over HTTPS with the certificate checked, following https
// redirects only, within the request's size and time bounds; a server that
// sends nothing for a while is given up. True when a complete answer came,
// whatever its status. Any thread.
bool remotelessons_get(const RemoteRequest &request, RemoteResponse *response);
