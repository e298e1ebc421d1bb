// Named semaphores, shared memory, process services and the process watcher,
// across real processes: a forked child shares a region and a semaphore with
// the test, and watchers report launched and forked children ending.

#include "kiv/syssem.h"
#include "kiv/sysshmem.h"
#include "kiv/sysprocess.h"
#include "kiv/attribute_access.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process id keeps apart the names of test runs going on at the same time. The leading slash
// is part of the name but not of the file name, so the tests drop it with substr(1) for paths
// under /dev/shm.
std::string unique(const char *what)
{
    return std::string("/kivtest-") + what + "-" + std::to_string(getpid());
}

bool wait_for(const std::atomic<int> &flag, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Read once more after the loop, so a callback that lands just at the deadline still counts.
    return flag != 0;
}

TEST(SysSem, CreateReplacesOurOwnAndTryWaitDoesNotBlock)
{
    std::string name = unique("sem");
    t_syssem a = nullptr, b = nullptr;
    ASSERT_EQ(syssem_create(&a, name.c_str(), 0, 2), 0);
    struct stat st;
    // On Linux, glibc keeps a named semaphore as a file in /dev/shm with "sem." before its name,
    // so its permissions can be read there.
    ASSERT_EQ(stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else may use it
    // A fresh one of the same name starts at its own value.
    ASSERT_EQ(syssem_create(&b, name.c_str(), 0, 0), 0);
    // The first semaphore was made with 2. If the second had opened that one instead of replacing
    // it, this call would succeed.
    EXPECT_EQ(syssem_trywait(b), -1);
    EXPECT_EQ(syssem_post(b), 0);
    EXPECT_EQ(syssem_trywait(b), 0);
    EXPECT_EQ(syssem_trywait(b), -1);
    EXPECT_EQ(syssem_trywait(a), 0);  // the old handle still counts on its own
    EXPECT_EQ(syssem_close(a), 0);
    EXPECT_EQ(syssem_close(b), 0);
    EXPECT_EQ(syssem_close(nullptr), 0);
    EXPECT_EQ(syssem_post(nullptr), -1);
    EXPECT_EQ(syssem_create(nullptr, name.c_str(), 0, 0), -1);
    EXPECT_EQ(syssem_create(&a, "a/b", 0, 0), -1);
    // The variable still held the closed handle, so null shows that the refused create cleared it.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(syssem_open(&a, unique("nosuch").c_str(), 0), -1);
    std::string path = "/dev/shm/sem." + name.substr(1);
    unlink(path.c_str());
}

TEST(SysShmem, TwoProcessesShareRegionAndSemaphore)
{
    std::string region = unique("shm"), ready = unique("ready");
    t_sysshmem shm = nullptr;
    t_syssem sem = nullptr;
    ASSERT_EQ(sysshmem_alloc(&shm, region.c_str(), 4096, 0), 0);
    ASSERT_EQ(syssem_create(&sem, ready.c_str(), 0, 0), 0);
    EXPECT_EQ(sysshmem_getsize(shm), 4096u);
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm/" + region.substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // The region and semaphore exist before the fork, so the child can open both by name.
    pid_t pid = fork();
    if (pid == 0) {
        // The child touches only the platform-level calls.
        t_sysshmem mine = nullptr;
        t_syssem go = nullptr;
        // The child reports trouble through its exit status, because a failed test macro there
        // would not reach the parent. It leaves with _exit so that it does not go on to run the
        // remaining tests.
        if (sysshmem_open(&mine, region.c_str(), 0) != 0 || sysshmem_getsize(mine) != 4096 ||
            syssem_open(&go, ready.c_str(), 0) != 0)
            _exit(2);
        char *p = (char *)sysshmem_getptr(mine);
        // The text takes 15 bytes with its terminator, so it ends within the 4096 bytes. It is
        // written before the post, which tells the parent that it is there.
        strcpy(p + 4000, "from the child");
        syssem_post(go);
        syssem_close(go);
        sysshmem_close(mine);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    long got = -1;
    // Polling up to a deadline, instead of a blocking wait, keeps a child that failed early from
    // hanging the test.
    while ((got = syssem_trywait(sem)) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int status = 0;
    // A child that never signalled may still be running, and without the kill waitpid could block
    // forever.
    if (got != 0)
        kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_STREQ((char *)sysshmem_getptr(shm) + 4000, "from the child");
    // Read-only opens map for reading.
    t_sysshmem ro = nullptr;
    ASSERT_EQ(sysshmem_open(&ro, region.c_str(), SYSSHMEM_FLAGS_READONLY), 0);
    EXPECT_STREQ((char *)sysshmem_getptr(ro) + 4000, "from the child");
    EXPECT_EQ(sysshmem_close(ro), 0);
    EXPECT_EQ(sysshmem_close(shm), 0);
    // Closing null is an error here, whereas syssem_close accepts it with 0.
    EXPECT_EQ(sysshmem_close(nullptr), -1);
    EXPECT_EQ(sysshmem_open(&ro, unique("nosuch").c_str(), 0), -1);
    EXPECT_EQ(ro, nullptr);
    syssem_close(sem);
    unlink(("/dev/shm/" + region.substr(1)).c_str());
    unlink(("/dev/shm/sem." + ready.substr(1)).c_str());
}

TEST(SysProcess, ThisProcessIsKnown)
{
    t_procid me = sysprocess_getcurrentid();
    EXPECT_EQ(me, (t_procid)getpid());
    EXPECT_EQ(sysprocess_isrunning(me), 1);
    EXPECT_NE(sysprocess_fitsarch(me), 0);
    char *path = nullptr;
    ASSERT_EQ(sysprocess_getpath(me, &path), 0);
    // Another process may run the same program, so the test asks only for some id, not for its
    // own.
    EXPECT_EQ(sysprocess_getid(path) != 0, true);
    sysmem_freeptr(path);
    EXPECT_EQ(sysprocess_getpath(me, nullptr), -1);
    EXPECT_EQ(sysprocess_getid("/no/such/file"), 0);
    EXPECT_EQ(sysprocess_activate(me), 0);
}

struct Heard {
    // Atomic because the watcher calls back from a thread of its own while the test polls.
    std::atomic<int> calls{0};
    std::atomic<long> status{-1};
};

void heard(void *arg, long status)
{
    auto *h = (Heard *)arg;
    // Stored before the count is raised, so a test that has seen the call also reads the status
    // that came with it.
    h->status = status;
    ++h->calls;
}

TEST(SysProcessWatcher, ReportsAForkedChildsExit)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The delay leaves time to set up the watcher and see that it has not called yet.
        usleep(200 * 1000);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    Heard h;
    void *w = sysprocesswatcher_new(pid, heard, &h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, gensym("pid")), pid);
    EXPECT_EQ(h.calls, 0);
    // The child ends as a zombie of ours until reaped; it no longer runs.
    EXPECT_TRUE(wait_for(h.calls, 10000));
    EXPECT_EQ(h.status, 0);
    object_free(w);
    EXPECT_EQ(h.calls, 1);
    // Reaped only now, so the watcher had to notice the end while the child was still a zombie.
    waitpid(pid, nullptr, 0);
}

TEST(SysProcessWatcher, LaunchedProcessIsWatchedToItsEnd)
{
    t_procid pid = sysprocess_launch("/bin/sleep", "0.2");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sysprocess_isrunning(pid), 1);
    Heard h;
    void *w = sysprocesswatcher_new(pid, heard, &h);
    EXPECT_TRUE(wait_for(h.calls, 10000));
    object_free(w);
    EXPECT_EQ(sysprocess_isrunning(pid), 0);
    EXPECT_EQ(sysprocess_launch("/no/such/program", ""), 0);
}

TEST(SysProcessWatcher, GoneAtOnceOrStoppedFirst)
{
    // No such process: called back at once, from the watcher's thread.
    Heard gone;
    void *w = sysprocesswatcher_new(0x3fffffff, heard, &gone);
    // The short limit of 50 ms is what tests that the call comes at once.
    EXPECT_TRUE(wait_for(gone.calls, 50));
    object_free(w);
    // A watcher freed before its process ends never calls back.
    Heard stopped;
    // This process cannot end while the test runs, so any call would be a false report.
    w = sysprocesswatcher_new(getpid(), heard, &stopped);
    object_free(w);
    // Gives a late callback time to arrive while the counter still exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(stopped.calls, 0);
}

TEST(SysProcess, LaunchSplitsArgumentsAtSpaces)
{
    // A run of spaces separates only once, but an empty text still passes one empty argument, and
    // a space at the end adds an empty one after "a".
    struct Case {
        const char *text;
        const char *expected;  // the arguments, each followed by '|'
    } cases[] = {
        {"a b", "a|b|"},
        {"a   b", "a|b|"},
        {"", "|"},
        {"a ", "a||"},
    };
    std::string out = std::string(getenv("TMPDIR")) + "/args";
    std::string script = std::string(getenv("TMPDIR")) + "/printargs";
    FILE *f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The doubled percent sign leaves %s for the shell's own printf. The bar after each argument
    // makes empty ones visible in the output file.
    fprintf(f, "#!/bin/sh\nfor a in \"$@\"; do printf '%%s|' \"$a\"; done > '%s'\n", out.c_str());
    // Closed before the launch, since Linux refuses to execute a file that is open for writing.
    fclose(f);
    chmod(script.c_str(), 0700);
    for (const Case &c : cases) {
        // Removes the previous case's output, so that a script that never ran cannot pass on old
        // text.
        unlink(out.c_str());
        t_procid pid = sysprocess_launch(script.c_str(), c.text);
        ASSERT_GT(pid, 0) << c.text;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The file is complete only once the script has ended, so it is read after that.
        while (sysprocess_isrunning(pid) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        FILE *r = fopen(out.c_str(), "r");
        ASSERT_NE(r, nullptr) << c.text;
        char buf[256] = {0};
        size_t n = fread(buf, 1, sizeof buf - 1, r);
        fclose(r);
        EXPECT_EQ(std::string(buf, n), c.expected) << "\"" << c.text << "\"";
    }
}

}  // namespace
