// The document loader on arbitrary patcher text: object boxes parse their
// text into objects, "p" sub-patchers nest with inlet and outlet boxes,
// missing classes become placeholders that grow to fit cords to any inlet
// or outlet number, and the loadbang bracket runs; nothing crashes or leaks.
// Inputs that name objects which start processes are skipped.

#include "support/kernel.h"
#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/object.h"
#include "kiv/startup.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    std::string input((const char *)data, size);
    if (input.find("spawn") != std::string::npos)
        return 0;
    if (object *x = lowload_jpatcher_frombuffer(input.c_str(), (long)input.size()))
        object_free(x);
    return 0;
}
