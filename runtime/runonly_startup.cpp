// The run-only program's start-up: its entry, which chooses the run-only
// build before the application starts, and the ordered start-up that
// kiv_startup runs in its place. Every step is announced on the debug output
// as "startup call: NAME" before it runs, under the name the run-only build
// has always given it, so a log of one start-up lists the order. Where this
// port does a step's work elsewhere (the class of the file preferences is
// made with the interface definition, the patcher library registers its
// classes in one pass), the step is announced in its place and the work runs
// where it belongs. Main thread, once.

#include "core/internal/layerhooks.h"
#include "core/internal/files.h"
#include "core/internal/methodtable.h"
#include "core/internal/kivobj.h"
#include "kiv/boxcolor.h"
#include "kiv/charset.h"
#include "kiv/clock.h"
#include "kiv/compat.h"
#include "kiv/console.h"
#include "kiv/defaults.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/fontinfo.h"
#include "kiv/json.h"
#include "kiv/localize.h"
#include "kiv/mess.h"
#include "kiv/msgstack.h"
#include "kiv/obex.h"
#include "kiv/objdata.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/pathcache_db.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/preferences.h"
#include "kiv/projects.h"
#include "kiv/runonly.h"
#include "runtime/editor/runedit_init.h"
#include "runtime/docwindow.h"
#include "kiv/startup.h"
#include "kiv/kivapplication.h"
#include "kiv/symbol.h"
#include "kiv/sysabout.h"
#include "kiv/sysinfo.h"
#include "kiv/systhread.h"
#include "kiv/templates.h"
#include "kiv/translation.h"
#include "kiv/variant.h"
#include "runtime/runonly_kiv.h"
#include "runtime/runonly_tick.h"

#include <cstdio>
#include <cstring>

namespace {

bool g_standalone = false;
bool g_cluewindow = false;
bool g_jpatcher_api_done = false;

// The debug output's line before each step, formatted as the run-only build
// always has, into a buffer of its size.
void announce(const char *name)
{
    char line[2048];
    snprintf(line, sizeof line, "startup call: %s\n", name);
    cpost("%s", line);
}

template <void (*layer_hooks::*Slot)(void)> void layer_slot(void)
{
    if (g_layer_hooks.*Slot)
        (g_layer_hooks.*Slot)();
}

void nothing() {}

void api_binding()
{
    layer_slot<&layer_hooks::api_bind>();
    plug_setoptions(1, 1, nullptr);
}

// The "kiv" receiver, with what answers its messages beside the kernel's.
void kiv_receiver()
{
    m_obj_init();
    layer_slot<&layer_hooks::remote_startup>();
    preferences_kivhandlers();
    translation_initpreferences();
    runonly_kiv_init();
}

void startup_context() { eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, 0, 0, nullptr); }

void load_init() { startup_load_folders("init"); }

void load_extensions()
{
    startup_load_folders("extensions");
    startup_setplugpath();
}

void path_cache()
{
    path_buildcache();
    path_loadfilepaths();
}

// The console is up: what waited for it is posted, the version line first.
void console_up()
{
    post_init();
    layer_slot<&layer_hooks::api_report>();
    startup_versionline();
    alert_init();
}

void default_path() { path_setdefault(path_getapppath(), 0); }

struct step {
    const char *name;  // null: the step writes no line
    void (*run)(void);
};

// The run-only start-up, in order. Steps 55 and 58 depend on start-up flags
// and are run by kivruntime_startup itself.
const step kBeforeStandalone[] = {
    {"path_getappfileref", nothing},  // the path layer finds the program's folder
    {nullptr, nothing},               // the platform's selector and resource number
    {"machoglue_init", api_binding},
    {"sysinfo_acquire", sysinfo_acquire},
    {"systhread_init", systhread_init},
    {"mess_init", mess_init},
    {"utils_init", utils_init},
    {"defer_init", defer_init},
    {"obex_init", [] { obex_init(); }},
    {"charset_init", charset_init},
    {"filepreferences_initclass", nothing},  // made with the interface definition
    {"jsonreader_initclass", jsonreader_initclass},
    {"jsonwriter_initclass", jsonwriter_initclass},
    {"msg_stack_init", msg_stack_init},
    {"obj2_init", nothing},
    {"sysinfo_getappname", [] { sysinfo_getappname(); }},
    {"fileformat_init", fileformat_init},
    {"path_init", path_init},
    {"translation_init", translation_init},
    {"m_obj_init", kiv_receiver},
    {"preferences_preload", nothing},  // the file is read by preferences_startup
    {"path_initprefs", packages_path_build},
    {"translation_initpaths", translation_initpaths},
    {"simpleprefs_init", simpleprefs_init},
    {"get_kivversion", [] { get_kivversion(); }},
    {"xpcoll_init", collective_init},
    {"fontinfo_init", fontinfo_init},
    {"fontmap_init", fontmap_init},
    {"kivpcre_init", layer_slot<&layer_hooks::regex_startup>},
    {"eventcontext_startup", eventcontext_startup},
    {"eventcontext_begin", startup_context},
    {"sched_init", sched_init},
    {"fileutils_init", fileutils_init},
    {"boxcolor_init", boxcolor_init},
    {"jpatcher_api_init", jpatcher_api_init},
    {"preferences_startup",
     [] {
         runonly_prefs_define();
         preferences_preload();
     }},
    {"onecopy_init", onecopy_init},
    {"key_initclass", nothing},    // with the built-in objects
    {"keyup_initclass", nothing},  // with the built-in objects
    {"itm_initclass", layer_slot<&layer_hooks::timebase_startup>},
    {"startup_load(init)", load_init},
    {"sched_midiinit", layer_slot<&layer_hooks::midi_init>},
    {"ad_load", startup_deferaudio},
    {"path_buildcache", path_cache},
    {"startup_load(extensions)", load_extensions},
    {"defaults_startup", [] { defaults_startup(); }},
    {"sched_start", sched_start},
    {"sysmenu_init", sysmenu_init},
    {"interface_init", layer_slot<&layer_hooks::shell_startup>},
    {"prototype_init5", prototype_init5},
    {"post_init", console_up},
    {"bitwrap_init", nothing},  // the resampler makes its tables on first use
    {"internals_initclass", layer_slot<&layer_hooks::internals_startup>},
    {"globalsymbol_initclass", globalsymbol_initclass},
};

const step kAfterStandalone[] = {
    {"path_setdefault", default_path},
    {"kernel_init", nothing},
};

const step kEnd[] = {
    {"pathcache_new", [] { pathcache_new(); }},
    {"kivupdatechecker_init", kivupdatechecker_init},
    {"translation_getpreferredlanguage", startup_languageline},
    {"eventreporter_init", eventreporter_init},
    {"eventcontext_end", eventcontext_end},
};

template <size_t N> void run(const step (&steps)[N])
{
    for (const step &s : steps) {
        if (s.name)
            announce(s.name);
        s.run();
    }
}

// The patcher library's classes, in the order the run-only build registers
// them; the library registers them all at the first, so the rest are lines.
const char *const kPatcherClasses[] = {"jpatcher_syms_init",
                                       "jgraphics_init",
                                       "mgraphics_initclass",
                                       "jpatcher_initclass",
                                       "patcherview_initclass",
                                       "jwind_initclass",
                                       "jpatchline_initclass",
                                       "jpatchercontroller_initclass",
                                       "jundo_initclass",
                                       "jsoundfile_initclass",
                                       "localize_init",
                                       "jnewobj_initclass",
                                       "textfield_initclass",
                                       "jinlet_initclass",
                                       "joutlet_initclass",
                                       "clipboard_initclass",
                                       "jkivwindow_initclass",
                                       "jweb_initclass",
                                       "jglbox_initclass",
                                       "qd_initclass",
                                       "jbpatcher_initclass",
                                       "jpatcherholder_initclass",
                                       "jpopupholder_initclass",
                                       "jgraphics_tester_initclass",
                                       "jdatatest_initclass",
                                       "indexmap_initclass",
                                       "jdataview_initclass",
                                       "jdatatree_initclass",
                                       "jinspector_initclass",
                                       "jdrag_initclass",
                                       "wiretap_initclass",
                                       "jbogus_initclass",
                                       "jclue_initclass",
                                       "docwindow_initclass",
                                       "refbarwindow_initclass",
                                       "jed_initclass",
                                       "drawercontroller_initclass",
                                       "jpreset_initclass",
                                       "boxlayer_initclass",
                                       "tarskwind_initclass",
                                       "dependencylist_initclass",
                                       "dependency_initclass",
                                       "objectpalette_definepreferences",
                                       "objdata_init",
                                       "explorer_initclass",
                                       "details_initclass",
                                       "obc_initclass",
                                       "iconpalette_initclass",
                                       "querykind_initclass",
                                       "querylist_initclass",
                                       "refbar_initclass",
                                       "rolodex_initclass",
                                       "projectview_initclass",
                                       "jpluginwrapper_initclass",
                                       "jaudiowrapper_initclass",
                                       "colorpanel_initclass",
                                       "markup_initclass",
                                       "dictionaryview_initclass",
                                       "helpover_initclass",
                                       "jpatcher_registerfileformats"};

[[maybe_unused]] const bool g_order_registered = [] {
    startup_setrunonlyorder(kivruntime_startup);
    return true;
}();

}  // namespace

KIV_EXPORT void kivruntime_setstartupflags(long standalone, long cluewindow)
{
    g_standalone = standalone != 0;
    g_cluewindow = cluewindow != 0;
}

KIV_EXPORT long kivruntime_startup(void)
{
    run(kBeforeStandalone);
    if (g_standalone) {
        announce("single_open");
        appcollective_open();
    }
    run(kAfterStandalone);
    if (g_cluewindow) {
        announce("showclue");
        if (object *kiv = _sym_kiv->thing)
            typedmess(kiv, gensym("showclue"), 0, nullptr);
    }
    run(kEnd);
    runonly_tick_startlater();
    return 0;
}

KIV_EXPORT void jpatcher_api_init(void)
{
    if (g_jpatcher_api_done)
        return;
    g_jpatcher_api_done = true;
    for (const char *name : kPatcherClasses) {
        announce(name);
        if (name == kPatcherClasses[0]) {
            localize_init();
            layer_slot<&layer_hooks::patcherlib_startup>();
        } else if (!strcmp(name, "jpatchercontroller_initclass")) {
            runonly_controller_init();
            runonly_patcher_init();
        } else if (!strcmp(name, "jundo_initclass")) {
            runonly_undo_initclass();
        } else if (!strcmp(name, "docwindow_initclass")) {
            docwindow_initclass();
        } else if (!strcmp(name, "objdata_init")) {
            // The explorer's categories and the palettes read the object
            // data; the editor loads it with its file database, which this
            // build does not keep.
            objdata_init();
        }
    }
    runonly_paramwindow_init();
    runedit_initclasses();
}

KIV_EXPORT int kivruntime_main(int argc, char **argv)
{
    kiv_setrunonly(1);
    runonly_tick_install();
    return kiv_main(argc, argv);
}
