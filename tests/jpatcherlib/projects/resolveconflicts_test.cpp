// The conflicts window of a patcher loaded from a collective: one row per
// conflict with both versions, the action menu and its texts, the action
// chosen stored in the entry, unresolved rows in red, and the version text's
// size forms.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/dependencyviewer.h"
#include "kiv/fileops.h"
#include "kiv/jdataview.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kivtest::TempTree;

#include "kiv/patcherwindow.h"

namespace {

constexpr t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
constexpr t_fourcc kExternal = FOUR_CHAR_CODE('i', 'L', 'a', 'X');

std::string info(t_fourcc type, long date, uint64_t size)
{
    char text[512] = "?";
    resolveconflicts_infostr(type, date, size, text, sizeof text);
    return text;
}

std::string cell(object *viewer, const char *column, long row)
{
    char text[512] = "?";
    object_method(viewer, gensym("getcelltext"), gensym(column), (void *)row, text,
                  (void *)(long)sizeof text);
    return text;
}

std::vector<std::string> menu(object *viewer, long row)
{
    atom items[8];
    long count = 8, current = 0;
    char *enabled = nullptr;
    object_method(viewer, gensym("getcellmenu"), gensym("action"), (void *)row, &count, items,
                  &enabled, &current);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(atom_getsym(items + i)->name);
    return out;
}

long value(object *viewer, long row)
{
    atom v[2];
    long count = 2;
    object_method(viewer, gensym("getcellvalue"), gensym("action"), (void *)row, &count, v);
    return count == 1 ? (long)atom_getlong(v) : -1;
}

void choose(object *viewer, long row, long item)
{
    atom a;
    atom_setlong(&a, item);
    object_method(viewer, gensym("action_setvalue"), gensym("action"), (void *)row, (void *)1L, &a);
}

// Red and bold, else black and plain; the table asks with its own default,
// white, in the colour.
bool red(object *viewer, long row)
{
    t_jrgba c{1, 1, 1, 1};
    long style = 0, align = 0;
    object_method(viewer, gensym("getcelltextcolor"), gensym("action"), (void *)row, &c);
    object_method(viewer, gensym("getcelltextstyle"), gensym("action"), (void *)row, &style,
                  &align);
    if (c.red == 1 && c.green == 0 && c.blue == 0 && style == 1)
        return true;
    EXPECT_TRUE(c.red == 0 && c.green == 0 && c.blue == 0 && style == 0) << "neither red nor black";
    return false;
}

}  // namespace

TEST(ResolveConflicts, VersionTextsGiveTheSizeInWholeUnits)
{
    const std::string date = info(kExternal, 1000, 5);  // an external: the date alone
    ASSERT_FALSE(date.empty());
    struct Case {
        uint64_t size;
        const char *suffix;
    } cases[] = {{0, " - 0 bytes"},       {1023, " - 1023 bytes"}, {1024, " - 1 KB"},
                 {1048575, " - 1023 KB"}, {1048576, " - 1 MB"},    {5 * 1048576 + 7, " - 5 MB"}};
    for (const Case &c : cases)
        EXPECT_EQ(info(kText, 1000, c.size), date + c.suffix) << c.size;
}

TEST(ResolveConflicts, TheWindowListsConflictsAndStoresTheActionsChosen)
{
    TempTree tree;
    struct Version {
        const char *name, *data;
        long date;
    };
    const Version device[] = {
        {"newer.txt", "new", 2000}, {"same.txt", "same", 1500}, {"sized.txt", "short", 1500}};
    const Version disk[] = {
        {"newer.txt", "old", 1000}, {"same.txt", "same", 1500}, {"sized.txt", "longer", 1500}};
    for (const Version &v : disk) {
        tree.file(std::string("disk/") + v.name, v.data);
        path_setfilemoddate(v.name, tree.id("disk"), (uint64_t)v.date);
    }
    path_addsearchpath(tree.id("disk"), 0);
    t_xpcoll *x = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("device.kvf", tree.id(), &x), 0);
    for (const Version &v : device) {
        t_handle h = sysmem_newhandle((long)std::strlen(v.data));
        std::memcpy(*h, v.data, std::strlen(v.data));
        xpcoll_addhandle(x, h, v.name, kText, 0, 0, 0, v.date);
        sysmem_freehandle(h);
    }
    xpcoll_endwrite(x);
    t_xpcoll *coll =
        xpcoll_open("device.kvf", tree.id(), FOUR_CHAR_CODE('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_NE(coll, nullptr);

    // The patcher's own message opens the window, which compares the
    // entries with the disk first.
    patcherwindow_init();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object_attr_setobj(patcher, _sym_collective, (object *)coll);
    object_method(patcher, gensym("resolveconflicts"));
    object *controller = nullptr;
    ASSERT_EQ(object_obex_lookup(patcher, gensym("resolveconflicts_editor"), &controller), 0);
    ASSERT_NE(controller, nullptr);
    auto *viewer = (object *)object_method(controller, gensym("getviewer"));
    ASSERT_NE(viewer, nullptr);
    auto *dv = (t_jdataview *)object_attr_getobj(viewer, gensym("dv"));
    ASSERT_NE(dv, nullptr);

    // The unchanged file is no conflict.
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
    EXPECT_EQ(cell(viewer, "name", 1), "newer.txt");
    EXPECT_EQ(cell(viewer, "name", 2), "sized.txt");
    EXPECT_EQ(cell(viewer, "device", 1), info(kText, 2000, 3));
    EXPECT_EQ(cell(viewer, "disk", 2), info(kText, 1500, 6));
    EXPECT_EQ(cell(viewer, "name", 3), "");  // past the conflicts

    // The device copy is newer on row 1; on row 2 the dates are equal and
    // both read "Older".
    EXPECT_EQ(menu(viewer, 1),
              (std::vector<std::string>{"No Action", "\xE2\x86\x90 Use (Newer) Device Version",
                                        "Use (Older) Disk Version \xE2\x86\x92"}));
    EXPECT_EQ(menu(viewer, 2),
              (std::vector<std::string>{"No Action", "\xE2\x86\x90 Use (Older) Device Version",
                                        "Use (Older) Disk Version \xE2\x86\x92"}));

    // The default action, then each choice, as the entry holds it.
    EXPECT_EQ(cell(viewer, "action", 1), "\xE2\x86\x90 Use Device Version");
    EXPECT_EQ(value(viewer, 1), 1);
    EXPECT_FALSE(red(viewer, 1));
    struct Choice {
        long item, action, value;
        const char *text;
        bool red;
    } choices[] = {
        {2, XPCENTRY_MERGE_USEDISK, 2, "Use Disk Version \xE2\x86\x92", false},
        {0, XPCENTRY_MERGE_UNKNOWN, 0, "Choose...", true},
        {7, XPCENTRY_MERGE_UNKNOWN, 0, "Choose...", true},  // no such item: ignored
        {1, XPCENTRY_MERGE_USECOLLECTIVE, 1, "\xE2\x86\x90 Use Device Version", false},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.item);
        choose(viewer, 1, c.item);
        EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnthconflict(coll, 0)), c.action);
        EXPECT_EQ(value(viewer, 1), c.value);
        EXPECT_EQ(cell(viewer, "action", 1), c.text);
        EXPECT_EQ(red(viewer, 1), c.red);
    }

    // Shown again, the window keeps the choice for an unchanged disk copy;
    // a disk copy changed since gets the default action back.
    choose(viewer, 1, 2);
    choose(viewer, 2, 0);
    resolveconflicts_show(patcher);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnthconflict(coll, 0)), XPCENTRY_MERGE_USEDISK);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnthconflict(coll, 1)), XPCENTRY_MERGE_UNKNOWN);
    path_setfilemoddate("newer.txt", tree.id("disk"), 1200);
    resolveconflicts_show(patcher);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnthconflict(coll, 0)), XPCENTRY_MERGE_USECOLLECTIVE);
    EXPECT_EQ(cell(viewer, "disk", 1), info(kText, 1200, 3));
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnthconflict(coll, 1)), XPCENTRY_MERGE_UNKNOWN);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(coll), 1);

    // One console line per conflict.
    {
        kivtest::ConsoleCapture console;
        atom rv{};
        object_method_typed(controller, gensym("listconflicts"), 0, nullptr, &rv);
        EXPECT_TRUE(console.contains("conflict 2: sized.txt: device (" + info(kText, 1500, 5) +
                                     "), disk (" + info(kText, 1500, 6) + ")"));
    }

    // A disk copy changed to match: refreshing drops its row.
    xpcoll_getnthconflict(coll, 1)->disksize = 5;
    atom rv{};
    object_method_typed(controller, gensym("refreshconflicts"), 0, nullptr, &rv);
    EXPECT_EQ(jdataview_getnumrows(dv), 1);

    object_free(patcher);
    xpcoll_free(coll);
}
