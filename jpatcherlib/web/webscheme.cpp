// Custom-scheme loads as messages: see webscheme.h.

#include "jpatcherlib/web/webscheme.h"

#include "jpatcherlib/web/webtrust.h"
#include "jpatcherlib/web/weburl.h"
#include "kiv/console.h"
#include "kiv/jweb.h"

namespace {

// The message's selector as the decoding will make it: the first part,
// '+' as space and %XX decoded.
std::string first_part(const std::string &rest)
{
    size_t end = rest.size();
    for (size_t i = 1; i < rest.size(); ++i)
        if (rest[i] == '/' && rest[i - 1] != '\\') {
            end = i;
            break;
        }
    std::string part = rest.substr(0, end);
    for (char &c : part)
        if (c == '+')
            c = ' ';
    return weburl_unescape(part);
}

}  // namespace

bool web_scheme_request(const WebSchemeRoute &route, const std::string &address)
{
    const size_t colon = address.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = address.substr(0, colon);
    if (scheme != "kiv" && scheme != "kivmessage")
        return false;
    // Fewer than two characters after the colon is no request.
    if (!route.box || colon + 2 >= address.size())
        return true;
    web_scheme_dispatch(route, scheme == "kiv", address.substr(colon + 1));
    return true;
}

namespace {

// Whether the page may send "kiv:" at all; a refusal is posted.
bool trusted_kiv(const WebSchemeRoute &route, std::string &from)
{
    const std::string origin = web_origin(route.page);
    from = origin.empty() ? "a page without an address" : origin;
    if (web_page_trusted(route.page, route.allowed))
        return true;
    object_error(route.box, "refused a \"kiv:\" message from %s: not a trusted page", from.c_str());
    return false;
}

void send_kiv(const WebSchemeRoute &route, const std::string &rest, const char *from)
{
    const std::string selector = first_part(rest);
    if (!web_page_own(route.page) && !web_kiv_selector_allowed(selector)) {
        object_error(route.box, "refused the \"kiv:\" message '%s' from %s: not an allowed message",
                     selector.c_str(), from);
        return;
    }
    jweb_urlmessage(route.outlet, "kiv", rest.c_str());
}

}  // namespace

void web_scheme_dispatch(const WebSchemeRoute &route, bool kiv, const std::string &rest)
{
    std::string from;
    // The search only points the page itself at its results (a file page
    // alone), so any page may ask for it; messages to "kiv" need trust.
    if (!kiv)
        jweb_urlmessage(route.outlet, "kivmessage", rest.c_str());
    else if (rest.find("db.refwindowsearch") != std::string::npos)
        jweb_dorefwindowsearch(route.box, route.page.c_str(), rest.c_str());
    else if (trusted_kiv(route, from))
        send_kiv(route, rest, from.c_str());
}

void web_scheme_send(const WebSchemeRoute &route, bool kiv, const std::string &rest)
{
    std::string from;
    if (!kiv)
        jweb_urlmessage(route.outlet, "kivmessage", rest.c_str());
    else if (trusted_kiv(route, from))
        send_kiv(route, rest, from.c_str());
}
