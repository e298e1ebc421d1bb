// The API name table with the address of every kernel function it names.
// This file includes no kernel header: each function is declared here as a
// plain C function, since only its address is taken and the table's rows must
// not depend on the signatures the headers give.

#include "apibind/apinames.h"

#include <cstddef>
#include <cstdint>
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

namespace {

// The names, one character array each, laid end to end (arrays of char need
// no padding), so a row's name is the offset of its member.
struct NameText {
#define API_NAME(group, name, builds, status) API_IN_##builds(char n_##name[sizeof #name];)
#include "apibind/apinames.inc"
};

constexpr NameText kNameText = {
#define API_NAME(group, name, builds, status) API_IN_##builds(#name, )
#include "apibind/apinames.inc"
};

}  // namespace

const char *const g_apibind_text = reinterpret_cast<const char *>(&kNameText);

const apibind_entry g_apibind_names[] = {
#define API_NAME(group, name, builds, status)                                                      \
    API_IN_##builds({group, (uint32_t)offsetof(NameText, n_##name)}, )
#include "apibind/apinames.inc"
};
const size_t g_apibind_count = std::size(g_apibind_names);
static_assert(std::size(g_apibind_names) == 1935, "Kiv hands over 1,935 names");

void *const g_apibind_addresses[] = {
#define API_NAME(group, name, builds, status) API_IN_##builds(API_ADDRESS_##status(name), )
#include "apibind/apinames.inc"
};
static_assert(std::size(g_apibind_addresses) == std::size(g_apibind_names));

const apibind_group g_apibind_groups[] = {
#define API_GROUP(number, subject) {number, #subject},
#include "apibind/apinames.inc"
};
const size_t g_apibind_groupcount = std::size(g_apibind_groups);
static_assert(std::size(g_apibind_groups) == 32, "the names stand in 32 groups");
