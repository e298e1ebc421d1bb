// The table object that plain table documents ("table" and integers) load
// into: the least form the document loader needs, holding the values. The
// table object of the built-in objects will take its place.
#pragma once

#include <cstdint>

struct table_object;

// A table holding a copy of the count 64-bit values, or null.
void *tabfromhandle(int64_t **values, long count);
// tabfromhandle, then frees the handle: for document loaders.
void *table_fromdocument(int64_t **values, long count);
// The values of a table made here (null for anything else) and their count.
const int64_t *table_values(void *x, long *count);
