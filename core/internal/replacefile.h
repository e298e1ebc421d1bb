// Writing a file so that a crash or a failed write never leaves it half
// written: the bytes go to a unique hidden file in the same folder, which is
// flushed to disk and then renamed over the target. The one way documents,
// settings, caches and logs are written. Any thread; one writer per target.
// Below it, its counterpart for reading a file whole that outside input
// named.

#pragma once

#include <cstddef>
#include <functional>
#include <string>

// 0, or the errno of the step that failed (the old file is then untouched
// and the temporary file removed). The file keeps the old file's permission
// bits; a new file gets 0666 less the umask.
int replacefile_write(const std::string &native_path, const std::string &bytes);

// The same for a file only its owner may read: 0600 from the moment the
// temporary file exists, whatever the old file's bits were.
int replacefile_write_private(const std::string &native_path, const std::string &bytes);

// The same with the content written by fill into the open descriptor (it
// returns 0 or an errno); mode, when not negative, gives the permission bits.
int replacefile_fill(const std::string &native_path, const std::function<int(int fd)> &fill,
                     int mode = -1);

// ---- Reading a file whole within a bound (core/files/boundedread.cpp; any thread) ----
// For a file that outside input named (a document's message, an imported
// name): only a regular file, and only up to a bound the caller gives, so a
// device, a pipe or a huge file cannot fill memory or block the thread.

enum class BoundedRead { ok, missing, not_regular, too_large, failed };

// The content of the file at the native name into *out (cleared first).
// A file that grows past limit while it is read is too_large as well.
BoundedRead boundedread_file(const std::string &native, size_t limit, std::string *out);

// One console line for a refusal ("NAME: not read: not a regular file"),
// under the caller's label; nothing for ok or missing.
void boundedread_report(const char *label, const std::string &native, size_t limit,
                        BoundedRead why);

// ---- Settings files (core/files/prefsfile.cpp; main thread) ----
// The files of the preferences folder are read whole, never trusted, and
// written through replacefile_write.

// Settings files above this size are refused rather than parsed.
constexpr size_t kPrefsFileMaxBytes = 16u << 20;

enum class PrefsRead { ok, missing, unreadable, toobig, malformed };

// Reads a whole file of at most `limit` bytes.
PrefsRead prefsfile_readtext(const std::string &native, std::string *out,
                             size_t limit = kPrefsFileMaxBytes);

// True when no file stands at the path: a settings file that was never
// written reads as the built-in settings, so writing those would only cost a
// file and an fsync on every first run.
bool prefsfile_absent(const std::string &native);
