// Option, preference and editing messages of the "kiv" receiver: the kernel
// flags and values start-up files and scripts set, "setoption" with its named
// options, and the messages that only hand their arguments to the module that
// owns a registry (file formats, kinds, sniffers, search paths, fonts, box
// colours, class names), and the table of patchers' single-key commands.
// Main thread; the values are plain words.

#include "core/files/loader.h"
#include "core/internal/kivobj.h"
#include "core/prefs/boxcolor.h"
#include "core/startup/kivoptions.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/boxcolor.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/filedb.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/fontinfo.h"
#include "kiv/keycommands.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/path.h"
#include "kiv/variant.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

// The option values, with their defaults.
struct kiv_options {
    char console_out_of_window_menu = 0;
    char notypeinfo = 0;
    int16_t patcher_width = 600;
    int16_t patcher_height = 400;
    double fixwidth_ratio = 1.0;
    char sort_on_save = 1;
    char dialog_follows_file = 1;
    char cfm_install = 0;
    char cfm_disabled = 1;
    int32_t scrollbar_width = 10;
    char lowpriority_collectives = 0;
    char safemode = 0;
    char stylemap = 0;
    int64_t dialog_suppress = 0;
    char cantclose_toplevel = 0;
    char noloadbang_disable = 0;
};

kiv_options g_options;

// Single-key commands of patchers, per context (a class name or a name
// space): key -> definition record. A record is an atom array of the
// argument count, 0, the selector and the arguments; records are never
// freed, since a view may still hold one that a later definition replaced.
std::unordered_map<symbol *, std::unordered_map<symbol *, t_atomarray *>> g_keycommands;
std::unordered_map<t_atomarray *, symbol *> g_keycommand_instructions;
std::unordered_map<symbol *, symbol *> g_insertobj_keys;  // class name -> key

t_atomarray *keycommand_find(long argc, atom *argv)
{
    if (argc < 2 || argv[0].type != ATOM_SYM || argv[1].type != ATOM_SYM)
        return nullptr;
    auto context = g_keycommands.find(argv[0].value.sym);
    if (context == g_keycommands.end())
        return nullptr;
    auto record = context->second.find(argv[1].value.sym);
    return record == context->second.end() ? nullptr : record->second;
}

char flag(int64_t v) { return v ? 1 : 0; }

// The editing switches live with the preferences, as attributes of the
// receiver; reading and writing them here keeps one value.
void set_pref(t_kiv *x, const char *name, int64_t v)
{
    if (object_attr_get(x, S(name)))
        object_attr_setchar(x, S(name), flag(v));
}

int64_t get_pref(t_kiv *x, const char *name)
{
    return object_attr_get(x, S(name)) ? object_attr_getchar(x, S(name)) : 0;
}

}  // namespace

long kivoptions_dialogsuppress(void) { return g_options.dialog_suppress != 0; }
long kivoptions_safemode(void) { return g_options.safemode; }

KIV_EXPORT void noloadbangdisable_set(long v) { g_options.noloadbang_disable = (char)v; }
KIV_EXPORT long noloadbangdisable_get(void) { return (signed char)g_options.noloadbang_disable; }

void *kiv_setoption(t_kiv *x, symbol *, long argc, atom *argv)
{
    symbol *option = argc > 0 ? atom_getsym(argv) : nullptr;
    int64_t value = argc > 1 ? atom_getlong(argv + 1) : 0;
    if (!option)
        return nullptr;
    if (option == S("cantclosetoplevelpatchers")) {
        g_options.cantclose_toplevel = (char)value;
    } else if (option == S("usesearchpath")) {
        if (value)
            path_addpath(path_getapppath(), 1, -1);
    } else if (option == S("noloadbangdisable")) {
        noloadbangdisable_set((long)value);
    } else if (option == S("searchformissingfiles")) {
        // The file lookup owns the switch: 0 keeps lookups in the collectives.
        locatefile_setexclusive(value ? 0 : 1);
    } else if (option == _sym_overdrive) {
        if (object_attr_get(x, _sym_overdrive))
            object_attr_setchar(x, _sym_overdrive, (char)value);
    } else if (option == S("kivwindowvisible")) {
        if (object_attr_get(x, S("kivatstartup")))
            object_attr_setchar(x, S("kivatstartup"), (char)value);
        post_mayshow();
    }
    return nullptr;
}

void *kiv_kivinwmenu(t_kiv *, int64_t v)
{
    g_options.console_out_of_window_menu = v ? 0 : 1;
    return nullptr;
}

void *kiv_notypeinfo(t_kiv *, int64_t v)
{
    g_options.notypeinfo = flag(v);
    return nullptr;
}

void *kiv_setdefaultpatcherwidth(t_kiv *, int64_t v)
{
    if (v >= 101 && v <= INT16_MAX)
        g_options.patcher_width = (int16_t)v;
    return nullptr;
}

void *kiv_getdefaultpatcherwidth(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, g_options.patcher_width);
    return nullptr;
}

void *kiv_setdefaultpatcherheight(t_kiv *, int64_t v)
{
    if (v >= 101 && v <= INT16_MAX)
        g_options.patcher_height = (int16_t)v;
    return nullptr;
}

void *kiv_getdefaultpatcherheight(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, g_options.patcher_height);
    return nullptr;
}

void *kiv_setmirrortoconsole(t_kiv *, int64_t v)
{
    console_setmirror(flag(v));
    return nullptr;
}

void *kiv_getmirrortoconsole(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, console_getmirror());
    return nullptr;
}

void *kiv_autoboxedit(t_kiv *x, int64_t v)
{
    set_pref(x, "autoboxedit_patching", v);
    return nullptr;
}

void *kiv_getautoboxedit(t_kiv *x, symbol *receiver)
{
    kivobj_reply_long(receiver, get_pref(x, "autoboxedit_patching"));
    return nullptr;
}

void *kiv_selecttextonclick(t_kiv *x, int64_t v)
{
    set_pref(x, "selecttextonclick_patching", v);
    return nullptr;
}

void *kiv_getselecttextonclick(t_kiv *x, symbol *receiver)
{
    kivobj_reply_long(receiver, get_pref(x, "selecttextonclick_patching"));
    return nullptr;
}

void *kiv_fixwidthratio(t_kiv *, double v)
{
    g_options.fixwidth_ratio = v;
    return nullptr;
}

void *kiv_getfixwidthratio(t_kiv *, symbol *receiver)
{
    kivobj_reply_float(receiver, g_options.fixwidth_ratio);
    return nullptr;
}

// The font import scale and the path cache switch are fixed; the "get"
// forms still answer.
void *kiv_getimportfontscale(t_kiv *, symbol *receiver)
{
    kivobj_reply_float(receiver, 1.0);
    return nullptr;
}

void *kiv_getenablepathcache(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, 1);
    return nullptr;
}

void *kiv_useslowbutcompletesearching(t_kiv *, int64_t v)
{
    locatefile_setslowsearching(flag(v));
    return nullptr;
}

void *kiv_sortpatcherdictonsave(t_kiv *, int64_t v)
{
    g_options.sort_on_save = flag(v);
    return nullptr;
}

void *kiv_setdlgtofilepath(t_kiv *, int64_t v)
{
    g_options.dialog_follows_file = flag(v);
    return nullptr;
}

void *kiv_getsetdlgtofilepath(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, g_options.dialog_follows_file);
    return nullptr;
}

void *kiv_userprefcfminstall(t_kiv *, int64_t v)
{
    g_options.cfm_install = (char)v;
    return nullptr;
}

void *kiv_disablecfmobjects(t_kiv *, int64_t v)
{
    g_options.cfm_disabled = (char)v;
    return nullptr;
}

void *kiv_setdefaultscrollbarwidth(t_kiv *, int64_t v)
{
    g_options.scrollbar_width = (int32_t)v;
    return nullptr;
}

void *kiv_lowprioritycollectives(t_kiv *, int64_t v)
{
    g_options.lowpriority_collectives = flag(v);
    return nullptr;
}

void *kiv_safemode(t_kiv *, int64_t v)
{
    g_options.safemode = (char)v;
    return nullptr;
}

void *kiv_showstylemap(t_kiv *, int64_t v)
{
    g_options.stylemap = (char)v;
    return nullptr;
}

void *kiv_testing_dialogsuppress(t_kiv *, int64_t v)
{
    g_options.dialog_suppress = v;
    return nullptr;
}

void *kiv_boxcolor(t_kiv *, int64_t index, int64_t r, int64_t g, int64_t b, int64_t save)
{
    atom a[5];
    atom_setlong(a, index);
    atom_setlong(a + 1, r);
    atom_setlong(a + 2, g);
    atom_setlong(a + 3, b);
    atom_setlong(a + 4, save);
    boxcolor_message(5, a);
    return nullptr;
}

void *kiv_getboxcolor(t_kiv *, int64_t index, symbol *receiver)
{
    if ((uint64_t)index > 15 || !receiver || !receiver->thing)
        return nullptr;
    t_rgbcolor c{};
    box_getcolor(nullptr, (long)index, &c);
    atom a[3];
    atom_setlong(a, c.red >> 8);
    atom_setlong(a + 1, c.green >> 8);
    atom_setlong(a + 2, c.blue >> 8);
    object_method_typed(receiver->thing, _sym_list, 3, a, nullptr);
    return nullptr;
}

// The lesson server is the user's preference: a document that names its
// own server would have Help > Lessons fetch and install from it.
void *kiv_setremotelessonurl(t_kiv *, symbol *)
{
    error("setremotelessonurl: the lesson server is set in the preferences, not by a message");
    return nullptr;
}

void *kiv_setdialogpath(t_kiv *, symbol *key, symbol *fullname)
{
    fileutils_setdialogpath(key, fullname);
    return nullptr;
}

void *kiv_fileformat(t_kiv *, symbol *, long argc, atom *argv)
{
    fileformat_message(argc, argv);
    return nullptr;
}

void *kiv_objectfile(t_kiv *, symbol *class_name, symbol *file_name, symbol *help_name)
{
    nametab_add(class_name, file_name, help_name);
    return nullptr;
}

void *kiv_oblist(t_kiv *x, symbol *category, symbol *class_name, symbol *extra)
{
    finder_symaddclass((object *)x, category, class_name, extra);
    return nullptr;
}

void *kiv_fontinfo(t_kiv *, int64_t number, symbol *name)
{
    fontinfo_add(nullptr, (long)number, name);
    return nullptr;
}

void *kiv_definesniffer(t_kiv *, symbol *, long argc, atom *argv)
{
    fileformat_definesniffer(argc, argv);
    return nullptr;
}

void *kiv_definekind(t_kiv *, symbol *, long argc, atom *argv)
{
    filekind_define(argc, argv);
    return nullptr;
}

void *kiv_dumpkinds(t_kiv *)
{
    filekind_dump();
    return nullptr;
}

// A folder these messages add after start-up came from a document (a message
// box, a text document, a script): externals load from it only once the user
// allows it.
// A folder new on the search path joins the file database too, which
// scanned the search path at start-up and watches only what it scanned.
static void scan_newroots(const std::vector<short> &before)
{
    if (kiv_isrunonly())
        return;  // the run-only program keeps a database of its own
    for (short root : loader_searchroots()) {
        if (std::find(before.begin(), before.end(), root) != before.end())
            continue;
        char native[2048];
        if (path_tonativefolder(root, native, sizeof native) == 0 && *native)
            kivdb_watchfolder(native);
    }
}

void *kiv_setsearchpath(t_kiv *, symbol *s, long argc, atom *argv)
{
    std::vector<short> before = loader_searchroots();
    path_setsearchpath(s, argc, argv);
    loader_distrustnewroots(before);
    scan_newroots(before);
    return nullptr;
}

void *kiv_setsearchpath_nonrecursive(t_kiv *, symbol *s, long argc, atom *argv)
{
    std::vector<short> before = loader_searchroots();
    path_setsearchpath_nonrecursive(s, argc, argv);
    loader_distrustnewroots(before);
    scan_newroots(before);
    return nullptr;
}

void *kiv_sethelppath(t_kiv *, symbol *folder)
{
    atom a;
    atom_setsym(&a, folder ? folder : _sym_nothing);
    path_sethelppath(S("sethelppath"), folder && *folder->name ? 1 : 0, &a);
    return nullptr;
}

// "definecommand" key context selector arguments...
void *kiv_definecommand(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc < 3 || argv[0].type != ATOM_SYM || argv[1].type != ATOM_SYM ||
        argv[2].type != ATOM_SYM)
        return nullptr;
    std::vector<atom> record(argc);
    atom_setlong(&record[0], argc - 3);
    atom_setlong(&record[1], 0);
    for (long i = 2; i < argc; i++)
        record[i] = argv[i];
    t_atomarray *made = atomarray_new((long)record.size(), record.data());
    if (!made)
        return nullptr;
    g_keycommands[argv[1].value.sym][argv[0].value.sym] = made;
    if (argv[2].value.sym == S("insertobj") && argc > 3 && argv[3].type == ATOM_SYM)
        g_insertobj_keys[argv[3].value.sym] = argv[0].value.sym;
    return nullptr;
}

// "lookupcommand" context key: the record, or the empty symbol.
long kiv_lookupcommand(t_kiv *, symbol *, long argc, atom *argv, atom *result)
{
    if (t_atomarray *record = keycommand_find(argc, argv))
        atom_setobj(result, record);
    else
        atom_setsym(result, _sym_nothing);
    return 0;
}

// "definecommandinstructions" context key text: the line the key-command
// list shows for a defined key.
void *kiv_definecommandinstructions(t_kiv *, symbol *, long argc, atom *argv)
{
    t_atomarray *record = keycommand_find(argc, argv);
    if (record && argc > 2 && argv[2].type == ATOM_SYM)
        g_keycommand_instructions[record] = argv[2].value.sym;
    return nullptr;
}

long kiv_lookupcommandinstructions(t_kiv *, symbol *, long argc, atom *argv, atom *result)
{
    symbol *text = _sym_nothing;
    if (t_atomarray *record = keycommand_find(argc, argv)) {
        auto found = g_keycommand_instructions.find(record);
        if (found != g_keycommand_instructions.end())
            text = found->second;
    }
    atom_setsym(result, text);
    return 0;
}

// ---- the key-command table as the patcher view reads it -----------------------

KIV_EXPORT long interface_keycommand_enabled(t_atomarray *record, symbol *name_space)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!record || atomarray_getatoms(record, &count, &atoms) != 0 || count < 3 ||
        atoms[2].type != ATOM_SYM)
        return 0;
    symbol *selector = atoms[2].value.sym;
    if (selector == S("keycommandmenu"))
        return 1;
    if (name_space == _sym_box)
        return 1;
    if (selector == S("insertobj") && count > 3 && atoms[3].type == ATOM_SYM)
        return class_findbyname(name_space, atoms[3].value.sym) ? 1 : 0;
    return 0;
}

KIV_EXPORT symbol *interface_insertobj_lookup(symbol *classname)
{
    auto found = classname ? g_insertobj_keys.find(classname) : g_insertobj_keys.end();
    return found == g_insertobj_keys.end() ? nullptr : found->second;
}

KIV_EXPORT void interface_getkeycommands(symbol *name_space, symbol *context, long *count,
                                         symbol ***keys, symbol ***instructions)
{
    *count = 0;
    *keys = nullptr;
    *instructions = nullptr;
    auto table = context ? g_keycommands.find(context) : g_keycommands.end();
    if (table == g_keycommands.end())
        return;
    std::vector<symbol *> sorted;
    for (const auto &entry : table->second)
        sorted.push_back(entry.first);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](symbol *a, symbol *b) { return strcasecmp(a->name, b->name) < 0; });
    std::vector<std::pair<symbol *, symbol *>> kept;
    for (symbol *key : sorted) {
        t_atomarray *record = table->second[key];
        if (!interface_keycommand_enabled(record, name_space))
            continue;
        auto text = g_keycommand_instructions.find(record);
        kept.emplace_back(key,
                          text == g_keycommand_instructions.end() ? _sym_nothing : text->second);
    }
    if (kept.empty())
        return;
    *keys = (symbol **)sysmem_newptr((long)(kept.size() * sizeof(symbol *)));
    *instructions = (symbol **)sysmem_newptr((long)(kept.size() * sizeof(symbol *)));
    if (!*keys || !*instructions) {
        sysmem_freeptr(*keys);
        sysmem_freeptr(*instructions);
        *keys = *instructions = nullptr;
        return;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        (*keys)[i] = kept[i].first;
        (*instructions)[i] = kept[i].second;
    }
    *count = (long)kept.size();
}
