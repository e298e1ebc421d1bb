/* A stand-in for the stub library that records what the kernel hands it, one
   line per event, appended to the file KIVAPI_RECORD names (nothing without
   it): "load <its own file>", "abi_set <value>", "fset <name> <how>" and
   "unload". <how> compares the address handed over with the one the process
   resolves the name to: "exported" when they are the same, "other" when they
   differ, "internal" when the process exports no such name.
   Built twice: with "abi_set" and a setter for every row of the API table
   (KIVAPI_RECORD_ALL), and with only a few setters and no "abi_set". */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#define RECORDER_EXPORT __attribute__((visibility("default")))

static void record(const char *what, const char *a, const char *b)
{
    const char *file = getenv("KIVAPI_RECORD");
    FILE *f = file ? fopen(file, "a") : NULL;
    if (!f)
        return;
    fprintf(f, "%s%s%s%s%s\n", what, *a ? " " : "", a, *b ? " " : "", b);
    fclose(f);
}

static void handed(const char *name, void *address)
{
    void *exported = dlsym(RTLD_DEFAULT, name);
    record("fset", name, !exported ? "internal" : exported == address ? "exported" : "other");
}

#define SETTER(name)                                                                               \
    RECORDER_EXPORT void fset_##name(void *address) { handed(#name, address); }

#ifdef KIVAPI_RECORD_ALL
RECORDER_EXPORT void abi_set(long version)
{
    char text[32];
    snprintf(text, sizeof text, "%ld", version);
    record("abi_set", text, "");
}
#define API_NAME(group, name, builds, status) SETTER(name)
#include "apibind/apinames.inc"
#else
/* A few names across the groups, with gaps inside a group: outlet_anything
   lies between the first two. The kernel spells the fourth OptionKeyDown, so
   the lower-case setter must never be called; clock_gettime is the C
   library's, never handed over. */
SETTER(outlet_int)
SETTER(setup)
SETTER(getbytes16)
SETTER(OptionKeyDown)
SETTER(optionkeydown)
SETTER(clock_gettime)
SETTER(eventcontext_set)
#endif

__attribute__((constructor)) static void loaded(void)
{
    Dl_info info;
    if (dladdr((void *)&loaded, &info) && info.dli_fname)
        record("load", info.dli_fname, "");
}

__attribute__((destructor)) static void unloaded(void) { record("unload", "", ""); }
