// The asynchronous file worker: reads at a position that ends early, writes
// and lengths, callbacks before a waiting caller returns, strict queue
// order, the full ring refusing a request, and closes that happened before
// asyncfile_close.

#include "kiv/asyncfile.h"
#include "kiv/errors.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tests start from a data.bin of exactly 1500 bytes: opening the stream truncates what an earlier
// test left, and one test does cut the file to 10 bytes. The lengths and positions below are
// counted from that size.
class AsyncfileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(std::getenv("TMPDIR")) / "asyncfile";
        fs::create_directories(folder);
        std::ofstream(folder / "data.bin", std::ios::binary) << std::string(1500, 'd');
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
    }
    fs::path folder;
    short path = 0;
};

std::mutex g_order_mutex;
std::vector<uint64_t> g_order;

// Runs as a request's callback, outside the test's own flow, hence the lock. The position serves
// as the request's identity, so the test must give its requests distinct positions.
void record_order(t_asyncfile_params *p)
{
    std::lock_guard<std::mutex> lock(g_order_mutex);
    g_order.push_back(p->position);
}

// Points at a promise on the test's stack, which has to outlive the callback waiting on it.
std::promise<void> *g_release;
std::atomic<bool> g_blocked{false};

// Raises the flag before waiting, so the test can tell that the callback has been entered. A
// promise hands out its future once, so this callback suits one request per promise.
void block_worker(t_asyncfile_params *)
{
    g_blocked = true;
    g_release->get_future().wait();
}

std::atomic<bool> g_called{false};
void mark_called(t_asyncfile_params *) { g_called = true; }

}  // namespace

TEST_F(AsyncfileTest, ReadsWritesAndLengths)
{
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", path, READWRITE_PERM, 0, &f, 0), 0);
    std::vector<char> buf(1000);
    t_asyncfile_params p{};
    p.file = f;
    p.flags = ASYNCFILE_WAIT;
    p.count = 1000;
    p.position = 1000;
    p.buffer = buf.data();
    // The return value says that the request was taken; the outcome is in the parameters. Reading
    // 1000 bytes at 1000 of 1500 gives 500 bytes and the end-of-file code.
    ASSERT_EQ(asyncfile_read(&p), 0);
    EXPECT_EQ(p.count_done, 500u);
    EXPECT_EQ(p.result, KIV_FILEERR_EOF);

    p.buffer = const_cast<char *>("written");
    p.count = 7;
    // Writing 7 bytes exactly at the old end grows the file to 1507.
    p.position = 1500;
    ASSERT_EQ(asyncfile_write(&p), 0);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.count_done, 7u);
    uint64_t len = 0;
    EXPECT_EQ(asyncfile_geteof(f, &len), 0);
    EXPECT_EQ(len, 1507u);
    EXPECT_EQ(asyncfile_seteof(f, 10), 0);
    EXPECT_EQ(asyncfile_geteof(f, &len), 0);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(asyncfile_close(f), 0);
    EXPECT_EQ(fs::file_size(folder / "data.bin"), 10u);

    // f still holds the pointer of the closed file, so the null check shows that a failed create
    // resets it.
    EXPECT_NE(asyncfile_create("missing.bin", path, READ_PERM, 0, &f, 0), 0);
    EXPECT_EQ(f, nullptr);
    // Writing permissions create the file.
    ASSERT_EQ(asyncfile_create("new.bin", path, WRITE_PERM, 0, &f, 0), 0);
    EXPECT_TRUE(fs::exists(folder / "new.bin"));
    asyncfile_close(f);
}

TEST_F(AsyncfileTest, RequestsAreServedInOrderAndWaitersReturnAfterTheirCallback)
{
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", path, READ_PERM, 0, &f, 0), 0);
    g_order.clear();
    // Requests are queued by address and their results written back there, so the vector gets its
    // full size first and must not reallocate while they are pending.
    std::vector<t_asyncfile_params> ps(50);
    std::vector<std::vector<char>> bufs(50, std::vector<char>(10));
    for (size_t i = 0; i < ps.size(); ++i) {
        ps[i] = t_asyncfile_params{};
        ps[i].file = f;
        ps[i].count = 10;
        ps[i].position = i * 10;
        ps[i].buffer = bufs[i].data();
        ps[i].callback = record_order;
        ASSERT_EQ(asyncfile_read(&ps[i]), 0);
    }
    g_called = false;
    t_asyncfile_params last{};
    last.file = f;
    last.flags = ASYNCFILE_WAIT;
    last.request = ASYNCFILE_GETEOF;
    last.callback = mark_called;
    // Queued behind the 50 reads and waited for, so its return means that they are finished too
    // and g_order can be read without the lock. The length comes back in position.
    ASSERT_EQ(asyncfile_makerequest(&last), 0);
    EXPECT_TRUE(g_called);
    EXPECT_EQ(last.position, 1500u);
    ASSERT_EQ(g_order.size(), 50u);
    for (size_t i = 0; i < g_order.size(); ++i)
        EXPECT_EQ(g_order[i], i * 10);
    // Unknown codes and missing files answer -1 in the parameters.
    t_asyncfile_params odd{};
    odd.file = f;
    odd.flags = ASYNCFILE_WAIT;
    odd.request = 42;
    ASSERT_EQ(asyncfile_makerequest(&odd), 0);
    EXPECT_EQ(odd.result, -1);
    EXPECT_EQ(asyncfile_makerequest(nullptr), -1);
    asyncfile_close(f);
}

TEST_F(AsyncfileTest, AFullRingRefusesTheNextRequest)
{
    asyncfile_init();
    std::promise<void> release;
    g_release = &release;
    g_blocked = false;
    t_asyncfile_params blocker{};
    blocker.request = ASYNCFILE_GETEOF;
    blocker.callback = block_worker;
    ASSERT_EQ(asyncfile_makerequest(&blocker), 0);
    // From here on nothing is served until the promise is fulfilled, so the count of free slots
    // cannot shift while the ring is filled.
    while (!g_blocked)
        std::this_thread::yield();
    // The blocked request still holds its slot: 4095 more fit.
    std::vector<t_asyncfile_params> ps(ASYNCFILE_QUEUE_SIZE);
    for (int i = 0; i < ASYNCFILE_QUEUE_SIZE - 1; ++i) {
        ps[i] = t_asyncfile_params{};
        ps[i].request = ASYNCFILE_GETEOF;
        ASSERT_EQ(asyncfile_makerequest(&ps[i]), 0) << i;
    }
    ps.back() = t_asyncfile_params{};
    ps.back().request = ASYNCFILE_GETEOF;
    EXPECT_EQ(asyncfile_makerequest(&ps.back()), -1);
    release.set_value();
    t_asyncfile_params wait{};
    wait.flags = ASYNCFILE_WAIT;
    wait.request = ASYNCFILE_GETEOF;
    // Just after the release the ring may still be full, so a refusal is retried. Once accepted,
    // this request returns after all earlier ones, and the local parameters and promise can go.
    while (asyncfile_makerequest(&wait) == -1)
        std::this_thread::yield();
    EXPECT_EQ(ps[0].result, -1);  // no file
    EXPECT_EQ(ps[ASYNCFILE_QUEUE_SIZE - 2].result, -1);
}

TEST_F(AsyncfileTest, ClosingAClosedFileOnlyFreesTheRecord)
{
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", path, READ_PERM, 0, &f, 0), 0);
    t_asyncfile_params p{};
    p.file = f;
    p.flags = ASYNCFILE_WAIT;
    p.request = ASYNCFILE_CLOSE;
    ASSERT_EQ(asyncfile_makerequest(&p), 0);
    EXPECT_EQ(p.result, 0);
    // The close request drops the handle but leaves the record, so f can still be read and passed
    // on until asyncfile_close.
    EXPECT_EQ(f->fh, nullptr);
    // A read of a closed file answers -1.
    char buf[4];
    t_asyncfile_params r{};
    r.file = f;
    r.flags = ASYNCFILE_WAIT;
    r.count = 4;
    r.buffer = buf;
    ASSERT_EQ(asyncfile_read(&r), 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(asyncfile_close(f), 0);
}
