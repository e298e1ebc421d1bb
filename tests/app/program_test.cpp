// The program runs headless on a machine without a display, prints the
// console to standard output, opens the patchers and message-text documents
// its command line names and runs until it is told to quit or gets SIGINT or SIGTERM;
// then it shuts down cleanly (exit 0, which under the sanitizers also means
// no leak).

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/collective.h"
#include "kiv/path.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "jpatcherlib/display_support.h"
#include "support/program_run.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kivtest::ProgramRun;
using kivtest::runUntilSignal;

TEST(Program, SignalsEndTheHeadlessRunCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        ProgramRun run = runUntilSignal("--headless", signal);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("Kiv Version 7.0.1 (57afb55) (64-bit linux)\n"), std::string::npos)
            << run.out;
    }
}

// A signal that is already there when the program starts, before its
// toolkit can take a quit request, still ends the run once start-up is done.
TEST(Program, ASignalBeforeStartUpEndsTheHeadlessRunCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        ProgramRun run = kivtest::runWatched(
            "--headless", "", KIV_PROGRAM_PATH, 120,
            [](pid_t, const std::string &) { return true; }, signal);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
        EXPECT_NE(run.out.find("Kiv Version 7.0.1"), std::string::npos) << run.out;
    }
}

TEST(Program, CommandLineDocumentsMessageTheKernel)
{
    const char *tmp = getenv("TMPDIR");
    std::string file = std::string(tmp ? tmp : "/tmp") + "/tour.txt";
    std::ofstream(file) << "kiv test2floats 1.5 2.25;\nkiv system linux goto 1 1 2000;\n"
                           "kiv system macintosh test2floats 9 9;\n";
    ProgramRun run = runUntilSignal("--headless '" + file + "'", SIGTERM);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("f1=1.500000, f2=2.250000\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("f1=9.000000"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("unable to open"), std::string::npos) << run.out;
}

TEST(Program, PatchersOpenInOrderAndBadFilesGiveOneLineEach)
{
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp");
    std::ofstream(dir + "/bad.kivpat") << "{ \"patcher\" : { \"boxes\" : [ ";
    std::ofstream(dir + "/picture.png") << "\x89PNG\r\n";
    std::ofstream(dir + "/end.txt") << "kiv quit;\n";
    std::string data = std::string(KIV_TEST_DATA) + "/patchers/";
    ProgramRun run = runUntilSignal("--headless '" + data + "subpatcher.kivpat' '" + dir +
                                        "/bad.kivpat' '" + dir + "/picture.png' missing.kivpat '" +
                                        data + "subpatcher.kivpat' '" + dir + "/end.txt'",
                                    0);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    // Each patcher reports its missing class and prints its sum; the bad
    // files get one line each and the files after them still open.
    size_t first = run.out.find("newobj: frobnicate: No such object\nsum: 42\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    size_t second = run.out.find("newobj: frobnicate: No such object\nsum: 42\n", first + 1);
    EXPECT_NE(second, std::string::npos) << run.out;
    for (const char *line :
         {"error parsing patcher file bad.kivpat: ", "picture.png: can't open this kind of file\n",
          "Kiv: unable to open missing.kivpat\n"}) {
        size_t at = run.out.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << run.out;
        EXPECT_LT(at, second) << line;
    }
}

TEST(Program, TheExamplesComputePrintAndQuit)
{
    std::string examples = std::string(KIV_TEST_DATA) + "/../../examples/";
    std::string quit = std::string(KIV_TEST_DATA) + "/../../app/quit.kivpat";
    ProgramRun run =
        runUntilSignal("--headless '" + examples + "arithmetic.kivpat' '" + examples +
                           "average.kivpat' '" + examples + "abstraction.kivpat' '" + quit + "'",
                       0);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("product: 42\ndifference: 6\naverage: 5.000000\ntripled: 21\n"
                           "tenfold: 70\n"),
              std::string::npos)
        << run.out;
}

// The clocks of objects in an opened patcher fire: loadbang starts a "seq"
// that plays three notes 30 ms apart from its score file; each byte is
// printed as it plays, and the sequence's end quits the program.
TEST(Program, TimedObjectsInAnOpenedPatcherPlayAndEndTheRun)
{
    const char *tmp = getenv("TMPDIR");
    const std::string folder = std::string(tmp ? tmp : "/tmp");
    std::ofstream(folder + "/score.txt") << "0 144 60 64;\n30 144 62 64;\n60 144 64 64;\n";
    const std::string file = folder + "/timed.kivpat";
    auto box = [](int id, const char *cls, const char *text) {
        return std::string(R"({"box":{"kivclass":")") + cls + R"(","id":"obj-)" +
               std::to_string(id) + R"(","text":")" + text + R"("}})";
    };
    auto line = [](int from, int outlet, int to) {
        return R"({"patchline":{"source":["obj-)" + std::to_string(from) + "\"," +
               std::to_string(outlet) + R"(],"destination":["obj-)" + std::to_string(to) +
               R"(",0]}})";
    };
    std::ofstream(file) << R"({"patcher":{"fileversion":1,"boxes":[)" +
                               box(1, "newobj", "loadbang") + "," +
                               box(2, "newobj", "seq score.txt") + "," +
                               box(3, "newobj", "print note") + "," +
                               box(4, "message", "; kiv quit") + R"(],"lines":[)" + line(1, 0, 2) +
                               "," + line(2, 0, 3) + "," + line(2, 1, 4) + "]}}";
    ProgramRun run = runUntilSignal("--headless '" + file + "'", 0);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    std::string notes;
    for (size_t at = run.out.find("note: "); at != std::string::npos;
         at = run.out.find("note: ", at + 1))
        notes += run.out.substr(at + 6, run.out.find('\n', at) - at - 6) + " ";
    EXPECT_EQ(notes, "144 60 64 144 62 64 144 64 64 ") << run.out;
}

// A run maps the audio framework only once it makes a signal box: the
// loader's own account of what it loads (LD_DEBUG) names the framework for a
// patcher with a box of any one of the framework's classes, which is made,
// and not for a run that only quits.
TEST(Program, TheAudioFrameworkIsLoadedByTheFirstSignalBox)
{
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp");
    std::ofstream(dir + "/end.txt") << "kiv quit;\n";
    auto run = [&](const std::string &documents) {
        return kivtest::runWatched("--headless " + documents + "'" + dir + "/end.txt'",
                                   "LD_DEBUG=files", KIV_PROGRAM_PATH, 120,
                                   [](pid_t, const std::string &) { return false; });
    };
    ProgramRun quit = run("");
    ASSERT_TRUE(WIFEXITED(quit.status)) << quit.out;
    EXPECT_EQ(WEXITSTATUS(quit.status), 0) << quit.out;
    ASSERT_NE(quit.out.find("libkiv.so"), std::string::npos) << "the loader reports its files";
    EXPECT_EQ(quit.out.find("KivAudioAPI"), std::string::npos) << quit.out;

    for (const char *box :
         {"noise~", "cycle~ 440", "capture~ 64", "sfplay~", "dac~", "snapshot~"}) {
        std::ofstream(dir + "/signal.kivpat")
            << "{ \"patcher\" : { \"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", "
               "\"text\" : \""
            << box << "\" } } ] } }\n";
        ProgramRun signal = run("'" + dir + "/signal.kivpat' ");
        ASSERT_TRUE(WIFEXITED(signal.status)) << box << signal.out;
        EXPECT_EQ(WEXITSTATUS(signal.status), 0) << box << signal.out;
        EXPECT_NE(signal.out.find("KivAudioAPI"), std::string::npos) << box << signal.out;
        EXPECT_EQ(signal.out.find("No such object"), std::string::npos) << box << signal.out;
    }
}

TEST(Program, MissingDocumentIsReported)
{
    ProgramRun run = runUntilSignal("--headless no-such-file.txt", SIGTERM);
    EXPECT_NE(run.out.find("Kiv: unable to open no-such-file.txt"), std::string::npos) << run.out;
}

TEST(Program, SwitchesAreNeverTakenAsFiles)
{
    ProgramRun run = runUntilSignal("--headless -foo --bar", SIGTERM);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.out.find("unable to open"), std::string::npos) << run.out;
}

TEST(Program, TheKivReceiverEndsTheRunWhenToldToQuit)
{
    const char *tmp = getenv("TMPDIR");
    std::string file = std::string(tmp ? tmp : "/tmp") + "/quit.txt";
    std::ofstream(file) << "kiv test2floats 3 4;\nkiv quit;\n";
    ProgramRun run = runUntilSignal("--headless '" + file + "'", 0);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("f1=3.000000, f2=4.000000\n"), std::string::npos) << run.out;
}

// A copy of the built program with its lib/ and share/ folders (an
// installation somewhere else) trusts the pages of its own reference folder:
// a "kiv:" link on one, shown in a web page box, reaches the "kiv" receiver
// (here "quit", so the run ends by itself). Not in the thread-checked set:
// the web engine's own libraries are not built for the checker.
TEST(InstalledCopy, AReferencePageOfItsOwnTalksToKiv)
{
    if (!kivtest::with_display())
        return;
    namespace fs = std::filesystem;
    const fs::path build = fs::path(KIV_PROGRAM_PATH).parent_path().parent_path();
    // Beside the build, so that the copy can be made of hard links.
    const fs::path copy = build / ("installed-" + std::to_string(getpid()));
    struct Remove {
        fs::path at;
        ~Remove() { fs::remove_all(at); }
    } remove{copy};
    std::error_code ec;
    for (const char *folder : {"bin", "lib", "share"}) {
        fs::create_directories(copy / folder);
        fs::copy(build / folder, copy / folder,
                 fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
        if (ec)
            GTEST_SKIP() << "no hard links here: " << ec.message();
    }
    const fs::path page = copy / "share" / "kiv" / "unibrowser" / "docs" / "ref" / "link.html";
    std::ofstream(page) << "<html><head><title>Link</title></head><body>"
                           "<a id='l' href='kiv:quit/1'>quit</a><script>"
                           "setTimeout(function () { document.getElementById('l').click(); }, "
                           "200);</script></body></html>";
    kivtest::TempTree tree;
    const fs::path document = tree.file(
        "link.kivpat", R"({"patcher":{"rect":[50.0,50.0,400.0,300.0],"locked":1,"boxes":[)"
                       R"({"box":{"kivclass":"jweb","id":"obj-1","url":"file://)" +
                           page.string() +
                           R"(","patching_rect":[10.0,10.0,300.0,200.0]}}],"lines":[]}})");
    // The leak check at exit runs as in the user journeys, with their list of
    // the system libraries' blocks; a run the page cannot end is stopped.
    const kivtest::ProgramRun run = kivtest::runCommand(
        "cd '" + tree.root.string() + "' && env HOME='" + tree.dir("home").string() +
        "' NO_AT_BRIDGE=1 LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true "
        "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions='" +
        std::string(KIV_SOURCE_DIR) + "/tests/user/lsan.supp' timeout 90 '" +
        (copy / "bin" / "kiv").string() + "' '" + document.string() + "'");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
}

// Settings files that would hold nothing a missing file does not already
// mean (no remembered dialog folders, no simple settings, no MIDI port kept)
// are not written by a first run; the preferences are, as they always were.
TEST(Program, AFirstRunWritesNoSettingsFileThatWouldHoldNothing)
{
    namespace fs = std::filesystem;
    fs::path home = kivtest::make_temp_folder("first-run");
    fs::create_directories(home / "config");
    fs::path document = home / "run.txt";
    std::ofstream(document) << "kiv quit;\n";
    ProgramRun run = runUntilSignal("--headless '" + document.string() + "'", 0,
                                    "HOME='" + home.string() + "' XDG_CONFIG_HOME='" +
                                        (home / "config").string() + "'",
                                    KIV_PROGRAM_PATH, 120);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    std::vector<std::string> written;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(home / "config"))
        if (e.is_regular_file())
            written.push_back(e.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"kivpreferences.kivpref"});
    fs::remove_all(home);
}

// A patcher whose loadbang starts a chain of message boxes, each banging the
// next; the last prints how deep it ran and asks the program to quit.
std::string nestedMessagesPatcher(int depth)
{
    auto box = [](const std::string &id, const char *cls, const std::string &text) {
        return "{\"box\": {\"kivclass\": \"" + std::string(cls) + "\", \"id\": \"" + id +
               "\", \"text\": \"" + text + "\", \"patching_rect\": [0.0, 0.0, 50.0, 22.0]}}";
    };
    auto line = [](const std::string &from, const std::string &to) {
        return "{\"patchline\": {\"source\": [\"" + from + "\", 0], \"destination\": [\"" + to +
               "\", 0]}}";
    };
    std::string boxes = box("load", "newobj", "loadbang") + ", " + box("out", "newobj", "print");
    std::string lines = line("load", "m1");
    for (int k = 1; k <= depth; ++k) {
        std::string id = "m" + std::to_string(k);
        boxes += ", " + box(id, "message", k < depth ? "bang" : "reached $1; kiv quit");
        lines += ", " + line(id, k < depth ? "m" + std::to_string(k + 1) : "out");
    }
    return "{\"patcher\": {\"boxes\": [" + boxes + "], \"lines\": [" + lines + "]}}";
}

TEST(Program, MessageBoxesNestThreeHundredDeepAndTheLastOneQuits)
{
    const char *tmp = getenv("TMPDIR");
    std::string file = std::string(tmp ? tmp : "/tmp") + "/nested.kivpat";
    std::ofstream(file) << nestedMessagesPatcher(300);
    ProgramRun run = runUntilSignal("--headless '" + file + "'", 0);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("print: reached 0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("stack overflow"), std::string::npos) << run.out;
}

namespace {

// What the tasks of the event-handler run saw: which ran, in what order, and
// whether on the main (message) thread.
struct Seen {
    std::mutex lock;
    std::vector<long> order;
    std::vector<bool> onMain;
    std::atomic<long> count{0};
};
Seen g_seen;

void seeTask(void *tag)
{
    std::lock_guard<std::mutex> guard(g_seen.lock);
    g_seen.order.push_back((long)(intptr_t)tag);
    g_seen.onMain.push_back(systhread_ismainthread() != 0);
    g_seen.count.fetch_add(1);
}

// A deferred call goes only to no object or a live one, so its tag comes as
// its atom.
void seeDeferred(void *, symbol *, short argc, atom *argv)
{
    seeTask((void *)(intptr_t)(argc ? atom_getlong(argv) : -1));
}

// Waits for the tasks to have run; the bound only keeps a fault from hanging
// the run.
bool seenAtLeast(long n)
{
    for (int i = 0; i < 3000 && g_seen.count.load() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return g_seen.count.load() >= n;
}

// Everything in [from, to) ran in order, on the main thread unless told.
bool ranInOrder(long from, long to, bool onMain = true)
{
    std::lock_guard<std::mutex> guard(g_seen.lock);
    if ((long)g_seen.order.size() < to)
        return false;
    for (long i = from; i < to; ++i)
        if (g_seen.order[(size_t)i] != i || g_seen.onMain[(size_t)i] != onMain)
            return false;
    return true;
}

// The application's overdrive command.
extern "C" void kiv_overdrive(long on);

typedef void (*task_fn)(void *);
method asMethod(task_fn fn) { return (method)(void (*)(void))fn; }

// Another thread asks for work while the program's message loop runs: a burst
// of queue elements beyond the queue throttle, a system-queue call, clocks
// beyond the poll throttle, and in overdrive a clock that the timer thread
// runs instead. Then it ends the run as a user's SIGTERM would.
std::string driveEventHandler()
{
    std::string failed;
    long queueThrottle = 0, pollThrottle = 0;
    sched_setqueuethrottle(-1, &queueThrottle);
    sched_setpollthrottle(-1, &pollThrottle);
    const long elements = queueThrottle + 5, clocks = pollThrottle + 5;

    std::vector<t_qelem *> qelems;
    for (long i = 0; i < elements; ++i)
        qelems.push_back(qelem_new((void *)(intptr_t)i, asMethod(seeTask)));
    for (t_qelem *q : qelems)
        qelem_set(q);
    if (!seenAtLeast(elements) || !ranInOrder(0, elements))
        failed += "queue burst; ";

    long base = elements;
    atom tag;
    atom_setlong(&tag, base);
    defer_sys_low(nullptr, (method)(void (*)(void))seeDeferred, nullptr, 1, &tag);
    if (!seenAtLeast(base + 1) || !ranInOrder(base, base + 1))
        failed += "system queue; ";

    base += 1;
    std::vector<t_clock *> timed;
    for (long i = 0; i < clocks; ++i)
        timed.push_back(clock_new((void *)(intptr_t)(base + i), asMethod(seeTask)));
    for (t_clock *c : timed)
        clock_delay(c, 0);
    if (!seenAtLeast(base + clocks) || !ranInOrder(base, base + clocks))
        failed += "poll; ";

    base += clocks;
    kiv_overdrive(1);
    t_clock *overdriven = clock_new((void *)(intptr_t)base, asMethod(seeTask));
    clock_delay(overdriven, 0);
    if (!seenAtLeast(base + 1) || !ranInOrder(base, base + 1, false))
        failed += "overdrive; ";
    kiv_overdrive(0);

    for (t_qelem *q : qelems)
        qelem_free(q);
    for (t_clock *c : timed)
        clock_free(c);
    clock_free(overdriven);
    kill(getpid(), SIGTERM);
    return failed;
}

// Runs the program's loop with the driver beside it and ends the process
// with the verdict.
[[noreturn]] void runLoopWithDriver()
{
    std::string failed;
    std::thread driver([&] { failed = driveEventHandler(); });
    char name[] = "kiv", headless[] = "--headless";
    char *argv[] = {name, headless, nullptr};
    int status = kiv_main(2, argv);
    driver.join();
    fprintf(stderr, "%s\n", failed.empty() ? "all serviced" : failed.c_str());
    _exit(failed.empty() && status == 0 ? 0 : 1);
}

}  // namespace

// The program's own message loop, run in a child process of this test
// program (the kernel is already started there, so start-up only installs
// the handler), services what other threads ask for.
TEST(Program, EventHandlerServicesQueuesAndPollsOnTheMessageThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runLoopWithDriver(), testing::ExitedWithCode(0), "all serviced");
}

TEST(Program, ItsOwnCollectiveOpensItsPatchers)
{
    namespace fs = std::filesystem;
    // An install tree of its own (hard links to the program and the kernel,
    // in the build tree's file system) with "kiv.kvf" at its top.
    const fs::path program(KIV_PROGRAM_PATH), library(KIV_LIBRARY_PATH);
    const fs::path root =
        program.parent_path().parent_path() / ("own-collective-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "lib");
    std::error_code ec;
    fs::create_hard_link(program, root / "bin" / "kiv", ec);
    if (!ec)
        fs::create_hard_link(library, root / "lib" / library.filename(), ec);
    if (ec) {
        fs::remove_all(root);
        GTEST_SKIP() << "no hard links here: " << ec.message();
    }
    const std::string doc =
        R"({"patcher":{"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"t b b","numoutlets":2}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-3","text":"print own"}},)"
        R"({"box":{"kivclass":"message","id":"obj-4","text":"; kiv quit"}}],"lines":[)"
        R"({"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
        R"({"patchline":{"source":["obj-2",1],"destination":["obj-3",0]}},)"
        R"({"patchline":{"source":["obj-2",0],"destination":["obj-4",0]}}]}})";
    short folder = 0;
    ASSERT_EQ(path_fromnativefolder(root.c_str(), &folder), 0);
    t_xpcoll *x = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("kiv.kvf", folder, &x), 0);
    t_handle h = sysmem_newhandle((long)doc.size());
    memcpy(*h, doc.data(), doc.size());
    xpcoll_addhandle(x, h, "main.kivpat", FOUR_CHAR_CODE('J', 'S', 'O', 'N'), 0, 0,
                     XPCENTRY_FLAG_OPEN, 1000);
    sysmem_freehandle(h);
    xpcoll_endwrite(x);

    ProgramRun run = runUntilSignal("--headless", 0, "", (root / "bin" / "kiv").string(), 300);
    fs::remove_all(root);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("own: bang\n"), std::string::npos) << run.out;
}
