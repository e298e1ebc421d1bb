// Kernel-internal side of the file-format registry: the one decision of a
// file's type that lookups, the cache and the file information share. The
// exported API is include/kiv/filetypes.h.

#pragma once

#include "kiv/filetypes.h"

#include <string>

// The type of an item in a native folder: "fold" for a plain folder; else
// the extension's registered type (the first one in the list when a type list
// is given and one matches); else, when sniffing is allowed, the type a
// sniffer recognises (among the listed types); else 0.
t_fourcc filetypes_typeof(const std::string &folder, const std::string &name, bool isdir,
                          const t_fourcc *types, long count, bool sniff);

// The sniffed type of a native file among the listed types (all when none).
t_fourcc filetypes_sniff(const std::string &file, const t_fourcc *types, long count);
