// The table object that plain table documents ("table" and integers) load
// into: the least form the document loader needs, holding the values. The
// table object of the built-in objects will take its place.
#pragma once

#include "kiv/legacy.h"

#include <cstdint>

struct table_object;

// tabfromhandle, then frees the handle: for document loaders.
void *table_fromdocument(int64_t **values, long count);
// The values of a table made here (null for anything else) and their count.
const int64_t *table_values(void *x, long *count);
