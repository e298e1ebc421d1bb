// The attribute tables' probe (see probes.h): the hot attribute and the
// client that ignores its notices, reached by name from the kernel's tests.

#include "tests/probes/probes.h"

#include "core/internal/attranswer.h"

#include <cstring>

long attrtable_hotprobe(void *x, const char *what, object *arg)
{
    if (!std::strcmp(what, "sethot"))
        return attrtable_sethot(x, arg);
    if (!std::strcmp(what, "quiet"))
        return attrtable_sethotquiet(x, arg);
    if (!std::strcmp(what, "dropquiet")) {
        attrtable_drophotquiet(x, arg);
        return 0;
    }
    if (!std::strcmp(what, "drophot")) {
        attrtable_drophot(x, nullptr);
        return 0;
    }
    return -1;
}
