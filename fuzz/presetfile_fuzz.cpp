// Preset files from outside: the input is the whole ".kivpresets" file a
// preset box reads. A file that is no JSON, holds no "preset_data" or holds
// damaged records changes nothing it should not, and recalling, storing and
// saving afterwards neither crash, hang nor leak.

#include "support/preset_patch.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_preset_kernel();
    static const std::string file = [] {
        const char *tmp = getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/presetfile_fuzz_" +
               std::to_string(getpid()) + ".kivpresets";
    }();
    FILE *f = fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    kiv_fuzz::preset_make_box(patcher, kiv_fuzz::preset_box_json("fuzz.knob", "obj-2", ""));
    object *preset =
        kiv_fuzz::preset_make_box(patcher, kiv_fuzz::preset_box_json("preset", "obj-1", ""));
    if (preset) {
        atom name;
        atom_setsym(&name, gensym(file.c_str()));
        typedmess(preset, gensym("read"), 1, &name);
        kiv_fuzz::preset_exercise(patcher, preset);
    }
    object_free(patcher);
    remove(file.c_str());
    return 0;
}
