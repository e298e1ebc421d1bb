// The merge state of a collective's entries against the files of the same
// name on the search path: which entries are conflicts, the action each is
// given by default, and the counts that follow the actions chosen.

#include "kiv/collective.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kivtest::TempTree;

namespace {

constexpr t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');

struct Version {
    std::string name, data;
    long date;
};

// A collective of the versions, open as a volume; null on failure.
t_xpcoll *collective_of(const TempTree &tree, const std::vector<Version> &entries, long mainflag)
{
    t_xpcoll *x = nullptr;
    if (xpcoll_beginwrite("device.kvf", tree.id(), &x) != 0)
        return nullptr;
    for (const Version &v : entries) {
        t_handle h = sysmem_newhandle((long)v.data.size());
        std::memcpy(*h, v.data.data(), v.data.size());
        xpcoll_addhandle(x, h, v.name.c_str(), kText, 0, 0, &v == &entries[0] ? mainflag : 0,
                         v.date);
        sysmem_freehandle(h);
    }
    xpcoll_endwrite(x);
    return xpcoll_open("device.kvf", tree.id(), FOUR_CHAR_CODE('k', 'v', '@', 'c'), 0, 0, nullptr);
}

void on_disk(const TempTree &tree, const Version &v)
{
    tree.file("disk/" + v.name, v.data);
    path_setfilemoddate(v.name.c_str(), tree.id("disk"), (uint64_t)v.date);
}

}  // namespace

TEST(CollectiveMerge, EntriesCompareWithTheirDiskCopies)
{
    TempTree tree;
    struct Case {
        Version device;
        bool disk;
        Version copy;
        long state, action;
    } cases[] = {
        {{"newer.txt", "new", 2000}, true, {"newer.txt", "old", 1000}, 2, 2},
        {{"older.txt", "old", 1000}, true, {"older.txt", "new", 2000}, 3, 2},
        {{"sized.txt", "short", 1500}, true, {"sized.txt", "longer", 1500}, 4, 2},
        {{"same.txt", "same", 1500}, true, {"same.txt", "same", 1500}, 5, 1},
        {{"alone.txt", "only", 1500}, false, {}, 1, 2},
    };
    std::vector<Version> entries;
    for (const Case &c : cases) {
        entries.push_back(c.device);
        if (c.disk)
            on_disk(tree, c.copy);
    }
    path_addsearchpath(tree.id("disk"), 0);
    t_xpcoll *x = collective_of(tree, entries, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(xpcoll_initmerge(x, 0), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device.name);
        t_xpcentry *e = xpcoll_getnamedentry(x, c.device.name.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(xpcentry_mergestate(e), c.state);
        EXPECT_EQ(xpcentry_mergeaction(e), c.action);
        EXPECT_EQ(xpcentry_isconflict(e), c.state >= 2 && c.state <= 4);
        if (c.disk) {
            EXPECT_EQ(e->disksize, c.copy.data.size());
            EXPECT_EQ(e->diskmoddate, c.copy.date);
        }
    }
    // The conflicts in entry order, counted again after each choice.
    EXPECT_EQ(xpcoll_numconflicts(x), 3);
    EXPECT_STREQ(xpcoll_getnthconflict(x, 2)->name->name, "sized.txt");
    EXPECT_EQ(xpcoll_getnthconflict(x, 3), nullptr);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(x), 0);
    xpcentry_setmergeaction(xpcoll_getnthconflict(x, 0), XPCENTRY_MERGE_UNKNOWN);
    xpcentry_setmergeaction(xpcoll_getnthconflict(x, 1), XPCENTRY_MERGE_USEDISK);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(x), 1);
    EXPECT_EQ(xpcoll_nummergeaction(x, XPCENTRY_MERGE_USEDISK), 1);
    EXPECT_EQ(xpcoll_nummergeaction(x, XPCENTRY_MERGE_USECOLLECTIVE), 1);
    xpcoll_free(x);
}

TEST(CollectiveMerge, TheMainEntryAndLowPriorityEntriesAreLeftAlone)
{
    TempTree tree;
    const Version main{"main.txt", "device", 2000}, copy{"main.txt", "disk", 1000};
    on_disk(tree, copy);
    path_addsearchpath(tree.id("disk"), 0);
    t_xpcoll *x = collective_of(tree, {main}, XPCENTRY_FLAG_MAIN);
    ASSERT_NE(x, nullptr);
    xpcoll_initmerge(x, 0);
    t_xpcentry *e = xpcoll_getentry(x, 0);
    EXPECT_EQ(xpcentry_mergeaction(e), XPCENTRY_MERGE_NOTHING);
    // Asked to merge the main entry too, it is compared like the others.
    xpcoll_initmerge(x, 1);
    EXPECT_EQ(xpcentry_mergeaction(e), XPCENTRY_MERGE_USECOLLECTIVE);
    xpcoll_free(x);

    t_xpcoll *low = collective_of(tree, {main, {"gone.txt", "x", 1}}, XPCENTRY_FLAG_LOWPRIORITY);
    ASSERT_NE(low, nullptr);
    xpcoll_getentry(low, 1)->flags |= XPCENTRY_FLAG_LOWPRIORITY;
    // A low-priority entry that differs keeps the disk's copy; one with no
    // disk copy is reported.
    EXPECT_EQ(xpcoll_initmerge(low, 0), 3);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getentry(low, 0)), XPCENTRY_MERGE_NOTHING);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getentry(low, 1)), XPCENTRY_MERGE_USECOLLECTIVE);
    xpcoll_free(low);
}
