// Writing a file so that a crash or a failed write never leaves it half
// written: the bytes go to a unique hidden file in the same folder, which is
// flushed to disk and then renamed over the target. The one way documents,
// settings, caches and logs are written. Any thread; one writer per target.

#pragma once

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
