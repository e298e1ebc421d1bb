// Where a documentation or file browser window goes: the address a request
// names, with the page server's port put in and the part a page server is
// told. Plain text work, kept apart from the window so that it is tested as
// a table. Main thread (no state).
#pragma once

#include <string>

namespace unibrowser {

// What a request for a window asks: the address to show and whether an open
// window moves there (a request for the bare page only raises it).
struct Request {
    std::string address;
    bool navigate;
};

// The request made of a location: none (null) is the base page, navigated;
// the empty text the base page, not navigated; "http://..." and
// "https://..." themselves; any other text is appended to the base, navigated unless it is "#browse".
Request request_for(const std::string &base, const char *location);

// The address with "?port=N" put before its last "#", or at its end when it
// has none; at most 511 characters of the fragment are kept.
std::string with_port(const std::string &address, long port);

// The part of the address a page server is told, and the full address the
// window keeps: an address that begins with the base is already full;
// anything else is relative to the base.
struct Target {
    std::string full, relative;
};
Target target_for(const std::string &base, const std::string &location);

// The release notes of a version under a host address ("https://host" or
// with a path, a trailing "/" or not): ".../support/version_M_m_r.html", of
// the version's major (bits 8 to 11), minor (4 to 7) and revision (0 to 3).
std::string release_notes(const std::string &host, long version);

}  // namespace unibrowser
