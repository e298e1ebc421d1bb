// Document, file and window messages of the "kiv" receiver. Most of them
// drive patcher windows and join as the patcher layer arrives; these quit,
// mark windows clean, move and hide the pointer, serve the search path's
// file list and the file browser, write device files, warn about documents
// from newer versions, and carry the application commands that need no
// window: documentation and web pages, preference editors, the scheduler's
// restart. Main thread.

#include "core/internal/kivobj.h"
#include "core/internal/files.h"

#include "kiv/alert.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/charset.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/compat_keys.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedialog.h"
#include "kiv/filemenus.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/searchpath.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void *quit_deferred(t_kiv *, symbol *, short, atom *)
{
    wind_quit();
    return nullptr;
}

// A device file is a run of chunks: a four-character tag, a 32-bit length in
// the machine's byte order (little-endian here), then that many bytes.
const size_t kChunkHead = 8;
const size_t kHeaderChunk = kChunkHead + 4;
const t_fourcc kDocumentTypes[] = {FOUR_CHAR_CODE('J', 'S', 'O', 'N'),
                                   FOUR_CHAR_CODE('k', 'i', 'v', 'b'),
                                   FOUR_CHAR_CODE('T', 'E', 'X', 'T')};

char *put_chunk(char *at, const char *tag, uint32_t length, const void *data)
{
    memcpy(at, tag, 4);
    memcpy(at + 4, &length, 4);
    if (length)
        memcpy(at + kChunkHead, data, length);
    return at + kChunkHead + length;
}

// The device type of the first atom, and whether that atom named one.
const char *device_type(long argc, atom *argv, bool *is_type_atom)
{
    *is_type_atom = false;
    if (argc < 1)
        return "aaaa";
    symbol *s = argv[0].type == ATOM_SYM ? argv[0].value.sym : nullptr;
    if (!s || !*s->name) {
        *is_type_atom = true;
        return "aaaa";
    }
    static const struct {
        const char *word, *letter, *code;
    } kTypes[] = {{"audio", "a", "aaaa"}, {"midi", "m", "mmmm"}, {"instrument", "i", "iiii"}};
    for (const auto &t : kTypes)
        if (!strcmp(s->name, t.word) || !strcmp(s->name, t.letter)) {
            *is_type_atom = true;
            return t.code;
        }
    return "aaaa";
}

// Reads the whole patcher file into a device-file buffer; false when it
// cannot be read or would not fit a chunk's 32-bit length.
bool build_device(object *x, const char *name, short path, const char *type, const char *annotation,
                  std::string *out)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM)) {
        object_error(x, "makeakvd: %s: cannot open", name);
        return false;
    }
    uint64_t size = 0;
    sysfile_geteof(fh, &size);
    size_t anno_length = annotation ? strlen(annotation) + 1 : 0;
    uint64_t limit =
        UINT32_MAX - kHeaderChunk - kChunkHead - (anno_length ? kChunkHead + anno_length : 0);
    if (size > limit) {
        object_error(x, "makeakvd: %s is too large for a device file", name);
        sysfile_close(fh);
        return false;
    }
    std::string patcher(size, '\0');
    uint64_t count = size;
    long err = sysfile_read(fh, &count, patcher.data());
    sysfile_close(fh);
    if (err || count != size) {
        object_error(x, "makeakvd: %s: cannot read", name);
        return false;
    }
    out->assign(kHeaderChunk + (anno_length ? kChunkHead + anno_length : 0) + kChunkHead + size,
                '\0');
    char *at = put_chunk(out->data(), "ampf", 4, type);
    if (anno_length)
        at = put_chunk(at, "anno", (uint32_t)anno_length, annotation);
    put_chunk(at, "ptch", (uint32_t)size, patcher.data());
    return true;
}

// The pointer is hidden through the X server's cursor extension on the root
// window, which needs no window of our own. The extension keeps a pointer
// hidden only while the connection that hid it stays open, so the connection
// lives from the hide to the show. The libraries are looked up when first
// needed: without a display there is no pointer to hide.
struct x_cursor_api {
    void *(*open_display)(const char *);
    int (*close_display)(void *);
    unsigned long (*root_window)(void *);
    int (*flush)(void *);
    void (*hide)(void *, unsigned long);
    void (*show)(void *, unsigned long);
};

const x_cursor_api *x_cursor(void)
{
    static x_cursor_api api{};
    static bool tried = false, found = false;
    if (tried)
        return found ? &api : nullptr;
    tried = true;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void *fixes = x11 ? dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!fixes)
        return nullptr;
    api.open_display = (void *(*)(const char *))dlsym(x11, "XOpenDisplay");
    api.close_display = (int (*)(void *))dlsym(x11, "XCloseDisplay");
    api.root_window = (unsigned long (*)(void *))dlsym(x11, "XDefaultRootWindow");
    api.flush = (int (*)(void *))dlsym(x11, "XFlush");
    api.hide = (void (*)(void *, unsigned long))dlsym(fixes, "XFixesHideCursor");
    api.show = (void (*)(void *, unsigned long))dlsym(fixes, "XFixesShowCursor");
    found = api.open_display && api.close_display && api.root_window && api.flush && api.hide &&
            api.show;
    return found ? &api : nullptr;
}

char g_cursor_hidden = 0;
void *g_cursor_display = nullptr;  // the connection holding the pointer hidden

void pointer_hide(void)
{
    const char *name = getenv("DISPLAY");
    const x_cursor_api *x = name && *name ? x_cursor() : nullptr;
    if (!x || g_cursor_display || !(g_cursor_display = x->open_display(nullptr)))
        return;
    x->hide(g_cursor_display, x->root_window(g_cursor_display));
    x->flush(g_cursor_display);
}

void pointer_show(void)
{
    const x_cursor_api *x = x_cursor();
    if (!x || !g_cursor_display)
        return;
    x->show(g_cursor_display, x->root_window(g_cursor_display));
    x->flush(g_cursor_display);
    x->close_display(g_cursor_display);
    g_cursor_display = nullptr;
}

// A text entry of a file list (a symbol or a string); null when missing or
// empty.
const char *entry_text(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    return dictionary_getstring(d, gensym(key), &text) == 0 && text && *text ? text : nullptr;
}

// An address of the settings, or the built-in one.
const char *address_setting(const char *key, const char *fallback)
{
    const char *set = nullptr;
    if (!dictionary_getstring(simpleprefs_dictionary(), gensym(key), &set) && set && *set)
        return set;
    return fallback;
}

void launch(t_kiv *x, const char *url)
{
    atom a;
    atom_setsym(&a, gensym(url));
    object_method_typed(x, gensym("launchbrowser"), 1, &a, nullptr);
}

// A documentation file on the search path goes to the documentation
// browser under its internal address; a web or file address goes to the
// system's web browser; anything else is ignored.
void show_documentation(t_kiv *x, long argc, atom *argv, bool new_window)
{
    if (argc < 1 || argv[0].type != ATOM_SYM || !argv[0].value.sym) {
        object_error((object *)x, "kiv showdoc needs URL/filename and optional style arg");
        return;
    }
    std::string name = argv[0].value.sym->name;
    char file[KIV_PATH_MAX];
    snprintf(file, sizeof file, "%s", name.c_str());
    short path = 0;
    t_fourcc type = 0;
    if (name.size() < sizeof file && locatefile_extended(file, &path, &type, nullptr, 0) == 0) {
        if (!gensym("##duskfold_docs##")->thing)
            return;
        const char *prefix = "#documentation/";
        size_t ref = name.find(".kivref.xml");
        if (ref != std::string::npos) {
            name.resize(ref);
            prefix = "#kivobject/";
        }
        if (argc > 2 && argv[2].type == ATOM_SYM && argv[2].value.sym)
            name = name + "#" + argv[2].value.sym->name;
        std::string encoded(name.size() * 3 + 1, '\0');
        kiv_urlencode(name.c_str(), encoded.data());
        encoded.resize(strlen(encoded.c_str()));
        symbol *address = gensym((prefix + encoded).c_str());
        object_new(_sym_nobox, gensym("unibrowser"), address, nullptr,
                   (void *)(intptr_t)(new_window || OptionKeyDown()));
        return;
    }
    if (kivdoc_isopenableaddress(name))
        launch(x, name.c_str());
}

}  // namespace

// Addresses handed to the system's browser: a web page (the scheme exactly
// "http" or "https", at the start), or a file inside the application's
// documentation folders. Text that merely contains a scheme, or a file
// elsewhere, could make the desktop open anything.
bool kivdoc_isopenableaddress(const std::string &name)
{
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = name.substr(0, colon);
    for (char &c : scheme)
        c = (char)tolower((unsigned char)c);
    if (scheme == "http" || scheme == "https")
        return name.compare(colon, 3, "://") == 0;
    if (scheme != "file" || name.compare(colon, 3, "://") != 0)
        return false;
    std::string file = name.substr(colon + 3);
    if (file.find("/../") != std::string::npos || file.find("%") != std::string::npos)
        return false;
    short docs = 0;
    char folder[KIV_PATH_MAX], native[KIV_PATH_MAX];
    for (const char *sub : {"docs", "help"})
        if (path_sysnameinpath(sub, &docs) == 0 && path_topotentialname(docs, "", folder, 0) == 0 &&
            path_nameconform(folder, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) == 0) {
            std::string root = native;
            if (!root.empty() && root.back() != '/')
                root += '/';
            if (file.compare(0, root.size(), root) == 0)
                return true;
        }
    return false;
}

// A quit asked for by message waits until what is running has finished.
void *kiv_quit(t_kiv *x, symbol *s, long, atom *)
{
    defer_low(x, (method)quit_deferred, s, 0, nullptr);
    return nullptr;
}

void *kiv_quitnow(t_kiv *, symbol *, long, atom *)
{
    wind_quit();
    return nullptr;
}

void *kiv_clean(t_kiv *)
{
    wind_allclean();
    return nullptr;
}

void *kiv_movecursor(t_kiv *, int64_t high, int64_t low)
{
    movecursor((long)(((uint32_t)(uint16_t)high << 16) | (uint16_t)low));
    return nullptr;
}

// The pointer to a global screen position; the platform call takes 16-bit
// coordinates, so larger ones stop at the edge of that range.
void *kiv_pupdate(t_kiv *k, int64_t x, int64_t y)
{
    return kiv_movecursor(k, std::clamp<int64_t>(x, INT16_MIN, INT16_MAX),
                          std::clamp<int64_t>(y, INT16_MIN, INT16_MAX));
}

// Hiding is not counted: one "showcursor" shows the pointer again however
// often it was hidden.
void *kiv_hidecursor(t_kiv *)
{
    if (g_cursor_hidden)
        return nullptr;
    g_cursor_hidden = 1;
    pointer_hide();
    return nullptr;
}

void *kiv_showcursor(t_kiv *)
{
    if (!g_cursor_hidden)
        return nullptr;
    g_cursor_hidden = 0;
    pointer_show();
    return nullptr;
}

// The file browser asks to forget files it listed: each entry with a file
// name and a folder leaves the search path's file list, marked "removed"
// when it was there, and the browser hears back with the same dictionary.
void *kiv_removefiles_from_duskfold(t_kiv *, symbol *, long argc, atom *argv)
{
    object *browser = gensym("##duskfold_file##")->thing;
    if (!browser || argc < 1 || !atomisdictionary(&argv[0]))
        return nullptr;
    t_dictionary *d = (t_dictionary *)argv[0].value.obj;
    object *list = nullptr;
    long count = 0;
    atom *entries = nullptr;
    if (dictionary_getatomarray(d, gensym("filelist"), &list) == 0 && list)
        atomarray_getatoms((t_atomarray *)list, &count, &entries);
    for (long i = 0; i < count; i++) {
        if (!atomisdictionary(&entries[i]))
            continue;
        t_dictionary *entry = (t_dictionary *)entries[i].value.obj;
        const char *file = entry_text(entry, "filename");
        const char *folder = entry_text(entry, "path");
        if (!file || !folder)
            continue;
        std::string full = std::string(folder) + "/" + file;
        if (path_removefilefromsearchpath(gensym(full.c_str())) == 0)
            dictionary_appendlong(entry, gensym("removed"), 1);
    }
    object_method_typed(browser, gensym("removed_files"), 1, argv, nullptr);
    return nullptr;
}

void *kiv_showdoc(t_kiv *x, symbol *, long argc, atom *argv)
{
    show_documentation(x, argc, argv, false);
    return nullptr;
}

void *kiv_opendoc(t_kiv *x, symbol *, long argc, atom *argv)
{
    show_documentation(x, argc, argv, true);
    return nullptr;
}

void *kiv_supportpage(t_kiv *x, symbol *, long, atom *)
{
    launch(x, address_setting("supportpageurl", "https://kiv.example.org/support"));
    return nullptr;
}

void *kiv_communitypage(t_kiv *x, symbol *, long, atom *)
{
    launch(x, address_setting("communitypageurl", "https://kiv.example.org/community"));
    return nullptr;
}

// "editor" carries the menu command of a preference editor; "listeditors"
// is called directly by the shell with the menu being filled.
void *kiv_editor(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && (argv[0].type == ATOM_LONG || argv[0].type == ATOM_FLOAT))
        prefeditors_fromcmd((long)atom_getlong(argv));
    return nullptr;
}

void *kiv_listeditors(t_kiv *, void *menu, void *context)
{
    return (void *)(intptr_t)prefeditors_enumerate(menu, context);
}

// The skins menu has no entries: skins are chosen through the defaults
// class's "loadskin", not from a list.
void *kiv_listskinfiles(t_kiv *, void *, void *) { return nullptr; }

// Tables are no longer made by this command.
void *kiv_newtable(t_kiv *, symbol *, long, atom *)
{
    bug("kiv_newtable: no longer supported");
    return nullptr;
}

// Restarts the scheduler after the user stopped it.
void *kiv_resume(t_kiv *, symbol *, long, atom *)
{
    sched_restart();
    return nullptr;
}

void *kiv_addfiletosearchpath(t_kiv *, symbol *name)
{
    if (name && *name->name)
        path_addfiletosearchpath(name);
    return nullptr;
}

void *kiv_removefilefromsearchpath(t_kiv *, symbol *name)
{
    if (name && *name->name)
        path_removefilefromsearchpath(name);
    return nullptr;
}

// "makeakvd" [type] [file [path [annotation]]]: wraps a patcher file in a
// device file beside it. Names come from message text, so a name that
// reaches into another folder is refused, and an existing device file is
// replaced only when the user agrees (the default answer keeps it).
namespace {

// Replacing a device file is the user's answer to the question below, so
// any file there is one to replace once the user agreed.
bool is_device_target(const std::string &, const std::string &) { return true; }
const char *const kDeviceSuffixes[] = {".akvd", nullptr};
const ownfile_kind kDeviceKind = {"device", kDeviceSuffixes, is_device_target};

}  // namespace

void *kiv_makeakvd(t_kiv *x, symbol *, long argc, atom *argv)
{
    bool is_type_atom;
    const char *type = device_type(argc, argv, &is_type_atom);
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    t_fourcc found_type = 0;
    if (argc == 2) {
        const atom *a = &argv[is_type_atom ? 1 : 0];
        if (a->type == ATOM_SYM && *a->value.sym->name) {
            if (path_namehasseparators(a->value.sym->name, nullptr)) {
                object_error((object *)x, "makeakvd: %s: names with folders are refused",
                             a->value.sym->name);
                return nullptr;
            }
            snprintf(name, sizeof name, "%s", a->value.sym->name);
            if (locatefile_extended(name, &path, &found_type, kDocumentTypes, 3)) {
                object_error((object *)x, "makeakvd: %s: file not found", a->value.sym->name);
                return nullptr;
            }
        }
    } else if (argc >= 3) {
        symbol *file = atom_getsym(&argv[1]);
        if (*file->name) {
            if (path_namehasseparators(file->name, nullptr)) {
                object_error((object *)x, "makeakvd: %s: names with folders are refused",
                             file->name);
                return nullptr;
            }
            snprintf(name, sizeof name, "%s", file->name);
            path = (short)atom_getlong(&argv[2]);
        }
    }
    bool from_message = *name != 0;
    if (!*name && open_dialog(name, &path, &found_type, kDocumentTypes, 3))
        return nullptr;

    char *annotation = nullptr;
    long annotation_size = 0;
    if (argc > 3)
        atom_gettext(1, &argv[3], &annotation_size, &annotation, ATOM_TEXT_BARE);
    std::string device;
    bool built = build_device((object *)x, name, path, type, annotation, &device);
    sysmem_freeptr(annotation);
    if (!built)
        return nullptr;

    std::string out_name = name;
    size_t dot = out_name.rfind('.');
    if (dot != std::string::npos)
        out_name.resize(dot);
    out_name += ".akvd";
    if (out_name.size() >= KIV_PATH_MAX) {
        object_error((object *)x, "Could not open %s for writing", out_name.c_str());
        return nullptr;
    }
    if (path_exists(path, out_name.c_str())) {
        std::string question = "\"" + out_name + "\" already exists. Do you want to replace it?";
        if (advise_explain(question.c_str(), "Replacing it overwrites its current contents.",
                           "Cancel", "Replace", nullptr) != 2) {
            object_error((object *)x, "makeakvd: %s exists and was kept", out_name.c_str());
            return nullptr;
        }
    }
    if (from_message) {
        // A name from a message: never through a link nor into the program's
        // folders (see ownfile.h); the user was asked about a file there.
        char native[KIV_PATH_MAX] = "";
        if (path_toabsolutesystempath(path, out_name.c_str(), native) != 0 || *native != '/') {
            object_error((object *)x, "Could not open %s for writing", out_name.c_str());
            return nullptr;
        }
        auto make = [&device](const std::string &, std::string *bytes) {
            *bytes = device;
            return true;
        };
        ownfile_write((object *)x, native, 0, kDeviceKind, make);
        return nullptr;
    }
    t_filehandle fh = nullptr;
    if (path_createsysfile(out_name.c_str(), path, FOUR_CHAR_CODE('a', 'k', 'v', 'd'), &fh) &&
        path_opensysfile(out_name.c_str(), path, &fh, READWRITE_PERM)) {
        object_error((object *)x, "Could not open %s for writing", out_name.c_str());
        return nullptr;
    }
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    sysfile_seteof(fh, 0);
    uint64_t count = device.size();
    long err = sysfile_write(fh, &count, device.data());
    sysfile_close(fh);
    if (err || count != device.size())
        object_error((object *)x, "makeakvd: %s: write failed", out_name.c_str());
    return nullptr;
}

// Direct call from the document loader with the document's major version: a
// document from a newer major version than this one gets a warning.
void *kiv_checkpatcherversion(t_kiv *, long major)
{
    long running = kivversion();
    long r_major = (running >> 8) & 0xf, r_minor = (running >> 4) & 0xf, r_revision = running & 0xf;
    if (r_major >= major)
        return nullptr;
    const char *where = address_setting("newestversionurl", "https://kiv.example.org/download");
    post("You are opening a patcher or device created with Kiv %ld in an older", major);
    post("version of the software (%ld.%ld.%ld). It's possible that everything", r_major, r_minor,
         r_revision);
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available from %s.", where);
    return nullptr;
}
