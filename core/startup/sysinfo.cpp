// The application's names and the system's version text. The "bundle" of
// this port is the install tree (<root>/bin/kiv, <root>/lib/libkiv.so), so
// its name is the root folder's name; the application name is the running
// program's file name. Both are kept in composed Unicode form. Also here:
// the old menu entries that only remain so that older externals link.

#include "kiv/sysinfo.h"

#include "core/startup/sysinfo.h"
#include "core/files/path.h"
#include "kiv/charset.h"
#include "kiv/console.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

char g_bundlename[512];
char g_appname[256];
char g_osversion[512];
std::atomic<bool> g_acquired{false};

// Non-ASCII names in composed form, cut to the buffer.
void store_conformed(char *dest, long size, const std::string &name)
{
    bool ascii = true;
    for (unsigned char c : name)
        ascii = ascii && c < 128;
    char *conformed = nullptr;
    long conformed_size = 0;
    if (!ascii &&
        kivstring_conform(name.c_str(), (long)name.size(), &conformed, &conformed_size) == 1 &&
        conformed) {
        strncpy_zero(dest, conformed, size);
        sysmem_freeptr(conformed);
        return;
    }
    strncpy_zero(dest, name.c_str(), size);
}

std::string install_root_name()
{
    const std::string &own = path_ownlibrary();
    if (own.empty())
        return "";
    std::filesystem::path lib = own;
    return lib.parent_path().parent_path().filename().string();
}

std::string program_name()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = 0;
    return std::filesystem::path(exe).filename().string();
}

}  // namespace

KIV_EXPORT void sysinfo_acquire(void)
{
    if (g_acquired.exchange(true))
        return;
    store_conformed(g_bundlename, sizeof g_bundlename, install_root_name());
    std::string app = program_name();
    store_conformed(g_appname, sizeof g_appname, app.empty() ? "Kiv" : app);
}

KIV_EXPORT symbol *sysinfo_getappname(void)
{
    sysinfo_acquire();
    symbol *s = gensym("__#appname#__");
    s->thing = (object *)(void *)g_appname;
    return s;
}

const char *sysinfo_getbundlename(void)
{
    sysinfo_acquire();
    return g_bundlename;
}

KIV_EXPORT const char *sysinfo_getosversion(void)
{
    struct utsname names;
    if (uname(&names) != 0)
        snprintf(g_osversion, sizeof g_osversion, "Linux Version");
    else
        snprintf(g_osversion, sizeof g_osversion, "Linux Version %s %s", names.release,
                 names.machine);
    return g_osversion;
}

KIV_EXPORT void sysmenu_init(void) {}
KIV_EXPORT void sysmenu_delete(void *) {}
KIV_EXPORT void sysmenu_deletemh(void *) {}
KIV_EXPORT void sysmenu_setmark(void *, long, long) {}
KIV_EXPORT void sysmenu_cmdid_seticonindex(void *, long, long) {}
KIV_EXPORT void sysmenu_setcmd(void *, long, long) {}
KIV_EXPORT void sysmenu_cmdid_settext(void *, long, const char *) {}
KIV_EXPORT void sysmenu_cmdid_check(void *, long, long) {}
KIV_EXPORT void sysmenu_cmdid_getcheck(void *, long, long *) {}
KIV_EXPORT void *sysmenu_menufromid(long) { return nullptr; }
KIV_EXPORT void sysmenu_setfont(void *, long, long) { bug("sysmenu_setfont: no longer supported"); }
