// The file kinds of the writing objects and the check that keeps a write a
// document asks for inside its object's own kind: the name gets the kind's
// suffix, a relative name stays relative to the document, and a file already
// there is replaced only when its bytes are of the kind (the name alone
// proves nothing). Main thread.

#include "core/files/ownfile.h"

#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/pathname.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

constexpr size_t kHead = 4096;

bool ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != tolower((unsigned char)tail[i]))
            return false;
    return true;
}

size_t first_content(const std::string &head)
{
    size_t at = 0;
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;  // a byte-order mark
    while (at < head.size() && isspace((unsigned char)head[at]))
        at++;
    return at;
}

// The full native name for a name given in a message.
std::string resolve(const char *name, short folder)
{
    char out[KIV_PATH_MAX] = "";
    // A native absolute name is taken as it is; the folder resolves a
    // relative name and the system's own full names ("Root:/a").
    short in = folder;
    char leaf[KIV_PATH_MAX] = "";
    if (name[0] == '/')
        snprintf(out, sizeof out, "%s", name);
    else if (strstr(name, ":/") ? path_frompotentialpathname(name, &in, leaf) != 0 ||
                                      path_toabsolutesystempath(in, leaf, out) != 0
                                : path_toabsolutesystempath(folder, name, out) != 0)
        return "";
    return std::filesystem::path(out).lexically_normal().string();
}

}  // namespace

bool ownfile_isjson(const std::string &head)
{
    size_t at = first_content(head);
    return at < head.size() && head[at] == '{';
}

bool ownfile_isyaml(const std::string &head)
{
    if (head.find('\0') != std::string::npos)
        return false;
    // The first line that is neither blank nor a comment.
    size_t at = 0;
    std::string line;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? head.size() : end + 1;
        while (!line.empty() && isspace((unsigned char)line.back()))
            line.pop_back();
        size_t text = line.find_first_not_of(" \t");
        if (text != std::string::npos && line[text] != '#') {
            line.erase(0, text);
            break;
        }
        line.clear();
    }
    if (line.compare(0, 3, "---") == 0 || line.compare(0, 1, "{") == 0)
        return true;
    // "key: value" or "key:"; a key with spaces only when quoted.
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    bool quoted = line[0] == '"' || line[0] == '\'';
    return (colon + 1 == line.size() || line[colon + 1] == ' ') &&
           (quoted || line.substr(0, colon).find_first_of(" \t") == std::string::npos);
}

bool ownfile_ismidi(const std::string &head) { return head.compare(0, 4, "MThd") == 0; }

bool ownfile_isseqtext(const std::string &head)
{
    for (unsigned char c : head)
        if (!isdigit(c) && !strchr(" \t\r\n;-", c))
            return false;
    return true;
}

std::string ownfile_target(object *x, const char *name, short folder, const ownfile_kind &kind)
{
    if (!name || !*name)
        return "";
    std::string native = resolve(name, folder);
    if (native.empty()) {
        object_error(x, "%s: can't create", name);
        return "";
    }
    bool suffixed = false;
    for (const char *const *s = kind.suffixes; *s && !suffixed; s++)
        suffixed = ends_with(native, *s);
    if (!suffixed)
        native += kind.suffixes[0];
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return native;  // a new file
    std::string head;
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(native, std::ios::binary);
        head.resize(kHead);
        in.read(head.data(), (std::streamsize)head.size());
        head.resize((size_t)in.gcount());
        if (st.st_size == 0 || kind.is_own(head))
            return native;
    }
    object_error(x, "%s: not replaced: the file there is not a %s file", native.c_str(),
                 kind.label);
    return "";
}
