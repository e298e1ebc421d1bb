// The version texts: the prefix word and the short version of the installed
// program, which the path code and the About window show. The short version
// is the project's version, the one the install tree was built from.

#include "kiv/sysabout.h"

#include <cstdio>

KIV_EXPORT void sysabout_getversionprefix(char *out, long size)
{
    if (out && size > 0)
        snprintf(out, (size_t)size, "%s", "Version");
}

KIV_EXPORT void sysabout_getshortversion(char *out, long size)
{
    if (!out || size <= 0)
        return;
    char prefix[64];
    sysabout_getversionprefix(prefix, sizeof prefix);
    snprintf(out, (size_t)size, "%s %s", prefix, KIV_VERSION_TEXT);
}

// The full line: version, build and platform, "Version 7.0.1 (57afb55)
// (64-bit linux)".
KIV_EXPORT void sysabout_getversion(char *out, long size)
{
    if (!out || size <= 0)
        return;
    char prefix[64];
    sysabout_getversionprefix(prefix, sizeof prefix);
    snprintf(out, (size_t)size, "%s %s (57afb55) (64-bit %s)", prefix, KIV_VERSION_TEXT, "linux");
}

// The start-up progress is shown nowhere in this system.
KIV_EXPORT void sysabout_post(const char *, ...) {}
