// Kernel-internal side of the path table and the search lists: native folder
// paths for the modules that turn path ids into files, and the start-up of the
// path layer. The exported API is include/kiv/path.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/path.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

// path_native, the native folder of an id, is in core/internal/files.h.

// The id of an existing native folder, registered on demand; 0 when it is
// not a folder or the table is full.
short path_register_native(const std::string &folder);
// The same for a folder named in the form path_canonical just gave (or a
// subfolder of such a name that is no link), which is not resolved again.
short path_register_canonical(const std::string &canonical);
// The same for a canonical name the caller has just found to be a folder,
// which is not looked at again.
short path_register_knownfolder(const std::string &canonical);

// The canonical absolute native form of a path: symbolic links resolved when
// it exists, "." and ".." removed otherwise. Empty for an empty input.
std::string path_canonical(const std::string &native);

// A folder's own name as path_getname gives it, without the parent it also
// registers (a look at the file system); empty for an id that names none.
std::string path_foldername(short pathid);

// The kernel library's own file in canonical form, or empty when the loader
// lists no such object. Resolved at the first asking: the library stays where
// it was loaded from while the process runs, and start-up asks for it from
// several modules.
const std::string &path_ownlibrary(void);

// Whether a folder's entry, taken again, shows no addition, removal or
// rename in it since it was first taken.
bool path_sameentry(const struct stat &before, const struct stat &now);
// Whether the entry's times are behind the clock the file system stamps
// changes with, taken after the entry: only then does a later change show in
// them, where one in the same tick could leave them as they were.
bool path_settledentry(const struct stat &st);

// The entry a kept listing of the folder was read with, and the clock just
// before it was taken: a look at the folder already made, as it saw the
// folder then, with no look now. False when no listing of it is kept.
bool path_listedentry(const std::string &native, struct stat *st, timespec *at);

// The names of a folder's subfolders in the order the file system gives
// them, from the reading a walk kept while it stands; false when the folder
// cannot be read or holds links, which a reading cannot tell the kind of.
bool path_plainsubfolders(const std::string &native, std::vector<std::string> &names);

// Listings of subfolders made during one walk of folders are taken as they
// stand by any later asker in the same walk, where outside one each is first
// checked against the folder's own entry. path_init and packages_path_build
// hold one each; nested holds join the outer one. Exported for the tests.
extern "C" {
KIV_EXPORT void path_walkbegin(void);
KIV_EXPORT void path_walkend(void);
}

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
