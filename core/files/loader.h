// Kernel-internal entries of the loader: the document loader that single
// copies and the file opening paths call. The external loader's calls are
// in include/kiv/loader.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/loader.h"
#include "kiv/object.h"

#include <vector>

// The document loaded from the file in that folder (type 0: the loader
// decides), or, when unique is non-zero, the document already open from that
// file; null when it cannot be loaded.
object *fileload_unique(const char *filename, short path, uint32_t type, long unique);

// Whether the folder belongs to the search path (0: the default folder),
// the only folders externals are loaded from.
bool loader_istrustedfolder(short path);

// The mark of a downloaded package (kLoaderDownloadedMark) and the question
// whether a folder lies in one are in core/internal/files.h.

// The top folders of the search path now.
std::vector<short> loader_searchroots(void);
// A message of a document (after start-up) changed the search path: the top
// folders that were not in `before` load externals only once the user allows
// it, asked once per folder (refused when no one can answer). The user's own
// settings and the program's folders, added at start-up, stay trusted.
void loader_distrustnewroots(const std::vector<short> &before);
