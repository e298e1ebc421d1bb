// "kivfilepaths.json" read from outside bytes: the user-file list is read
// and every listed file added, whatever the file holds.

#include "kiv/pathcache.h"

#include "support/prefs_home.h"

namespace {

std::string s_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_file = kiv_fuzz::start_in_fresh_home("kivfilepaths.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (kiv_fuzz::write_input(s_file, data, size))
        path_loadfilepaths();
    return 0;
}
