// The "kiv" receiver's application commands that need the shell's windows,
// views and menus: refreshing every window, revealing and tinging named
// boxes of a document opened by "openfilefront", exporting a patcher's
// picture, the snap-to-grid setting, opening a file as text, the recent
// files and projects and their menus, and the colour and font menus.
// interface_appcommands puts them in place of the kernel's "not available"
// answers, keeping each message's argument types and marks. Main thread.

#include "core/internal/kivobj.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/view/patcherview.h"
#include "kiv/commonsyms.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/filedialog.h"
#include "kiv/interface.h"
#include "kiv/jcommand.h"
#include "kiv/jed.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jwind.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/recent.h"
#include "kiv/reveal.h"
#include "kiv/symbol.h"
#include "kiv/sysinfo.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The snap-to-grid setting, published through the thing of
// "g_kiv_snaptogrid" for patcher code that reads it.
long g_snaptogrid = 0;

// Runs a handler with no event context (a dialog or a document opened from
// a menu is no reply to an event of a patcher), restoring it afterwards.
template <typename F> void without_eventcontext(F run)
{
    t_eventcontext *saved = eventcontext_get();
    eventcontext_set(nullptr);
    run();
    eventcontext_set(saved);
}

bool is_number(const atom *a) { return a->type == ATOM_LONG || a->type == ATOM_FLOAT; }

// ---- Windows ----

void refresh_now(object *, symbol *, short, atom *) { kiv_refreshall(); }

void *kiv_refresh(t_kiv *x)
{
    defer_low(x, as_method(refresh_now), nullptr, 0, nullptr);
    return nullptr;
}

// "tinge" and "showtinge": the name a document was opened under with
// "openfilefront", then the scripting names of its boxes.
void tinge(long argc, atom *argv, bool show)
{
    if (argc < 2 || argv[0].type != ATOM_SYM)
        return;
    object *doc = kivobj_openfrontdocument(argv[0].value.sym);
    if (!doc)
        return;
    constexpr size_t kMostBoxes = 256;
    std::vector<object *> boxes;
    for (long i = 1; i < argc && boxes.size() < kMostBoxes; i++) {
        if (argv[i].type != ATOM_SYM)
            continue;
        if (object *box = (object *)object_method(doc, _sym_getnamedbox, argv[i].value.sym))
            boxes.push_back(box);
    }
    if (boxes.empty())
        return;
    if (show)
        object_show((long)boxes.size(), boxes.data(), nullptr);
    else
        object_show_ifvisible((long)boxes.size(), boxes.data(), nullptr);
}

void *kiv_tinge(t_kiv *, symbol *, long argc, atom *argv)
{
    tinge(argc, argv, false);
    return nullptr;
}

void *kiv_showtinge(t_kiv *, symbol *, long argc, atom *argv)
{
    tinge(argc, argv, true);
    return nullptr;
}

// "exportimage" patcher-name [file] [dpi] [x y width height]
void *kiv_exportimage(t_kiv *k, symbol *, long argc, atom *argv)
{
    if (argc < 1) {
        error("exportimage: missing arguments\n");
        return nullptr;
    }
    symbol *name = argv[0].type == ATOM_SYM ? argv[0].value.sym : _sym_nothing;
    object *patcher = name->thing;
    if (!patcher || !object_islive(patcher) || !ispatcher(patcher)) {
        error("exportimage: no patcher associated with %s", name->name);
        return nullptr;
    }
    object *view = jpatcher_get_firstview(patcher);
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return nullptr;
    }
    long at = 1;
    const char *file = nullptr;
    long dpi = 0;
    t_rect rect = {0, 0, 0, 0};
    if (at < argc && argv[at].type == ATOM_SYM)
        file = argv[at++].value.sym->name;
    if (at < argc && argv[at].type == ATOM_LONG)
        dpi = (long)atom_getlong(argv + at++);
    if (argc - at >= 4) {
        rect.x = atom_getfloat(argv + at);
        rect.y = atom_getfloat(argv + at + 1);
        rect.width = atom_getfloat(argv + at + 2);
        rect.height = atom_getfloat(argv + at + 3);
    }
    // The name came in a message, perhaps from a document: it is written as
    // such a document's file, in the exported patcher's folder.
    patcherview_exportimage_named((object *)k, view, file, dpi, &rect);
    return nullptr;
}

// ---- Settings ----

long snaptogrid_notify(object *patcher, void *)
{
    object_method(patcher, S("snaptogrid_notify"));
    return 0;
}

void *kiv_snaptogrid(t_kiv *, int64_t on)
{
    if (on == g_snaptogrid)
        return nullptr;
    g_snaptogrid = (long)on;
    jmenu_command_setstate(_sym_snaptogrid, on ? 1 : 0);
    patcher_eachdo(as_method(snaptogrid_notify), nullptr);
    return nullptr;
}

// ---- Files ----

void *kiv_openastext(t_kiv *, symbol *, long, atom *)
{
    without_eventcontext([] {
        char name[KIV_PATH_MAX] = "";
        short path = 0;
        t_fourcc type = 0;
        if (open_dialog(name, &path, &type, nullptr, 0) == 0)
            jed_openfile(name, path);
    });
    return nullptr;
}

void open_recent(t_recentitem *item)
{
    if (item && item->name)
        without_eventcontext([item] { recent_openfile(item->name->name, item->path, item->type); });
}

// A chosen menu item sends its text, its id and its value; a caller may
// give the id alone.
long item_id(long argc, atom *argv)
{
    if (argc >= 2 && is_number(argv + 1))
        return (long)atom_getlong(argv + 1);
    return argc == 1 && is_number(argv) ? (long)atom_getlong(argv) : 0;
}

symbol *item_name(long argc, atom *argv)
{
    return argc >= 1 && argv[0].type == ATOM_SYM ? argv[0].value.sym : nullptr;
}

void *kiv_openrecent(t_kiv *, symbol *, long argc, atom *argv)
{
    if (long id = item_id(argc, argv)) {
        t_recentitem *item = recent_fromcmd(id);
        open_recent(item ? item : recent_project_fromcmd(id));
    }
    return nullptr;
}

void *kiv_recentbyname(t_kiv *, symbol *, long argc, atom *argv)
{
    if (symbol *name = item_name(argc, argv)) {
        t_recentitem *item = recent_fromname(name);
        open_recent(item ? item : recent_project_fromname(name));
    }
    return nullptr;
}

void *kiv_openrecentproject(t_kiv *, symbol *, long argc, atom *argv)
{
    if (long id = item_id(argc, argv))
        open_recent(recent_project_fromcmd(id));
    return nullptr;
}

void *kiv_recentprojectbyname(t_kiv *, symbol *, long argc, atom *argv)
{
    if (symbol *name = item_name(argc, argv))
        open_recent(recent_project_fromname(name));
    return nullptr;
}

// ---- Menus ----

// One item per entry, named by its file name; the entry keeps the item's
// id, by which "openrecent" finds it again.
void add_recent(t_jmenu *menu, t_jcommand *command, bool projects)
{
    long count = 0;
    atom *names = nullptr;
    if (projects)
        recent_project_getlist(&count, &names);
    else
        recent_getlist(&count, &names);
    for (long i = 0; i < count; i++) {
        symbol *full = atom_getsym(names + i);
        t_recentitem *entry = projects ? recent_project_fromname(full) : recent_fromname(full);
        if (!entry || !entry->name)
            continue;
        if (t_jmenuitem *item = jmenu_addenum2(menu, command, entry->name, 0, nullptr))
            entry->cmd = jmenuitem_getid(item);
    }
    sysmem_freeptr(names);
}

// Open Recent lists the recent projects after the recent documents, as
// both are what a user opens again.
void *kiv_listrecent(t_kiv *, t_jmenu *menu, t_jcommand *command)
{
    jmenu_clearenums(menu, command);
    add_recent(menu, command, false);
    add_recent(menu, command, true);
    return nullptr;
}

void *kiv_listrecentprojects(t_kiv *, t_jmenu *menu, t_jcommand *command)
{
    jmenu_clearenums(menu, command);
    add_recent(menu, command, true);
    return nullptr;
}

// The colour menu: 17 untitled items that show the menu icons 143 to 159.
void *kiv_listcolors(t_kiv *, t_jmenu *menu, t_jcommand *command)
{
    constexpr long kColours = 17, kFirstIcon = 143;
    jmenu_clearenums(menu, command);
    for (long i = 0; i < kColours; i++)
        if (t_jmenuitem *item = jmenu_addenum2(menu, command, _sym_nothing, i, nullptr))
            sysmenu_cmdid_seticonindex(menu, jmenuitem_getid(item), kFirstIcon + i);
    return nullptr;
}

// The font menu is built by the interface definition's own command.
void *kiv_listfonts(t_kiv *, t_jmenu *, t_jcommand *) { return nullptr; }

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void kiv_refreshall(void)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            object_method(w, _sym_refresh);
}

KIV_END_C

namespace {

// One entry of a browser's "filelist": the file by its "path" when it has
// one, else on the search path; documents, collectives, devices and
// snippets open as documents, any other file in the text editor. True when
// it opened.
bool open_listed(t_dictionary *entry)
{
    const char *file = nullptr, *folder = nullptr;
    if (dictionary_getstring(entry, _sym_filename, &file) != 0 || !file || !*file)
        return false;
    char name[KIV_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    if (dictionary_getstring(entry, _sym_path, &folder) == 0 && folder && *folder) {
        const std::string full = std::string(folder) + "/" + file;
        if (full.size() >= KIV_PATH_MAX || path_frompathname(full.c_str(), &path, name) != 0)
            return false;
        fileformat_type(name, &type);
    } else {
        if (strlen(file) >= KIV_PATH_MAX)
            return false;
        strcpy(name, file);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return false;
    }
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types,
                  TYPELIST_DOCUMENTS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES | TYPELIST_SNIPPETS,
                  &count);
    if (!typelist_included(type, types, count))
        return jed_openfile(name, path) == 0;
    object *document = fileload_type(name, path, type);
    if (!document)
        return false;
    object_method(document, _sym_vis);
    recent_add(name, path, type);
    return true;
}

// "openfiles_from_duskfold" LIST: the documentation or file browser (by the
// list's "browsertype") asks to open the files it lists; each opened one is
// marked "opened" and the browser hears back with the same dictionary.
void kiv_openfiles_from_duskfold(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !atomisdictionary(argv))
        return;
    auto *d = (t_dictionary *)atom_getobj(argv);
    symbol *kind = nullptr;
    dictionary_getsym(d, gensym("browsertype"), &kind);
    object *browser =
        gensym(kind == gensym("docs") ? "##duskfold_docs##" : "##duskfold_file##")->thing;
    if (!browser)
        return;
    long count = 0;
    atom *entries = nullptr;
    dictionary_getatoms(d, gensym("filelist"), &count, &entries);
    for (long i = 0; i < count; i++)
        if (atomisdictionary(entries + i)) {
            auto *entry = (t_dictionary *)atom_getobj(entries + i);
            if (open_listed(entry))
                dictionary_appendlong(entry, gensym("opened"), 1);
        }
    object_method_typed(browser, gensym("opened_files"), 1, argv, nullptr);
}

// Converts a folder of patchers into snippets: each "JSON" file is copied
// under its name with ".kivsnip" and saved again through a patcher (so the
// copy is written in the current form); subfolders are converted the same
// way into folders of the same names; other entries are skipped.
void convert_to_snippets(const std::filesystem::path &from, const std::filesystem::path &to)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry &e : fs::directory_iterator(from, ec))
        entries.push_back(e);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry &e : entries) {
        const std::string leaf = e.path().filename().string();
        if (e.is_directory(ec)) {
            if (fs::create_directory(to / leaf, ec) || fs::is_directory(to / leaf, ec))
                convert_to_snippets(e.path(), to / leaf);
            continue;
        }
        t_fourcc type = 0;
        if (!e.is_regular_file(ec) || leaf.size() >= KIV_PATH_MAX ||
            !fileformat_type(leaf.c_str(), &type) || type != FOUR_CHAR_CODE('J', 'S', 'O', 'N'))
            continue;
        const fs::path copy = to / (e.path().stem().string() + ".kivsnip");
        if (!fs::copy_file(e.path(), copy, fs::copy_options::overwrite_existing, ec))
            continue;
        char name[KIV_PATH_MAX];
        short path = 0;
        if (path_frompathname(copy.string().c_str(), &path, name) != 0)
            continue;
        if (object *patcher = fileload_type(name, path, type)) {
            object_method(patcher, _sym_vis);
            jpatcher_saveto(patcher, nullptr, name, path, 0);
            object_free(patcher);
        }
    }
}

// "kivpat_to_kivsnip": asks for a folder of patchers and converts it into
// a new folder on the desktop, "Converted Snippets" or the first of
// "Converted Snippets 1", "Converted Snippets 2"... that does not exist.
void kiv_kivpat_to_kivsnip(object *, symbol *, long, atom *)
{
    namespace fs = std::filesystem;
    short source = 0;
    char from[KIV_PATH_MAX], desktop[KIV_PATH_MAX];
    if (getfolder(&source) != 0 || path_tonativefolder(source, from, sizeof from) != 0 ||
        path_tonativefolder(path_desktopfolder(), desktop, sizeof desktop) != 0)
        return;
    std::error_code ec;
    fs::path to = fs::path(desktop) / "Converted Snippets";
    for (long n = 1; fs::exists(to, ec) && n < 10000; n++)
        to = fs::path(desktop) / ("Converted Snippets " + std::to_string(n));
    if (!fs::create_directories(to, ec))
        return;
    convert_to_snippets(from, to);
}

// The Paste From submenu lists the clippings folders: it is filled again the
// next time it opens.
void kiv_updateclippings(object *) { jmenu_command_invalidate(_sym_pastefrom, nullptr, nullptr); }

}  // namespace

void interface_appcommands(void)
{
    S("g_kiv_snaptogrid")->thing = (object *)(void *)&g_snaptogrid;
    struct Row {
        const char *selector;
        method handler;
    };
    const Row rows[] = {
        {"refresh", as_method(kiv_refresh)},
        {"tinge", as_method(kiv_tinge)},
        {"showtinge", as_method(kiv_showtinge)},
        {"exportimage", as_method(kiv_exportimage)},
        {"snaptogrid", as_method(kiv_snaptogrid)},
        {"openastext", as_method(kiv_openastext)},
        {"openrecent", as_method(kiv_openrecent)},
        {"recentbyname", as_method(kiv_recentbyname)},
        {"openrecentproject", as_method(kiv_openrecentproject)},
        {"recentprojectbyname", as_method(kiv_recentprojectbyname)},
        {"listrecent", as_method(kiv_listrecent)},
        {"listrecentprojects", as_method(kiv_listrecentprojects)},
        {"listcolors", as_method(kiv_listcolors)},
        {"listfonts", as_method(kiv_listfonts)},
        {"updateclippings", as_method(kiv_updateclippings)},
        {"openfiles_from_duskfold", as_method(kiv_openfiles_from_duskfold)},
        {"kivpat_to_kivsnip", as_method(kiv_kivpat_to_kivsnip)},
    };
    for (const Row &r : rows)
        kivobj_sethandler(r.selector, r.handler);
}
