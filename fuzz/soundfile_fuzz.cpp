// The sound-file object's readers on arbitrary bytes, once as a raw file
// (".raw") and once as an AIFF file (".aif", with its instrument and marker
// chunks): opening, the queries and reading frames stay inside the data.

#include "midi_fuzz_common.h"

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::settings_folder();  // the kernel first
    static object *sf = (object *)object_new(gensym("nobox"), gensym("jsoundfile"));
    if (!sf)
        return 0;
    for (const char *name : {"fuzz-in.raw", "fuzz-in.aif"}) {
        std::string path = fuzz_input_file(name, data, size);
        long err = (long)(intptr_t)object_method(sf, gensym("open"), (void *)(intptr_t)-1,
                                                 (void *)path.c_str(), (void *)0, (void *)0);
        if (err)
            continue;
        for (const char *query : {"getlength", "getchannelcount", "getsr", "getbasepitch",
                                  "getsustainloopstart", "getreleaseloopend", "getgain"})
            object_method(sf, gensym(query));
        object_method(sf, gensym("searchmarkers"), (void *)1);
        object_method(sf, gensym("forcefloat"), (void *)(intptr_t)(size & 1));
        std::vector<float> frames(64 * 2);
        object_method(sf, gensym("readfloats"), frames.data(), (void *)0, (void *)64, (void *)2);
        object_method(sf, gensym("readfloats"), frames.data(), (void *)3, (void *)64, (void *)1);
        object_method(sf, gensym("close"));
    }
    return 0;
}
