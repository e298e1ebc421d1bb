// The kernel as fuzz targets use it: started once per process, with the
// console silenced so that inputs that make the kernel complain stay fast.

#ifndef KIV_FUZZ_KERNEL_H
#define KIV_FUZZ_KERNEL_H

#include "kiv/console.h"
#include "kiv/startup.h"

namespace kiv_fuzz {

inline void silent(void *, object *, long, const char *, const char *) {}

// Starts the kernel on the first call; later calls do nothing.
inline void start_kernel()
{
    static bool started = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        return true;
    }();
    (void)started;
}

}  // namespace kiv_fuzz

#endif
