// A device patcher for the parameter hub's fuzz targets: sliders that are
// parameters of each kind the saved state treats differently (automated,
// stored only, an Int stored only, hidden), made once per process, and the
// hub of that patcher.

#ifndef KIV_FUZZ_PARAM_DEVICE_H
#define KIV_FUZZ_PARAM_DEVICE_H

#include "kernel.h"

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/loadbang.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdlib>
#include <string>

namespace kiv_fuzz {

inline std::string param_slider(const char *id, const char *name, long type, long visibility)
{
    return std::string(R"({"box": {"kivclass": "slider", "id": ")") + id +
           R"(", "patching_rect": [10.0, 10.0, 20.0, 130.0], "parameter_enable": 1,)" +
           R"( "saved_attribute_attributes": {"valueof": {"parameter_longname": ")" + name +
           R"(", "parameter_type": )" + std::to_string(type) + R"(, "parameter_invisible": )" +
           std::to_string(visibility) + "}}}}";
}

// The hub of a patcher holding four parameters named a, b, c and d.
inline object *param_device_hub()
{
    static object *hub = [] {
        start_kernel();
        std::string doc = R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "boxes": [)" +
                          param_slider("obj-1", "a", 0, 0) + ", " +
                          param_slider("obj-2", "b", 0, 1) + ", " +
                          param_slider("obj-3", "c", 1, 1) + ", " +
                          param_slider("obj-4", "d", 0, 2) + R"(], "lines": []}})";
        t_dictionary *d = dictionary_fromjson(doc.c_str());
        object *P = nullptr;
        dictionary_getdictionary(d, gensym("patcher"), &P);
        object *patcher = jpatcher_new_fromdictionary((t_dictionary *)P);
        object_free(d);
        loadbang_patcher(patcher);
        loadbang_clearqueue();
        object *found = nullptr;
        object_obex_lookup(patcher, gensym("_parameter_hub"), &found);
        if (!found)
            found = (object *)object_new(gensym("nobox"), gensym("param_hub"), patcher);
        // One automated parameter: the others are stored only or hidden. A
        // patcher that did not load would fuzz nothing.
        long count = 0;
        object_method(found, gensym("getparamcount"), &count);
        if (count != 1)
            abort();
        return found;
    }();
    return hub;
}

}  // namespace kiv_fuzz

#endif
