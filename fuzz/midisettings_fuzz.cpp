// The MIDI settings file reader on arbitrary text: only "#SM" port settings,
// the driver's own "#MD" lines and "kiv midi driverselect" are obeyed, port
// names that do not exist are ignored, and nothing crashes or leaks.

#include "support/prefs_home.h"

#include "kiv/atom.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::settings_folder();
    static object *driver = [] {
        t_sysmidi *x = sysmidi_getinstance();
        object *d = x && linklist_getsize(x->drivers) ? (object *)linklist_getindex(x->drivers, 0)
                                                      : nullptr;
        atom args[2];
        atom_setsym(args, gensym("A"));
        atom_setsym(args + 1, gensym("loopback"));
        object_method_typed(x, gensym("createinport"), 2, args, nullptr);
        object_method_typed(x, gensym("createoutport"), 2, args, nullptr);
        return d;
    }();
    sysmidi_readsettings(driver, (const char *)data, (long)size);
    return 0;
}
