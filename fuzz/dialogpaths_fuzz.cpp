// "kivdialogpaths.txt" read from outside bytes: the remembered dialog
// folders are run as messages, whatever the file holds.

#include "kiv/filedialog.h"

#include "support/prefs_home.h"

namespace {

std::string s_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_file = kiv_fuzz::start_in_fresh_home("kivdialogpaths.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (kiv_fuzz::write_input(s_file, data, size))
        fileutils_readprefs();
    return 0;
}
