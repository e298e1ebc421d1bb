// The names of object classes the file database holds that match a typed
// text, for the object search popup. Main thread.

#pragma once

#include <string>
#include <vector>

// Up to limit class names that start with the text, then those that hold
// it elsewhere, each in name order; all classes for an empty text. 0, or -1
// without a database.
long filedb_objectnames(const char *text, long limit, std::vector<std::string> *names);
