// The file database from one run to the next: the scan of a run is kept, and
// the next run reads again only the folders that changed; a query waits for
// the scan it needs; quitting stops a scan after the folder it is reading and
// leaves the database file whole, its log merged.

#include "kiv/filedb.h"

#include "kiv/object.h"
#include "support/temp_tree.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each test has a cache folder of its own, so the database file is its own;
// the database is closed around it, as a quit and a new start close it.
class FileDbLife : public testing::Test
{
protected:
    kivtest::TempTree cache, tree;
    std::string before;

    void SetUp() override
    {
        kivdb_close();
        const char *was = std::getenv("XDG_CACHE_HOME");
        before = was ? was : "";
        setenv("XDG_CACHE_HOME", cache.root.c_str(), 1);
    }
    void TearDown() override
    {
        kivdb_scanwatchprobe(nullptr);
        kivdb_close();
        if (before.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", before.c_str(), 1);
    }

    fs::path database() const { return cache.root / "kiv" / "kivdb-main.sqlite"; }

    // One run's scan of the tree, as a start queues the search path: the
    // folders it read and the folders it kept.
    std::pair<long, long> scanRun()
    {
        long read0 = 0, kept0 = 0, read1 = 0, kept1 = 0;
        kivdb_scanstatsprobe(&read0, &kept0);
        kivdb_watchfolder(tree.root.c_str());
        EXPECT_NE(kivdb_getdb(), nullptr);  // waits for the scan
        kivdb_scanstatsprobe(&read1, &kept1);
        return {read1 - read0, kept1 - kept0};
    }

    long rowsOf(const char *filename)
    {
        object *result = nullptr;
        std::string sql =
            "SELECT COUNT(*) FROM _things WHERE _filename = '" + std::string(filename) + "'";
        long n = -1;
        if (db_query_direct((object *)kivdb_getdb(), &result, sql.c_str()) == 0 && result)
            n = db_result_long(result, 0, 0);
        if (result)
            object_free(result);
        return n;
    }
};

// Folders set an hour back, as folders nobody has touched lately are: one
// changed in the last seconds is always read again.
void age(const fs::path &folder, std::chrono::minutes ago)
{
    fs::last_write_time(folder, fs::file_time_type::clock::now() - ago);
}

TEST_F(FileDbLife, ASecondRunKeepsWhatDidNotChangeAndReadsAChangedFolder)
{
    tree.file("a/one.kivpat", "{}");
    tree.file("b/two.wav", "RIFF");
    tree.file("b/c/three.kivpat", "{}");
    for (const char *folder : {"", "a", "b", "b/c"})
        age(tree.root / folder, std::chrono::minutes(60));

    EXPECT_EQ(scanRun(), std::make_pair(4L, 0L));
    EXPECT_EQ(rowsOf("three.kivpat"), 1);
    kivdb_close();
    EXPECT_TRUE(fs::exists(database()));
    EXPECT_FALSE(fs::exists(database().string() + "-wal"));

    // Nothing changed: nothing is read, every row is still there.
    EXPECT_EQ(scanRun(), std::make_pair(0L, 4L));
    EXPECT_EQ(rowsOf("one.kivpat"), 1);
    EXPECT_EQ(rowsOf("three.kivpat"), 1);
    kivdb_close();

    // A file added to one folder: that folder alone is read again.
    tree.file("b/four.kivpat", "{}");
    age(tree.root / "b", std::chrono::minutes(30));
    EXPECT_EQ(scanRun(), std::make_pair(1L, 3L));
    EXPECT_EQ(rowsOf("four.kivpat"), 1);
    EXPECT_EQ(rowsOf("two.wav"), 1);
}

// A folder changed moments ago may change again within the same tick of its
// clock: it is never kept on the strength of its time.
TEST_F(FileDbLife, AFolderChangedJustNowIsReadAgain)
{
    tree.file("fresh.kivpat", "{}");
    EXPECT_EQ(scanRun(), std::make_pair(1L, 0L));
    kivdb_close();
    EXPECT_EQ(scanRun(), std::make_pair(1L, 0L));
}

std::atomic<bool> g_entered{false}, g_released{false};

// The first folder's read holds until the test lets it go.
void hold_first(const char *)
{
    if (g_entered.exchange(true))
        return;
    for (int i = 0; i < 60000 && !g_released.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(FileDbLife, QuittingStopsTheScanAfterTheFolderItIsReading)
{
    for (int i = 0; i < 50; ++i)
        tree.file("f" + std::to_string(i) + "/x.kivpat", "{}");
    g_entered = g_released = false;
    kivdb_scanwatchprobe(hold_first);
    long read0 = 0, read1 = 0;
    kivdb_scanstatsprobe(&read0, nullptr);
    kivdb_watchfolder(tree.root.c_str());
    for (int i = 0; i < 60000 && !g_entered.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(g_entered.load());

    // A query waiting for the scan is let go by the quit; only then does the
    // folder being read end, so the scan can only stop by the quit's word.
    std::thread query([] {
        kivdb_getdb();
        g_released = true;
    });
    kivdb_close();
    query.join();
    kivdb_scanstatsprobe(&read1, nullptr);
    EXPECT_EQ(read1 - read0, 1);
    EXPECT_FALSE(fs::exists(database().string() + "-wal"));
}

}  // namespace
