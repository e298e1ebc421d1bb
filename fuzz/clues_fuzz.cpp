// The clue file reader on arbitrary bytes: any file either fills the clue
// table or is refused, and whatever it gave can be looked up and written to
// the clue window (as it stands while no window exists) without a crash:
// classes without elements, ids that are numbers, texts that are arrays.

#include "support/prefs_home.h"

#include "kiv/jclue.h"
#include "kiv/path.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const short path = kiv_fuzz::input_in_settings("fuzz.json", data, size);
    if (!path)
        return 0;
    jclue_interface_fromfile("fuzz.json", path);
    for (const char *cls : {"c", "jpatcher", ""})
        for (const char *id : {"i", "growbox", ""}) {
            char *headline = nullptr, *text = nullptr;
            jclue_getmessage(cls, id, &headline, &text);
            if (headline && text)
                jclue_writetext(1, headline, text);
            jclue_writemessage(cls, id);
        }
    jclue_clear();
    return 0;
}
