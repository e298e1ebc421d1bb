// Layer jpatcherlib/lessons. What the catalogue and the remote lessons share:
// the fetch of the remote list, the catalogue's lookup by id, and the
// download client, whose requests are dictionaries ("http_method", "url",
// "filename_out", "maxsize") and never formatted text. Main thread.

#pragma once

#include "kiv/lesson.h"

#include <string>

// The catalogue's lesson with that id, or null.
t_lesson *lessoncatalog_findid(symbol *id);

struct RemoteResponse {
    long status = 0;     // the HTTP status of the last answer, 0 when none came
    std::string body;    // without "filename_out"
    std::string reason;  // why nothing usable came, for the console
};

// Performs a GET over HTTPS with the certificate checked, following https
// redirects only, and stops at "maxsize" bytes (the answer is then refused).
// True when a complete answer came, whatever its status.
bool remotelessons_get(t_dictionary *request, RemoteResponse *response);
