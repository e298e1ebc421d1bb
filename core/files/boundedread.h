// Reading the whole of a file that outside input named (a document's message,
// an imported name): only a regular file, and only up to a bound the caller
// gives, so a device, a pipe or a huge file cannot fill memory or block the
// thread. Any thread.
#pragma once

#include <cstddef>
#include <string>

enum class BoundedRead { ok, missing, not_regular, too_large, failed };

// The content of the file at the native name into *out (cleared first).
// A file that grows past limit while it is read is too_large as well.
BoundedRead boundedread_file(const std::string &native, size_t limit, std::string *out);

// One console line for a refusal ("NAME: not read: not a regular file"),
// under the caller's label; nothing for ok or missing.
void boundedread_report(const char *label, const std::string &native, size_t limit,
                        BoundedRead why);
