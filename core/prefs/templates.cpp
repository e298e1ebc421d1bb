// Patcher templates and object prototypes. Templates are ".kivpat" files of
// the "templates" folders (the application's, then the user's own); applying
// one gives a patcher the settings the template names. Prototypes are box
// files kept per class in the "object-prototypes" folders.

#include "core/internal/callcast.h"
#include "kiv/binbuf_file.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/templates.h"

#include "core/files/filemenu_fill.h"
#include "core/files/fileops.h"
#include "core/files/path.h"
#include "core/files/prefsfile.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/fileops.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings a template always gives a new patcher, saved attribute or not.
const char *const kTemplateAttrs[] = {
    "defrect",
    "locked_bgcolor",
    "editing_bgcolor",
    "bglocked",
    "openinpresentation",
    "default_fontsize",
    "default_fontface",
    "default_fontname",
    "gridonopen",
    "gridsize",
    "gridsnaponopen",
    "statusbarvisible",
    "toolbarvisible",
    "lefttoolbarpinned",
    "toptoolbarpinned",
    "righttoolbarpinned",
    "bottomtoolbarpinned",
    "toolbars_unpinned_last_save",
    "tallnewobj",
    "boxanimatetime",
    "enablehscroll",
    "enablevscroll",
    "devicewidth",
    "style",
    "showrootpatcherontab",
    "objectsnaponopen",
    "subpatcher_template",
};
static_assert(sizeof kTemplateAttrs / sizeof *kTemplateAttrs == 27, "template attribute table");

// Template keys that land on a patcher attribute of another name.
const struct {
    const char *key;
    const char *attr;
} kTemplateRenames[] = {
    {"bgcolor", "locked_bgcolor"},
    {"default_fontname", "fontname"},
    {"default_fontface", "fontface"},
    {"default_fontsize", "fontsize"},
};

bool in_template_table(symbol *key)
{
    for (const char *n : kTemplateAttrs)
        if (key == S(n))
            return true;
    return false;
}

// Runs after the filter in templates_applytopatcher, so a key is judged by its own name and only
// then redirected: default_fontsize passes the table and sets fontsize, while bgcolor, not in the
// table, passes only if the patcher saves that attribute.
symbol *renamed(symbol *key)
{
    for (auto &r : kTemplateRenames)
        if (key == S(r.key))
            return S(r.attr);
    return key;
}

// Classnamespace to template name. _sym_nothing is stored for a choice of none, and reads the same
// as a missing entry.
std::map<symbol *, symbol *> g_default_templates;

// The user's product folder for packages: ".../Orvane/Kiv 7/Packages/Kiv/<name>",
// where an existing "packages" is accepted in place of "Packages".
std::string user_package_folder(const char *name, bool create)
{
    fs::path base = fileops_userdatafolder();
    std::error_code ec;
    fs::path pk = base / "Packages";
    // The lower-case folder is used only when the other spelling is absent, so a disk with both
    // keeps to Packages.
    if (!fs::is_directory(pk, ec) && fs::is_directory(base / "packages", ec))
        pk = base / "packages";
    fs::path folder = pk / "Kiv" / name;
    if (create)
        fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? folder.string() : std::string();
}

// The order matters, since templates_applytopatcher takes the first folder that has the file. The
// user's folder comes last, and only if the packages' list did not already bring it, so it is not
// read twice.
std::vector<std::string> template_folders()
{
    std::vector<std::string> out;
    if (t_linklist *list = packages_createsubpathlist("templates", 1)) {
        for (long i = 0; i < linklist_getsize(list); i++) {
            std::string n = path_native((short)(intptr_t)linklist_getindex(list, i));
            if (!n.empty())
                out.push_back(n);
        }
        object_free(list);
    }
    std::string user = user_package_folder("templates", false);
    if (!user.empty() && std::find(out.begin(), out.end(), user) == out.end())
        out.push_back(user);
    return out;
}

std::string template_filename(const char *name)
{
    std::string file = name;
    if (file.find(".kivpat") == std::string::npos)
        file += ".kivpat";
    return file;
}

// Lets through numbers and symbols only. An empty value fails too, so no attribute is set or
// stored from zero atoms.
bool plain_atoms(long n, const atom *av)
{
    for (long i = 0; i < n; i++)
        if (av[i].type != ATOM_LONG && av[i].type != ATOM_FLOAT && av[i].type != ATOM_SYM)
            return false;
    return n > 0;
}

}  // namespace

KIV_EXPORT long templates_applytopatcher(object *patcher, const char *name)
{
    if (!patcher || !name || !*name || !translation_isplainname(name))
        return KIV_ERR_GENERIC;
    std::string file = template_filename(name);
    std::string found;
    std::error_code ec;
    for (const std::string &folder : template_folders())
        if (fs::is_regular_file(folder + "/" + file, ec)) {
            found = folder + "/" + file;
            break;
        }
    if (found.empty())
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    if (prefsfile_readjson(found, &d) != PrefsRead::ok || !d)
        return KIV_ERR_GENERIC;
    object *po = nullptr;
    if (dictionary_getdictionary(d, _sym_patcher, &po) != 0 || !po) {
        object_free(d);
        return KIV_ERR_GENERIC;
    }
    t_dictionary *pd = (t_dictionary *)po;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(pd, &count, &keys);
    for (long i = 0; i < count; i++) {
        symbol *key = keys[i];
        // Two ways in: the table of settings, or an attribute the patcher itself marks as saved.
        // Any other key of the file is passed over.
        if (!in_template_table(key) && !object_attr_attr_getlong(patcher, key, _sym_save))
            continue;
        long n = 0;
        atom *av = nullptr;
        if (dictionary_copyatoms(pd, key, &n, &av) != 0)
            continue;
        if (plain_atoms(n, av))
            object_attr_setvalueof(patcher, renamed(key), n, av);
        // The open-time grid flags: only the stored value 2 means on.
        if (key == _sym_gridonopen || key == _sym_gridsnaponopen) {
            // This follows the attribute set above and stores only 0 or 1: a 2 in the file gives
            // 1, while a 1 or a float 2.0 gives 0.
            long on = (n == 1 && av[0].type == ATOM_LONG && atom_getlong(av) == 2) ? 1 : 0;
            object_obex_storelong(patcher, key, on);
        }
        if (av)
            sysmem_freeptr(av);
    }
    // The key array is handed back through pd, which lies inside d, so this has to come before d
    // is freed.
    if (keys)
        dictionary_freekeys(pd, count, keys);
    object_free(d);
    return 0;
}

KIV_EXPORT short templates_userfolder(void)
{
    std::string folder = user_package_folder("templates", true);
    return folder.empty() ? 0 : path_register_native(folder);
}

KIV_EXPORT long templates_savepatcher(object *patcher, const char *name, long asdefault)
{
    if (!patcher || !name || !*name)
        return KIV_ERR_GENERIC;
    std::string folder = user_package_folder("templates", true);
    if (folder.empty()) {
        error("%s: can't create templates folder", name);
        return KIV_ERR_GENERIC;
    }
    if (!translation_isplainname(name))
        return KIV_ERR_GENERIC;
    // The patcher form: every attribute it saves, and the template settings.
    t_dictionary *outer = dictionary_new();
    t_dictionary *pd = dictionary_new();
    // Attached before it is filled, so the one object_free(outer) below ends both dictionaries.
    dictionary_appenddictionary(outer, _sym_patcher, (object *)pd);
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(patcher, &count, &names);
    for (long i = 0; i < count; i++) {
        symbol *attr = names[i];
        // The same test as templates_applytopatcher makes on the keys it reads; the two have to
        // change together.
        if (!in_template_table(attr) && !object_attr_attr_getlong(patcher, attr, _sym_save))
            continue;
        long n = 0;
        atom *av = nullptr;
        // An attribute that can't be read, or that holds something other than numbers and symbols,
        // is left out of the template. One atom is stored as a single value, more as a list.
        if (object_attr_getvalueof(patcher, attr, &n, &av) == 0 && plain_atoms(n, av))
            n == 1 ? dictionary_appendatom(pd, attr, av) : dictionary_appendatoms(pd, attr, n, av);
        if (av)
            sysmem_freeptr(av);
    }
    if (names)
        sysmem_freeptr(names);
    std::string text;
    long err = prefsfile_tojson(outer, &text) ? 0 : KIV_ERR_GENERIC;
    object_free(outer);
    std::string file = template_filename(name);
    if (!err)
        err = prefsfile_writetext(folder + "/" + file, text);
    // The default changes only once the file is written, so a failed save leaves the old default
    // in place.
    if (!err && asdefault) {
        symbol *ns = object_attr_getsym(patcher, S("classnamespace"));
        templates_setdefault(S(name), ns ? ns : _sym_box);
    }
    return err;
}

KIV_EXPORT void templates_setdefault(symbol *name, symbol *classnamespace)
{
    if (!classnamespace)
        return;
    if (!name || name == gensym_tr("<none>") || name == _sym_bracket_none || !*name->name)
        name = _sym_nothing;
    g_default_templates[classnamespace] = name;
}

KIV_EXPORT symbol *templates_getdefault(symbol *classnamespace)
{
    auto it = g_default_templates.find(classnamespace);
    return it == g_default_templates.end() ? _sym_nothing : it->second;
}

KIV_EXPORT void templates_getnames(long *count, symbol ***names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    std::vector<symbol *> found;
    std::error_code ec;
    for (const std::string &folder : template_folders())
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::string file = it->path().filename().string();
            // The suffix must end the name: in big.kivpat it starts at 3, and 3 + 7 is the length
            // of 10, so big is listed; big.kivpat.old is not.
            size_t dot = file.rfind(".kivpat");
            if (dot != std::string::npos && dot + 7 == file.size())
                found.push_back(S(file.substr(0, dot).c_str()));
        }
    if (found.empty())
        return;
    // Sorting puts equal symbols side by side, which unique needs; a template found in two folders
    // is then listed once.
    std::sort(found.begin(), found.end(),
              [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    *names = (symbol **)sysmem_newptr(sizeof(symbol *) * (found.size() + 1));
    if (!*names)
        return;
    (*names)[0] = gensym_tr("<none>");
    for (size_t i = 0; i < found.size(); i++)
        (*names)[i + 1] = found[i];
    *count = (long)found.size() + 1;
}

// ---- the template menu ----

namespace {

// Filled by templates_enumerate alone. The two lookups below only read it, so before the first
// enumeration they find nothing, and each new enumeration replaces all entries.
std::vector<FileMenuEntry> g_templatemenu;

}  // namespace

KIV_EXPORT long templates_enumerate(void *, void *)
{
    g_templatemenu.clear();
    for (const std::string &folder : template_folders())
        if (short id = path_register_native(folder))
            filemenu_fill(g_templatemenu, id, {true, false, nullptr, nullptr});
    return (long)g_templatemenu.size();
}

KIV_EXPORT long templates_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                   short *path)
{
    return filemenu_getentry(g_templatemenu, command, label, submenu, file, path);
}

KIV_EXPORT long templates_getentrybyname(const char *filename, short *path)
{
    if (!filename || !path)
        return KIV_ERR_GENERIC;
    for (const FileMenuEntry &e : g_templatemenu)
        if (!strcmp(e.file->name, filename)) {
            *path = e.path;
            return 0;
        }
    return KIV_ERR_GENERIC;
}

// ---- prototypes ----

namespace {

// One prototype: for dial.kivproto, file is the full name, name is dial, and folder is where it
// was found.
struct ProtoRec {
    symbol *file;
    symbol *name;
    std::string folder;
};

struct ClassRec {
    std::vector<ProtoRec> protos;
    std::vector<std::string> folders;
    short userpath = 0;
};

std::map<symbol *, ClassRec> g_protoclasses;
// Kept in step with the map's keys. A search without a class walks this list, so the order here
// decides which of two equal names is found.
std::vector<symbol *> g_protoorder;  // class names in the order first found
bool g_protostarted = false;

bool is_document(const std::string &file)
{
    for (const char *ext : {".kivproto", ".kivpat", ".kivhelp", ".txt", ".json"})
        if (file.size() > strlen(ext) &&
            file.compare(file.size() - strlen(ext), std::string::npos, ext) == 0)
            return true;
    return false;
}

// Only the last suffix goes, so a.b.kivproto becomes a.b, and a name that begins with its only dot
// stays whole.
std::string strip_document_suffix(const std::string &file)
{
    size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

void gather(symbol *classname, const std::string &folder, int depth = 0);

// A subfolder's prototypes belong to the same class; in the run-only program
// a subfolder names a class of its own.
void scan_folder(ClassRec &rec, const std::string &folder, int depth)
{
    std::error_code ec;
    // is_directory follows links, so a link back to a folder above would recurse far too deep if
    // nothing stopped it.
    if (depth > 32)
        return;
    std::vector<fs::directory_entry> entries;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        entries.push_back(*it);
    // Directory order is unspecified and the first file with a name wins, so the sort makes the
    // result repeatable: a.kivproto comes before a.txt and takes the name a.
    std::sort(entries.begin(), entries.end());
    for (auto &e : entries) {
        std::string file = e.path().filename().string();
        if (e.is_directory(ec)) {
            if (kiv_isrunonly())
                gather(S(file.c_str()), e.path().string(), depth + 1);
            else
                scan_folder(rec, e.path().string(), depth + 1);
        } else if (is_document(file)) {
            symbol *name = S(strip_document_suffix(file).c_str());
            // Checked over the whole class, not just this folder, which lets a folder be scanned
            // again without doubling its prototypes.
            bool known = false;
            for (auto &p : rec.protos)
                known = known || p.name == name;
            if (!known)
                rec.protos.push_back({S(file.c_str()), name, folder});
        }
    }
}

void gather(symbol *classname, const std::string &folder, int depth)
{
    // Has to be tested before the subscript below, which creates the entry and would make every
    // class look known.
    if (!g_protoclasses.count(classname))
        g_protoorder.push_back(classname);
    ClassRec &rec = g_protoclasses[classname];
    if (std::find(rec.folders.begin(), rec.folders.end(), folder) == rec.folders.end())
        rec.folders.push_back(folder);
    // Goes over a copy and looks the class up anew each time, since in the run-only program
    // scan_folder can call gather, which may add to this table or erase from it. Folders seen
    // before are scanned again too.
    for (const std::string &f : std::vector(rec.folders))
        scan_folder(g_protoclasses[classname], f, depth);
    // The run-only program keeps no class that has no prototypes.
    if (kiv_isrunonly() && g_protoclasses[classname].protos.empty()) {
        g_protoclasses.erase(classname);
        g_protoorder.erase(std::remove(g_protoorder.begin(), g_protoorder.end(), classname),
                           g_protoorder.end());
    }
}

void *protoxxx_anything(object *, symbol *, long, atom *) { return nullptr; }

// With a class, only that class is searched; with null, all classes in the order found. The result
// points into the class's vector, so a later scan that adds a prototype can make it stale.
ProtoRec *find_proto(symbol *classname, symbol *protoname)
{
    if (classname) {
        auto it = g_protoclasses.find(classname);
        if (it == g_protoclasses.end())
            return nullptr;
        for (auto &p : it->second.protos)
            if (p.name == protoname)
                return &p;
        return nullptr;
    }
    for (symbol *c : g_protoorder)
        for (auto &p : g_protoclasses[c].protos)
            if (p.name == protoname)
                return &p;
    return nullptr;
}

}  // namespace

KIV_EXPORT void prototype_init5(void)
{
    if (g_protostarted)
        return;
    // Set before the folders are looked up, so a start without any is not retried on a second call
    // either.
    g_protostarted = true;
    std::vector<short> roots;
    if (t_linklist *list = packages_createsubpathlist("object-prototypes", 1)) {
        for (long i = 0; i < linklist_getsize(list); i++)
            roots.push_back((short)(intptr_t)linklist_getindex(list, i));
        object_free(list);
    }
    // This return also guarantees that roots.front() at the end has an element.
    if (roots.empty())
        return;
    kivclass *c = class_new("protoxxx", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(protoxxx_anything), "anything", ATOM_GIMME, 0);
    class_register(_sym_nobox, c);
    S("#XXX")->thing = object_alloc(c);
    for (short root : roots) {
        std::string native = path_native(root);
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (auto it = fs::directory_iterator(native, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            entries.push_back(*it);
        std::sort(entries.begin(), entries.end());
        for (auto &e : entries) {
            if (!e.is_directory(ec))
                continue;
            std::string name = e.path().filename().string();
            // A folder under a root is a class, except kiv and k4t, whose subfolders are the
            // classes: both dial and kiv/dial give the class dial.
            if (name != "kiv" && name != "k4t") {
                gather(S(name.c_str()), e.path().string());
                continue;
            }
            for (auto sub = fs::directory_iterator(e.path(), ec);
                 !ec && sub != fs::directory_iterator(); sub.increment(ec))
                if (sub->is_directory(ec))
                    gather(S(sub->path().filename().string().c_str()), sub->path().string());
        }
    }
    // The application's own prototypes are found through this table, not the search path.
    path_remove(&g_path_pathlist_search, roots.front(), 1);
}

// The run-only program also looks for a moved prototype's file in the
// packages' "object-prototypes" folders, under a subfolder named after its
// class; found nowhere, the answer is 0 with no dictionary.
KIV_EXPORT long prototype_getdictionary(symbol *classname, symbol *protoname, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    ProtoRec *p = find_proto(classname, protoname);
    // Only .kivproto files are read as dictionaries; a prototype kept as another kind of document
    // is an error here.
    if (!p || !strstr(p->file->name, ".kivproto"))
        return KIV_ERR_GENERIC;
    std::error_code ec;
    std::string file = p->folder + "/" + p->file->name;
    if (!fs::is_regular_file(file, ec)) {
        if (!kiv_isrunonly())
            return KIV_ERR_GENERIC;
        file.clear();
        // Without a class there is no subfolder to look in, so the search is skipped. It ends at
        // the first package that has the file.
        t_linklist *list = classname ? packages_createsubpathlist("object-prototypes", 1) : nullptr;
        for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n && file.empty(); i++) {
            std::string candidate = path_native((short)(intptr_t)linklist_getindex(list, i)) + "/" +
                                    classname->name + "/" + p->file->name;
            if (fs::is_regular_file(candidate, ec))
                file = candidate;
        }
        if (list)
            object_free(list);
        if (file.empty())
            return 0;
    }
    return prefsfile_readjson(file, d) == PrefsRead::ok ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT void prototype_findfiles(symbol *classname, short path)
{
    if (classname)
        gather(classname, path_native(path));
}

// Without protoname the answer is the class's first folder and filename is left alone. With one,
// filename must have room for KIV_PATH_MAX characters, and it may already be written when the path
// lookup then fails.
KIV_EXPORT long prototype_pathlookup(symbol *classname, symbol *protoname, char *filename,
                                     short *path)
{
    auto it = classname ? g_protoclasses.find(classname) : g_protoclasses.end();
    if (it == g_protoclasses.end() || it->second.folders.empty())
        return KIV_ERR_GENERIC;
    std::string folder = it->second.folders.front();
    if (protoname) {
        ProtoRec *p = find_proto(classname, protoname);
        if (!p)
            return KIV_ERR_GENERIC;
        folder = p->folder;
        if (filename)
            snprintf(filename, KIV_PATH_MAX, "%s", p->file->name);
    }
    if (path && path_fromnativefolder(folder.c_str(), path) != 0)
        return KIV_ERR_GENERIC;
    return 0;
}

KIV_EXPORT long prototype_getbinbuf(symbol *classname, symbol *protoname, t_binbuf **b)
{
    if (!b)
        return KIV_ERR_GENERIC;
    *b = nullptr;
    ProtoRec *p = find_proto(classname, protoname);
    if (!p)
        return KIV_ERR_GENERIC;
    *b = (t_binbuf *)binbuf_new();
    // The binbuf exists by now whatever the read returns, so after a failed read *b is still set
    // and is the caller's to free.
    return binbuf_read(*b, (p->folder + "/" + p->file->name).c_str(), 0, 0);
}

KIV_EXPORT long prototype_count(symbol *classname)
{
    auto it = g_protoclasses.find(classname);
    return it == g_protoclasses.end() ? 0 : (long)it->second.protos.size();
}

// An unknown class, or one without prototypes, is an error and leaves both outputs as they were.
// The array is new memory for the caller.
KIV_EXPORT long prototype_getlist(symbol *classname, long *count, atom **atoms)
{
    auto it = g_protoclasses.find(classname);
    if (!count || !atoms || it == g_protoclasses.end() || it->second.protos.empty())
        return KIV_ERR_GENERIC;
    auto &protos = it->second.protos;
    *atoms = (atom *)sysmem_newptr(sizeof(atom) * protos.size());
    if (!*atoms)
        return KIV_ERR_OUT_OF_MEM;
    for (size_t i = 0; i < protos.size(); i++)
        atom_setsym(*atoms + i, protos[i].name);
    *count = (long)protos.size();
    return 0;
}

// Adds files that are new since the last scan; entries whose files are gone stay, because
// scan_folder only appends.
KIV_EXPORT void prototype_updatelist(symbol *classname)
{
    auto it = g_protoclasses.find(classname);
    if (it != g_protoclasses.end())
        for (const std::string &f : it->second.folders)
            scan_folder(it->second, f, 0);
}

KIV_EXPORT short prototype_getpath(symbol *classname)
{
    if (!classname || !translation_isplainname(classname->name))
        return 0;
    if (!g_protoclasses.count(classname))
        g_protoorder.push_back(classname);
    ClassRec &rec = g_protoclasses[classname];
    // Kept after the first success, so later calls do not touch the disk.
    if (rec.userpath)
        return rec.userpath;
    std::string base = user_package_folder("object-prototypes", true);
    if (base.empty())
        return 0;
    // The kiv level matches the layout prototype_init5 reads, where the class folders lie inside
    // kiv.
    std::string folder = base + "/kiv/" + classname->name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return 0;
    rec.userpath = path_register_native(folder);
    // Noted so that prototype_updatelist looks here too; this call itself scans nothing.
    if (std::find(rec.folders.begin(), rec.folders.end(), folder) == rec.folders.end())
        rec.folders.push_back(folder);
    return rec.userpath;
}
