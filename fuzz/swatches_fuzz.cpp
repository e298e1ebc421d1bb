// Outside bytes as the swatches file: reading it must never crash, read past
// the file or leak; a refused file leaves every swatch as it was, and a taken
// one writes back and reads again to the same swatches.

#include "../tests/probes/probes.h"
#include "support/prefs_home.h"

#include "kiv/swatches.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = kiv_fuzz::start_in_fresh_home("swatches.kivswatches");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(g_file, data, size))
        return 0;
    swatches_reset();
    swatches_init();
    double first[56][4];
    for (long i = 0; i < 56; ++i)
        swatches_getcolor(i, first[i]);
    swatches_setcolor(0, first[0]);  // marks the table changed
    swatches_shutdown();
    swatches_reset();
    swatches_init();
    for (long i = 0; i < 56; ++i) {
        double again[4];
        swatches_getcolor(i, again);
        if (std::memcmp(again, first[i], sizeof again) != 0)
            abort();
    }
    return 0;
}
