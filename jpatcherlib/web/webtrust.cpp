// The trust rule of web pages: see webtrust.h.

#include "jpatcherlib/web/webtrust.h"

#include "jpatcherlib/web/weburl.h"
#include "kiv/fileops.h"
#include "kiv/path.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

// The messages a trusted page that is not one of the program's own may send
// the "kiv" receiver (a generated page in the temporary folder, an allowed
// origin): showing
// documentation and examples and searching it; nothing that writes files,
// changes settings or quits.
const char *const kiv_selectors[] = {
    "showdoc", "openfilefront", "db.refwindowsearch", "help", "openweb",
};

std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string resolved(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::string() : p.lexically_normal().string();
}

std::string native_folder(short path)
{
    char text[KIV_PATH_MAX] = "";
    if (!path || path_tonativename(path, "", text, 0) != 0)
        return {};
    return text;
}

}  // namespace

std::string web_origin(const std::string &url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::string scheme = lower(url.substr(0, colon));
    for (char c : scheme)
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return {};
    if (scheme == "file")
        return "file://";
    if (url.compare(colon, 3, "://") != 0)
        return scheme + ":";
    const size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string host = url.substr(start, end - start);
    const size_t at = host.rfind('@');  // never the user part
    if (at != std::string::npos)
        host.erase(0, at + 1);
    return scheme + "://" + lower(host);
}

bool web_file_inside(const std::string &url, const std::string &folder)
{
    if (folder.empty() || web_origin(url) != "file://")
        return false;
    std::string path = url.substr(url.find(':') + 1);
    if (path.compare(0, 2, "//") == 0) {
        path.erase(0, 2);
        // "file://localhost/a" and "file:///a": only local files count.
        const size_t slash = path.find('/');
        const std::string host = slash == std::string::npos ? path : path.substr(0, slash);
        if (!host.empty() && lower(host) != "localhost")
            return false;
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos)
        path.erase(query);
    path = weburl_unescape(path);
    if (path.find('\0') != std::string::npos)
        return false;
    const std::string file = resolved(path);
    std::string root = resolved(folder);
    if (file.empty() || root.empty())
        return false;
    if (root.back() != '/')
        root += '/';
    return file.compare(0, root.size(), root) == 0;
}

bool web_page_trusted(const std::string &url, const std::vector<std::string> &allowed)
{
    const std::string origin = web_origin(url);
    if (origin.empty())
        return false;
    if (origin == "file://" && (web_file_inside(url, native_folder(path_getapppath())) ||
                                web_file_inside(url, native_folder(path_tempfolder()))))
        return true;
    // An allowed file origin would trust every file page: only remote
    // origins can be listed.
    return origin != "file://" &&
           std::find_if(allowed.begin(), allowed.end(), [&](const std::string &a) {
               return web_origin(a) == origin;
           }) != allowed.end();
}

bool web_page_own(const std::string &url)
{
    return web_file_inside(url, native_folder(path_getapppath()));
}

bool web_kiv_selector_allowed(const std::string &selector)
{
    for (const char *s : kiv_selectors)
        if (selector == s)
            return true;
    return false;
}
