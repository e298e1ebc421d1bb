// The document loader on arbitrary patcher text: object boxes parse their
// text into objects, "p" sub-patchers nest with inlet and outlet boxes,
// missing classes become placeholders that grow to fit cords to any inlet
// or outlet number, and the loadbang bracket runs; nothing crashes or leaks.
// The text, read one box and cord at a time as the loader does, makes the
// patcher that the same text read whole makes. Inputs that name objects
// which start processes are skipped.

#include "support/kernel.h"
#include "support/patcher_text.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The text of the patcher that the text parsed whole and handed to the
// loader makes ("" when it makes none); false when the text is no
// dictionary, which the loader never builds from parts.
bool whole_load(const std::string &input, std::string *written)
{
    t_jsonreader *r = jsonreader_new();
    atom a{};
    long err = jsonreader_parse_len(r, input.data(), (long)input.size(), &a);
    object_free(r);
    if (err != 0 || atom_gettype(&a) != ATOM_OBJ)
        return false;
    object *d = (object *)atom_getobj(&a);
    if (object_classname(d) != gensym("dictionary")) {
        object_free(d);
        return false;
    }
    object *x = jpatcher_load_fromdictionary(nullptr, 0, d, 0, nullptr);
    object_free(d);
    written->clear();
    if (x) {
        loadbang_patcher(x);  // as opening a file does
        loadbang_clearqueue();
        *written = kiv_fuzz::patcher_text(x);
        object_free(x);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    std::string input((const char *)data, size);
    if (input.find("spawn") != std::string::npos)
        return 0;
    object *x = lowload_jpatcher_frombuffer(input.c_str(), (long)input.size());
    std::string streamed = x ? kiv_fuzz::patcher_text(x) : std::string();
    if (x)
        object_free(x);
    std::string whole;
    if (whole_load(input, &whole) && streamed != whole)
        abort();
    return 0;
}
