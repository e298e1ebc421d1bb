// Kernel start-up and shutdown. kiv_startup brings the kernel's modules up in
// their fixed order; kiv_shutdown releases them. Both run on the main thread,
// once each, called by the application shell.

#include "core/startup/alert.h"
#include "core/files/collective.h"
#include "core/files/docloader.h"
#include "core/filedb/dbstartup.h"
#include "core/files/pathcache.h"
#include "core/internal/files.h"
#include "core/objects/globalsymbol.h"
#include "core/internal/layerhooks.h"
#include "core/startup/appcollective.h"
#include "core/startup/startup.h"
#include "core/internal/kivobj.h"
#include "core/internal/methodtable.h"
#include "core/objects/legacy.h"
#include "core/prefs/preferences_startup.h"
#include "kiv/boxcolor.h"
#include "kiv/charset.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defaults.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/filedb.h"
#include "kiv/filedialog.h"
#include "kiv/fontinfo.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/loader.h"
#include "kiv/localize.h"
#include "kiv/mess.h"
#include "kiv/msgstack.h"
#include "kiv/nametab.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/preferences.h"
#include "kiv/startup.h"
#include "kiv/sysabout.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/templates.h"
#include "kiv/translation.h"
#include "kiv/workspace.h"

#include "kiv/json.h"
#include "kiv/linklist.h"
#include "kiv/outlet.h"
#include "kiv/projects.h"
#include "kiv/variant.h"
#include "kiv/searchpath.h"
#include "kiv/commonsyms.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool g_kernel_started = false;
long (*g_runonly_order)(void) = nullptr;
// Whether the stub library waits for the first external's load (the
// program's own start) rather than being bound by start-up.
bool g_stub_on_first_external = false;

}  // namespace

void startup_setrunonlyorder(long (*order)(void)) { g_runonly_order = order; }

void startup_bindstubonfirstexternal(void) { g_stub_on_first_external = true; }

namespace {
void load_package_folders(const char *name, short skip, short extra);
}  // namespace

// The program's own folder of that name may also be listed among the
// packages' folders: its files run once. Finding it looked for the
// application folder's folder of the name first (but where the support
// folder's stood before it), so the packages' list does not look for that
// one again when there was none or it is the one found, which is skipped.
void startup_load_folders(const char *name)
{
    short own = 0;
    if (!name || path_sysnameinpath(name, &own) != 0)
        own = 0;
    if (own)
        startup_load_folder(own);
    short app = path_getapppath();
    bool app_looked = app && (!own || path_native(own) == path_native(app) + "/" + name);
    load_package_folders(name, own, app_looked ? 0 : 1);
}

// A host that wants its own folders on the search path binds a function here.
void startup_setplugpath(void)
{
    if (void *fn = gensym("##setplugpath##")->thing)
        ((void (*)(void *))fn)(nullptr);
}

void startup_versionline(void)
{
    char version[256];
    sysabout_getversion(version, sizeof version);
    post("Kiv %s", version);
}

// The classes the audio framework registers when it is loaded (its
// z_sysinit). Mapping and relocating the framework is a large part of what a
// start costs, and most runs make no signal box.
namespace {
const classreg_deferred kAudioClasses[] = {
    {"box", "noise~", ad_load},  {"box", "cycle~", ad_load}, {"box", "capture~", ad_load},
    {"box", "sfplay~", ad_load}, {"box", "dac~", ad_load},   {"box", "snapshot~", ad_load},
};
}  // namespace

void startup_deferaudio(void)
{
    classreg_defer(kAudioClasses, (long)(sizeof kAudioClasses / sizeof kAudioClasses[0]));
}

void startup_languageline(void)
{
    symbol *code = nullptr, *name = nullptr;
    translation_getpreferredlanguage(&code, &name);
    cpost("code: %s, name %s\n", code ? code->name : "en", name ? name->name : "English");
}

namespace {

// The plug-in option words a host reads back; start-up sets them.
long g_plug_audiooptions = 0;
long g_plug_midioptions = 0;
void *g_plug_extraoptions = nullptr;

short g_kiv_version = 0;

// The audio extension framework, while it is loaded.
void *s_kivaudio_bundle = nullptr;

// Start-up files of one folder in name order, so every run loads them alike.
std::vector<std::pair<std::string, t_fourcc>> folder_items(short path)
{
    std::vector<std::pair<std::string, t_fourcc>> items;
    t_folderstate *state = path_openfolder(path);
    if (!state)
        return items;
    char name[KIV_PATH_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(state, &type, name, 0))
        items.emplace_back(name, type);
    path_closefolder(state);
    std::sort(items.begin(), items.end());
    return items;
}

void load_folder_files(short path, bool subfolders)
{
    for (const auto &[name, type] : folder_items(path)) {
        if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd')) {
            char native[KIV_PATH_MAX];
            short sub = 0;
            if (subfolders && name != "disabled" &&
                path_tonativename(path, name.c_str(), native, 1) == 0 &&
                path_fromnativefolder(native, &sub) == 0)
                load_folder_files(sub, true);
            continue;
        }
        startup_load_one(type, name.c_str(), path);
    }
}

// Steps with arguments, as entries of the start-up table.
void plug_defaults() { plug_setoptions(1, 1, nullptr); }
void load_init() { startup_load_folders("init"); }
void load_extensions() { startup_load_folders("extensions"); }
void begin_startup_context() { eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, 0, 0, nullptr); }

void app_path_default() { path_setdefault(path_getapppath(), 0); }

// The clue window comes back at start-up when it was open at the last quit;
// a program made of one collective opens only its own windows.
void clue_window()
{
    object *kiv = _sym_kiv->thing;
    if (kiv && !appcollective_get() && preferences_getchar("cluewindow_startup"))
        typedmess(kiv, S("showclue"), 0, nullptr);
}

// A layer's start-up slot; nothing when the layer is not linked in.
template <void (*layer_hooks::*Slot)(void)> void layer_slot(void)
{
    if (g_layer_hooks.*Slot)
        (g_layer_hooks.*Slot)();
}

struct startup_step {
    const char *name;
    void (*run)(void);
};

// The kernel's start-up, in order. A subsystem joins the table where its
// place is once it exists; nothing stands in for one that does not.
const startup_step kStartup[] = {
    {"API binding",
     [] {
         if (!g_stub_on_first_external)
             layer_slot<&layer_hooks::api_bind>();
     }},
    {"plug options", plug_defaults},
    {"threads", systhread_init},
    {"utilities", utils_init},
    {"deferral", defer_init},
    {"object layer", [] { obex_init(); }},
    {"character sets", charset_init},
    {"json reader", jsonreader_initclass},
    {"json writer", jsonwriter_initclass},
    {"message stack", msg_stack_init},
    {"file formats", fileformat_init},
    {"search path",
     [] {
         path_init();
         get_kivversion();
     }},
    {"translation", translation_init},
    {"kiv receiver", m_obj_init},
    {"remote objects", layer_slot<&layer_hooks::remote_startup>},
    {"preference messages", preferences_kivhandlers},
    {"translation preference", translation_initpreferences},
    {"event contexts", eventcontext_startup},
    {"start-up context", begin_startup_context},
    {"packages", packages_path_build},
    {"translation folders", translation_initpaths},
    {"simple preferences", simpleprefs_init},
    {"collectives", collective_init},
    {"font map", fontmap_init},
    {"regular expressions", layer_slot<&layer_hooks::regex_startup>},
    {"scheduler", sched_init},
    {"file dialogs", fileutils_init},
    {"box colours", boxcolor_init},
    {"interface labels", [] { localize_init(); }},
    {"patcher library", layer_slot<&layer_hooks::patcherlib_startup>},
    {"preferences", [] { preferences_preload(); }},
    {"single copies", onecopy_init},
    {"time base", layer_slot<&layer_hooks::timebase_startup>},
    {"init folder", load_init},
    {"MIDI", layer_slot<&layer_hooks::midi_init>},
    {"audio extension", startup_deferaudio},
    {"path cache", path_buildcache_later},
    {"extensions folder", load_extensions},
    {"file database", db_startup},
    {"plug-in path", startup_setplugpath},
    {"object defaults", [] { defaults_startup(); }},
    {"workspace recovery", [] { kivworkspace_adopt(kivworkspace_get()); }},
    {"timer thread", sched_start},
    {"interface definition", layer_slot<&layer_hooks::shell_startup>},
    {"prototypes", prototype_init5},
    {"console", post_init},
    {"API binding report", layer_slot<&layer_hooks::api_report>},
    {"version", startup_versionline},
    {"built-in objects", layer_slot<&layer_hooks::internals_startup>},
    {"global symbols", globalsymbol_initclass},
    {"alerts", alert_init},
    {"program collective", appcollective_open},
    {"default path", app_path_default},
    {"clue window", clue_window},
    {"interface language", startup_languageline},
    {"event reporter", eventreporter_init},
    {"end of start-up", eventcontext_end},
};

}  // namespace

KIV_EXPORT long kiv_startup(void)
{
    if (g_kernel_started)
        return 0;
    g_kernel_started = true;
    if (kiv_isrunonly() && g_runonly_order)
        return g_runonly_order();
    for (const startup_step &step : kStartup)
        step.run();
    return 0;
}

// Shutdown stops the timer thread first, so no clock fires into an object the
// object layer is taking down.
KIV_EXPORT void kiv_shutdown(void)
{
    if (!g_kernel_started)
        return;
    sched_close();
    kivdb_close();
    obex_shutdown();
    preferences_shutdown();
    defaults_shutdown();
    translation_shutdown();
    fileutils_saveprefs();
    path_deletetempfiles();
    quittask_exec();  // newest first
    fileformat_shutdown();
    ad_unload();
    layer_slot<&layer_hooks::resampler_shutdown>();
    layer_slot<&layer_hooks::api_unbind>();
    g_kernel_started = false;
}

KIV_EXPORT void startup_load(const char *name)
{
    short path = 0;
    if (name && path_sysnameinpath(name, &path) == 0)
        startup_load_folder(path);
}

// The run-only program loads only what lies in the folder itself.
KIV_EXPORT void startup_load_folder(short path) { load_folder_files(path, !kiv_isrunonly()); }

namespace {

// The packages' folders of that name, but the one to skip (0: none), after
// the application folder's own of that name when `extra` asks for it.
void load_package_folders(const char *name, short skip, short extra)
{
    t_linklist *list = name ? packages_createsubpathlist(name, extra) : nullptr;
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++)
        if (short folder = (short)(intptr_t)linklist_getindex(list, i); folder != skip)
            load_folder_files(folder, false);
    if (list)
        object_free(list);
}

}  // namespace

KIV_EXPORT void startup_load_from_packages(const char *name) { load_package_folders(name, 0, 1); }

// The run-only program has no start-up window: what its start-up loads, and
// what it cannot use, is reported on the console.
static void startup_report(const char *format, const char *name)
{
    if (kiv_isrunonly())
        post(format, name);
    else
        sysabout_post(format, name);
}

KIV_EXPORT void startup_load_one(t_fourcc type, const char *name, short path)
{
    if (!name)
        return;
    if (type == FOUR_CHAR_CODE('J', 'S', 'O', 'N') || type == FOUR_CHAR_CODE('T', 'E', 'X', 'T') ||
        type == FOUR_CHAR_CODE('k', 'i', 'v', 'b')) {
        startupfile(name, path, type);
        startup_report("Patcher: %s", name);
        return;
    }
    if (type == FOUR_CHAR_CODE('i', 'L', 'a', 'X')) {
        symbol *recorded = nullptr;
        char class_name[KIV_PATH_MAX];
        nametab_objectname(name, &recorded);
        strncpy(class_name, recorded ? recorded->name : name, sizeof class_name - 1);
        class_name[sizeof class_name - 1] = 0;
        if (external_load(name, path, class_name) == 0)
            startup_report("External: %s", class_name);
        else
            startup_report("Error loading external %s", class_name);
        return;
    }
    startup_report("Unknown startup file: %s", name);
}

KIV_EXPORT short get_kivversion(void)
{
    int major = 0, minor = 0, revision = 0;
    if (sscanf(KIV_VERSION_TEXT, "%d . %d . %d", &major, &minor, &revision) < 1) {
        g_kiv_version = 1120;
        return g_kiv_version;
    }
    if (revision > 9)
        revision = 0;
    g_kiv_version = (short)(major << 8 | minor << 4 | revision);
    return g_kiv_version;
}

// The audio extension framework lives with the externals, in the bundle
// layout: lib/kiv/KivAudioAPI.framework/Contents/Linux/KivAudioAPI.
KIV_EXPORT void ad_load(void)
{
    if (s_kivaudio_bundle)
        return;
    // Frameworks sit in <root>/lib/kiv, beside the externals; the root is the
    // contents folder (the application folder is <root>/share/kiv).
    char folder[KIV_PATH_MAX];
    if (path_tonativefolder(path_contentspath(), folder, sizeof folder) != 0) {
        post("unable to get frameworks URL to load audio lib!");
        return;
    }
    std::string root(folder);
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        post("unable to get URL for audio lib bundle!");
        return;
    }
    std::string bundle = root + "/lib/kiv/KivAudioAPI.framework";
    std::string binary = bundle + "/Contents/Linux/KivAudioAPI";
    s_kivaudio_bundle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s_kivaudio_bundle) {
        post("unable to create bundle for audio lib!");
        return;
    }
    auto init = (long (*)(long))dlsym(s_kivaudio_bundle, "z_sysinit");
    if (!init) {
        post("unable to get init function from audio lib!");
        return;
    }
    init(0);
}

KIV_EXPORT void ad_unload(void)
{
    if (s_kivaudio_bundle)
        dlclose(s_kivaudio_bundle);
    s_kivaudio_bundle = nullptr;
}

KIV_EXPORT void plug_getoptions(long *audio, long *midi, void **extra)
{
    if (audio)
        *audio = g_plug_audiooptions;
    if (midi)
        *midi = g_plug_midioptions;
    if (extra)
        *extra = g_plug_extraoptions;
}

KIV_EXPORT void plug_setoptions(long audio, long midi, void *extra)
{
    g_plug_audiooptions = audio;
    g_plug_midioptions = midi;
    g_plug_extraoptions = extra;
}

// Entries plug-in hosts call; nothing is left for them to do here.
KIV_EXPORT void plug_init(void) {}
KIV_EXPORT void plug_free(void) {}
KIV_EXPORT void kitf_init(void) {}
KIV_EXPORT void kitf_idle(void) {}

// Set by the key object classes when their first instance is made.
void *g_key_outlets[4] = {};
void *g_keyup_outlets[4] = {};

namespace {

long modifiers_for_key_objects(long m)
{
    // The system's bits (1 Command, 2 Shift, 4 Control, 8 Option, 256 Caps
    // Lock) become the classic event-modifier values; nothing else passes.
    long out = 0;
    if (m & 0x1)
        out += 0x100;
    if (m & 0x2)
        out += 0x200;
    if (m & 0x100)
        out += 0x400;
    if (m & 0x8)
        out += 0x800;
    if (m & 0x4)
        out += 0x1000;
    return out;
}

}  // namespace

KIV_EXPORT long kiv_dounicodekey(long a, long b, long modifiers, long c, symbol *listener,
                                 void **outlets)
{
    if (void *fn = listener ? listener->thing : nullptr)
        ((void (*)(long, long, long, long))fn)(a, b, modifiers, c);
    if (!outlets[0] && !outlets[1] && !outlets[2] && !outlets[3])
        return 0;
    if (!(modifiers & 0x200)) {
        // Right to left, as outlets always fire.
        if (outlets[3])
            outlet_int((outlet *)outlets[3], c);
        if (outlets[2])
            outlet_int((outlet *)outlets[2], modifiers_for_key_objects(modifiers));
        if (outlets[1] && b != -1)
            outlet_int((outlet *)outlets[1], b);
        if (outlets[0] && a != 0)
            outlet_int((outlet *)outlets[0], a);
    }
    return 1;
}

KIV_EXPORT long kiv_unicodekeydown(long a, long b, long modifiers, long c)
{
    return kiv_dounicodekey(a, b, modifiers, c, S("##keylistener##"), g_key_outlets);
}

KIV_EXPORT long kiv_unicodekeyup(long a, long b, long modifiers, long c)
{
    return kiv_dounicodekey(a, b, modifiers, c, S("##keyuplistener##"), g_keyup_outlets);
}
