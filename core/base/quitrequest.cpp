// The flag behind quitrequest.h: one atomic, set once.

#include "core/base/quitrequest.h"

#include <atomic>

namespace {

std::atomic<bool> g_quit_requested{false};

}  // namespace

void quitrequest_raise(void) { g_quit_requested.store(true); }

bool quitrequest_pending(void) { return g_quit_requested.load(); }
