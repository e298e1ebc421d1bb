// The kernel's side of the API name table (apibind/apinames.inc): each name
// handed to the stub library with the address of its kernel function, in
// binding order, and the 32 groups. Read only by the binding.
#pragma once

#include <cstddef>
#include <cstdint>

// A row holds no pointer: the names stand in one block of text and the
// addresses in their own array, so the loader relocates only the addresses'
// few pages at every start, where rows of pointers made it copy and write
// eleven pages that only a binding ever reads.
struct apibind_entry {
    short group;
    // Where the name starts in g_apibind_text.
    uint32_t name;
};

struct apibind_group {
    short number;
    const char *subject;
};

// The names Kiv hands over (the run-only program's own rows left out), in
// group order and, within a group, in binding order.
extern const apibind_entry g_apibind_names[];
extern const size_t g_apibind_count;
// Row by row, the kernel function handed over under the row's name; null for
// a name the kernel does not define: nothing is handed over.
extern void *const g_apibind_addresses[];
extern const char *const g_apibind_text;

inline const char *apibind_name(const apibind_entry &e) { return g_apibind_text + e.name; }

extern const apibind_group g_apibind_groups[];
extern const size_t g_apibind_groupcount;
