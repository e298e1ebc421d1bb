// A recovery file left by another process, from outside bytes: whether it
// may be taken over, and taking it over as this process's own file.

#include "kiv/fileops.h"
#include "kiv/workspace.h"

#include "support/prefs_home.h"

namespace {

std::string s_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Process 1 always runs: only the file's own quit mark decides.
    s_file = kiv_fuzz::start_in_fresh_home("kivworkspace-1.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(s_file, data, size))
        return 0;
    t_kivworkspace *w = kivworkspace_get();
    short folder = 0;
    char own[2048];
    kivworkspace_filename(w, &folder, own);
    kivworkspace_fileisstale(w, folder, "kivworkspace-1.txt");
    kivworkspace_adopt(w);
    path_deletefile(own, folder);
    path_deletefile("kivworkspace-1.txt", folder);
    return 0;
}
