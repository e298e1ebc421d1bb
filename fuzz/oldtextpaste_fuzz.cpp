// Pasting the older patcher text into a patcher: whatever the text holds
// (box lines of real and missing classes, connects with wild indexes,
// nested "#N vpatcher" ... "#P pop" blocks, lines for other receivers),
// the patcher it lands in writes a document and is freed without a crash
// or a leak.

#include "support/fuzzbox.h"

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_with_fuzzbox();
    std::string input((const char *)data, size);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    t_binbuf *b = (t_binbuf *)binbuf_new();
    char *text = input.data();
    if (binbuf_text(b, &text, (long)input.size()) == 0) {
        // Into itself on odd sizes, so both forms are reached.
        jpatcher_pastefrombinbuf(patcher, b, (long)(size & 1));
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(patcher, d);
        object_free(d);
    }
    object_free(b);
    loadbang_clearqueue();
    // The nested patchers a "#N vpatcher" made without a box are the
    // paste's: the newest object is freed with them.
    object_free(patcher);
    return 0;
}
