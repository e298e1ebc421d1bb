// The document loader in the kernel sends loadbang to what it loaded through
// its hook table; the patcher library fills the entry when libkiv.so loads.

#include "core/objects/layerhooks.h"
#include "kiv/loadbang.h"

namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.loadbang_patcher = loadbang_patcher;
    return true;
}();
}  // namespace
