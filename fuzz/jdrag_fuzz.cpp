// Drag descriptions come from the toolkit, and text drags can come from
// other programs: whatever the text, jdrag_fromstring answers the one drag
// of this process or nothing, and never reads through an address it parsed.

#include "kiv/console.h"
#include "kiv/jdrag.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

t_jdrag *g_drag = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    g_drag = jdrag_new();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size < 512 ? size : 512);
    t_jdrag *found = jdrag_fromstring(text.c_str());
    if (found && found != g_drag)
        __builtin_trap();
    // The same text with the real drag's address in front must still name
    // only the real drag.
    char own[64];
    snprintf(own, sizeof own, "%s", jdrag_tostring(g_drag));
    found = jdrag_fromstring((std::string(own) + text).c_str());
    if (found && found != g_drag)
        __builtin_trap();
    return 0;
}
