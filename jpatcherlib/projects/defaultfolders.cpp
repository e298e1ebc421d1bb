// The default folders new projects and device projects go into: "Projects"
// and "Kiv for Tarsk Devices" in the user's folder of the application, or a
// folder the user named (the preferences "defaultprojectsfolder" and
// "defaultk4tdevicesfolder"). A named folder is kept as a full path name and
// made only when a project first needs it; one left empty when another is
// named goes. Main thread.

#include "core/internal/layerhooks.h"
#include "core/internal/files.h"  // the user's folder of the application, by name
#include "jpatcherlib/projects/project_record.h"

#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/project.h"

#include <cstring>
#include <string>

namespace {

struct DefaultFolder {
    short id = 0;          // 0 until a project needed the folder
    std::string fullpath;  // empty until known
};

DefaultFolder g_folders[2];  // projects, device projects

DefaultFolder &folder_of(long devices) { return g_folders[devices ? 1 : 0]; }

const char *subfolder_name(long devices) { return devices ? "Kiv for Tarsk Devices" : "Projects"; }

bool is_subfolder_name(const char *name, long devices)
{
    return !std::strcmp(name, subfolder_name(devices)) ||
           (!devices && !std::strcmp(name, "Kiv 6 Projects"));
}

// The subfolder of that name in the parent, made when missing; 0 when it
// cannot be.
short made_in(short parent, const char *name)
{
    short folder = 0;
    if (path_getpath(parent, name, &folder) == 0 && folder)
        return folder;
    return path_createfolder(parent, name, &folder) == 0 ? folder : 0;
}

// A full path name without its trailing separators, split at its last one.
std::string trimmed(const std::string &text)
{
    std::string path = text;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string last_name(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// The folder a full path name names, made in its parent when missing; 0
// when the parent is not there.
short folder_at(const std::string &path)
{
    short found = 0;
    char name[KIV_PATH_MAX] = "";
    if (path_frompotentialpathname(path.c_str(), &found, name) != 0)
        return 0;
    return name[0] ? made_in(found, name) : found;
}

std::string full_name(short folder)
{
    char full[KIV_PATH_MAX] = "";
    return path_topathname(folder, "", full) == 0 ? std::string(full) : std::string();
}

// A default folder the user never put anything into goes when another is
// named, so that naming folders leaves no trail of empty ones.
void remove_if_empty(long devices)
{
    DefaultFolder &f = folder_of(devices);
    if (!f.id || f.fullpath.empty())
        return;
    t_folderstate *state = path_openfolder(f.id);
    if (!state)
        return;
    uint32_t type = 0;
    char entry[KIV_PATH_MAX] = "";
    const bool empty = path_foldernextfile(state, &type, entry, 1) == 0;
    path_closefolder(state);
    const std::string path = trimmed(f.fullpath), name = last_name(path);
    short parent = 0;
    char rest[KIV_PATH_MAX] = "";
    if (empty && !name.empty() &&
        path_frompotentialpathname(path.substr(0, path.size() - name.size()).c_str(), &parent,
                                   rest) == 0 &&
        !rest[0])
        path_deletefolder(parent, name.c_str());
}

// project_setdefaultpotentialpath, answering whether the text named a place
// (0) or changed nothing (-1).
long name_defaultfolder(const char *text, long devices)
{
    if (!text || !*text || std::strlen(text) >= KIV_PATH_MAX)
        return -1;
    std::string path = trimmed(text);
    const std::string name = last_name(path);
    short place = 0;
    char rest[KIV_PATH_MAX] = "";
    if (name.empty() || path_frompotentialpathname(path.c_str(), &place, rest) != 0)
        return -1;
    // A folder of the default name is the default folder; any other holds it.
    if (!is_subfolder_name(name.c_str(), devices))
        path += std::string("/") + subfolder_name(devices);
    remove_if_empty(devices);
    DefaultFolder &f = folder_of(devices);
    f.id = 0;
    f.fullpath = path;
    return 0;
}

// What the preferences window shows as the default folder: the one named or
// in use, else the one the first project will make. Asking makes nothing,
// so that opening the window or saving the preferences leaves no folder.
long shown_defaultfolder(char *name, long devices)
{
    if (!name)
        return -1;
    const DefaultFolder &f = folder_of(devices);
    const std::string path = f.fullpath.empty()
                                 ? fileops_userkivfolder() + "/" + subfolder_name(devices)
                                 : trimmed(f.fullpath);
    if (path.size() >= KIV_PATH_MAX)
        return -1;
    std::strcpy(name, path.c_str());
    return 0;
}

}  // namespace

KIV_EXPORT short project_setdefaultpath(short folder, long devices)
{
    if (!folder)
        return 0;
    // A folder already of the default name is the default folder itself.
    const std::string own = last_name(trimmed(full_name(folder)));
    const short made =
        is_subfolder_name(own.c_str(), devices) ? folder : made_in(folder, subfolder_name(devices));
    if (!made)
        return 0;
    DefaultFolder &f = folder_of(devices);
    f.id = made;
    f.fullpath = full_name(made);
    return made;
}

KIV_EXPORT short project_get_defaultpath(object *project)
{
    const long devices = project && project_is_device(project) ? 1 : 0;
    DefaultFolder &f = folder_of(devices);
    if (f.id)
        return f.id;
    short folder = 0;
    if (!f.fullpath.empty()) {
        folder = folder_at(trimmed(f.fullpath));
    } else if (short user = path_userkivfolder()) {
        folder = project_setdefaultpath(user, devices);
    }
    if (folder) {
        f.id = folder;
        if (f.fullpath.empty())
            f.fullpath = full_name(folder);
    }
    return folder;
}

KIV_EXPORT long project_getdefaultpotentialpath(char *name, long devices)
{
    if (!name)
        return -1;
    DefaultFolder &f = folder_of(devices);
    if (f.fullpath.empty()) {
        short user = path_userkivfolder();
        short folder = user ? made_in(user, subfolder_name(devices)) : 0;
        if (!folder)
            return -1;
        f.fullpath = full_name(folder);
        if (f.fullpath.empty())
            return -1;
    }
    std::strncpy(name, f.fullpath.c_str(), KIV_PATH_MAX - 1);
    name[KIV_PATH_MAX - 1] = 0;
    return 0;
}

KIV_EXPORT void project_setdefaultpotentialpath(const char *text, long devices)
{
    name_defaultfolder(text, devices);
}

// At quit the open projects go first (writing what changed in them), then a
// default folder left empty goes too; it is made again when a project next
// needs it.
KIV_EXPORT void project_shutdown(void)
{
    kivproject::project_freeopen();
    for (long devices = 0; devices < 2; devices++) {
        remove_if_empty(devices);
        folder_of(devices).id = 0;
    }
}

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.project_shutdown = project_shutdown;
    g_layer_hooks.project_getdefaultfolder = shown_defaultfolder;
    g_layer_hooks.project_setdefaultfolder = name_defaultfolder;
    return true;
}();

}  // namespace
