// The preferences folder, the older text preference files (messages to the
// "kiv" receiver, run again when read), the font map and the shortcut table,
// with the "kiv" messages that fill the last two and open Extras.

#include "core/internal/callcast.h"
#include "kiv/binbuf_file.h"
#include "kiv/object.h"
#include "kiv/preferences.h"

#include "core/files/path.h"
#include "core/prefs/preferences_parts.h"
#include "core/prefs/preferences_startup.h"
#include "core/files/prefsfile.h"
#include "kiv/atomtext.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/filemenus.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "kiv/tokenizer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// ---- the preferences folder ----

namespace {

// Registering is itself the look at whether the folder is one: a name that
// is no folder gets no id.
long register_folder(const std::string &folder, short *pathid)
{
    short id = path_register_native(folder);
    if (!id)
        return KIV_ERR_GENERIC;
    if (pathid)
        *pathid = id;
    return 0;
}

// The standard preferences folder, registered; made first only when it is
// missing (a first run), so the folder there in every other run is looked
// at once per asking rather than three times (making, checking, registering).
long register_standard(bool create, std::string *native, short *pathid)
{
    *native = path_preferences_native(false);
    // The first attempt asks for the path without making the folder. If that fails and create is
    // set, the folder is made and the same path registered again, so native holds the path on
    // success and failure alike.
    long err = register_folder(*native, pathid);
    if (err == 0 || !create)
        return err;
    path_preferences_native(true);
    return register_folder(*native, pathid);
}

}  // namespace

// The id is zeroed before the attempt, so a failed call leaves 0 in it rather than an old value. A
// null pathid is allowed when the caller wants just the native path.
long prefs_parts::prefs_folder(std::string *native, short *pathid)
{
    if (pathid)
        *pathid = 0;
    return register_standard(true, native, pathid);
}

// A null or empty name and the standard name all mean the standard preferences folder. With create
// at 0 a missing folder is an error and nothing is made on disk.
KIV_EXPORT long preferences_path(const char *name, long create, short *pathid)
{
    if (pathid)
        *pathid = 0;
    std::string folder;
    if (!name || !*name || !strcmp(name, "Kiv 7 Preferences"))
        return register_standard(create != 0, &folder, pathid);
    // Another name is a folder of the user's configuration folder; one that
    // cannot be made falls back to the standard folder.
    std::string base = fs::path(path_preferences_native(false)).parent_path().parent_path();
    // A slash or a dot name would lead out of the base folder, so the name has to be a single
    // component directly below it.
    if (strchr(name, '/') || !strcmp(name, "..") || !strcmp(name, "."))
        return KIV_ERR_GENERIC;
    folder = base + "/" + name;
    std::error_code ec;
    // The order of the tests matters: create_directories runs just for a missing folder with
    // create set, so the fallback means that making it failed. With create at 0 a missing folder
    // goes on to the registration below, which refuses it.
    if (!fs::is_directory(folder, ec) && create && !fs::create_directories(folder, ec))
        return register_standard(true, &folder, pathid);
    return register_folder(folder, pathid);
}

// Gives the id of one named folder below an already registered parent. Unlike preferences_path it
// has no fallback and needs a non-null pathid, as the id is its sole result.
KIV_EXPORT long preferences_subpath(const char *name, short parent, long create, short *pathid)
{
    if (!name || !*name || strchr(name, '/') || !pathid)
        return KIV_ERR_GENERIC;
    std::string base = path_native(parent);
    if (base.empty())
        return KIV_ERR_GENERIC;
    std::error_code ec;
    std::string folder = base + "/" + name;
    // An existing folder is registered as it is; path_createfolder is kept for a missing one.
    if (fs::is_directory(folder, ec)) {
        *pathid = path_register_native(folder);
        return *pathid ? 0 : KIV_ERR_GENERIC;
    }
    if (!create)
        return KIV_ERR_GENERIC;
    return path_createfolder(parent, name, pathid);
}

// ---- text preference files ----

namespace {

// One message from type letters: s symbol, l long (low 32 bits), f float
// (rounded to single precision), o object; other letters are skipped.
std::vector<atom> letters_to_atoms(const char *types, va_list args)
{
    std::vector<atom> out;
    // The letters drive va_arg, so they must agree with the passed arguments in order and in type:
    // "sl" reads a symbol pointer and then a long, and a plain int for 'l' would be undefined
    // behaviour. A skipped letter consumes no argument and adds no atom.
    for (const char *t = types ? types : ""; *t; t++) {
        atom a;
        switch (*t) {
        case 's':
            atom_setsym(&a, va_arg(args, symbol *));
            break;
        case 'l':
            // The value passes through 32 bits, so 4294967297 (2 to the 32nd plus 1) is stored as
            // 1.
            atom_setlong(&a, (int32_t)va_arg(args, long));
            break;
        case 'f':
            atom_setfloat(&a, (float)va_arg(args, double));
            break;
        case 'o':
            atom_setobj(&a, va_arg(args, void *));
            break;
        default:
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// Joins prefix and body into a single message and appends it to b. The prefix is taken by value
// because it is extended here. A null b is ignored, so the add functions need no check of their
// own.
void insert_message(t_binbuf *b, std::vector<atom> prefix, const std::vector<atom> &body)
{
    if (!b)
        return;
    prefix.insert(prefix.end(), body.begin(), body.end());
    // The cap also keeps the count inside the short that binbuf_insert takes; atoms past the
    // 4096th are dropped from the end of the message.
    if (prefix.size() > 4096)
        prefix.resize(4096);
    binbuf_insert(b, nullptr, (short)prefix.size(), prefix.data());
}

atom sym_atom(const char *t)
{
    atom a;
    atom_setsym(&a, gensym(t));
    return a;
}

}  // namespace

// Starts an empty buffer for the add functions. The caller owns it until textpreferences_close,
// which frees it.
KIV_EXPORT t_binbuf *textpreferences_open(void) { return (t_binbuf *)binbuf_new(); }

// Puts "kiv" in front, so the message goes to that receiver when the file is evaluated. The types
// "sl" with the symbol depth and 3 give "kiv depth 3".
KIV_EXPORT void textpreferences_add(t_binbuf *b, const char *types, ...)
{
    va_list args;
    va_start(args, types);
    std::vector<atom> body = letters_to_atoms(types, args);
    va_end(args);
    insert_message(b, {sym_atom("kiv")}, body);
}

// Works like textpreferences_add with one more word in front: the same arguments give "kiv
// setoption depth 3".
KIV_EXPORT void textpreferences_addoption(t_binbuf *b, const char *types, ...)
{
    va_list args;
    va_start(args, types);
    std::vector<atom> body = letters_to_atoms(types, args);
    va_end(args);
    insert_message(b, {sym_atom("kiv"), sym_atom("setoption")}, body);
}

// Adds no prefix, so the first argument has to name the receiver itself.
KIV_EXPORT void textpreferences_addraw(t_binbuf *b, const char *types, ...)
{
    va_list args;
    va_start(args, types);
    std::vector<atom> body = letters_to_atoms(types, args);
    va_end(args);
    insert_message(b, {}, body);
}

// Stores the four edges in the order left, top, right, bottom after the name. They are set
// directly and not through the type letters, so they are not cut to 32 bits here.
KIV_EXPORT void textpreferences_addrect(t_binbuf *b, const char *name, long left, long top,
                                        long right, long bottom)
{
    std::vector<atom> body(4);
    atom_setlong(&body[0], left);
    atom_setlong(&body[1], top);
    atom_setlong(&body[2], right);
    atom_setlong(&body[3], bottom);
    insert_message(b, {sym_atom("kiv"), sym_atom(name ? name : "")}, body);
}

KIV_EXPORT long textpreferences_close(t_binbuf *b, const char *filename, short path)
{
    if (!b)
        return KIV_ERR_GENERIC;
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    long err = binbuf_totext(b, h, &length);
    // The buffer is freed before the folder and file name are checked, so it is gone after a
    // failed close as well. The caller must not use b again whatever is returned.
    object_free(b);
    // Path 0 stands for the standard preferences folder, made here if it is missing.
    std::string folder = path ? path_native(path) : path_preferences_native(true);
    if (!err && (folder.empty() || !filename || !*filename))
        err = KIV_ERR_GENERIC;
    if (!err) {
        // Message text ends its lines with CR; the file uses this system's line ends.
        std::string text(*h, (size_t)length);
        std::replace(text.begin(), text.end(), '\r', '\n');
        err = prefsfile_writetext(folder + "/" + filename, text);
    }
    sysmem_freehandle(h);
    return err;
}

KIV_EXPORT long textpreferences_default(void)
{
    bug("textprefernces_default: not longer supported");
    return KIV_ERR_GENERIC;
}

KIV_EXPORT long textpreferences_read(const char *filename, short path, long fallback)
{
    if (path)
        return 0;
    short prefs = 0;
    // The empty name selects the standard folder, and create is 1, so reading on a first run makes
    // the folder too.
    long err = preferences_path("", 1, &prefs);
    if (err)
        return fallback ? textpreferences_default() : err;
    if (!filename || !path_exists(prefs, filename))
        return fallback ? textpreferences_default() : (long)KIV_ERR_GENERIC;
    std::string text;
    PrefsRead r = prefsfile_readtext(path_native(prefs) + "/" + filename, &text);
    if (r != PrefsRead::ok) {
        if (r == PrefsRead::toobig)
            error("%s: file too big, not read", filename);
        return KIV_ERR_GENERIC;
    }
    t_binbuf *b = (t_binbuf *)binbuf_new();
    // The handle has one byte more than the text for the terminating zero. The length given to
    // binbuf_text leaves that byte out.
    t_handle h = sysmem_newhandle((t_ptr_size)text.size() + 1);
    if (!b || !h) {
        if (b)
            object_free(b);
        return KIV_ERR_OUT_OF_MEM;
    }
    memcpy(*h, text.c_str(), text.size() + 1);
    // The messages evaluated below may change the default path, so it is saved first and put back
    // afterwards for the caller.
    short saved = path_getdefault();
    if (binbuf_text(b, h, (long)text.size()) == 0)
        binbuf_eval(b, 0, nullptr, nullptr);
    path_restoredefault(saved);
    sysmem_freehandle(h);
    object_free(b);
    return 0;
}

// ---- the font map ----

namespace {

struct FontMapping {
    symbol *from;
    symbol *to;
    bool generic;
};

// A source font has at most one entry here, because map_replace overwrites an entry it finds. The
// save map is appended to without such a search.
std::vector<FontMapping> g_loadmap;
std::vector<FontMapping> g_savemap;

void map_replace(symbol *from, symbol *to, bool generic)
{
    if (!from || !to)
        return;
    // Symbols are unique per text, so comparing pointers compares names. A second mapping for the
    // same font changes the target in place: A to B followed by A to C leaves one entry, A to C.
    for (auto &m : g_loadmap)
        if (m.from == from) {
            m.to = to;
            return;
        }
    g_loadmap.push_back({from, to, generic});
}

// The key is kept as an atom, so a number and a symbol stay different keys; the message is kept as
// one symbol holding its whole text.
struct Shortcut {
    atom key;
    symbol *message;
};
std::vector<Shortcut> g_shortcuts;

}  // namespace

// Empties both directions, so mappings added earlier, by message or by call, are gone.
KIV_EXPORT void fontmap_init(void)
{
    g_loadmap.clear();
    g_savemap.clear();
}
KIV_EXPORT void fontmap_add(symbol *from, symbol *to) { map_replace(from, to, false); }
KIV_EXPORT void fontmap_addgeneric(symbol *from, symbol *to) { map_replace(from, to, true); }
KIV_EXPORT void fontmap_addsave(symbol *from, symbol *to)
{
    if (from && to)
        g_savemap.push_back({from, to, false});
}
KIV_EXPORT void fontmap_addsavegeneric(symbol *from, symbol *to)
{
    if (from && to)
        g_savemap.push_back({from, to, true});
}
// Looks up one step and does not follow chains: with A to B and B to C, asking for A gives B. An
// unmapped font comes back unchanged, and mapped tells that apart from a font mapped to itself.
KIV_EXPORT symbol *fontmap_getmapping(symbol *from, char *mapped)
{
    for (auto &m : g_loadmap)
        if (m.from == from) {
            if (mapped)
                *mapped = 1;
            return m.to;
        }
    if (mapped)
        *mapped = 0;
    return from;
}
KIV_EXPORT symbol *fontmap_getsavemapping(symbol *from)
{
    // The list is searched from the front, so when a font was added twice the first entry is the
    // one used.
    for (auto &m : g_savemap)
        if (m.from == from)
            return m.to;
    return from;
}

// ---- shortcuts ----

KIV_EXPORT void shortcut_addentry(const atom *key, long count, const atom *message)
{
    if (!key || count < 1 || !message)
        return;
    long size = 0;
    char *text = nullptr;
    // The message atoms are turned into text allocated by the call, which is why it is freed below
    // once gensym has made a symbol of it.
    atom_gettext(count, message, &size, &text, 0);
    g_shortcuts.push_back({*key, gensym(text ? text : "")});
    if (text)
        sysmem_freeptr(text);
}

KIV_EXPORT long shortcut_interrogate(const char *keytext, symbol **message)
{
    if (!keytext || g_shortcuts.empty())
        return 0;
    long n = 0;
    atom *av = nullptr;
    // The typed text is parsed into atoms so that it can be compared with the stored keys by type
    // and value. Just the first atom counts, and the earliest matching entry wins; without a match
    // message is left untouched.
    atom_setparse(&n, &av, keytext);
    long found = 0;
    if (n > 0)
        for (auto &s : g_shortcuts)
            if (atom_equal(&s.key, av)) {
                if (message)
                    *message = s.message;
                found = 1;
                break;
            }
    if (av)
        sysmem_freeptr(av);
    return found;
}

// ---- the "kiv" messages of these tables ----

namespace {

// The font map messages take the two font names as symbols.
void kiv_fontmap(object *, symbol *from, symbol *to)
{
    if (from && to)
        fontmap_add(from, to);
}

void kiv_genericfontmap(object *, symbol *from, symbol *to)
{
    if (from && to)
        fontmap_addgeneric(from, to);
}

void kiv_savefontmap(object *, symbol *from, symbol *to)
{
    if (from && to)
        fontmap_addsave(from, to);
}

void kiv_genericsavefontmap(object *, symbol *from, symbol *to)
{
    if (from && to)
        fontmap_addsavegeneric(from, to);
}

void kiv_shortcut(object *, symbol *, long argc, atom *argv)
{
    // The first argument is the key and the rest the message: for "a b c" the key is a and the
    // message text comes from b and c. Fewer than two arguments leave nothing to store.
    if (argc >= 2)
        shortcut_addentry(argv, argc - 1, argv + 1);
}

// Called directly by the shell with the menu being filled and its context.
void *kiv_listextras(object *, void *menu, void *context)
{
    return (void *)(intptr_t)extras_enumerate(menu, context);
}

void *kiv_listtemplates(object *, void *menu, void *context)
{
    return (void *)(intptr_t)templates_enumerate(menu, context);
}

// "extra" carries a menu command (and answers through its result atom);
// "extrabyname" a file name.
void kiv_extra(object *, symbol *, long argc, atom *argv, atom *)
{
    // A menu command may arrive as either kind of number; a symbol is ignored here, since names
    // have their own message.
    if (argc >= 1 && (argv[0].type == ATOM_LONG || argv[0].type == ATOM_FLOAT))
        extras_fromcmd((long)atom_getlong(argv));
}

void kiv_extrabyname(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv[0].type == ATOM_SYM)
        extras_fromname(atom_getsym(argv)->name);
}

}  // namespace

// Binds the message names to the functions above, which is what lets an evaluated preference file
// fill the tables. The cast drops the argument types, so a handler's parameters must fit the way
// its message is called.
void kivobject_addtablemethods(void)
{
    prefs_kiv_sethandler("fontmap", as_method(kiv_fontmap));
    prefs_kiv_sethandler("genericfontmap", as_method(kiv_genericfontmap));
    prefs_kiv_sethandler("savefontmap", as_method(kiv_savefontmap));
    prefs_kiv_sethandler("genericsavefontmap", as_method(kiv_genericsavefontmap));
    prefs_kiv_sethandler("shortcut", as_method(kiv_shortcut));
    prefs_kiv_sethandler("extra", as_method(kiv_extra));
    prefs_kiv_sethandler("extrabyname", as_method(kiv_extrabyname));
    prefs_kiv_sethandler("listextras", as_method(kiv_listextras));
    prefs_kiv_sethandler("listtemplates", as_method(kiv_listtemplates));
}
