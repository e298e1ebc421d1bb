// File watchers over a temporary folder: a burst of saves gives one
// "filechanged" a second after the last; a file watcher ignores its
// siblings while a folder watcher does not; a change within the same second
// and size is still seen; stop cancels a pending update; collective paths
// and missing files never start. On a clock the test moves: each kind of
// change to a watched file is reported once, and a file watcher's folder
// watch leaves the folder's entries unwatched.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/filewatcher.h"
#include "kiv/legacy.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "core/files/inotify_watches.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

struct Owner {
    object ob;
};

struct Call {
    std::string name;
    long path;
    clock_type::time_point when;
};
std::vector<Call> g_calls;

void owner_filechanged(Owner *, const char *name, long path)
{
    g_calls.push_back({name, path, clock_type::now()});
}

Owner *make_owner()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("filewatcher_test_owner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
        class_addmethod(c, kivtest::as_method(owner_filechanged), "filechanged", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return reinterpret_cast<Owner *>(object_alloc(c));
}

// Services the main thread's queue for a while.
void serve_for(std::chrono::milliseconds span)
{
    auto end = clock_type::now() + span;
    while (clock_type::now() < end) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void write_file(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

class FilewatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        folder = fs::path(std::getenv("TMPDIR")) / kivtest::unique_name("w");
        fs::create_directories(folder);
        write_file(folder / "a.txt", "one");
        write_file(folder / "b.txt", "one");
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
        owner = make_owner();
    }
    void TearDown() override { object_free(owner); }

    // A started watcher of the name in the test's folder, or null.
    t_filewatcher *started(const char *name)
    {
        t_filewatcher *w = filewatcher_new(&owner->ob, path, name);
        if (w)
            filewatcher_start(w);
        return w;
    }

    fs::path folder;
    short path = 0;
    Owner *owner = nullptr;
};

}  // namespace

TEST_F(FilewatcherTest, ABurstOfSavesGivesOneCallASecondAfterTheLast)
{
    t_filewatcher *w = filewatcher_new(&owner->ob, path, "a.txt");
    ASSERT_NE(w, nullptr);
    filewatcher_start(w);
    EXPECT_EQ(w->started, 1);
    auto last = clock_type::now();
    for (int i = 0; i < 3; ++i) {
        const auto before = clock_type::now();
        write_file(folder / "a.txt", "save " + std::to_string(i));
        // The saves make one burst only while each follows the one before
        // within the settling second; a machine that stalls this thread for
        // longer cannot show the burst at all.
        if (i > 0 && before - last >= std::chrono::milliseconds(900))
            GTEST_SKIP() << "this thread stalled for longer than the settling second";
        last = clock_type::now();
        if (i < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    serve_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].name, "a.txt");
    EXPECT_EQ(g_calls[0].path, path);
    EXPECT_GE(g_calls[0].when - last, std::chrono::milliseconds(800));

    // The same size within the same second is still a change.
    g_calls.clear();
    write_file(folder / "a.txt", "save X");
    serve_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(g_calls.size(), 1u);
    object_free(w);
}

TEST_F(FilewatcherTest, FileWatchersIgnoreSiblingsAndFolderWatchersDoNot)
{
    t_filewatcher *file = started("a.txt");
    t_filewatcher *dir = started("");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(dir, nullptr);
    write_file(folder / "b.txt", "sibling changed");
    serve_for(std::chrono::milliseconds(1800));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].name, "");
    object_free(file);
    object_free(dir);
}

TEST_F(FilewatcherTest, StopCancelsThePendingUpdateAndStartWatchesAgain)
{
    t_filewatcher *w = filewatcher_new(&owner->ob, path, "a.txt");
    filewatcher_start(w);
    write_file(folder / "a.txt", "changed before the stop");
    serve_for(std::chrono::milliseconds(300));
    filewatcher_stop(w);
    EXPECT_EQ(w->started, 0);
    serve_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(g_calls.empty());
    filewatcher_start(w);
    write_file(folder / "a.txt", "changed after the restart");
    serve_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(g_calls.size(), 1u);
    object_free(w);
}

TEST_F(FilewatcherTest, MissingFilesAndCollectivesNeverStart)
{
    kivtest::SystemLogCapture log;
    t_filewatcher *missing = filewatcher_new(&owner->ob, path, "nothere.txt");
    ASSERT_NE(missing, nullptr);
    filewatcher_start(missing);
    EXPECT_EQ(missing->started, 0);
    EXPECT_NE(log.text().find("filewatcher_start: file ["), std::string::npos);
    EXPECT_NE(log.text().find("nothere.txt] doesn't appear to exist"), std::string::npos);
    t_filewatcher *coll = filewatcher_new(&owner->ob, 12, "a.txt");
    ASSERT_NE(coll, nullptr);
    filewatcher_start(coll);
    EXPECT_EQ(coll->started, 0);
    write_file(folder / "nothere.txt", "now it exists");
    serve_for(std::chrono::milliseconds(1300));
    EXPECT_TRUE(g_calls.empty());
    object_free(missing);
    object_free(coll);
}

TEST_F(FilewatcherTest, ANamedSubfolderIsWatchedAsAFolder)
{
    fs::create_directories(folder / "sub");
    t_filewatcher *w = filewatcher_new(&owner->ob, path, "sub");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->name, "");
    EXPECT_NE(w->path, path);
    filewatcher_start(w);
    write_file(folder / "sub" / "new.txt", "x");
    serve_for(std::chrono::milliseconds(1800));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].path, w->path);
    object_free(w);
}

namespace {

// The watchers' settling on a clock the test moves, and a fence: a change
// in a folder of its own that a folder watcher reports. The thread reads
// every watch's events in the order they happened, so once the fence's call
// has come, each change made before it was read, and the burst it made was
// settled in the same pass or an earlier one.
class DrivenWatchTest : public FilewatcherTest
{
protected:
    void SetUp() override
    {
        FilewatcherTest::SetUp();
        fences = fs::path(std::getenv("TMPDIR")) / kivtest::unique_name("fence");
        fs::create_directories(fences);
        write_file(fences / "tick", "");
        short fence_path = 0;
        ASSERT_EQ(path_fromnativefolder(fences.c_str(), &fence_path), 0);
        filewatcher_clockprobe(1);
        fence_watcher = filewatcher_new(&owner->ob, fence_path, "");
        ASSERT_NE(fence_watcher, nullptr);
        filewatcher_start(fence_watcher);
    }
    void TearDown() override
    {
        object_free(fence_watcher);
        filewatcher_clockprobe(0);
        FilewatcherTest::TearDown();
    }

    long calls_for(const std::string &name) const
    {
        return std::count_if(g_calls.begin(), g_calls.end(),
                             [&](const Call &c) { return c.name == name; });
    }

    // Twice: the second fence's call comes from a pass after the one that
    // settled the first, so every update set by then has run.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            const long before = calls_for("");
            write_file(fences / "tick", std::string(++ticks, 'x'));
            // The bound only keeps a broken watcher from hanging the run.
            const auto give_up = clock_type::now() + std::chrono::seconds(60);
            while (calls_for("") == before && clock_type::now() < give_up) {
                filewatcher_advanceprobe(250000000);
                sched_dequeue();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_GT(calls_for(""), before) << "the fence's change was never reported";
        }
        sched_dequeue();
    }

    fs::path fences;
    t_filewatcher *fence_watcher = nullptr;
    int ticks = 0;
};

using kivtest::inotify_watches;
using kivtest::watch_mask;

// Events the kernel can report for a folder's entries: a watch for any of
// them makes it mark every entry of the folder.
constexpr uint32_t kEntryEvents =
    IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_OPEN;

}  // namespace

TEST_F(DrivenWatchTest, EveryKindOfChangeToAWatchedFileIsReportedOnce)
{
    int step = 0;
    // Each write has a size of its own, so that two within the file system's
    // timestamp grain still differ.
    auto content = [&] { return std::string((size_t)++step * 3, 'c'); };
    auto in_place = [&] { write_file(folder / "a.txt", content()); };
    auto saved_beside = [&] {
        write_file(folder / "a.txt.new", content());
        fs::rename(folder / "a.txt.new", folder / "a.txt");
    };
    auto dated = [&] {
        fs::last_write_time(folder / "a.txt",
                            fs::last_write_time(folder / "a.txt") - std::chrono::hours(++step));
    };
    auto deleted = [&] { fs::remove(folder / "a.txt"); };
    auto made = [&] { write_file(folder / "a.txt", content()); };
    auto remade = [&] {
        fs::remove(folder / "a.txt");
        write_file(folder / "a.txt", content());
    };
    auto renamed_away = [&] { fs::rename(folder / "a.txt", folder / "moved.txt"); };
    auto moved_written = [&] { write_file(folder / "moved.txt", content()); };
    auto sibling = [&] { write_file(folder / "b.txt", content()); };

    struct Step {
        std::function<void()> change;
        long calls;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"written in place", {{in_place, 1}, {in_place, 1}}},
        {"modification date set", {{dated, 1}}},
        {"replaced by a save beside it", {{saved_beside, 1}, {in_place, 1}, {saved_beside, 1}}},
        {"deleted and made again at once", {{remade, 1}, {in_place, 1}}},
        {"deleted, then made", {{deleted, 1}, {made, 1}, {in_place, 1}}},
        {"renamed away, then made", {{renamed_away, 1}, {moved_written, 0}, {made, 1}}},
        {"a sibling written", {{sibling, 0}, {in_place, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(folder / "a.txt", "start");
        fs::remove(folder / "moved.txt");
        t_filewatcher *w = started("a.txt");
        ASSERT_NE(w, nullptr);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const long before = calls_for("a.txt");
            c.steps[i].change();
            settle();
            EXPECT_EQ(calls_for("a.txt") - before, c.steps[i].calls);
        }
        object_free(w);
    }
}

TEST_F(DrivenWatchTest, AFileWatcherLeavesTheFolderEntriesUnwatched)
{
    t_filewatcher *w = started("a.txt");
    ASSERT_NE(w, nullptr);
    const uint32_t folder_mask = watch_mask(folder);
    EXPECT_NE(folder_mask & IN_CREATE, 0u);
    EXPECT_NE(folder_mask & IN_MOVED_TO, 0u);
    EXPECT_EQ(folder_mask & kEntryEvents, 0u) << std::hex << folder_mask;
    EXPECT_NE(watch_mask(folder / "a.txt") & IN_MODIFY, 0u);

    // A save beside it moves the watch to the new file; the old one's ends.
    struct stat old {
    };
    ASSERT_EQ(stat((folder / "a.txt").c_str(), &old), 0);
    write_file(folder / "a.txt.new", "saved");
    fs::rename(folder / "a.txt.new", folder / "a.txt");
    settle();
    EXPECT_NE(watch_mask(folder / "a.txt") & IN_MODIFY, 0u);
    const auto watches = inotify_watches();
    EXPECT_EQ(std::count_if(watches.begin(), watches.end(),
                            [&](const auto &watch) { return watch.first == old.st_ino; }),
              0);

    // A folder watcher of the same folder still sees its entries change.
    t_filewatcher *dir = started("");
    ASSERT_NE(dir, nullptr);
    EXPECT_NE(watch_mask(folder) & IN_CLOSE_WRITE, 0u);
    object_free(dir);

    // Stopped, the watcher leaves no watch behind.
    filewatcher_stop(w);
    EXPECT_EQ(watch_mask(folder), 0u);
    EXPECT_EQ(watch_mask(folder / "a.txt"), 0u);
    object_free(w);
}

// Quitting ends every watch, so the process's exit does not wait on the
// kernel to take them down; a watcher started after a new start watches again.
TEST_F(DrivenWatchTest, QuittingEndsEveryWatch)
{
    t_filewatcher *file = started("a.txt");
    t_filewatcher *dir = started("");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(watch_mask(folder / "a.txt"), 0u);
    quittask_exec();
    EXPECT_EQ(watch_mask(folder), 0u);
    EXPECT_EQ(watch_mask(folder / "a.txt"), 0u);
    filewatcher_stop(file);  // stopping afterwards is harmless
    t_filewatcher *again = started("a.txt");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(watch_mask(folder / "a.txt") & IN_MODIFY, 0u);
    object_free(again);
    object_free(dir);
    object_free(file);
}

TEST_F(DrivenWatchTest, WatchersOfOneFileShareItsWatchThroughASave)
{
    t_filewatcher *first = started("a.txt");
    t_filewatcher *second = started("a.txt");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    write_file(folder / "a.txt.new", "saved beside");
    fs::rename(folder / "a.txt.new", folder / "a.txt");
    settle();
    EXPECT_EQ(calls_for("a.txt"), 2);

    // The one left keeps the new file's watch.
    object_free(first);
    EXPECT_NE(watch_mask(folder / "a.txt") & IN_MODIFY, 0u);
    write_file(folder / "a.txt", "written in place");
    settle();
    EXPECT_EQ(calls_for("a.txt"), 3);
    object_free(second);
    EXPECT_EQ(watch_mask(folder / "a.txt"), 0u);
}
