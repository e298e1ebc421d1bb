// Where an object may write a file that a document named for it: only its own
// kinds of file. Used by the writing objects ("seq", "preset", "dict") for
// names that came in a message; a name the user chose in a dialog is the
// user's and skips this. Main thread (it reads the file system as it stands).
#pragma once

#include "kiv/object.h"

#include <cstddef>
#include <string>

// A writing object's kinds of file: the suffixes its files carry (the first
// is added to a name that has none of them) and the judge of an existing
// file's first bytes (at most 4096; an empty file is anyone's).
struct ownfile_kind {
    const char *label;            // "MIDI", "preset", "dictionary": for the console
    const char *const *suffixes;  // ends with null
    bool (*is_own)(const std::string &head);
};

// The native full name to write for the name a document gave: a relative
// name is taken inside `folder` (the document's folder), the first suffix is
// added when the name has none of the kind's, and an existing file whose
// bytes are not of the kind is never the target. "" after one console line
// (on x) when the name is refused.
std::string ownfile_target(object *x, const char *name, short folder, const ownfile_kind &kind);

// Judges of first bytes the writers share.
bool ownfile_isjson(const std::string &head);     // a JSON object
bool ownfile_isyaml(const std::string &head);     // text whose first entry is "key:" or "---"
bool ownfile_ismidi(const std::string &head);     // a Standard MIDI File
bool ownfile_isseqtext(const std::string &head);  // numbers, semicolons and white space
