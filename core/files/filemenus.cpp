// The Extras and preference-editor menus as tables of entries, and the walk
// that every menu made from a folder of documents shares. A fill walks
// its folders in order and entries of later folders follow those of earlier
// ones; choosing an entry loads its file once (an open copy comes to the
// front). Main thread.

#include "kiv/filemenus.h"

#include "core/files/filemenu_fill.h"
#include "core/files/path.h"
#include "kiv/filetypes.h"
#include "kiv/globalsymbol.h"
#include "kiv/docloader.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "core/internal/layerhooks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Table = std::vector<FileMenuEntry>;

// Each table is filled by its own enumerate call and then read by command number, which is the
// entry's position plus one. The numbers hold until the next enumeration rebuilds the table.
Table g_extras, g_editors;
std::vector<short> g_extrafolders;
bool g_extrasmade = false;
short g_editorsfolder = 0;
// Tells "not looked for yet" from "looked for and missing", since both leave g_editorsfolder at 0.
bool g_editorslooked = false;

// Appends one folder's documents to the table and calls itself for subfolders, passing down the
// submenu text built so far. A folder "Tools" holding "MIDI" gives its entries the submenu
// "Tools/MIDI".
void walk(Table &t, const fs::path &dir, const std::string &submenu, const FileMenuWalk &w,
          int depth)
{
    std::error_code ec;
    // The folder passed in is depth 0, so 17 levels can contribute entries and anything deeper is
    // dropped.
    if (depth > 16)
        return;
    std::vector<fs::directory_entry> items;
    // The error-code forms keep a missing or unreadable folder from throwing; whatever was listed
    // before an error is still used.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        items.push_back(*it);
    // Directory order is arbitrary, so sorting is what keeps menu order and command numbers the
    // same from one fill to the next.
    std::sort(items.begin(), items.end());
    t_fourcc types[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &ntypes);
    short folder = 0;
    for (const fs::directory_entry &e : items) {
        std::string name = e.path().filename().string();
        if (e.is_directory(ec)) {
            // Linked folders are not entered, which keeps a link to a parent folder from sending
            // the walk round in a loop.
            if (w.submenus && !e.is_symlink(ec))
                walk(t, e.path(), submenu.empty() ? name : submenu + "/" + name, w, depth + 1);
            continue;
        }
        // Both filters match anywhere in the name, not just at its end. The length test guarantees
        // that the copy into label below is never cut short.
        if ((w.needs && !strstr(name.c_str(), w.needs)) ||
            (w.refuses && strstr(name.c_str(), w.refuses)) || name.size() >= KIV_PATH_MAX ||
            !fileformat_match(name.c_str(), types, ntypes, nullptr, nullptr))
            continue;
        char label[KIV_PATH_MAX];
        strncpy(label, name.c_str(), sizeof label - 1);
        label[sizeof label - 1] = '\0';
        fileformat_stripsuffixnosub(label, types, ntypes, 1);
        std::string text = std::string(label) + (w.ellipsis ? "..." : "");
        // The folder gets its path id only when its first document is accepted, so folders without
        // documents are not registered by the walk.
        if (!folder)
            folder = path_register_native(dir.string());
        t.push_back({gensym(text.c_str()), gensym(submenu.c_str()), gensym(name.c_str()), folder});
    }
}

// The translation's own "extras" while one is active (the search path holds
// it first), else the application's.
short default_extras()
{
    short id = 0;
    symbol *language =
        g_layer_hooks.translation_current ? g_layer_hooks.translation_current() : nullptr;
    if (language && !strstr(language->name, "(en)"))
        return nameinpath("extras", &id) == 0 ? id : 0;
    if (path_sysnameinpath("extras", &id) == 0)
        return id;
    return nameinpath("extras", &id) == 0 ? id : 0;
}

std::vector<short> extras_folders()
{
    std::vector<short> out;
    if (short d = default_extras())
        out.push_back(d);
    if (t_linklist *list = packages_createsubpathlist("extras", 0)) {
        for (long i = 0; i < linklist_getsize(list); i++) {
            short id = (short)(intptr_t)linklist_getindex(list, i);
            // An id already in the list is skipped, otherwise a folder found both as the default
            // and through a package would list its files twice.
            if (id && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
        }
        object_free(list);
    }
    return out;
}

long open_entry(const Table &t, long command)
{
    symbol *file = nullptr;
    short path = 0;
    if (filemenu_getentry(t, command, nullptr, nullptr, &file, &path) != 0)
        return KIV_ERR_GENERIC;
    return extras_openfile(file->name, path);
}

}  // namespace

void filemenu_fill(Table &t, short folder, const FileMenuWalk &w)
{
    std::string native = path_native(folder);
    if (!native.empty())
        walk(t, native, "", w, 0);
}

long filemenu_getentry(const Table &t, long command, symbol **label, symbol **submenu,
                       symbol **file, short *path)
{
    if (command < 1 || command > (long)t.size())
        return KIV_ERR_GENERIC;
    // Commands count from 1, so command 1 reads element 0.
    const FileMenuEntry &e = t[(size_t)command - 1];
    if (label)
        *label = e.label;
    if (submenu)
        *submenu = e.submenu;
    if (file)
        *file = e.file;
    if (path)
        *path = e.path;
    return 0;
}

KIV_EXPORT long extras_enumerate(void *, void *)
{
    // The folder list is worked out once and kept; the files in those folders are read again at
    // each enumeration.
    if (!g_extrasmade) {
        g_extrafolders = extras_folders();
        g_extrasmade = true;
    }
    if (g_extrafolders.empty())
        return 0;
    g_extras.clear();
    for (short folder : g_extrafolders)
        filemenu_fill(g_extras, folder, {true, false, ".kivpat", nullptr});
    return (long)g_extras.size();
}

// Refreshes only the folder list. The entries, and so the command numbers, stay as they are until
// extras_enumerate runs again.
KIV_EXPORT void extras_update(void)
{
    g_extrafolders = extras_folders();
    g_extrasmade = true;
}

KIV_EXPORT long extras_fromcmd(long command) { return open_entry(g_extras, command); }

// Searches the table left by the last extras_enumerate, by file name or label. The first match
// wins, so earlier folders take precedence over later ones.
KIV_EXPORT long extras_fromname(const char *name)
{
    if (!name)
        return KIV_ERR_GENERIC;
    for (const FileMenuEntry &e : g_extras)
        if (!strcmp(e.file->name, name) || !strcmp(e.label->name, name))
            return extras_openfile(e.file->name, e.path);
    return KIV_ERR_GENERIC;
}

KIV_EXPORT long extras_openfile(const char *name, short path)
{
    if (!name || !*name)
        return KIV_ERR_GENERIC;
    return onecopy_fileload(name, path) ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long prefeditors_enumerate(void *, void *)
{
    if (!g_editorslooked) {
        // Set before the lookup, so a missing folder is remembered too and the search path is not
        // asked again.
        g_editorslooked = true;
        if (path_sysnameinpath("preference-editors", &g_editorsfolder) != 0)
            g_editorsfolder = 0;
    }
    if (!g_editorsfolder)
        return 0;
    g_editors.clear();
    // Subfolders are skipped, labels get "...", and files with "Audio Status" in their name are
    // left out.
    filemenu_fill(g_editors, g_editorsfolder, {false, true, nullptr, "Audio Status"});
    return (long)g_editors.size();
}

KIV_EXPORT long prefeditors_fromcmd(long command) { return open_entry(g_editors, command); }

KIV_EXPORT long extras_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                short *path)
{
    return filemenu_getentry(g_extras, command, label, submenu, file, path);
}

KIV_EXPORT long prefeditors_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                     short *path)
{
    return filemenu_getentry(g_editors, command, label, submenu, file, path);
}
