// The merge state of a collective's entries: how each entry compares with
// the file of the same name on disk, and what a merge is to do with it. A
// device loaded from a collective is unfrozen by this state; the conflicts
// window shows it and sets the actions. Main thread only.

#include "kiv/collective.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/symbol.h"

#include <cstdio>

namespace {

constexpr t_fourcc kExternal = FOUR_CHAR_CODE('i', 'L', 'a', 'X');

// The file the entry would replace: same name and type on the search path,
// never the project's copy and never an entry of an open collective.
void find_disk_copy(t_xpcentry *e)
{
    e->diskpath = 0;
    e->diskmoddate = 0;
    e->disksize = 0;
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", e->name->name);
    short path = 0;
    t_fourcc found = 0;
    if (locatefile_extended_flags_internal(name, &path, &found, e->type ? &e->type : nullptr,
                                           e->type ? 1 : 0, LOCATEFILE_NOCOLLECTIVES) != 0 ||
        path >= 0)
        return;
    uint64_t date = 0, size = 0;
    path_getfilemoddate(name, path, &date);
    path_getfilesize(name, path, &size);
    e->diskpath = path;
    e->diskmoddate = (long)date;
    e->disksize = size;
}

// The disk copy as the entry last recorded it. The action the user chose for
// a conflict stands while the copy stays as it was, so that opening the
// conflicts window again, or the unfreezing that follows it, keeps the
// choice; a copy that changed since asks for the default again.
struct DiskCopy {
    short path;  // 0: none found
    long date;
    uint64_t size;
};

bool same_copy(const DiskCopy &a, const DiskCopy &b)
{
    return a.path && a.path == b.path && a.date == b.date && a.size == b.size;
}

DiskCopy disk_copy_of(const t_xpcentry *e) { return {e->diskpath, e->diskmoddate, e->disksize}; }

}  // namespace

KIV_EXPORT long xpcentry_mergestate(const t_xpcentry *e)
{
    if (!e || !e->diskpath)
        return XPCENTRY_STATE_NODISKCOPY;
    if (e->moddate > e->diskmoddate)
        return XPCENTRY_STATE_COLLECTIVENEWER;
    if (e->moddate < e->diskmoddate)
        return XPCENTRY_STATE_DISKNEWER;
    // An external is a folder on disk: its size says nothing.
    if (e->type == kExternal || e->size == e->disksize)
        return XPCENTRY_STATE_SAME;
    return XPCENTRY_STATE_SIZEDIFFERS;
}

KIV_EXPORT long xpcentry_isconflict(const t_xpcentry *e)
{
    long state = xpcentry_mergestate(e);
    return state != XPCENTRY_STATE_NODISKCOPY && state != XPCENTRY_STATE_SAME;
}

KIV_EXPORT long xpcentry_isunresolvedconflict(const t_xpcentry *e)
{
    return xpcentry_isconflict(e) && e->mergeaction == XPCENTRY_MERGE_UNKNOWN;
}

KIV_EXPORT long xpcentry_mergeaction(const t_xpcentry *e)
{
    return e ? e->mergeaction : (long)XPCENTRY_MERGE_UNKNOWN;
}

KIV_EXPORT void xpcentry_setmergeaction(t_xpcentry *e, long action)
{
    if (e)
        e->mergeaction = action;
}

KIV_EXPORT long xpcoll_initmerge(t_xpcoll *x, long options)
{
    long answer = 0;
    for (long i = 0, n = xpcoll_countentries(x); i < n; i++) {
        t_xpcentry *e = xpcoll_getentry(x, i);
        if (e->flags & XPCENTRY_FLAG_RESOURCE)
            continue;
        const bool lowpriority = e->flags & XPCENTRY_FLAG_LOWPRIORITY;
        if (lowpriority)
            answer |= 1;
        if ((e->flags & XPCENTRY_FLAG_MAIN) && !(options & 1)) {
            e->mergeaction = XPCENTRY_MERGE_NOTHING;
            continue;
        }
        const DiskCopy before = disk_copy_of(e);
        find_disk_copy(e);
        long state = xpcentry_mergestate(e);
        if (state == XPCENTRY_STATE_NODISKCOPY) {
            if (lowpriority)
                answer |= 2;
            e->mergeaction = XPCENTRY_MERGE_USECOLLECTIVE;
        } else if (state == XPCENTRY_STATE_SAME || lowpriority) {
            e->mergeaction = XPCENTRY_MERGE_NOTHING;
        } else if (!same_copy(before, disk_copy_of(e))) {
            e->mergeaction = XPCENTRY_MERGE_USECOLLECTIVE;
        }
    }
    return answer;
}

KIV_EXPORT long xpcoll_numconflicts(t_xpcoll *x)
{
    long count = 0;
    for (long i = 0, n = xpcoll_countentries(x); i < n; i++)
        count += xpcentry_isconflict(xpcoll_getentry(x, i)) ? 1 : 0;
    return count;
}

KIV_EXPORT long xpcoll_numunresolvedconflicts(t_xpcoll *x)
{
    long count = 0;
    for (long i = 0, n = xpcoll_countentries(x); i < n; i++)
        count += xpcentry_isunresolvedconflict(xpcoll_getentry(x, i)) ? 1 : 0;
    return count;
}

KIV_EXPORT long xpcoll_nummergeaction(t_xpcoll *x, long action)
{
    long count = 0;
    for (long i = 0, n = xpcoll_countentries(x); i < n; i++) {
        const t_xpcentry *e = xpcoll_getentry(x, i);
        count += xpcentry_isconflict(e) && e->mergeaction == action ? 1 : 0;
    }
    return count;
}

KIV_EXPORT t_xpcentry *xpcoll_getnthconflict(t_xpcoll *x, long n)
{
    for (long i = 0, count = xpcoll_countentries(x); i < count && n >= 0; i++) {
        t_xpcentry *e = xpcoll_getentry(x, i);
        if (xpcentry_isconflict(e) && n-- == 0)
            return e;
    }
    return nullptr;
}
