// Diagnostic and report messages of the "kiv" receiver: tracing, console
// reports of symbols, paths, formats and installed externals, and small
// checks of argument passing. Support instructions quote the reports, so
// their wording is fixed. Calling thread, no locks.

#include "core/kivobj.h"

#include "core/registry.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/pathcache.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stops in the debugger when one is attached; without one a trap would kill
// the program, so nothing happens.
void debugger_break(void)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return;
    char line[256];
    long tracer = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "TracerPid: %ld", &tracer) == 1)
            break;
    fclose(f);
    if (tracer > 0)
        raise(SIGTRAP);
}

}  // namespace

void *kiv_debugon(t_kiv *, int64_t on)
{
    debugger_break();
    kiv_debug = on ? 1 : 0;
    post(on ? "turning on debugging" : "turning off debugging");
    return nullptr;
}

void *kiv_debugbreak(t_kiv *)
{
    debugger_break();
    return nullptr;
}

// A diagnostic entry only: it must neither damage memory nor stop Kiv.
void *kiv_crash(t_kiv *)
{
    debugger_break();
    return nullptr;
}

void *kiv_size(t_kiv *)
{
    long long total = symtab_total();  // posts the static count itself
    post("%lld symbols in memory", total);
    return nullptr;
}

void *kiv_counter(t_kiv *)
{
    utils_report();
    return nullptr;
}

void *kiv_reset(t_kiv *)
{
    utils_resetcount();
    return nullptr;
}

void *kiv_paths(t_kiv *)
{
    path_printpaths();
    return nullptr;
}

void *kiv_sendapppath(t_kiv *, symbol *receiver)
{
    path_sendapppath(receiver);
    return nullptr;
}

void *kiv_dumppathcache(t_kiv *)
{
    path_dumppathcache();
    return nullptr;
}

void *kiv_pathtest(t_kiv *, symbol *name, int64_t)
{
    path_pathtest(name);
    return nullptr;
}

void *kiv_printsymvalue(t_kiv *, symbol *s)
{
    if (s)
        post("%s value %lx (%ld)", s->name, (unsigned long)(uintptr_t)s->thing,
             (long)(intptr_t)s->thing);
    return nullptr;
}

void *kiv_formats(t_kiv *)
{
    fileformat_printlist();
    return nullptr;
}

// Float arguments must arrive as doubles; these show what arrived.
void *kiv_test2floats(t_kiv *, double f1, double f2)
{
    post("f1=%f, f2=%f", f1, f2);
    return nullptr;
}

void *kiv_test3floats(t_kiv *, double f1, double f2, double f3)
{
    post("f1=%f, f2=%f, f3=%f", f1, f2, f3);
    return nullptr;
}

void *kiv_test4floats(t_kiv *, double f1, double f2, double f3, double f4)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f", f1, f2, f3, f4);
    return nullptr;
}

void *kiv_test5floats(t_kiv *, double f1, double f2, double f3, double f4, double f5)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", f1, f2, f3, f4, f5);
    return nullptr;
}

void *kiv_goto(t_kiv *, int64_t month, int64_t day, int64_t year)
{
    t_datetime date{};
    date.month = (uint32_t)month;
    date.day = (uint32_t)day;
    date.year = (uint32_t)year;
    post("%llx", (unsigned long long)systime_datetoseconds(&date));
    return nullptr;
}

void *kiv_mempagetest(t_kiv *)
{
    if (char *p = sysmem_newptr(74))
        sysmem_freeptr(p);
    return nullptr;
}

void *kiv_within_freeobject(t_kiv *) { return (void *)(intptr_t)within_freeobject(); }

void *kiv_findertest(t_kiv *)
{
    finder_test();
    return nullptr;
}

// Every class of the "box" name space that came from a file, with where it
// came from; built-in classes are left out.
void *kiv_externs(t_kiv *)
{
    post("Installed external objects");
    t_hashtab *box = class_namespace_fromsym(gensym("box"));
    if (!box)
        return nullptr;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(box, &count, &names);
    std::vector<symbol *> sorted(names, names + count);
    std::sort(sorted.begin(), sorted.end(),
              [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    for (symbol *name : sorted) {
        kivclass *c = class_findbyname(gensym("box"), name);
        short path = c ? class_getpath(c) : 0;
        if (path == 0)
            continue;
        std::string line;
        if (path < 0) {
            char folder[4096] = "";
            path_topathname(path, "", folder);
            line = folder;
            if (line.empty() || line.back() != '/')
                line += '/';
            line += name->name;
        } else {
            line = std::string(name->name) + " (installed from a collective)";
        }
        post(" %s", line.c_str());
    }
    if (names)
        sysmem_freeptr(names);
    return nullptr;
}
