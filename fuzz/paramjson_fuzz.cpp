// The parameter hub's saved state and remote indices as JSON text from a
// host: any text restores what it names and ignores the rest, and the state
// written afterwards is JSON that restores again; nothing crashes or leaks.

#include "support/param_device.h"

#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    object *hub = kiv_fuzz::param_device_hub();
    std::string text(reinterpret_cast<const char *>(data), size);
    object_method(hub, gensym("restoreparamsfromjson"), text.c_str());
    object_method(hub, gensym("restoreremotesfromjson"), text.c_str());
    char *saved = nullptr;
    if ((long)(intptr_t)object_method(hub, gensym("saveparamstojson"), &saved) == 0 && saved) {
        if ((long)(intptr_t)object_method(hub, gensym("restoreparamsfromjson"), saved) != 0) {
            fprintf(stderr, "saved state does not restore:\n%s\n", saved);
            abort();
        }
        sysmem_freeptr(saved);
    }
    return 0;
}
