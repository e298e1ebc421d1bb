// The documentation and file browser windows ("unibrowser", nobox): a locked
// patcher whose one box is a web page box showing the "index.html" of the
// kind's folder in "docs/unibrowser", addressed by fragments ("#search/...",
// "#browse/..."). There is one remembered window per kind; a request for a
// kind whose window is open moves that window. A page server bound to the
// kind's name is told where to go instead of the page being reloaded. Places
// and open states are preferences, so windows open at quit come back at the
// next start. Main thread.

#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/browser/unibrowser_location.h"

#include "core/internal/files.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "kiv/atom.h"
#include "kiv/atomcalls.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/compat_keys.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/unibrowser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct t_unibrowser;

// One kind of window: its names, its place and whether it was open.
struct Kind {
    const char *name;      // "docs" or "file"
    const char *folder;    // its subfolder of "docs/unibrowser"
    const char *server;    // the name a page server binds
    const char *prefix;    // the window title's prefix, translated
    const char *rectpref;  // preference keys and labels
    const char *rectlabel;
    const char *openpref;
    const char *openlabel;
    double remembered[4] = {100, 100, 800, 600};  // kept in the preferences
    double current[4] = {100, 100, 800, 600};     // where the next window of the kind opens
    long open = 0;                                // 1 while the kind's window is open
    t_unibrowser *window = nullptr;               // the kind's one window, or none
    std::string base = {};                        // "file://..." of the kind's page, or empty
};

Kind g_kinds[] = {
    {"docs", "docs", "##duskfold_docs##", "Documentation", "unibrowser_docsrect",
     "Documents Browser Window Location", "unibrowser_docsopen", "Documents Browser Open State"},
    {"file", "file", "##duskfold_file##", "File Browser", "unibrowser_filerect",
     "File Browser Window Location", "unibrowser_fileopen", "File Browser Open State"},
};
constexpr long kDocs = 0, kFile = 1;

struct t_unibrowser {
    object ob;
    object *patcher;   // the locked content patcher
    object *view;      // its view
    object *web;       // the web page box
    symbol *location;  // the full address last sent
    symbol *kind;
    double rect[4];
};

kivclass *g_class;
bool g_bases_found, g_prefs_read;

Kind &kind_named(symbol *kind)
{
    return kind && !strcmp(kind->name, "file") ? g_kinds[kFile] : g_kinds[kDocs];
}

// The kind's page as a "file://" address; false when there is none there.
bool base_in(const std::filesystem::path &top, Kind &k)
{
    std::error_code ec;
    const std::filesystem::path index = top / k.folder / "index.html";
    if (!std::filesystem::is_regular_file(index, ec))
        return false;
    const std::string plain = index.string();
    std::string escaped(plain.size() * 3 + 1, '\0');
    add_percent_escapes(plain.c_str(), escaped.data());
    escaped.resize(strlen(escaped.c_str()));
    k.base = "file://" + escaped;
    return true;
}

// The folder of a path id in the system's form, or empty.
std::string folder_of(short path)
{
    char folder[KIV_PATH_MAX], boot[KIV_PATH_MAX];
    if (path_topotentialname(path, "", folder, 0) != 0 ||
        path_nameconform(folder, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return boot;
}

// Whether a "docs" folder's pages may stand for the program's own: only
// when it lies in the program's folders or in a package the user put into
// Packages. A folder a document added to the search path, or a package a
// lesson download brought, could show any page as the documentation (one
// asking for a password), so neither is taken.
bool trusted_docs(const std::filesystem::path &docs)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path at = fs::canonical(docs, ec);
    auto inside = [&at](const std::string &folder) {
        std::error_code e;
        const fs::path top = folder.empty() ? fs::path() : fs::canonical(folder, e);
        if (top.empty() || e)
            return false;
        const fs::path rel = at.lexically_relative(top);
        return !rel.empty() && *rel.begin() != "..";
    };
    if (ec || loader_indownloadedpackage(at.c_str()))
        return false;
    char user[KIV_PATH_MAX] = "";
    const short own = path_userkivfolder();
    const std::string packages = own && path_tonativefolder(own, user, sizeof user) == 0
                                     ? std::string(user) + "/Packages"
                                     : std::string();
    return inside(folder_of(path_getsupportpath())) || inside(folder_of(path_getapppath())) ||
           inside(packages);
}

// The "docs" folder on the search path holds "unibrowser", which holds one
// folder per kind with its "index.html", when it is one the program trusts
// (trusted_docs). A kind it has no page for takes the program's own, in the
// "unibrowser" folder of its resources (the documentation's index, which the
// build writes). Looked up at the first request, once the search path is
// complete.
void find_bases()
{
    if (g_bases_found)
        return;
    g_bases_found = true;
    namespace fs = std::filesystem;
    char name[KIV_PATH_MAX] = "docs", full[KIV_PATH_MAX], boot[KIV_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    fs::path top;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
        path_fullnameof(path, name, full) == 0 &&
        path_nameconform(full, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0 && trusted_docs(boot))
        top = fs::path(boot) / "unibrowser";
    const std::string own = folder_of(path_getsupportpath());
    for (Kind &k : g_kinds)
        if ((top.empty() || !base_in(top, k)) && !own.empty())
            base_in(fs::path(own) / "unibrowser", k);
}

void set_current(Kind &k, const double *r) { memcpy(k.current, r, sizeof k.current); }

// The view's rectangle becomes the kind's remembered and current place.
void store_rect(t_unibrowser *x)
{
    Kind &k = kind_named(x->kind);
    double r[4];
    if (x->view && object_attr_getdouble_array(x->view, _sym_rect, 4, r) == 4 && r[2] > 0 &&
        r[3] > 0) {
        memcpy(k.remembered, r, sizeof r);
        set_current(k, r);
    }
}

object *server_of(t_unibrowser *x)
{
    const bool file = x == g_kinds[kFile].window;
    return gensym(g_kinds[file ? kFile : kDocs].server)->thing;
}

void go_to(t_unibrowser *x, const std::string &location)
{
    const unibrowser::Target t = unibrowser::target_for(kind_named(x->kind).base, location);
    x->location = gensym(t.full.c_str());
    if (object *server = server_of(x)) {
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, _sym_url, gensym(t.relative.c_str()));
        object_method(server, gensym("goto_url"), d);
        object_free(d);
    } else if (x->web) {
        atom a;
        atom_setsym(&a, x->location);
        object_method_typed(x->web, _sym_read, 1, &a, nullptr);
    }
}

// The preferences hold the kinds' places once a first window is made.
void read_rect_preferences()
{
    if (g_prefs_read)
        return;
    g_prefs_read = true;
    for (Kind &k : g_kinds) {
        long count = 0;
        atom *atoms = nullptr;
        double r[4];
        if (preferences_getatoms(k.rectpref, &count, &atoms) == 0 && count == 4 &&
            atom_getdouble_array(count, atoms, 4, r) == 0) {
            memcpy(k.remembered, r, sizeof r);
            set_current(k, r);
        }
        sysmem_freeptr(atoms);
    }
}

bool make_window(t_unibrowser *x, Kind &k, const std::string &address)
{
    const double *r = k.current;
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @bgcolor 1. 1. 1. 1. @noedit 1 @presentation 0 "
        "@toolbarid \"\"",
        r[0], r[1], r[2], r[3]);
    x->patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (d)
        object_free(d);
    if (!x->patcher)
        return false;
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    object_method_parse(x->patcher, _sym_window, "exec", nullptr);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    // The address and the title come from outside (a search text, a folder
    // name): they are set as values, never parsed as attribute text.
    object *box = newobject_sprintf(x->patcher,
                                    "@kivclass jweb @patching_rect 0. 0. %.2f %.2f @scrollbars 1 "
                                    "@mirroractive 1 @patcher_title 1 @enablefind 1 @rendermode 1",
                                    r[2], r[3]);
    x->web = box ? jbox_get_object(box) : nullptr;
    if (x->web) {
        object_attr_setsym(x->web, gensym("patcher_title_prefix"), gensym_tr(k.prefix));
        object_attr_setsym(x->web, _sym_url, gensym(address.c_str()));
    }
    docwindow_makepatcherview(&x->ob);
    return true;
}

// Shows and raises the window through its own view: "vis" to the patcher
// would make it a second one.
void show(t_unibrowser *x)
{
    if (x->view || x->patcher)
        object_method(x->view ? x->view : x->patcher, _sym_vis);
}

// Every window made and not yet freed, the separate ones among them.
std::vector<t_unibrowser *> &open_windows()
{
    static std::vector<t_unibrowser *> windows;
    return windows;
}

void *unibrowser_new(symbol *location, symbol *kind, long separate)
{
    find_bases();
    Kind &k = kind_named(kind);
    const unibrowser::Request req =
        unibrowser::request_for(k.base, location ? location->name : nullptr);
    if (t_unibrowser *x = k.window) {
        store_rect(x);
        x->kind = gensym(k.name);
        if (req.navigate)
            go_to(x, req.address);
        show(x);
        return x;
    }
    read_rect_preferences();
    t_unibrowser *x = (t_unibrowser *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->kind = gensym(k.name);
    memcpy(x->rect, k.current, sizeof x->rect);
    std::string address = req.address;
    if (object *server = gensym(k.server)->thing)
        address = unibrowser::with_port(address, (long)object_attr_getlong(server, gensym("port")));
    k.open = 1;
    x->location = gensym(address.c_str());
    if (!make_window(x, k, address)) {
        object_free(x);
        return nullptr;
    }
    if (!separate)
        k.window = x;
    open_windows().push_back(x);
    show(x);
    return x;
}

void unibrowser_free(t_unibrowser *x)
{
    std::vector<t_unibrowser *> &open = open_windows();
    open.erase(std::remove(open.begin(), open.end(), x), open.end());
    object *kiv = _sym_kiv->thing;
    const bool quitting = kiv && object_attr_getlong(kiv, _sym_quitting);
    store_rect(x);
    // The view first: it holds the window, and the patcher does not free it.
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        object_free(view);
    }
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        object *p = x->patcher;
        x->patcher = nullptr;
        x->view = x->web = nullptr;
        object_free(p);
    }
    for (Kind &k : g_kinds)
        if (k.window == x) {
            k.window = nullptr;
            if (!quitting)
                k.open = 0;
        }
}

void unibrowser_notify(t_unibrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    // A patcher's "free" naming an object is of one of its boxes.
    if (msg == _sym_free && sender == x->patcher && !data) {
        object_detach_byptr(x, x->patcher);
        if (x->view)
            object_detach_byptr(x, x->view);
        x->patcher = x->view = x->web = nullptr;
        object_free(x);
    } else if (msg == _sym_free && sender == x->view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    } else if (msg == _sym_attr_modified && sender == x->view && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_rect) {
        double r[4];
        if (object_attr_getdouble_array(x->view, _sym_rect, 4, r) != 4)
            return;
        memcpy(x->rect, r, sizeof r);
        if (x->web) {
            const t_rect fill{0, 0, r[2], r[3]};
            jbox_set_rect_for_view(x->web, x->view, &fill);
        }
    }
}

// ---- commands: the menus reach the page through the window ----

// Asks the page a yes-or-no question it may not know.
bool page_can(t_unibrowser *x, const char *question)
{
    if (!x->web || !zgetfn(x->web, gensym(question)))
        return false;
    char answer = 0;
    object_method(x->web, gensym(question), &answer);
    return answer == 1;
}

void page_do(t_unibrowser *x, const char *message)
{
    if (x->web && zgetfn(x->web, gensym(message)))
        object_method(x->web, gensym(message));
}

struct PageCommand {
    const char *command, *message, *question;
};

// The commands that pass straight to the page, with the question that
// enables each.
const PageCommand kPageCommands[] = {
    {"browser_fwd", "forward", "canforward"},
    {"browser_back", "back", "canback"},
    {"cut", "bcut", "cancut"},
    {"copy", "bcopy", "cancopy"},
    {"paste", "bpaste", "canpaste"},
    {"selectall", "selectall", "canselectall"},
};

const PageCommand *page_command(symbol *command)
{
    for (const PageCommand &c : kPageCommands)
        if (!strcmp(c.command, command->name))
            return &c;
    return nullptr;
}

long page_command_do(t_unibrowser *x, symbol *command, long, atom *, atom *)
{
    if (const PageCommand *c = page_command(command))
        page_do(x, c->message);
    return 0;
}

long page_command_enabled(t_unibrowser *x, symbol *command)
{
    const PageCommand *c = page_command(command);
    return c && page_can(x, c->question);
}

long find_do(t_unibrowser *x, symbol *, long count, atom *atoms, atom *)
{
    // Only views that search pages answer "rawfind".
    if (x->web && x->view && zgetfn(x->view, _sym_rawfind))
        object_method_typed(x->view, _sym_rawfind, count, atoms, nullptr);
    return 0;
}

long find_step_do(t_unibrowser *x, symbol *command, long, atom *, atom *)
{
    page_do(x, !strcmp(command->name, "findnext") ? "findnextclicked" : "findprevclicked");
    return 0;
}

long find_step_enabled(t_unibrowser *x, symbol *)
{
    return x->view && (long)(intptr_t)object_method(x->view, gensym("find_active")) != 0;
}

long home_do(t_unibrowser *x, symbol *, long, atom *, atom *)
{
    if (x->web)
        go_to(x, "");
    return 0;
}

long always(t_unibrowser *, symbol *) { return 1; }
long has_page(t_unibrowser *x, symbol *) { return x->web != nullptr; }

long unibrowser_updatecommand(t_unibrowser *x, symbol *command, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, command);
}

// ---- preferences ----

template <long K> long rect_get(void *, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc_array(4, count, atoms, &alloc) != 0 || *count < 4)
        return KIV_ERR_OUT_OF_MEM;
    atom_setdouble_array(4, *atoms, 4, g_kinds[K].remembered);
    *count = 4;
    return 0;
}

template <long K> long rect_set(void *, void *, long count, atom *atoms)
{
    double r[4];
    if (count != 4 || !atoms || atom_getdouble_array(count, atoms, 4, r) != 0)
        return KIV_ERR_GENERIC;
    memcpy(g_kinds[K].remembered, r, sizeof r);
    set_current(g_kinds[K], r);
    return 0;
}

template <long K> long open_get(void *, void *, long *count, atom **atoms)
{
    return attr_answerlong(g_kinds[K].open, count, atoms);
}

void reopen(void *, symbol *kind, long, atom *)
{
    if (!kind_named(kind).window)
        object_new(_sym_nobox, gensym("unibrowser"), nullptr, kind, 0L);
}

// A window open at the last quit comes back once the start-up is done.
template <long K> long open_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    if (atom_getlong(atoms))
        defer_low(nullptr, as_method(reopen), gensym(g_kinds[K].name), 0, nullptr);
    return 0;
}

template <long K> void define_preferences()
{
    const Kind &k = g_kinds[K];
    preferences_define(k.rectpref, "atom", k.rectlabel, "rect", "Windows", 0,
                       as_method(rect_get<K>), as_method(rect_set<K>), 0);
    preferences_define(k.openpref, "long", k.openlabel, nullptr, "Windows", 0,
                       as_method(open_get<K>), as_method(open_set<K>), 0);
}

// "docintro": the documentation window at its start page, the index of
// the reference pages (another window with the Option key held).
void kiv_docintro(object *, symbol *, long, atom *)
{
    object_new(_sym_nobox, gensym("unibrowser"), nullptr, gensym("docs"),
               (long)(OptionKeyDown() ? 1 : 0));
}

// "showunibrowser" [where], "openunibrowser" [where]: the file browser
// window (a new one for "openunibrowser" or with the Option key held). Its
// pages come from a "docs/unibrowser/file" folder on the search path; the
// program ships none, and says so rather than show an empty window.
void open_file_browser(symbol *selector, long argc, atom *argv, bool separate)
{
    find_bases();
    if (g_kinds[kFile].base.empty()) {
        error("%s: no file browser pages are installed (docs/unibrowser/file/index.html on the "
              "search path); kiv --search searches the file database",
              selector->name);
        return;
    }
    symbol *where = argc > 0 && argv[0].type == ATOM_SYM ? argv[0].value.sym : _sym_nothing;
    object_new(_sym_nobox, gensym("unibrowser"), where, _sym_file,
               (long)(separate || OptionKeyDown() ? 1 : 0));
}

void kiv_showunibrowser(object *, symbol *s, long argc, atom *argv)
{
    open_file_browser(s, argc, argv, false);
}

void kiv_openunibrowser(object *, symbol *s, long argc, atom *argv)
{
    open_file_browser(s, argc, argv, true);
}

// A tutorial index or a vignette named like the message, in the
// documentation window. Those documents belong to other packages; when the
// one asked for is not on the search path the window opens at the
// program's own reference index, and the console says what is missing.
void open_named_document(symbol *selector, const char *kind)
{
    char file[KIV_PATH_MAX];
    snprintf(file, sizeof file, "%s.%s.xml", selector->name, kind);
    short path = 0;
    t_fourcc type = 0;
    char found[KIV_PATH_MAX];
    snprintf(found, sizeof found, "%s", file);
    const long separate = OptionKeyDown() ? 1 : 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) == 0) {
        const std::string address = std::string("#documentation/") + file;
        object_new(_sym_nobox, gensym("unibrowser"), gensym(address.c_str()), nullptr, separate);
        return;
    }
    post("%s: %s is not installed; the documentation window shows the reference index",
         selector->name, file);
    object_new(_sym_nobox, gensym("unibrowser"), nullptr, nullptr, separate);
}

void kiv_tutorialindex(object *, symbol *s, long, atom *) { open_named_document(s, "kivtut"); }

void kiv_vignette(object *, symbol *s, long, atom *) { open_named_document(s, "kivvig"); }

// "doctesting": this version's release notes, under the address the
// "releasenoteshost" setting names (no remote address is built in).
void kiv_doctesting(object *, symbol *s, long, atom *)
{
    const char *host = nullptr;
    if (dictionary_getstring(simpleprefs_dictionary(), gensym("releasenoteshost"), &host) != 0 ||
        !host || !*host) {
        error("%s: no release notes address is set (the \"releasenoteshost\" setting)", s->name);
        return;
    }
    const std::string address = unibrowser::release_notes(host, get_kivversion());
    object_new(_sym_nobox, gensym("unibrowser"), gensym(address.c_str()), nullptr,
               (long)(OptionKeyDown() ? 1 : 0));
}

}  // namespace

KIV_EXPORT void docwindow_makepatcherview(object *window)
{
    t_unibrowser *x = (t_unibrowser *)window;
    if (!x || !x->patcher || x->view)
        return;
    atom a;
    atom_setobj(&a, x->patcher);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 1, &a);
    if (!x->view)
        return;
    object_attach_byptr(x, x->view);
    object_attr_setobj(x->view, _sym_owner, &x->ob);
}

void unibrowser_startup(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    define_preferences<kDocs>();
    define_preferences<kFile>();
    kivobj_sethandler("docintro", as_method(kiv_docintro));
    kivobj_sethandler("showunibrowser", as_method(kiv_showunibrowser));
    kivobj_sethandler("openunibrowser", as_method(kiv_openunibrowser));
    for (const char *index : {"kivindex", "velkindex", "rvlindex"})
        kivobj_sethandler(index, as_method(kiv_tutorialindex));
    for (const char *vignette : {"docnew", "doctarsk", "shortcuts", "keycommands"})
        kivobj_sethandler(vignette, as_method(kiv_vignette));
    kivobj_sethandler("doctesting", as_method(kiv_doctesting));
}

void unibrowser_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("unibrowser", as_method(unibrowser_new), as_method(unibrowser_free),
                  sizeof(t_unibrowser), nullptr, ATOM_DEFSYM, ATOM_DEFSYM, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(unibrowser_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(unibrowser_updatecommand), "updatecommand", ATOM_CANT, 0);
    for (const PageCommand &cmd : kPageCommands)
        class_addcommand(c, as_method(page_command_do), as_method(page_command_enabled), nullptr,
                         cmd.command);
    class_addcommand(c, as_method(find_do), as_method(always), nullptr, "find");
    class_addcommand(c, as_method(find_step_do), as_method(find_step_enabled), nullptr, "findnext");
    class_addcommand(c, as_method(find_step_do), as_method(find_step_enabled), nullptr, "findprev");
    class_addcommand(c, as_method(home_do), as_method(has_page), nullptr, "browser_home");
    class_addattr(c, (object *)attr_offset_new("view", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, (long)offsetof(t_unibrowser, view)));
    class_register(_sym_nobox, c);
    g_class = c;
    unibrowser_startup();
    // A program that quits without its application (a test, a script) still
    // lets its windows go.
    quittask_install(as_method(+[](void *) { unibrowser_freeall(); }), nullptr);
}

void unibrowser_freeall(void)
{
    std::vector<t_unibrowser *> windows;
    windows.swap(open_windows());
    for (t_unibrowser *x : windows)
        object_free(x);
}
