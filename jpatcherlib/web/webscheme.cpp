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

void web_scheme_dispatch(const WebSchemeRoute &route, bool kiv, const std::string &rest)
{
    if (!kiv) {
        jweb_urlmessage(route.outlet, "kivmessage", rest.c_str());
        return;
    }
    const std::string origin = web_origin(route.page);
    const char *from = origin.empty() ? "a page without an address" : origin.c_str();
    if (!web_page_trusted(route.page, route.allowed)) {
        object_error(route.box, "refused a \"kiv:\" message from %s: not a trusted page", from);
        return;
    }
    if (rest.find("db.refwindowsearch") != std::string::npos) {
        jweb_dorefwindowsearch(route.box, route.page.c_str(), rest.c_str());
        return;
    }
    const std::string selector = first_part(rest);
    if (!web_kiv_selector_allowed(selector)) {
        object_error(route.box, "refused the \"kiv:\" message '%s' from %s: not an allowed message",
                     selector.c_str(), from);
        return;
    }
    jweb_urlmessage(route.outlet, "kiv", rest.c_str());
}
