// A project document on arbitrary bytes: whatever dictionary the JSON reader
// makes of them is applied to a project in a folder of its own and written
// again; nothing crashes or leaks, whatever keys, types and paths it holds.

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "support/prefs_home.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static short folder = [] {
        kiv_fuzz::settings_folder();
        std::string where = kiv_fuzz::settings_home() + "/p";
        std::filesystem::create_directories(where);
        short id = 0;
        path_fromnativefolder(where.c_str(), &id);
        return id;
    }();
    std::string text((const char *)data, size);
    atom result = {};
    t_jsonreader *reader = jsonreader_new();
    long r = reader ? jsonreader_parse_len(reader, text.c_str(), (long)size, &result) : -1;
    if (reader)
        object_free(reader);
    if (r != 0)
        return 0;
    if (!atomisdictionary(&result)) {
        if (atom_gettype(&result) == ATOM_OBJ && result.value.obj)
            object_free(result.value.obj);
        return 0;
    }
    t_dictionary *d = (t_dictionary *)result.value.obj;
    if (object *p = project_new(gensym("p"), folder, PROJECT_FLAG_NOSAVE)) {
        project_deserialize(p, d);
        if (t_dictionary *out = project_serialize(p))
            object_free(out);
        object_free(p);
    }
    object_free(d);
    return 0;
}
