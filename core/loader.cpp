// The document loader's entry points. Until the patcher loader arrives no
// document can be loaded or be open, so every request answers null; the
// loader proper replaces the body, keeping the entry.

#include "core/loader.h"

object *fileload_unique(const char *, short, uint32_t, long) { return nullptr; }
