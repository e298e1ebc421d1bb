// File watchers over a temporary folder: a burst of saves gives one
// "filechanged" a second after the last; a file watcher ignores its
// siblings while a folder watcher does not; a change within the same second
// and size is still seen; stop cancels a pending update; collective paths
// and missing files never start.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/filewatcher.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
    t_filewatcher *file = filewatcher_new(&owner->ob, path, "a.txt");
    t_filewatcher *dir = filewatcher_new(&owner->ob, path, "");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(dir, nullptr);
    filewatcher_start(file);
    filewatcher_start(dir);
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
