// The cache manager: its object and the deferred rewrite of the record, and
// the purge of entries unused for 30 days. The record is read once per
// process, at first use, so the purge test prepares it before any use and
// skips when another test in the same process got there first (ctest runs
// each test in a process of its own).

#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/kivcache.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path cache_folder()
{
    return fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" / "Cache";
}

std::string read_text(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls at the scheduler's own reading of the time (other tests in this
// process may have moved it ahead of the timer's) and services the queue
// until the file shows up; the timer thread may have run the clock already,
// so either path gets it written. Bounded so that a fault fails the test
// instead of hanging it.
void poll_and_service()
{
    double now = 0;
    clock_getftime(&now);
    now += 1;
    sched_takepoll(1, &now);
    sched_dequeue();
}

bool serviced_until_exists(const fs::path &p)
{
    for (int i = 0; i < 500 && !fs::exists(p); ++i) {
        poll_and_service();
        if (!fs::exists(p))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(p);
}

}  // namespace

TEST(CacheManager, TheClockHasTheQueueWriteTheRecordAgain)
{
    kivcache_usefile("frame.png", 0, nullptr);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("kivcache")), nullptr);
    fs::path info = cache_folder() / "cacheinfo.json";
    ASSERT_TRUE(fs::exists(info));

    // The use armed the clock: the record comes back from the queue.
    fs::remove(info);
    ASSERT_TRUE(serviced_until_exists(info));
    EXPECT_NE(read_text(info).find("\"frame.png\""), std::string::npos);

    // Starting the clock alone writes it too.
    for (int i = 0; i < 5; ++i)
        poll_and_service();
    fs::remove(info);
    kivcache_startclock();
    ASSERT_TRUE(serviced_until_exists(info));
    EXPECT_NE(read_text(info).find("\"frame.png\""), std::string::npos);
}

TEST(CacheManager, PurgeForgetsAndDeletesWhatWentUnusedFor30Days)
{
    fs::path folder = cache_folder();
    if (fs::exists(folder))
        GTEST_SKIP() << "the cache record was read already in this process";
    fs::create_directories(folder);
    long long now = (long long)time(nullptr);
    long long day = 86400;
    std::ofstream(folder / "old.png") << "x";
    std::ofstream(folder / "recent.png") << "x";
    fs::path outside = folder.parent_path() / "outside";
    std::ofstream(outside) << "keep";
    std::ofstream(folder / "cacheinfo.json")
        << "{ \"old.png\" : { \"last_accessed\" : " << now - 31 * day << " },"
        << " \"recent.png\" : { \"last_accessed\" : " << now - 29 * day << " },"
        << " \"nodate.png\" : { },"
        << " \"../outside\" : { \"last_accessed\" : 1 } }";

    EXPECT_EQ(kivcache_checkfile("old.png", 0, nullptr), 1);
    kivcache_purge();

    EXPECT_EQ(kivcache_checkfile("old.png", 0, nullptr), 0);
    EXPECT_EQ(kivcache_checkfile("nodate.png", 0, nullptr), 0);
    EXPECT_EQ(kivcache_checkfile("../outside", 0, nullptr), 0);
    EXPECT_EQ(kivcache_checkfile("recent.png", 0, nullptr), 1);
    EXPECT_FALSE(fs::exists(folder / "old.png"));
    EXPECT_TRUE(fs::exists(folder / "recent.png"));
    // A name that is not a plain name inside the folder never becomes a path.
    EXPECT_TRUE(fs::exists(outside));
    std::string text = read_text(folder / "cacheinfo.json");
    EXPECT_EQ(text.find("old.png"), std::string::npos);
    EXPECT_NE(text.find("recent.png"), std::string::npos);
}
