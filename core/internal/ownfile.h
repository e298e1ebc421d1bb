// Where and how an object may write a file that a document named for it. Used
// by the writing objects ("seq", "preset", "dict") for names that came in a
// message; a name the user chose in a dialog is the user's and skips this.
// Such a write stays inside the document's folder, never enters the program's
// own folders, never goes through a link, and replaces only a file of the
// object's own kind. Main thread (it reads the file system as it stands).
// At the end, what else decides where a file may go or come from: the native
// path a name stands for, the user's own folder, and the downloaded packages
// nothing native is trusted from.
#pragma once

#include "kiv/object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A writing object's kinds of file: the suffixes its files carry (the first
// is added to a name that has none of them) and the judge of an existing
// file's whole content (at most kOwnfileMaxJudged bytes; an empty file is
// anyone's). The judge gets the file's full native name for its suffix.
struct ownfile_kind {
    const char *label;            // "MIDI", "preset", "dictionary": for the console
    const char *const *suffixes;  // ends with null; empty: names are kept as given
    std::function<bool(const std::string &native, const std::string &content)> is_own;
};

// A larger file there is never judged and so never replaced.
constexpr size_t kOwnfileMaxJudged = 64u << 20;

// What the documents of one folder may write in one run: new files, and
// bytes by which they grow the disk. Past either, their writes are refused
// with one console line.
constexpr long kOwnfileMaxFiles = 1000;
constexpr uint64_t kOwnfileMaxBytes = 64ull << 20;

// The bytes to write at that native name (its suffix may choose the form);
// false when there are none, after the maker's own console line.
using ownfile_maker = std::function<bool(const std::string &native, std::string *bytes)>;

// Writes what make gives for the name a document gave and answers the full
// native name written, or "" after one console line on x naming the file.
// A relative name is taken inside `folder`, the document's folder; the first
// suffix is added when the name has none of the kind's. When `folder` is 0
// (a patcher typed by the user, from no folder) a relative name is taken in
// the default folder and the name is bound to no folder. Refused: a name outside the document's folder, one in
// the program's own folders (unless the document lives there), a link at any
// component below the document's folder or at the last, and an existing file
// whose content is not of the kind. The bytes go to a new file beside the
// target, created without following links, and are renamed over it, so a
// link put there meanwhile is replaced itself, never followed. A document
// from a folder writes within kOwnfileMaxFiles and kOwnfileMaxBytes a run.
std::string ownfile_write(object *x, const char *name, short folder, const ownfile_kind &kind,
                          const ownfile_maker &make);

// Judges the writers share.
bool ownfile_ismidi(const std::string &content);     // a Standard MIDI File
bool ownfile_isseqtext(const std::string &content);  // numbers, semicolons and white space
// The exact text this program's dictionary writer makes: the content read
// as a JSON dictionary and written again gives the same bytes. A JSON file
// of another program (other spacing, order or layout) is not one.
bool ownfile_isdictjson(const std::string &content);

// The user's own folder of the application, "Kiv 7" in the documents folder,
// where path_userkivfolder makes it (core/files/fileops.cpp). Not created
// here, so that asking where it is makes nothing.
std::string fileops_userkivfolder(void);

// The file a lesson download leaves at the top of the package it installs:
// nothing below a folder holding it is trusted to bring native code or the
// program's pages, since it came from a server and not from the user.
constexpr const char *kLoaderDownloadedMark = ".kiv-downloaded-lesson";

// Whether the native folder lies in (or is) such a downloaded package
// (core/files/loader.cpp).
bool loader_indownloadedpackage(const char *native);

// The native folder of a folder id, 0 the default (core/files/path.cpp);
// empty when the id names no folder.
std::string path_native(short pathid);

// The canonical absolute name ("Root:/a/b") of a native absolute path
// (core/files/pathname.cpp).
std::string pathname_fromnative(const std::string &native, bool absolute = true);

// The native absolute path of a name in any style (core/files/pathname.cpp):
// native names ("/a/b") stay as they are, canonical and relative names are
// converted. False when the name cannot be made absolute.
bool pathname_tonative(const char *name, std::string &native);
