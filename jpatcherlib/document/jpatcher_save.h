// Writing a file so that a crash mid-write never leaves it half written:
// the bytes go to a temporary file in the same folder, which is flushed to
// disk and renamed over the old file. Shared by saving patchers and by the
// editor log. Any thread.

#pragma once

#include <string>

// 0, or the errno of the step that failed (the old file is then untouched).
int jpatcher_replacefile(const std::string &native_path, const std::string &bytes);
