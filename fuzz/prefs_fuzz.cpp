// The preferences file reader on arbitrary bytes: any file either restores
// its values into the "kiv" receiver, through the setters of the preferences
// and of the components they forward to (scheduler, timer, templates), or is
// refused with a console line; the receiver then writes back without trouble.
// Nothing crashes or leaks, and no value read overflows what it goes into.

#include "support/prefs_home.h"

#include "kiv/class.h"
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
    static kivclass *holder = [] {
        kivclass *c = class_new("prefs_fuzz_holder", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    FILE *f = fopen((folder + "fuzz.kivpref").c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    // The receiver the preferences belong to, as at start-up; a plain object
    // only when start-up made none.
    object *kiv = (object *)gensym("kiv")->thing;
    object *x = kiv ? kiv : object_alloc(holder);
    t_dictionary *file = nullptr, *sub = nullptr;
    if (preferences_restore(x, "fuzz.kivpref", gensym("preferences"), 0, &file, &sub) == 0)
        preferences_savefile(x, gensym("preferences"), "fuzz-out.kivpref", 0, PREFERENCES_SAVE_ALL);
    if (file)
        object_free(file);
    if (x != kiv)
        object_free(x);
    remove((folder + "fuzz.kivpref.bad").c_str());
    return 0;
}
