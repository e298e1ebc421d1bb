// The Examples menu: the program's own example patchers (the "examples"
// folder of its application folder, share/kiv/examples), then those in the
// "Examples" folder of the shared user-data folder, each as a tree of
// submenus mirroring its folders (a folder named "lib" holds helpers and is
// left out), each file under its name without the extension. The folders are
// looked up once; the table from item ids to files is rebuilt at every
// enumeration. Main thread.

#include "jpatcherlib/shell/jmenu_records.h"

#include "kiv/fileops.h"
#include "kiv/interface.h"
#include "kiv/globalsymbol.h"
#include "kiv/docloader.h"
#include "kiv/jmenu.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

short g_folders[2] = {0, 0};  // the program's, the user's
bool g_looked = false;
std::map<long, std::pair<std::string, short>> g_files;  // item id -> file name, folder

void fill(t_jmenu *menu, t_jcommand *command, short folder, int depth)
{
    if (depth > 16)
        return;
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return;
    char name[KIV_PATH_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(state, &type, name, 0)) {
        if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd')) {
            if (examples_filter(type, name) != 0)
                continue;
            short sub = 0;
            if (path_getpath(folder, name, &sub) != 0)
                continue;
            char submenu[KIV_PATH_MAX + 32];
            snprintf(submenu, sizeof submenu, "enumeratepath_%s_%d", name, (int)sub);
            if (t_jmenu *m = jmenu_addenumsubmenu(menu, command, gensym(submenu), gensym(name)))
                fill(m, command, sub, depth + 1);
        } else if (examples_filter(type, name) == 0) {
            std::string title = name;
            size_t dot = title.rfind('.');
            if (dot != std::string::npos && dot > 0)
                title.resize(dot);
            if (t_jmenuitem *item =
                    jmenu_addenum2(menu, command, gensym(title.c_str()), 0, nullptr))
                g_files[jmenuitem_getid(item)] = {name, folder};
        }
    }
    path_closefolder(state);
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT long examples_filter(t_fourcc type, const char *name)
{
    if (!name)
        return 1;
    if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd'))
        return strcmp(name, "lib") == 0 ? 1 : 0;
    for (const char *kind : {".kivpat", ".kivhelp", ".akvd"})
        if (strstr(name, kind))
            return 0;
    return 1;
}

KIV_EXPORT long examples_enumerate(t_jmenu *menu, t_jcommand *command)
{
    if (!g_looked) {
        g_looked = true;
        short app = path_getapppath();
        if (!app || path_getpath(app, "examples", &g_folders[0]) != 0)
            g_folders[0] = 0;
        short shared = path_sharedkivfolder();
        if (!shared || path_getpath(shared, "Examples", &g_folders[1]) != 0)
            g_folders[1] = 0;
    }
    jmenu_clearenums(menu, command);
    g_files.clear();
    for (short folder : g_folders)
        if (folder)
            fill(menu, command, folder, 0);
    return 0;
}

KIV_EXPORT long examples_open(const char *name, short path)
{
    return onecopy_fileload(name, path) ? 0 : -1;
}

KIV_EXPORT long examples_openbyid(long id)
{
    auto found = g_files.find(id);
    if (found == g_files.end())
        return -1;
    return examples_open(found->second.first.c_str(), found->second.second);
}

KIV_EXPORT long examples_openbyname(const char *name)
{
    if (!name)
        return -1;
    for (const auto &entry : g_files)
        if (entry.second.first == name)
            return examples_open(name, entry.second.second);
    return -1;
}

KIV_END_C
