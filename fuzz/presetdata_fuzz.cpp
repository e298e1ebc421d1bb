// Preset slots from a box dictionary: the input is the "preset_data" value
// of a preset box in a patcher document. Whatever the records hold (lengths
// of 0, below 4 or past the end, ids of no box, objects of other classes),
// loading, recalling, storing and saving neither crash, hang nor leak.

#include "support/preset_patch.h"

#include "kiv/loadbang.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_preset_kernel();
    std::string value(reinterpret_cast<const char *>(data), size);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    kiv_fuzz::preset_make_box(patcher, kiv_fuzz::preset_box_json("fuzz.knob", "obj-2", ""));
    kiv_fuzz::preset_make_box(patcher, kiv_fuzz::preset_box_json("fuzz.knob", "obj-3", ""));
    object *preset = kiv_fuzz::preset_make_box(
        patcher, kiv_fuzz::preset_box_json("preset", "obj-1", ", \"preset_data\": " + value));
    if (preset) {
        typedmess(preset, gensym("loadbang"), 0, nullptr);
        kiv_fuzz::preset_exercise(patcher, preset);
    }
    object_free(patcher);
    return 0;
}
