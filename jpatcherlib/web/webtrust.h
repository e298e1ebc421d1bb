// What a page in a web box may do. Every page may send out of its own box
// (the patch author wires that outlet), but only a trusted page may message
// the "kiv" receiver, read or write named dictionaries or open dialogs:
// file pages inside the program's own resources or this process's temporary
// folder (where generated pages are written), and pages whose origin the box
// lists in its allow-list. Main thread.
#pragma once

#include <string>
#include <vector>

// "scheme://host[:port]" of an address; "file://" for file pages (the path is
// not part of an origin); the scheme alone ("about:") for the rest; empty for
// text that has no scheme.
std::string web_origin(const std::string &url);
// True when the file address's path, decoded and resolved (".." and
// symbolic links), lies inside the folder.
bool web_file_inside(const std::string &url, const std::string &folder);
// The trust rule above; `allowed` holds the box's allowed origins.
bool web_page_trusted(const std::string &url, const std::vector<std::string> &allowed);
// True for the program's own pages: file pages inside its application folder
// (the reference pages and the rest it ships), which may send the "kiv"
// receiver any message.
bool web_page_own(const std::string &url);
// Whether the "kiv" receiver takes this message from another trusted page.
bool web_kiv_selector_allowed(const std::string &selector);
