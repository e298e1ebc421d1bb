// Kernel-internal side of the path table and the search lists: native folder
// paths for the modules that turn path ids into files, and the start-up of the
// path layer. The exported API is include/kiv/path.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/path.h"

#include <string>

// path_native, the native folder of an id, is in core/internal/files.h.

// The id of an existing native folder, registered on demand; 0 when it is
// not a folder or the table is full.
short path_register_native(const std::string &folder);
// The same for a folder named in the form path_canonical just gave (or a
// subfolder of such a name that is no link), which is not resolved again.
short path_register_canonical(const std::string &canonical);

// The canonical absolute native form of a path: symbolic links resolved when
// it exists, "." and ".." removed otherwise. Empty for an empty input.
std::string path_canonical(const std::string &native);

// True when the folder name names a package (a bundle folder such as
// "x.kvo"), which walks do not enter.
bool path_ispackagename(const std::string &name);

// The file search's batches of lookups (locatefile_batchbegin) are declared
// in core/internal/files.h, for the project loader above the kernel.

// Start-up steps after the registry and the cache exist.
void path_buildcache_init(void);

// The preferences folder, "$XDG_CONFIG_HOME/Orvane/Kiv 7" (~/.config when the
// variable is unset), made when asked. Until the preferences layer owns it,
// the path layer's files ("kivfilepaths.json", "kivdialogpaths.txt") go here.
std::string path_preferences_native(bool create);
