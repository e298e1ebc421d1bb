// The object-defaults readers on arbitrary bytes: a definitions text and a
// defaults file each define or restore what they can into a fresh defaults
// object, and refuse the rest; nothing crashes or leaks.

#include "kiv/console.h"
#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void silent(void *, object *, long, const char *, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        char pattern[] = "/tmp/kiv-defaults-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        setenv("XDG_CONFIG_HOME", pattern, 1);
        setenv("XDG_DATA_HOME", pattern, 1);
        console_setecho(silent, nullptr);
        kiv_startup();
        return true;
    }();
    (void)started;
    std::string text(reinterpret_cast<const char *>(data), size);
    object *x = defaults_new();
    defaults_definefromtext(x, text.c_str());
    std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/Orvane/Kiv 7/";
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
