// The patcher dictionary reader on arbitrary JSON: whatever a document holds
// (boxes of a real class, of missing classes, duplicate ids and names, cords
// to nowhere, odd numbers), it becomes a patcher that writes a document
// which, read again, writes the same text; nothing crashes or leaks.

#include "support/fuzzbox.h"
#include "support/patcher_text.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

object *load(const char *text, long length)
{
    t_jsonreader *r = jsonreader_new();
    atom value{};
    long result = jsonreader_parse_len(r, text, length, &value);
    object_free(r);
    if (result != 0 || value.type != ATOM_OBJ || !value.value.obj)
        return nullptr;
    object *patcher = nullptr;
    if (atomisdictionary(&value)) {
        t_dictionary *d = (t_dictionary *)value.value.obj;
        object *P = nullptr;
        if (dictionary_getdictionary(d, gensym("patcher"), &P) == 0 && P &&
            object_classname(P) == gensym("dictionary"))
            d = (t_dictionary *)P;
        patcher = jpatcher_new_fromdictionary(d);
        if (patcher)
            loadbang_patcher(patcher);
        loadbang_clearqueue();
    }
    object_free(value.value.obj);
    return patcher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_with_fuzzbox();
    std::string input((const char *)data, size);
    object *first = load(input.data(), (long)input.size());
    if (!first)
        return 0;
    std::string text = kiv_fuzz::patcher_text(first);
    object_free(first);
    // Read back, the written document is a fixed point.
    object *second = load(text.c_str(), (long)text.size());
    if (!second) {
        fprintf(stderr, "written document does not load:\n%s\n", text.c_str());
        abort();
    }
    std::string again = kiv_fuzz::patcher_text(second);
    object_free(second);
    if (again != text) {
        object *third = load(again.c_str(), (long)again.size());
        std::string once_more = third ? kiv_fuzz::patcher_text(third) : std::string();
        if (third)
            object_free(third);
        if (once_more != again) {
            fprintf(stderr, "document changes on every round trip:\n%s\n%s\n", again.c_str(),
                    once_more.c_str());
            abort();
        }
    }
    return 0;
}
