// Which program the kernel serves (kiv/variant.h). Written once by the run-only
// program's entry before any thread starts (tests may switch it between
// steps); read without a lock.

#include "kiv/variant.h"

#include <atomic>

namespace {

std::atomic<bool> g_runonly{false};

}  // namespace

KIV_EXPORT long kiv_isrunonly(void) { return g_runonly.load(std::memory_order_relaxed) ? 1 : 0; }
KIV_EXPORT void kiv_setrunonly(long on) { g_runonly.store(on != 0, std::memory_order_relaxed); }
