// The string-table parsers on arbitrary bytes: the first byte picks the CSV
// or the quoted-pair parser; every entry they keep must format safely with
// the English text's own arguments, so a hostile table can never make a
// format read arguments it was not given.

#include "support/prefs_home.h"

#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = kiv_fuzz::start_in_fresh_home("");
    (void)folder;
    if (size < 1)
        return 0;
    const char *text = reinterpret_cast<const char *>(data) + 1;
    long length = (long)size - 1;
    translation_clear();
    if (data[0] & 1)
        translation_parsecsv(text, length);
    else
        translation_parsequoted(text, length);
    // English formats the system uses; their translations must match them.
    char buffer[64];
    sprintf_tr(buffer, sizeof buffer, "%s: no such translation", "xx");
    sprintf_tr(buffer, sizeof buffer, "error %ld writing %s", 5L, "file");
    sprintf_tr(buffer, sizeof buffer, "can't load patcher: error %d opening %s", -43, "a");
    translation_clear();
    return 0;
}
