// Bundles of executable code on Linux: a folder NAME.kvo (or any bundle
// folder) holding Contents/Info.plist, an XML property list, and the shared
// object Contents/Linux/<CFBundleExecutable>. A bundle is opened from its
// folder, tells its information dictionary and version number, loads its
// executable with its own symbols first (system/ownsymbols.h) and finds functions that
// the executable itself defines. Loading is not guarded: callers keep loads
// from overlapping (the external loader runs on the main thread).

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct kiv_bundle;

// Key and string value pairs of one dictionary of the information file, in
// file order.
using bundle_pairs = std::vector<std::pair<std::string, std::string>>;

// The bundle of that folder, or null when the folder does not exist. A
// missing or unreadable information file leaves the dictionary empty. A
// bundle whose executable is loaded is kept for the life of the process:
// opening its folder again gives it, and releasing it does nothing.
kiv_bundle *bundle_open(const std::string &folder);
void bundle_release(kiv_bundle *b);

const std::string &bundle_folder(const kiv_bundle *b);
// Whether the information file was read as a property list.
bool bundle_hasinfo(const kiv_bundle *b);
// The top-level string under that key, or null.
const std::string *bundle_infostring(const kiv_bundle *b, const char *key);
// The string pairs of the top-level dictionary under that key, or null.
const bundle_pairs *bundle_infodictionary(const kiv_bundle *b, const char *key);
// CFBundleVersion "major.minor.bugfix" packed as major in bits 24 to 31,
// minor in bits 20 to 23, bug-fix in bits 16 to 19; 0 when there is none.
uint32_t bundle_versionnumber(const kiv_bundle *b);

// The native path of the executable: the CFBundleExecutable entry, else
// the folder's name without its extension; empty when the entry would
// leave Contents/Linux.
std::string bundle_executablepath(const kiv_bundle *b);
// Loads the executable once; on failure the loader's reason is in *why.
bool bundle_loadexecutable(kiv_bundle *b, std::string *why);
// The function of that name defined by the loaded executable itself (not
// by a library it links), or null.
void *bundle_getfunction(const kiv_bundle *b, const char *name);

// Reads an XML property list's top-level dictionary: its string values and
// its dictionaries of strings. False when the text is not such a list.
// Bounded: at most kBundleInfoMax bytes are read from a file.
constexpr size_t kBundleInfoMax = 1 << 20;
struct bundle_info {
    bundle_pairs strings;
    std::vector<std::pair<std::string, bundle_pairs>> dictionaries;
};
bool bundle_parseinfo(const char *text, size_t length, bundle_info *out);
