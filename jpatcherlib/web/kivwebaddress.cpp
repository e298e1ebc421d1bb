// The wrapper's address rules: see kivwebaddress.h.

#include "jpatcherlib/web/kivwebaddress.h"

#include "jpatcherlib/web/weburl.h"

#include <cctype>

namespace {

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// A scheme is letters, digits, '+', '-' and '.' after a first letter,
// before a ':' that is not followed by a port number.
bool has_scheme(const std::string &text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)text[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    size_t digits = colon + 1;
    while (digits < text.size() && std::isdigit((unsigned char)text[digits]))
        ++digits;
    const bool port = digits > colon + 1 && (digits == text.size() || text[digits] == '/');
    return !port;
}

}  // namespace

KivWebTarget kivweb_directtarget(const std::string &text)
{
    KivWebTarget t;
    if (text.empty()) {
        t.address = "about:blank";
    } else if (starts_with(text, "kiv:")) {
        t.load = KivWebLoad::kivurl;
        t.rest = text.substr(4);
    } else if (starts_with(text, "kivmessage:")) {
        t.load = KivWebLoad::kivmessage;
        t.rest = text.substr(11);
    } else if (has_scheme(text)) {
        t.address = text;
    } else {
        // Only a bare word is a name to complete: "localhost:8000" and
        // "localhost/a" already say where they go.
        const bool bare = text.find_first_of(":./") == std::string::npos;
        t.address = "http://" + text + (bare ? ".com" : "");
    }
    return t;
}

KivWebTarget kivweb_navigationtarget(const std::string &address)
{
    KivWebTarget t;
    if (starts_with(address, "kiv:")) {
        t.load = KivWebLoad::kivurl;
        t.rest = weburl_unescape(address.substr(4), "/");
    } else if (starts_with(address, "kivmessage:")) {
        t.load = KivWebLoad::kivmessage;
        t.rest = weburl_unescape(address.substr(11), "/");
    } else
        t.address = address;
    return t;
}
