// The loader: externals and, once the patcher loader arrives, documents.
//
// An external is a bundle folder found on the search path; loading it opens
// the bundle, loads its executable with standard error captured (the lines
// the loading wrote are posted when it fails), calls "ext_main" or "main"
// inside an install record of the legacy layer, and lets c_install register
// the class. A failure is posted once and its file remembered in the
// load-fail list until the low-priority queue next runs, so a patcher with
// many boxes of a broken external reports it once. Externals are loaded only
// from folders of the search path: a bundle elsewhere (beside a document, in
// a collective, named by a path) is refused until the user adds its folder.
// Main thread; the capture, the "#I" binding and the install record stack
// are process-wide, so loads must not overlap.

#include "core/files/loader.h"

#include "core/internal/callcast.h"
#include "core/files/classfilename.h"
#include "core/objects/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/nametab.h"
#include "kiv/atom.h"
#include "kiv/classfilename.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "core/internal/layerhooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace {

constexpr long kClassNameMax = 256;
constexpr size_t kCaptureMax = 64 * 1024;  // bytes of captured output posted at most
constexpr size_t kCaptureLine = 255;       // longer lines are posted in pieces
constexpr long kFrameworkError = -4960;

symbol *sym_loading()
{
    static symbol *s = gensym("#I");
    return s;
}

// ---- the load-fail list ------------------------------------------------

t_hashtab *g_loadfail = nullptr;

bool full_name(const char *filename, short path, char *out)
{
    return path_topathname(path, filename, out) == 0;
}

void loadfail_forget(void *, symbol *, short, atom *)
{
    if (g_loadfail)
        hashtab_clear(g_loadfail);
}

void loadfail_add(const char *filename, short path)
{
    if (!g_loadfail) {
        if (!(g_loadfail = hashtab_new(0)))
            return;
        hashtab_flags(g_loadfail, CONTAINER_FLAG_DATA);
    }
    char name[KIV_PATH_MAX];
    if (!full_name(filename, path, name))
        return;
    hashtab_storelong(g_loadfail, gensym(name), 1);
    defer_low(nullptr, as_method(loadfail_forget), nullptr, 0, nullptr);
}

bool loadfail_check(const char *filename, short path)
{
    char name[KIV_PATH_MAX];
    long value = 0;
    if (!g_loadfail || !full_name(filename, path, name))
        return false;
    return hashtab_lookuplong(g_loadfail, gensym(name), &value) == 0 && value;
}

// ---- capturing standard error -----------------------------------------

std::string temp_folder()
{
    char native[KIV_PATH_MAX];
    if (short temp = path_tempfolder())
        if (path_tonativefolder(temp, native, sizeof native) == 0)
            return native;
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// What the executable's loading writes to standard error goes to a file
// made with mkstemp (private, never a guessable name) and unlinked at once,
// so only this descriptor reaches it.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::string name = temp_folder() + "/kiv-load-XXXXXX";
        fd = mkstemp(name.data());
        if (fd < 0)
            return;
        unlink(name.c_str());
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        if (saved < 0 || dup2(fd, STDERR_FILENO) < 0) {
            if (saved >= 0)
                close(saved);
            saved = -1;
        }
    }
    ~StderrCapture()
    {
        end();
        if (fd >= 0)
            close(fd);
    }
    void end()
    {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    // The non-empty lines written, long ones in pieces.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        if (fd < 0)
            return out;
        std::string text(kCaptureMax, '\0');
        ssize_t n = pread(fd, text.data(), text.size(), 0);
        text.resize(n > 0 ? (size_t)n : 0);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            for (size_t piece = at; piece < end; piece += kCaptureLine)
                out.push_back(text.substr(piece, std::min(kCaptureLine, end - piece)));
            at = end + 1;
        }
        return out;
    }

private:
    int fd = -1;
    int saved = -1;
};

bool is_external_package(const char *extension, t_fourcc type)
{
    return type == FOUR_CHAR_CODE('i', 'L', 'a', 'X') || strcmp(extension, ".kvo") == 0;
}

// ---- folders a document added ---------------------------------------

// A top folder of the search path that a document's message added, and the
// user's answer once asked.
struct DocumentFolder {
    short root;
    enum { unasked, refused, allowed } answer;
};
std::vector<DocumentFolder> g_document_folders;

bool starting_up()
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_STARTUP)
            return true;
    return false;
}

// The top folder whose walk put the folder on the search path; 0 when none.
short search_root(short id)
{
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
        if (p->id == id)
            return p->root ? p->root : p->id;
    return 0;
}

// Whether externals may load from a folder of the search path: always for
// the user's and the program's folders; for one a document added, when the
// user allows it (asked once per folder).
bool allowed_from(short root, const char *file)
{
    auto known = std::find_if(g_document_folders.begin(), g_document_folders.end(),
                              [&](const DocumentFolder &f) { return f.root == root; });
    if (known == g_document_folders.end())
        return true;
    if (known->answer == DocumentFolder::unasked) {
        char folder[KIV_PATH_MAX] = "";
        path_topathname(root, "", folder);
        // The first button, the one chosen when no one answers, refuses.
        bool yes = sysalert_advise(nullptr,
                                   layer_str_tr("A document added this folder to the search path. "
                                                "Allow externals (native code) from it to run?"),
                                   folder, layer_str_tr("Don't Allow"), layer_str_tr("Allow"),
                                   nullptr, 1, 1, 0) == 2;
        known->answer = yes ? DocumentFolder::allowed : DocumentFolder::refused;
    }
    if (known->answer == DocumentFolder::allowed)
        return true;
    error("%s: not loaded: a document added its folder to the search path and the user did not "
          "allow externals from it",
          file);
    return false;
}

}  // namespace

std::vector<short> loader_searchroots(void)
{
    std::vector<short> roots;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
        if (p->id == p->root || !p->root)
            roots.push_back(p->id);
    return roots;
}

void loader_distrustnewroots(const std::vector<short> &before)
{
    if (starting_up())
        return;
    for (short root : loader_searchroots()) {
        if (std::find(before.begin(), before.end(), root) != before.end())
            continue;
        auto known = std::find_if(g_document_folders.begin(), g_document_folders.end(),
                                  [&](const DocumentFolder &f) { return f.root == root; });
        if (known == g_document_folders.end())
            g_document_folders.push_back({root, DocumentFolder::unasked});
    }
}

bool loader_indownloadedpackage(const char *native)
{
    if (!native || !*native)
        return false;
    std::error_code ec;
    for (std::filesystem::path at = std::filesystem::path(native).lexically_normal();;
         at = at.parent_path()) {
        if (std::filesystem::exists(
                std::filesystem::symlink_status(at / kLoaderDownloadedMark, ec)))
            return true;
        if (!at.has_relative_path())
            return false;
    }
}

bool loader_istrustedfolder(short path)
{
    short id = path ? path : path_getdefault();
    if (id >= 0)
        return false;  // no folder, or a collective's volume
    return search_root(id) != 0;
}

KIV_EXPORT short external_load(const char *filename, short path, char *class_name)
{
    if (!filename || !class_name)
        return -1;
    // No collective can be open yet, so none offers the file first.
    char extension[256] = "";
    t_fourcc type = 0;
    if (fileformat_ispkg(filename, path, extension, &type)) {
        if (!is_external_package(extension, type))
            return -1;
        return external_bundleload(nullptr, filename, class_name, path);
    }
    // No resource forks here: no old code-fragment external can be told.
    error("%s: unknown external object type", filename);
    return -1;
}

KIV_EXPORT short external_fragload(const char *filename, short path)
{
    // Old code-fragment externals are always disabled here.
    if (!filename)
        return 0;
    char name[KIV_PATH_MAX];
    if (path <= 0 && full_name(filename, path, name))
        error("%s: loading old CFM externals disabled", name);
    else
        error("%s: loading old CFM externals disabled", filename);
    return 0;
}

KIV_EXPORT short external_bundleload(void *memory, const char *filename, char *class_name,
                                     short path)
{
    if (!filename || !class_name)
        return -1;
    char requested[kClassNameMax];
    strncpy_zero(requested, class_name, sizeof requested);
    if (memory) {
        error("can't load extern %s from memory", filename);
        return -1;
    }
    if (loadfail_check(filename, path))
        return -1;
    char name[KIV_PATH_MAX];
    long err = path_topathname(path, filename, name);
    if (err)
        return (short)err;
    if (!loader_istrustedfolder(path)) {
        error("%s: not loaded: externals load only from folders of the search path", name);
        loadfail_add(filename, path);
        return -1;
    }
    char native[KIV_PATH_MAX] = "";
    if (path_tonativefolder(path ? path : path_getdefault(), native, sizeof native) == 0 &&
        loader_indownloadedpackage(native)) {
        error("%s: not loaded: it lies in a downloaded lesson, which brings no native code", name);
        loadfail_add(filename, path);
        return -1;
    }
    if (!allowed_from(search_root(path ? path : path_getdefault()), name)) {
        loadfail_add(filename, path);
        return -1;
    }
    kiv_bundle *b = classfilename_loadbundle(filename, path);
    if (!b) {
        error("%s: unable to create object bundle", requested);
        loadfail_add(filename, path);
        return -1;
    }
    std::string why;
    std::vector<std::string> captured;
    bool loaded;
    {
        StderrCapture capture;
        loaded = bundle_loadexecutable(b, &why);
        capture.end();
        if (!loaded)
            captured = capture.lines();
    }
    if (!loaded) {
        bundle_release(b);
        error("%s: unable to load object bundle executable", requested);
        for (const std::string &line : captured)
            if (!line.empty())
                post(" %s", line.c_str());
        post(" %s", why.c_str());
        loadfail_add(filename, path);
        return -1;
    }
    void *entry = bundle_getfunction(b, "ext_main");
    if (!entry)
        entry = bundle_getfunction(b, "main");
    if (!entry) {
        error("%s: unable to load extern, object has no function named 'ext_main' or 'main' ",
              requested);
        loadfail_add(filename, path);
        return -1;
    }
    // The install record: the class name in its first word, where a legacy
    // definition's constructor entry goes.
    messlist record;
    memset(&record, 0, sizeof record);
    symbol *class_symbol = gensym(requested);
    record.selector = class_symbol;
    sym_loading()->thing = (object *)class_symbol;
    c_setup(&record, class_symbol, path, gensym(filename));
    ((void (*)(void *))entry)(b);
    if (strcmp(class_name, requested) != 0)
        check_alias(requested, class_name);
    c_install(nullptr);
    sym_loading()->thing = nullptr;
    classfilename_verify_version(filename, path, requested, 1);
    return 0;
}

KIV_EXPORT symbol *auxtable_checksym(symbol *name)
{
    kivclass *c = name ? class_findbyname_casefree(_sym_box, name) : nullptr;
    return c ? c->name : nullptr;
}

KIV_EXPORT object *auxtable_checkname(const char *name, short count, atom *atoms)
{
    symbol *found = name ? auxtable_checksym(gensym(name)) : nullptr;
    return found ? (object *)object_new_typed(_sym_box, found, count, atoms) : nullptr;
}

KIV_EXPORT object *auxtable_search(short *found, symbol *name, short count, atom *atoms)
{
    if (found)
        *found = 0;
    if (utils_memislow()) {
        if (found)
            *found = 1;
        return nullptr;
    }
    kivclass *c = name ? class_getifloaded_casefree(_sym_box, name) : nullptr;
    if (!c)
        return nullptr;
    if (found)
        *found = 1;
    return (object *)object_new_typed(_sym_box, c->name, count, atoms);
}

KIV_EXPORT long force_install(void)
{
    bug("force_install: no longer supported");
    return 0;
}

KIV_EXPORT void Install(void) {}

KIV_EXPORT void newobject_reset(void) {}

KIV_EXPORT long vstplug_load(void) { return 0; }

KIV_EXPORT long LoadFrameworkBundle(const char *name, void **bundle)
{
    if (!bundle) {
        cpost("LoadFrameworkBundle: no place for the bundle\n");
        return KIV_ERR_INVALID_PTR;
    }
    *bundle = nullptr;
    char root[KIV_PATH_MAX];
    if (path_tonativefolder(path_contentspath(), root, sizeof root) != 0)
        return KIV_ERR_GENERIC;
    std::string folder = std::string(root) + "/lib/kiv";
    if (access(folder.c_str(), X_OK) != 0)
        return KIV_ERR_GENERIC;
    if (!name || !*name || strchr(name, '/') || !strcmp(name, ".") || !strcmp(name, ".."))
        return kFrameworkError;
    kiv_bundle *b = bundle_open(folder + "/" + name);
    if (!b)
        return kFrameworkError;
    if (!bundle_loadexecutable(b, nullptr)) {
        bundle_release(b);
        return kFrameworkError;
    }
    *bundle = b;
    return 0;
}

// The class name handed to the external's set-up, at most this long.
constexpr long kClassTextMax = 512;

KIV_EXPORT short class_load(symbol *name)
{
    if (!name)
        return -1;
    char file_name[KIV_PATH_MAX];
    nametab_filename(file_name, name);
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_EXTERNALS, &count);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file_name, &path, &type, types, count) != 0)
        return -1;
    t_fourcc externals[TYPELIST_SIZE];
    short external_count = 0;
    typelist_make(externals, TYPELIST_EXTERNALS, &external_count);
    // A document (an abstraction) is never loaded here.
    if (!typelist_included(type, externals, external_count))
        return -1;
    // Found beside a document or by a path name: a copy on the search path,
    // when there is one, is the one loaded.
    if (!loader_istrustedfolder(path)) {
        char trusted[KIV_PATH_MAX];
        strncpy_zero(trusted, file_name, sizeof trusted);
        short trusted_path = 0;
        t_fourcc trusted_type = 0;
        if (path_searchfilelist(&g_path_pathlist_search, trusted, &trusted_path, &trusted_type,
                                externals, 0, external_count, 1) == 0) {
            strncpy_zero(file_name, trusted, sizeof file_name);
            path = trusted_path;
        }
    }
    symbol *class_name = nullptr;
    nametab_objectname(file_name, &class_name);
    char class_text[kClassTextMax];
    strncpy_zero(class_text, class_name ? class_name->name : name->name, sizeof class_text);
    return external_load(file_name, path, class_text);
}
