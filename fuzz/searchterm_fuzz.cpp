// Typed search text through the search language: parsing, printing, the SQL
// condition, and the statement run against a small file database. A search
// that writes a condition must always give a statement the database accepts:
// a quote, percent sign or backslash in the text never ends a string early.

#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "probes/probes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    db_query_direct((object *)kivdb_getdb(), nullptr,
                    "INSERT INTO _things (_name, _kind, _filename, _path, _native) VALUES "
                    "('loop', 'patcher', 'loop.kivpat', 'Root:/x', '/x'), "
                    "('it''s', 'audiofile', 'it''s.wav', 'Root:/x', '/x')");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    static char out[1 << 16];
    searchterm_printprobe(text.c_str(), out, sizeof out);
    long built = searchterm_whereprobe(text.c_str(), out, sizeof out);
    t_dictionary *results = dictionary_new();
    long ran = unibrowser_search_dosearch(text.c_str(), results);
    object_free(results);
    if (built == 0 && ran != 0)
        abort();  // the condition did not make a valid statement
    results = dictionary_new();
    unibrowser_search_autocomplete_dosearch((long)(size % 3), text.c_str(), results);
    object_free(results);
    return 0;
}
