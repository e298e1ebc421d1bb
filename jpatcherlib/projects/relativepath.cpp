// Names relative to a folder, as project documents store their files and
// search folders: "." the folder itself, "./a/b" inside it, "../c" beside it.
// Texts are walked one segment at a time, so "media/../x" means "x" and a
// name never gains more "../" than fit in the caller's buffer. Any thread.

#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/project.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kRelativeMax = 2048;

std::vector<std::string> segments(const std::string &text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The name in absolute slash form without its volume ("/home/x"), or empty.
std::string absolute(const char *name)
{
    char out[KIV_PATH_MAX] = "";
    if (!name || !*name)
        return {};
    if (path_nameconform(name, out, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !out[0])
        if (path_nameconform(name, out, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE) != 0)
            return {};
    return out;
}

bool names_folder(const std::string &name)
{
    short id = 0;
    char file[KIV_PATH_MAX] = "";
    return path_frompotentialpathname(name.c_str(), &id, file) == 0 && id && !file[0];
}

}  // namespace

KIV_EXPORT long path_torelativepath(const char *base, const char *target, char *out)
{
    if (!out)
        return -1;
    out[0] = 0;
    std::string b = absolute(base), t = absolute(target);
    if (b.empty() || t.empty())
        return -1;
    // Names on two volumes have no relative form: the target stays as given.
    if (b[0] != '/' || t[0] != '/') {
        std::string vb = b.substr(0, b.find('/')), vt = t.substr(0, t.find('/'));
        if (vb != vt) {
            snprintf(out, kRelativeMax, "%s", target);
            return -1;
        }
    }
    std::vector<std::string> bs = segments(b, '/'), ts = segments(t, '/');
    // A base that is a file stands for the folder that holds it.
    if (!bs.empty() && !names_folder(b + "/"))
        bs.pop_back();
    size_t common = 0;
    while (common < bs.size() && common < ts.size() && bs[common] == ts[common])
        common++;
    std::string rel;
    if (common == bs.size() && common == ts.size())
        rel = ".";
    else {
        if (common == bs.size())
            rel = ".";
        for (size_t i = common; i < bs.size(); i++)
            rel += rel.empty() ? ".." : "/..";
        for (size_t i = common; i < ts.size(); i++)
            rel += "/" + ts[i];
    }
    if (rel.size() >= kRelativeMax)
        return -1;
    memcpy(out, rel.c_str(), rel.size() + 1);
    return 0;
}

KIV_EXPORT long path_fromrelativepath(short base, const char *relative, char *filename,
                                      short *folder)
{
    if (!relative || !*relative || !filename || !folder)
        return -1;
    filename[0] = 0;
    *folder = 0;
    char separator = path_getseparator(relative);
    if (separator && separator != '/' && separator != '\\')
        return -1;
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(base, "", full) != 0)
        return -1;
    std::string root = absolute(full);
    if (root.empty())
        return -1;
    std::vector<std::string> walked = segments(root, '/');
    for (const std::string &segment : segments(relative, separator ? separator : '/')) {
        if (segment == ".")
            continue;
        if (segment == "..") {
            if (!walked.empty())
                walked.pop_back();
            continue;
        }
        walked.push_back(segment);
    }
    std::string joined;
    for (const std::string &segment : walked)
        joined += "/" + segment;
    if (joined.empty())
        joined = "/";
    if (joined.size() >= KIV_PATH_MAX)
        return -1;
    if (names_folder(joined + "/")) {
        // A folder answers as its own id with no file part.
        char none[KIV_PATH_MAX] = "";
        return path_frompathname((joined + "/").c_str(), folder, none);
    }
    return path_frompathname(joined.c_str(), folder, filename);
}
