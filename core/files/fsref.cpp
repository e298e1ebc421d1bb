// File references for callers that name an item once by its place on disk:
// a reference holds the item's absolute path with links resolved, and turns
// back into a folder id and a name through the path registry. Any thread.

#include "core/files/path.h"
#include "kiv/fileops.h"
#include "kiv/fsref.h"
#include "kiv/strings.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The referenced path, or empty for a null or unterminated reference.
std::string ref_path(const t_fsref *ref)
{
    if (!ref || !memchr(ref->path, 0, sizeof ref->path))
        return {};
    return ref->path;
}

bool is_folder(const std::string &p)
{
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

KIV_EXPORT long path_tofsref(short path, const char *name, t_fsref *ref)
{
    if (!ref)
        return -1;
    ref->path[0] = 0;
    std::string folder = path_native(path);
    if (folder.empty())
        return -1;
    fs::path item = name && *name ? fs::path(folder) / name : fs::path(folder);
    std::error_code ec;
    fs::path resolved = fs::canonical(item, ec);
    if (ec || resolved.native().size() >= sizeof ref->path)
        return -1;
    strncpy_zero(ref->path, resolved.c_str(), sizeof ref->path);
    return 0;
}

KIV_EXPORT short path_fromfsref(const t_fsref *ref)
{
    std::string p = ref_path(ref);
    short id = 0;
    if (!is_folder(p) || path_fromnativefolder(p.c_str(), &id) != 0)
        return 0;
    return id;
}

KIV_EXPORT long pathname_fromfsref(short *path, char *name, const t_fsref *ref)
{
    std::string p = ref_path(ref);
    std::error_code ec;
    if (p.empty() || !fs::exists(p, ec))
        return -1;
    fs::path item(p);
    short id = 0;
    if (is_folder(p) && !path_ispackagename(item.filename().string())) {
        if (path_fromnativefolder(p.c_str(), &id) != 0)
            return -1;
        if (name)
            name[0] = 0;
    } else {
        if (path_fromnativefolder(item.parent_path().c_str(), &id) != 0)
            return -1;
        if (name)
            strncpy_zero(name, item.filename().c_str(), KIV_PATH_MAX);
    }
    if (path)
        *path = id;
    return 0;
}

KIV_EXPORT long fileformat_ispackage(const t_fsref *ref, char **extension, t_fourcc *type)
{
    if (extension)
        *extension = nullptr;
    short folder = 0;
    char name[KIV_PATH_MAX];
    if (pathname_fromfsref(&folder, name, ref) != 0 || !name[0])
        return 0;
    char suffix[256] = "";
    t_fourcc kind = 0;
    if (!fileformat_ispkg(name, folder, suffix, &kind))
        return 0;
    if (extension && suffix[0]) {
        const size_t n = strlen(suffix) + 1;
        if ((*extension = (char *)sysmem_newptr((t_ptr_size)n)))
            memcpy(*extension, suffix, n);
    }
    if (type)
        *type = kind;
    return 1;
}
