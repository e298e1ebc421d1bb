// The object-defaults readers on arbitrary bytes: a definitions text and a
// defaults file each define or restore what they can into a fresh defaults
// object, and refuse the rest; nothing crashes or leaks.

#include "support/prefs_home.h"

#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = kiv_fuzz::start_in_fresh_home("");
    std::string text(reinterpret_cast<const char *>(data), size);
    object *x = defaults_new();
    defaults_definefromtext(x, text.c_str());
    if (FILE *f = fopen((folder + "fuzz.kivdefaults").c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
        t_dictionary *file = nullptr;
        if (preferences_restore(x, "fuzz.kivdefaults", gensym("defaults"), 0, &file, nullptr) == 0)
            preferences_savefile(x, gensym("defaults"), "fuzz-out.kivdefaults", 0,
                                 PREFERENCES_SAVE_ALL | PREFERENCES_SAVE_CHANGEDONLY);
        if (file)
            object_free(file);
        remove((folder + "fuzz.kivdefaults.bad").c_str());
    }
    object_free(x);
    return 0;
}
