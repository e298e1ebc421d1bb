// The API name table with the address of every kernel function it names.
// This file includes no kernel header: each function is declared here as a
// plain C function, since only its address is taken and the table's rows must
// not depend on the signatures the headers give.

#include "apibind/apinames.h"

#include <iterator>

#define API_DECLARE_HAVE(name) extern "C" void name(void);
#define API_DECLARE_LACKS(name)
#define API_DECLARE_LIBC(name)
#define API_NAME(group, name, builds, status) API_DECLARE_##status(name)
#include "apibind/apinames.inc"

// The kernel's functions for the names the C library owns: each behaves as
// the API name says, under a name of the kernel's own.
extern "C" void clock_gettime_ms(void);
#define API_LIBC_clock_gettime clock_gettime_ms

#define API_ADDRESS_HAVE(name) reinterpret_cast<void *>(&name)
#define API_ADDRESS_LACKS(name) nullptr
#define API_ADDRESS_LIBC(name) reinterpret_cast<void *>(&API_LIBC_##name)
#define API_IN_BOTH(...) __VA_ARGS__
#define API_IN_MAIN(...) __VA_ARGS__
#define API_IN_RUNTIME(...)

const apibind_entry g_apibind_names[] = {
#define API_NAME(group, name, builds, status)                                                      \
    API_IN_##builds({group, #name, API_ADDRESS_##status(name)}, )
#include "apibind/apinames.inc"
};
const size_t g_apibind_count = std::size(g_apibind_names);
static_assert(std::size(g_apibind_names) == 1935, "Kiv hands over 1,935 names");

const apibind_group g_apibind_groups[] = {
#define API_GROUP(number, subject) {number, #subject},
#include "apibind/apinames.inc"
};
const size_t g_apibind_groupcount = std::size(g_apibind_groups);
static_assert(std::size(g_apibind_groups) == 32, "the names stand in 32 groups");
