// Kiv Runtime's file and documentation database on arbitrary documents: the
// scan files the input as a JSON patcher and as a reference page and
// harvests their text, tags and descriptions, and a search whose results
// include them writes a result file that is valid JSON whatever the
// harvested text holds. Nothing crashes or leaks.

#include "support/prefs_home.h"
#include "kiv/atom.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/pathcache_db.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Setup {
    std::string folder;
    short path = 0;
};

const Setup &setup()
{
    static const Setup s = [] {
        Setup out;
        kiv_fuzz::settings_folder();
        pathcache_enable(1);
        pathcache_new();
        pathcache_update_wait();
        out.folder = kiv_fuzz::make_temp_folder("kiv-fuzz-harvest");
        path_fromnativefolder(out.folder.c_str(), &out.path);
        return out;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Setup &s = setup();
    if (!s.path || !kiv_fuzz::write_input(s.folder + "/input.kivpat", data, size) ||
        !kiv_fuzz::write_input(s.folder + "/input.kivref.xml", data, size))
        return 0;
    long done = 0;
    pathcache_addfolder_do(s.path, 1, 1, &done, "<null>");
    const std::string results = s.folder + "/results.json";
    for (const char *kind : {"patcher", "reffile"}) {
        // A space is in every harvested text of more than one word.
        pathcache_db_search(results.c_str(), kind, " ");
        std::ifstream in(results, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        t_jsonreader *r = jsonreader_new();
        atom a{};
        long err = jsonreader_parse_len(r, json.data(), (long)json.size(), &a);
        object_free(r);
        if (err != 0 || atom_gettype(&a) != ATOM_OBJ)
            std::abort();  // a result file that does not read back
        object_free(atom_getobj(&a));
    }
    return 0;
}
