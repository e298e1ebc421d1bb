// The file browser's readers of JSON files on arbitrary bytes: a collection
// list, one collection's own file ("NAME.kivcoll", as a download brings it)
// and the object category data's lookup file either read or are
// refused, and what they gave can be listed, named and filtered without a
// crash: contents of every atom type, containers within containers, names
// that are numbers, categories that are not texts.

#include "support/prefs_home.h"

#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/objdata.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"

#include <cstdint>

namespace {

long keep(void *, symbol *, symbol *, long, symbol *) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const short path = kiv_fuzz::input_in_settings("fuzz.json", data, size);
    if (!path)
        return 0;
    object *list = nullptr;
    if (collectionlist_read("fuzz.json", path, &list) == 0 && list) {
        long count = 0;
        symbol **names = nullptr;
        object_method(list, gensym("getnames"), &count, &names);
        for (long i = 0; i < count; ++i)
            object_method(list, gensym("getnamed"), names[i]);
        if (names)
            sysmem_freeptr(names);
        if (object *d = (object *)object_method(list, gensym("todictionary")))
            object_free(d);
        object_free(list);
    }
    if (kiv_fuzz::input_in_settings("fuzz.kivcoll", data, size))
        if (object *one = collection_readprobe(path, "fuzz")) {
            object_method(one, gensym("gettype"));
            if (auto *contents = (object *)object_method(one, gensym("getcontents")))
                object_free(contents);
            object_free(one);
        }
    if (objdata_loadprobe("fuzz.json", path) == 0) {
        t_linklist *categories = nullptr;
        objdata_getcategories(&categories);
        if (t_hashtab *t = objdata_performfilter(keep, nullptr, 0, 0, nullptr))
            object_free(t);
    }
    return 0;
}
