// Addresses of the two custom schemes as messages: the text after
// "kivmessage:" or "kiv:" is split at unescaped '/' into parts, each part
// decoded and read as a number or a symbol; "kivmessage" leaves the box's
// outlet, anything else goes to the "kiv" receiver. Also the reference
// window's search, which points the page at a results address. Main thread.

#include "kiv/jweb.h"

#include "jpatcherlib/web/weburl.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What one message may hold: pages choose these texts, so anything larger
// is refused whole rather than cut into a different message.
constexpr size_t max_part = 1023;
constexpr size_t max_parts = 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// '+' is a space, %XX the byte it names (so "%2B" stays a plus).
std::string decode_part(std::string raw)
{
    for (char &c : raw)
        if (c == '+')
            c = ' ';
    return weburl_unescape(raw);
}

}  // namespace

KIV_EXPORT long make_atom(atom *a, const char *text)
{
    if (!text || !*text) {
        atom_setsym(a, _sym_nothing);
        return 0;
    }
    const size_t n = std::strlen(text);
    bool number = !(n == 1 && !is_digit(text[0]));
    bool dot = false;
    for (size_t i = 0; number && i < n; ++i) {
        if (text[i] == '-' && i == 0)
            continue;
        if (text[i] == '.' && !dot)
            dot = true;
        else if (!is_digit(text[i]))
            number = false;
    }
    if (!number)
        atom_setsym(a, gensym(text));
    else if (dot)
        atom_setfloat(a, std::strtod(text, nullptr));
    else
        atom_setlong(a, std::strtoll(text, nullptr, 10));
    return 1;
}

KIV_EXPORT long jweb_urlmessage(void *out, const char *scheme, const char *text)
{
    if (!text)
        text = "";
    std::vector<std::string> parts;
    std::string part;
    bool oversized = false;
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '/' && i > 0 && text[i - 1] != '\\') {
            parts.push_back(part);
            part.clear();
        } else
            part += text[i];
        oversized = oversized || part.size() > max_part || parts.size() > max_parts;
    }
    const bool ends_with_separator = n > 1 && text[n - 1] == '/' && text[n - 2] != '\\';
    if (n > 0 && !ends_with_separator)
        parts.push_back(part);
    if (oversized || parts.size() > max_parts) {
        warn("web page message dropped: more than %zu parts or a part longer than %zu bytes",
             max_parts, max_part);
        return -1;
    }
    std::vector<atom> atoms(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        make_atom(&atoms[i], decode_part(parts[i]).c_str());

    const bool outlet_path = scheme && std::strcmp(scheme, "kivmessage") == 0;
    if (outlet_path) {
        if (out)
            outlet_anything((outlet *)out, _sym_kivmessage, (long)atoms.size(), atoms.data());
        return (long)atoms.size();
    }
    if (atoms.empty())
        return 0;
    symbol *selector = atom_gettype(&atoms[0]) == ATOM_SYM ? atom_getsym(&atoms[0]) : _sym_nothing;
    object *kiv = (object *)_sym_kiv->thing;
    if (kiv)
        object_method_typed(kiv, selector, (long)atoms.size() - 1, atoms.data() + 1, nullptr);
    return (long)atoms.size();
}

KIV_EXPORT long jweb_dorefwindowsearch(object *box, const char *page, const char *request)
{
    if (!box || !page || !request)
        return -1;
    // The results file: a fresh name of letters in the temporary folder.
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    std::string name = symbol_unique()->name;
    for (char &c : name)
        if (is_digit(c))
            c = (char)('a' + (c - '0'));
    std::string results = folder;
    while (results.size() > 1 && results.back() == '/')
        results.pop_back();
    results += "/" + name + ".json";

    const char *slash = std::strrchr(request, '/');
    // The request still carries its address escapes: decode them once so
    // that escaping the query again does not double them.
    const std::string query = weburl_unescape(slash ? slash + 1 : "");

    std::string address = page;
    const size_t old = address.find("?search_results");
    if (old != std::string::npos)
        address.erase(old);
    const size_t scheme = address.find("file://");
    if (scheme == std::string::npos)
        return -1;
    // Relative to the folder the page lies in, so the page can open it: the
    // page's own path is the base, which stands for the folder holding it.
    std::string base = address.substr(scheme + 7);
    base = weburl_unescape(base.substr(0, base.find_first_of("?#")));
    char relative[2048] = "";
    if (path_torelativepath(base.c_str(), results.c_str(), relative) != 0 && !*relative)
        std::snprintf(relative, sizeof relative, "%s", results.c_str());

    // Both values are escaped as components: a query holding '&' or '='
    // stays one value and cannot add parameters of its own.
    address +=
        "?search_results=" + weburl_escape(relative, "/") + "&query=" + weburl_escape(query, "");
    atom a;
    atom_setsym(&a, gensym(address.c_str()));
    object_method_typed(box, _sym_read, 1, &a, nullptr);
    return 0;
}
