// Entry points of older versions that older externals still link against.
// Most report, as an internal-bug line, that they are no longer supported,
// and return a fixed answer; the file database calls and the patcher hooks
// answer quietly. What still works: the unique tick count and the string
// resource table. The key and mouse state is in system/keystate.cpp.

#include "kiv/compat.h"

#include "kiv/console.h"
#include "kiv/strings.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace {

// What wind_setcursor reports for the cursor numbers 1 to 10.
const char *const kCursorNames[] = {
    "arrowcursor",  "waitcursor",  "editcursor",     "handcursor",    "crosscursor",
    "pencilcursor", "blankcursor", "fourgrowcursor", "twogrowcursor", "diaggrowcursor"};

// Both helpers put the entry point's name into the line, so the console shows which old call an
// external made; they differ only in the wording.
void not_supported(const char *name) { bug("%s: not supported", name); }
void unsupported(const char *name) { bug("%s: unsupported in this version", name); }

// Guards both the map pointer and the map's contents. It is not recursive, so no function may call
// another one that locks it while holding it.
std::mutex g_sysres_mutex;
// Maps a resource id to its list. Only the pointer is stored, never a copy, so a list must stay in
// memory and unchanged for as long as its id can be looked up.
std::unordered_map<short, const unsigned char *> *g_sysres = nullptr;

}  // namespace

// ---- cursors and drawing ---------------------------------------------------------

KIV_EXPORT void wind_setcursor(long cursor)
{
    // The range check protects the array index: cursor 3 reads entry 2, "editcursor". Other
    // numbers, 0 and negatives included, do nothing and print nothing.
    if (cursor >= 1 && cursor <= 10)
        not_supported(kCursorNames[cursor - 1]);
}

KIV_EXPORT void arrowcursor(void) { not_supported("arrowcursor"); }
KIV_EXPORT void waitcursor(void) { not_supported("waitcursor"); }
KIV_EXPORT void editcursor(void) { not_supported("editcursor"); }
KIV_EXPORT void handcursor(void) { not_supported("handcursor"); }
KIV_EXPORT void crosscursor(void) { not_supported("crosscursor"); }
KIV_EXPORT void pencilcursor(void) { not_supported("pencilcursor"); }
KIV_EXPORT void blankcursor(void) { not_supported("blankcursor"); }
KIV_EXPORT void nocursor(void) { not_supported("nocursor"); }
KIV_EXPORT void fourgrowcursor(void) { not_supported("fourgrowcursor"); }
KIV_EXPORT void twogrowcursor(void) { not_supported("twogrowcursor"); }
KIV_EXPORT void diaggrowcursor(void) { not_supported("diaggrowcursor"); }
KIV_EXPORT void CopyFromGWorld(void *, void *)
{
    bug("CopyFromGWorld: not supported on 64 bit build of kiv");
}
KIV_EXPORT void drawstr(const char *) { bug("drawstr: no longer supported"); }
KIV_EXPORT void *GWorldFromPict(void *)
{
    bug("GWorldFromPict: no longer supported");
    return nullptr;
}
KIV_EXPORT void plug_setloopfun(method) { bug("plug_setloopfun: no longer supported in kiv 5."); }

// ---- the old image library ----------------------------------------------------------

KIV_EXPORT long qtimage_open(const char *, short, void **, void *)
{
    unsupported("qtimage_open");
    // The output arguments are left unwritten, so a caller must test the result before using them;
    // the other failing calls of this group do the same.
    return -1;
}
KIV_EXPORT long handle2tempfile(void *, char *, short *)
{
    unsupported("handle2tempfile");
    return -1;
}
KIV_EXPORT long qtimage_getrect(const char *, short, void *, void *)
{
    unsupported("qtimage_getrect");
    return -1;
}
KIV_EXPORT void *qti_extra_new(void)
{
    unsupported("qti_extra_new");
    return nullptr;
}
KIV_EXPORT void qti_extra_free(void *) { unsupported("qti_extra_free"); }
KIV_EXPORT long qti_extra_flags_set(void *, long)
{
    unsupported("qti_extra_flags_set");
    return 0;
}
KIV_EXPORT long qti_extra_flags_get(void *, long *)
{
    unsupported("qti_extra_flags_get");
    // Answers 0 like the setter, but writes nothing through the pointer: the caller's variable
    // keeps whatever it held.
    return 0;
}

// Defines one entry point that prints its own name, through #name, and returns -1. The first
// parameter is the same for the whole group; the macro's second argument gives the type of the
// other one.
#define KIV_QTI_FAILS(name, ...)                                                                   \
    KIV_EXPORT long name(void *, __VA_ARGS__)                                                      \
    {                                                                                              \
        unsupported(#name);                                                                        \
        return -1;                                                                                 \
    }
KIV_QTI_FAILS(qti_extra_time_set, double)
KIV_QTI_FAILS(qti_extra_time_get, double *)
KIV_QTI_FAILS(qti_extra_scalemode_set, long)
KIV_QTI_FAILS(qti_extra_scalemode_get, long *)
KIV_QTI_FAILS(qti_extra_rect_set, void *)
KIV_QTI_FAILS(qti_extra_rect_get, void *)
KIV_QTI_FAILS(qti_extra_pixelformat_set, long)
KIV_QTI_FAILS(qti_extra_pixelformat_get, long *)
KIV_QTI_FAILS(qti_extra_matrix_set, void *)
KIV_QTI_FAILS(qti_extra_matrix_get, void *)
#undef KIV_QTI_FAILS

// ---- quiet leftovers ------------------------------------------------------------------

KIV_EXPORT int32_t rescopy(long, long) { return -1; }
KIV_EXPORT void notify_free(void *) {}
KIV_EXPORT void inspector_open(void *, void *, void *) {}
KIV_EXPORT void kivupdatechecker_init(void) {}
KIV_EXPORT void *kivupdatechecker_new(void) { return nullptr; }
KIV_EXPORT void kivupdatechecker_startcheck(void *) {}

KIV_EXPORT void kivdb_filter(void *, symbol *, long, void *) {}
KIV_EXPORT void kivdb_tag(void *, symbol *, long, void *) {}
// Among these quiet calls, those that return a number answer -1 and those that return a pointer
// answer null, while the void ones do nothing; no console line is printed.
KIV_EXPORT long kivdb_search(void *, void *) { return -1; }
KIV_EXPORT long kivdb_search_sprintf(const char *, ...) { return -1; }
KIV_EXPORT int32_t kivdb_getstate(void) { return -1; }
KIV_EXPORT void *kivdb_getobject(void) { return nullptr; }
// Nothing stores a reference path any more.
KIV_EXPORT const char *kivdb_getrefpath(void) { return nullptr; }
KIV_EXPORT void kivdb_beginbatch(void) {}
KIV_EXPORT void kivdb_endbatch(void) {}
KIV_EXPORT void kivdb_setenabled(long) {}
KIV_EXPORT void kivdb_flush(void) {}
// pathcache_addfolder, pathcache_removefolder and pathcache_object_typed are
// the run-only program's database (runtime/pathcache_scan.cpp); without a
// database they do nothing.
KIV_EXPORT long kivdb_querydictionary(void *, void **) { return -1; }

KIV_EXPORT void jpatcher_api_initextra(void) {}
KIV_EXPORT void jpatcher_appendextratodictionary(object *, void *) {}
KIV_EXPORT void patcherview_newhook(object *) {}
KIV_EXPORT void jpatcher_pastehook(object *, void *) {}
KIV_EXPORT void jpatchercontroller_pastehook(object *, void *) {}
KIV_EXPORT long patcherview_deselecthook(object *) { return -1; }
KIV_EXPORT long patchercomponent_mousehook(object *, void *) { return -1; }

// ---- ticks ------------------------------------------------------------------------------

KIV_EXPORT unsigned long UniqueTickCount(void)
{
    static std::atomic<unsigned long> last{0};
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The divisor is 16666666 in whole numbers, so 2 s and 500000000 ns give 120 + 30 = 150. The
    // last 40 ns of a second give 60, the same tick as the start of the next second, so the count
    // never steps back.
    unsigned long ticks =
        (unsigned long)now.tv_sec * 60 + (unsigned long)now.tv_nsec / (1000000000 / 60);
    unsigned long previous = last.load(std::memory_order_relaxed);
    unsigned long next;
    do {
        // If the last value was 150 and the clock also says 150, this call returns 151 and the
        // next one 152; the clock's value is used again once it passes the last one returned. When
        // another thread got in first, the failed exchange reloads `previous` and the choice is
        // made again. Relaxed order is enough, as no other data depends on this counter.
        next = ticks > previous ? ticks : previous + 1;
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}

// ---- string resources ---------------------------------------------------------------------

KIV_EXPORT void sysres_init(void)
{
    std::lock_guard<std::mutex> lock(g_sysres_mutex);
    // A second call keeps the existing map and its entries.
    if (!g_sysres)
        g_sysres = new std::unordered_map<short, const unsigned char *>;
}

KIV_EXPORT void sysres_addstring(const void *list, short id)
{
    if (!list)
        return;
    // Must come before the lock below: sysres_init takes the same mutex, and locking it twice in
    // one thread would hang or worse. Adding an id that is already there replaces its list.
    sysres_init();
    std::lock_guard<std::mutex> lock(g_sysres_mutex);
    (*g_sysres)[id] = (const unsigned char *)list;
}

// A list is a 16-bit count in the machine's byte order, followed by that many strings, each a
// length byte and its bytes. `dest` may be null to ask only whether the string exists; otherwise
// it needs room for up to 256 bytes with the terminator.
KIV_EXPORT long sysres_copyindex(const void *list, short index, char *dest)
{
    // Cleared first, so every failure below leaves an empty string.
    if (dest)
        *dest = 0;
    if (!list)
        return -1;
    const unsigned char *p = (const unsigned char *)list;
    int16_t count;
    // Copied bytewise because the list may start at an odd address.
    memcpy(&count, p, sizeof count);
    // Index 0 and negative numbers read the first string; an empty list still fails at the next
    // test, as its count 0 is below 1.
    if (index < 1)
        index = 1;
    if (count < index)
        return -1;
    p += sizeof count;
    // Each step skips a length byte and its text. With "ab" and "xyz", index 2 moves 1 + 2 = 3
    // bytes and lands on the length byte 3.
    for (short i = 1; i < index; i++)
        p += 1 + *p;
    if (dest) {
        memcpy(dest, p + 1, *p);  // a length byte: at most 255 bytes
        dest[*p] = 0;
    }
    return 0;
}

KIV_EXPORT long sysres_getstring(short id, short index, char *dest)
{
    const unsigned char *list = nullptr;
    {
        // The lock covers only the search; the text is copied after it is released. An id that is
        // not found leaves `list` null, which sysres_copyindex turns into an empty string and -1.
        std::lock_guard<std::mutex> lock(g_sysres_mutex);
        if (g_sysres) {
            auto found = g_sysres->find(id);
            if (found != g_sysres->end())
                list = found->second;
        }
    }
    return sysres_copyindex(list, index, dest);
}
