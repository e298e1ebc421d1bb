// "recentitems.txt" read from outside bytes: lines that are not recent-file
// messages are skipped, quotes never run past their line, and the lists
// that stand can be listed and written back.

#include "kiv/recent.h"
#include "kiv/sysmem.h"

#include "support/prefs_home.h"

namespace {

std::string s_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_file = kiv_fuzz::start_in_fresh_home("recentitems.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(s_file, data, size) || recent_read() != 0)
        return 0;
    long count = 0;
    atom *atoms = nullptr;
    recent_getlist(&count, &atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    recent_project_getlist(&count, &atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return 0;
}
