// Kernel start-up and shutdown. kiv_startup brings the kernel's modules up in
// their fixed order; kiv_shutdown releases them. Both run on the main thread,
// once each, called by the application shell.

#include "core/globalsymbol.h"
#include "core/legacy.h"
#include "kiv/charset.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/itm.h"
#include "kiv/legacy.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"

#include <cstdio>

namespace {

bool g_kernel_started = false;

// The built-in version and build text, and the platform word of this port.
constexpr const char *kVersionAndBuild = KIV_VERSION_TEXT " (57afb55)";
constexpr const char *kPlatformWord = "linux";

}  // namespace

KIV_EXPORT void sysabout_getversion(char *out, long size)
{
    if (!out || size <= 0)
        return;
    snprintf(out, (size_t)size, "%s %s (64-bit %s)", "Version", kVersionAndBuild, kPlatformWord);
}

KIV_EXPORT long kiv_startup(void)
{
    if (g_kernel_started)
        return 0;
    g_kernel_started = true;
    // In this order: threads, symbols, utilities, deferral, the object layer.
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    charset_init();
    legacy_newobject();  // the creation receiver bound to "#N"
    sched_init();
    itm_initclass();  // the time base, on the scheduler
    fileformat_init();
    path_init();
    path_buildcache();
    path_loadfilepaths();
    fileutils_init();
    post_init();
    onecopy_init();
    globalsymbol_initclass();
    char version[256];
    sysabout_getversion(version, sizeof version);
    post("Kiv %s", version);
    cpost("code: %s, name %s\n", "en", "English");
    sched_start();  // the timer thread
    return 0;
}

KIV_EXPORT void kiv_shutdown(void)
{
    if (!g_kernel_started)
        return;
    sched_close();
    path_deletetempfiles();
    fileutils_saveprefs();
    obex_shutdown();
    quittask_exec();  // newest first
    g_kernel_started = false;
}
