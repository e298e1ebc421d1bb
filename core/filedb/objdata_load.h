// Loading the object category data from one lookup file (the start-up's
// "obj-qlookup.json" of the interfaces folder), with the packages' lookup
// files merged in; a second load replaces the first. Main thread only.

#pragma once

// 0, or -1 (with the report on the debug output) for an unreadable file.
long objdata_load(const char *file, short path);
// The "kiv" receiver's messages of the category data and the functions
// found by name; the data itself is read by objdata_init. Once.
void objdata_sethandlers(void);
// Reads the data as objdata_init does unless data was read already (by
// objdata_init or objdata_load): what the first need of the data calls.
long objdata_ensure(void);
