// The JSON text a patcher writes of itself, for the fuzz targets that
// compare patchers by what they write.

#ifndef KIV_FUZZ_PATCHER_TEXT_H
#define KIV_FUZZ_PATCHER_TEXT_H

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/object.h"

#include <string>

namespace kiv_fuzz {

inline std::string patcher_text(object *patcher)
{
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(patcher, d);
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    object_free(d);
    return text;
}

}  // namespace kiv_fuzz

#endif
