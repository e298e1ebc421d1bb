// Kernel-internal file helpers shared by the settings files of the
// preferences folder (preferences, object defaults, translation choice, the
// cache record): bounded reads that never trust the file, and writes that
// replace the old file only once the new text is complete on disk.

#pragma once

#include "core/internal/files.h"
#include "kiv/dictionary.h"

#include <string>

#include <sys/stat.h>

// The bound of a settings file, its reader's answers (PrefsRead),
// prefsfile_readtext and prefsfile_absent are in core/internal/files.h.

// Which file stood at a name and when it last changed, as one look at it saw,
// so that a later look tells whether it is still the same file with the same
// bytes. A file changed again within the second it last changed in may keep
// every field (some file systems keep times to the second), so only a
// settled stamp, of a file that had not changed in the second of the look,
// vouches for it.
struct prefsfile_stamp {
    struct stat seen {
    };
    bool settled = false;
};

// Reads a JSON file whose top level is an object. On any failure but a
// missing file, posts one console line naming the file, and moves a file that
// is present but malformed or too big aside to "<name>.bad" so a later write
// cannot lose what the user had. With stamp, a file read gets the stamp of
// the look the read began with (no look of its own).
PrefsRead prefsfile_readjson(const std::string &native, t_dictionary **out,
                             prefsfile_stamp *stamp = nullptr);

// Whether the file at the name is still the one the settled stamp saw,
// unchanged since: one look at it.
bool prefsfile_unchanged(const std::string &native, const prefsfile_stamp &stamp);

// Keeps a copy of a settings file that was read only in part as
// "<name>.bad", so that the next write cannot lose what it held.
void prefsfile_keepaside(const std::string &native);

// Writes the text to a temporary file beside the target and renames it over
// the target. 0 on success, else an errno-style negative code.
long prefsfile_writetext(const std::string &native, const std::string &text);

// The dictionary as JSON text; false when the writer fails.
bool prefsfile_tojson(t_dictionary *d, std::string *out);

// Native folder of the preferences folder (made when create is set); empty on failure.
std::string prefsfile_folder(bool create);
