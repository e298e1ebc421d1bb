// Diagnostic and report messages of the "kiv" receiver: tracing, console
// reports of symbols, paths, formats, installed externals and bundle
// properties, small checks of argument passing and of the text dialog, and
// the allocator benchmark. Support instructions quote the reports, so their
// wording is fixed. Calling thread, no locks; the benchmark's second run is
// on the scheduler's thread with a table of its own.

#include "core/internal/kivobj.h"

#include "core/internal/callcast.h"
#include "core/objects/registry.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classfilename.h"
#include "kiv/clock.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/atomarray.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/jdialog.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/random.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"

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

// The allocator benchmark: one record per allocation, and the clock that
// runs it a second time on the scheduler's thread.
struct bench_record {
    uint64_t size;
    double alloc_ms;
    double free_ms;
};
const long kBenchCount = 10240;
t_clock *g_membench_clock = nullptr;

// The size of allocation i of a pass: small blocks, then blocks just above
// the small-block limit, then blocks around 1 MB and around 21 MB.
uint64_t bench_size(int pass, long r)
{
    switch (pass) {
    case 0:
        return (uint64_t)(r % 32751);
    case 1:
        return (uint64_t)(r % 32751 + 32752);
    case 2:
        return (uint64_t)((int64_t)(int32_t)r % (1 << 20) + 1048576);
    default:
        return (uint64_t)((int64_t)(int32_t)r % (1 << 20) + 20971521);
    }
}

void membench_run(void)
{
    const char *thread = systhread_ismainthread()    ? "main"
                         : systhread_istimerthread() ? "timer"
                                                     : "unknown";
    const char *suffix = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    bench_record *table = (bench_record *)sysmem_newptrclear(sizeof(bench_record) * kBenchCount);
    static const char *const kEntering[] = {"entering getbytes iteration in %s thread%s\n",
                                            "entering 1. > getbytes iteration in %s thread%s\n",
                                            "entering 2. > getbytes iteration in %s thread%s\n",
                                            "entering 3. > getbytes iteration in %s thread%s\n"};
    for (int pass = 0; table && pass < 4; pass++) {
        cpost(kEntering[pass], thread, suffix);
        double max_alloc = 0, max_free = 0, sum_alloc = 0, sum_free = 0, sum_size = 0;
        uint64_t max_alloc_size = 0, max_free_size = 0;
        for (long i = 0; i < kBenchCount; i++) {
            bench_record &rec = table[i];
            rec.size = bench_size(pass, rerand());
            double t0 = systimer_gettime();
            char *block = sysmem_newptr((t_ptr_size)rec.size);
            double t1 = systimer_gettime();
            sysmem_freeptr(block);
            double t2 = systimer_gettime();
            rec.alloc_ms = t1 - t0;
            rec.free_ms = t2 - t1;
            if (rec.alloc_ms > max_alloc) {
                max_alloc = rec.alloc_ms;
                max_alloc_size = rec.size;
            }
            if (rec.free_ms > max_free) {
                max_free = rec.free_ms;
                max_free_size = rec.size;
            }
            sum_alloc += rec.alloc_ms;
            sum_free += rec.free_ms;
            sum_size += (double)rec.size;
        }
        double mean_size = sum_size / kBenchCount;
        if (pass == 0)
            cpost("in %s thread%s; %s; size < SYSMEM_VAV_GETBYTES\n \t\t  vav alloc time: %.3f ms "
                  "for %ld bytes; "
                  "avg alloc time: %.3f ms (%lu bytes)\n \t\t  vav delloc time: %.3f ms for %ld "
                  "bytes; avg dealloc "
                  "time: %.3f ms\n",
                  thread, suffix, "SYSMEM_ONLY_MALLOC_POOL enabled", max_alloc,
                  (long)max_alloc_size, sum_alloc / kBenchCount, (unsigned long)mean_size, max_free,
                  (long)max_free_size, sum_free / kBenchCount);
        else
            cpost("in %s thread%s; %s; size > SYSMEM_VAV_GETBYTES\n \t\t  vav alloc time: %.3f ms "
                  "for %ld bytes; "
                  "avg alloc time: %.3f ms (%.4f MB)\n \t\t  vav delloc time: %.3f ms for %ld "
                  "bytes; avg dealloc "
                  "time: %.3f ms\n",
                  thread, suffix, "SYSMEM_ONLY_MALLOC_POOL enabled", max_alloc,
                  (long)max_alloc_size, sum_alloc / kBenchCount, mean_size / 1048576.0, max_free,
                  (long)max_free_size, sum_free / kBenchCount);
    }
    sysmem_freeptr(table);
}

// The clock's run frees its own clock: the scheduler no longer touches a
// clock once its task has been called.
void membench_clocktask(void *)
{
    membench_run();
    t_clock *c = g_membench_clock;
    g_membench_clock = nullptr;
    clock_free(c);
}

// Reports, depth first in folder order, every external under the folder
// whose bundle does not say it came with the system. Links can make a
// folder its own descendant, so the walk stops at a depth no install has.
void report_nonfactory(short folder, const t_fourcc *types, short count, int depth)
{
    if (depth > 64)
        return;
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return;
    char name[KIV_PATH_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(state, &type, name, 0)) {
        if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd')) {
            short sub = 0;
            if (path_getpath(folder, name, &sub) == 0 && sub)
                report_nonfactory(sub, types, count, depth + 1);
            continue;
        }
        if (!typelist_included(type, types, count))
            continue;
        // The bundle in this folder, not another of the same name elsewhere.
        symbol *factory =
            classfilename_getproperty_forfile(name, folder, gensym("oqzfactoryexternal"));
        if (factory != gensym("yes"))
            post("%s: non-factory external\n", name);
    }
    path_closefolder(state);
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

namespace {

// The allocator's debugging switch and the table its debugging mode keeps;
// the table is made on the first "mempagealign" and kept for the run. No
// allocation reads them in this build: the debugging allocator is not in it.
long g_mempagealign = 0;
t_hashtab *g_mempagetable = nullptr;

}  // namespace

void *kiv_mempagealign(t_kiv *, int64_t on)
{
    g_mempagealign = on ? 1 : 0;
    if (!g_mempagetable)
        g_mempagetable = hashtab_new(1023);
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
    t_hashtab *box = class_namespace_fromsym(_sym_box);
    if (!box)
        return nullptr;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(box, &count, &names);
    std::vector<symbol *> sorted(names, names + count);
    std::sort(sorted.begin(), sorted.end(),
              [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    for (symbol *name : sorted) {
        kivclass *c = class_findbyname(_sym_box, name);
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

// The value of a property of the bundle a loaded class came from.
void *kiv_printproperty(t_kiv *, symbol *class_name, symbol *property)
{
    kivclass *c = class_name ? class_findbyname(_sym_box, class_name) : nullptr;
    symbol *value = c && property ? class_getproperty(c, property) : nullptr;
    if (value)
        post("property %s of %s is %s", property->name, class_name->name, value->name);
    return nullptr;
}

// The text dialog answers with a text, or nothing when cancelled; the result
// is 0 for a text and 1 for a cancel, as the file dialogs count.
void *kiv_testdialog(t_kiv *, symbol *prompt, symbol *text)
{
    symbol *answer = nullptr;
    jdialog_showtext(prompt ? prompt->name : "", text ? text->name : "", 0, &answer);
    post("result is %d", answer ? 0 : 1);
    if (answer)
        post("and text is %s", answer->name);
    return nullptr;
}

// Whether the main menu's edit commands go to a panel's text fields. The
// desktops this runs on have no native edit menu for panels to take over,
// so the mode is never on.
void *kiv_editmenustatus(t_kiv *)
{
    post("menu mode %d", 0);
    return nullptr;
}

// "collectiontest": reads the factory collection list of the "interfaces"
// folder, looks for its example collection and lists every collection's
// name, then writes the list to "collectiontest.json" on the desktop. A
// missing folder or list file stops it without a word.
void *kiv_collectiontest(t_kiv *)
{
    short folder = 0;
    object *list = nullptr;
    if (path_sysnameinpath("interfaces", &folder) != 0 ||
        collectionlist_read("factory_content.json", folder, &list) != 0 || !list)
        return nullptr;
    cpost("test 1: find named ('OQZ Example Sounds')...");
    if (object *found =
            (object *)object_method(list, _sym_getnamed, gensym("OQZ Example Sounds"))) {
        auto *contents = (t_atomarray *)object_method(found, gensym("getcontents"));
        cpost(contents && atomarray_getsize(contents) == 10
                  ? "passed. Atomarray contains 10 elements\n"
                  : "failed. Collection found, but contents incorrect\n");
        if (contents)
            object_free(contents);
    } else {
        cpost("failed. Collection not found\n");
    }
    cpost("test 2: find all names...");
    long count = 0;
    symbol **names = nullptr;
    object_method(list, gensym("getnames"), &count, &names);
    for (long i = 0; i < count && names; i++)
        cpost("%ld: %s\n", i + 1, names[i] ? names[i]->name : "");
    sysmem_freeptr(names);
    object_method(list, _sym_write, (void *)"collectiontest.json",
                  (void *)(intptr_t)path_desktopfolder());
    object_free(list);
    return nullptr;
}

void *kiv_membench(t_kiv *x)
{
    rand_setseed(0);
    rerand();
    long overdrive = object_attr_get(x, _sym_overdrive) ? object_attr_getchar(x, _sym_overdrive)
                                                        : sched_getoverdrive();
    cpost(overdrive ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    // One run at a time on the clock: a second "membench" before the first
    // clock fired only runs here.
    if (!g_membench_clock && (g_membench_clock = clock_new(x, as_method(membench_clocktask))))
        clock_delay(g_membench_clock, 0);
    membench_run();
    return nullptr;
}

void *kiv_reportnonfactoryexternals(t_kiv *)
{
    short support = path_getsupportpath();
    if (!support)
        return nullptr;
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    report_nonfactory(support, types, count, 0);
    return nullptr;
}

void *kiv_dumpxpcolls(t_kiv *, int64_t on)
{
    xpcoll_setdebug(on != 0);
    return nullptr;
}
