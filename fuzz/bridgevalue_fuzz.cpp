// Values a page sends over the script bridge: any text is refused or read
// into values, and those become atoms and a dictionary and go back to JSON
// that reads again to the same text; never a crash or a leak.

#include "support/kernel.h"

#include "jpatcherlib/web/webvalue.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    WebValue v;
    if (!cefvalue_fromjson(std::string((const char *)data, size), v))
        return 0;
    const std::string json = cefvalue_tojson(v);
    WebValue again;
    if (!cefvalue_fromjson(json, again) || cefvalue_tojson(again) != json)
        abort();
    if (v.type == WebValue::list) {
        long count = 0;
        atom *atoms = nullptr;
        cefvalue_list_toatoms(v, &count, &atoms);
        cefvalue_freeatoms(count, atoms);
        sysmem_freeptr(atoms);
    } else if (v.type == WebValue::dictionary) {
        t_dictionary *d = dictionary_new();
        cefvalue_dict_todictionary(v, d);
        WebValue back;
        cefvalue_dictionary_todict(d, back);
        object_free(d);
    }
    return 0;
}
