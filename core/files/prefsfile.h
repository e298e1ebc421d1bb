// Kernel-internal file helpers shared by the settings files of the
// preferences folder (preferences, object defaults, translation choice, the
// cache record): bounded reads that never trust the file, and writes that
// replace the old file only once the new text is complete on disk.

#pragma once

#include "core/internal/files.h"
#include "kiv/dictionary.h"

#include <string>

// The bound of a settings file, its reader's answers (PrefsRead),
// prefsfile_readtext and prefsfile_absent are in core/internal/files.h.

// Reads a JSON file whose top level is an object. On any failure but a
// missing file, posts one console line naming the file, and moves a file that
// is present but malformed or too big aside to "<name>.bad" so a later write
// cannot lose what the user had.
PrefsRead prefsfile_readjson(const std::string &native, t_dictionary **out);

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
