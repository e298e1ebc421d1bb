// Kernel-internal parts of the class name table: the suffix removal the table
// and the class registry share, and the type lists they strip with. The
// exported layer is include/kiv/nametab.h.

#pragma once

#include "kiv/nametab.h"

#include <cstdint>

// Four-character file types, first character in the most significant byte.
constexpr uint32_t nametab_fourcc(const char (&s)[5])
{
    return (uint32_t)(unsigned char)s[0] << 24 | (uint32_t)(unsigned char)s[1] << 16 |
           (uint32_t)(unsigned char)s[2] << 8 | (uint32_t)(unsigned char)s[3];
}

// The types of external bundles.
extern const uint32_t nametab_external_types[];
extern const long nametab_external_type_count;

// Removes the name's extension when one of the given types registers it;
// true when something was removed. Until the file-format registry exists
// the built-in extensions of these types are known here.
bool nametab_stripsuffix(char *name, const uint32_t *types, long count);
