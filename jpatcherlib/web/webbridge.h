// The box side of the script bridge: what a page's call of the global `kiv`
// object does once it reaches the page's client. Each call arrives as a
// name and a list of values; the reply, when there is one, goes back to the
// page as "kiv_v8_callback" with the call's id, true and the value. Calls
// with wrong argument counts or types are ignored. A page that is not
// trusted (webtrust.h) may send out of its box but may not read or write
// named dictionaries or open dialogs; each refusal is posted. Main thread.
#pragma once

#include "jpatcherlib/web/webvalue.h"
#include "kiv/object.h"

#include <functional>
#include <string>
#include <vector>

struct WebBridgeClient {
    object *owner = nullptr;                // the box, or null: nothing is passed on
    std::string page;                       // the page's current address
    std::vector<std::string> allowed;       // origins the box trusts
    std::vector<std::string> dictionaries;  // names the box lets pages use; empty: any
    std::string dragged;                    // what was last dragged over this client's view
    // Sends a message to the page.
    std::function<void(const std::string &name, const WebValue &args)> send;
};

// Runs one call; true when the call was handled (false for return values,
// sends and names it does not know, as the page's side expects).
bool web_bridge_dispatch(WebBridgeClient &c, const std::string &name, const WebValue &args);
// Records a drag of these native paths over the client's view; a drag
// without files changes nothing.
void web_bridge_recorddrag(WebBridgeClient &c, const std::vector<std::string> &paths);
// The chosen-items text of the open dialog for a list of (kind, path).
std::string web_bridge_dialogtext(const std::vector<std::pair<std::string, std::string>> &items);
