// The program's own collective: a collective file named after the program
// (its name up to the last ".", then ".kvf": "kiv.kvf" beside "bin/" for
// bin/kiv) at the top of the install tree. When there is one, start-up
// opens it without loading anything and, once start-up is over, opens its
// patchers from the low-priority queue, so a program made of one collective
// starts with its own patchers. Main thread.

#include "core/startup/appcollective.h"
#include "core/internal/callcast.h"

#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysinfo.h"

#include <string>

namespace {

t_xpcoll *g_single = nullptr;

constexpr t_fourcc kCollectiveType = FOUR_CHAR_CODE('k', 'v', '@', 'c');

std::string single_name()
{
    // The application's name is the text the symbol's thing points to.
    symbol *app = sysinfo_getappname();
    std::string name = app && app->thing ? (const char *)(void *)app->thing : "";
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() ? name : name + ".kvf";
}

bool single_check(void)
{
    std::string name = single_name();
    return !name.empty() && path_contentspath() && path_exists(path_contentspath(), name.c_str());
}

void single_checkappforfiles(void *, symbol *, short, atom *)
{
    if (g_single && single_check())
        xpcoll_load(g_single, 0, nullptr);
}

}  // namespace

void appcollective_open(void)
{
    if (g_single || !single_check())
        return;
    g_single =
        xpcoll_open(single_name().c_str(), path_contentspath(), kCollectiveType, 0, 0, nullptr);
    if (g_single)
        defer_low(nullptr, as_method(single_checkappforfiles), nullptr, 0, nullptr);
}

t_xpcoll *appcollective_get(void) { return g_single; }

// The program's collective opens at start-up; this entry has nothing left
// to do.
KIV_EXPORT void collective_load(void) {}
