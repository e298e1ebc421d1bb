// Outside bytes as the recent-fonts file: reading it must never crash, read
// past the file or leak, and whatever list it leaves writes back and reads
// again to the same names.

#include "support/prefs_home.h"

#include "kiv/dictionary.h"
#include "kiv/fontpanel.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_file;

std::vector<symbol *> names(t_dictionary *d)
{
    std::vector<symbol *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = kiv_fuzz::start_in_fresh_home("recentfonts.kivfonts");
    fontpanel_getinstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(g_file, data, size))
        return 0;
    fontpanel_readlists();
    const std::vector<symbol *> first = names(fontpanel_getrecent());
    fontpanel_shutdown();
    fontpanel_readlists();
    if (names(fontpanel_getrecent()) != first)
        abort();
    return 0;
}
