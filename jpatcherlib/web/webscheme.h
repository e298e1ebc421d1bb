// Loads of the two custom schemes from a page in a web box: never a page,
// always a message. "kivmessage:" leaves the box's outlet from any page;
// "kiv:" reaches the "kiv" receiver (or starts the reference search) only
// from a trusted page: any message from the program's own pages, the allowed
// messages from the other trusted ones. A refusal is posted with the page's
// origin. Main thread.
#pragma once

#include "kiv/object.h"

#include <string>
#include <vector>

struct WebSchemeRoute {
    object *box = nullptr;             // gets "read" from the search, and the refusal lines
    void *outlet = nullptr;            // the box's outlet
    std::string page;                  // the address the box shows now
    std::vector<std::string> allowed;  // origins the box trusts besides its own pages
};

// True when the address is of one of the two schemes, so its load must be
// cancelled; the message, if the address makes one, has then been sent.
bool web_scheme_request(const WebSchemeRoute &route, const std::string &address);
// The text after "kiv:" (kiv true) or "kivmessage:" as a message, under the
// same rules; for callers that have split the address themselves.
void web_scheme_dispatch(const WebSchemeRoute &route, bool kiv, const std::string &rest);
// The same without the reference search: the text is always a message.
void web_scheme_send(const WebSchemeRoute &route, bool kiv, const std::string &rest);
