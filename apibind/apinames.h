// The kernel's side of the API name table (apibind/apinames.inc): each name
// handed to the stub library with the address of its kernel function, in
// binding order, and the 32 groups. Read only by the binding.
#pragma once

#include <cstddef>

struct apibind_entry {
    short group;
    const char *name;
    // Null for a name the kernel does not define: nothing is handed over.
    void *address;
};

struct apibind_group {
    short number;
    const char *subject;
};

// The names Kiv hands over (the run-only program's own rows left out), in
// group order and, within a group, in binding order.
extern const apibind_entry g_apibind_names[];
extern const size_t g_apibind_count;

extern const apibind_group g_apibind_groups[];
extern const size_t g_apibind_groupcount;
