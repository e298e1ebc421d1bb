// The application shell. Without a display: the event handler's wait rule
// on a fake clock, a queue element served at once while the system queue
// waits, the toolkit's desktop made without a child process. With one (each
// window test runs itself again under Xvfb when no display is set): the menu
// bar from the interface definition, File
// > New opening "Untitled1", the Window menu's list sorted by title and
// choosing from it, the "window" message family, cascade positions, closing
// a held window, and the program itself opening a command-line document and
// quitting with status 0.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/interface.h"
#include "kiv/jdialog.h"
#include "kiv/path.h"
#include "kiv/jbox.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/kivlook.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"
#include "support/binbuf_contents.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct WaitCase {
    const char *what;
    t_kivapp_waitstate state;
    double now, wait;
    long due;  // bit 0 queue, bit 1 system queue, bit 2 poll
};

TEST(EventHandler, WaitsForTheSmallestRemainderAndServesDueKindsAtOnce)
{
    const WaitCase cases[] = {
        {"nothing pending", {0, 0, 0, 2.0, 33.3333, 0, 0, 0}, 100.0, 0.0, 0},
        {"queue 0.5 ms after its service", {1, 0, 0, 2.0, 33.3333, 100, 0, 0}, 100.5, 1.5, 0},
        {"queue 3 ms after its service", {1, 0, 0, 2.0, 33.3333, 100, 0, 0}, 103.0, 0.0, 1},
        {"system queue 10 ms after", {0, 1, 0, 2.0, 33.3333, 0, 100, 0}, 110.0, 23.3333, 0},
        // A due poll is not held back by the system queue's longer interval.
        {"poll due, system queue waiting", {0, 1, 1, 2.0, 33.3333, 0, 100, 100}, 110.0, 0.0, 4},
        {"both due together", {1, 1, 0, 2.0, 33.3333, 100, 80, 0}, 113.4, 0.0, 3},
        {"interval of 10 ms", {1, 0, 1, 10.0, 33.3333, 100, 0, 104}, 105.0, 5.0, 0},
        {"1 ms or less left counts as due", {0, 0, 1, 2.0, 33.3333, 0, 0, 100}, 101.2, 0.0, 4},
        // The handler starts with its queue never served: the first request,
        // however soon after the timer's origin, is due at once, while the
        // system queue keeps its spacing from the origin.
        {"queue never served", {1, 1, 0, 2.0, 33.3333, -HUGE_VAL, 0, 0}, 0.3, 0.0, 1},
    };
    for (const WaitCase &c : cases) {
        EXPECT_NEAR(kivapplication_computewait(&c.state, c.now), c.wait, 1e-6) << c.what;
        EXPECT_EQ(kivapplication_duekinds(&c.state, c.now), c.due) << c.what;
    }
}

// The program's own definition: a typed key finds the command whose shortcut
// it is, the Command key being Ctrl.
TEST(Shortcuts, KeysFindTheirCommandsByKeyAndModifiers)
{
    struct Case {
        long key, fkey, modifiers;
        const char *command;  // null: none
    } cases[] = {
        {'N', 0, 0, "newpatcher"},
        {'n', 0, 0, "newpatcher"},
        {'S', 0, 0, "save"},
        {'S', 0, JSHORTCUT_SHIFT, "saveas"},
        {'O', 0, JSHORTCUT_ALT, "openastext"},
        {'O', 0, JSHORTCUT_SHIFT, nullptr},
        {'Q', 0, 0, "quit"},
        {'N', 1, 0, nullptr},
    };
    for (const Case &c : cases) {
        t_jcommand *found = jcommand_fromkey(c.key, c.fkey, c.modifiers);
        EXPECT_EQ(found ? std::string(jcommand_getmessage(found)->name) : "(none)",
                  c.command ? c.command : "(none)")
            << (char)c.key << " " << c.modifiers;
    }
}

std::string tmpfolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

// True when the test should run its body here; otherwise the test has run
// again under Xvfb and its result is in.
bool withDisplay()
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    if (std::system("command -v xvfb-run > /dev/null") != 0) {
        ADD_FAILURE() << "xvfb-run is missing";
        return false;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string log = tmpfolder() + "/xvfb_run.txt";
    std::string command = "timeout 120 xvfb-run -a /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=" + info->test_suite_name() + "." + info->name() +
                          " > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(log);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return false;
}

// Runs the message loop for a while, so that the windows are mapped, laid
// out and painted.
void runFor(double ms)
{
    object *app = gensym("kivapplication")->thing;
    ASSERT_NE(app, nullptr);
    void (*quit)(object *) = [](object *a) { object_method(a, gensym("quit"), nullptr); };
    t_clock *c = clock_new(app, (method)(void (*)())quit);
    clock_fdelay(c, ms);
    object_method(app, gensym("run"));
    object_free(c);
}

object *kiv() { return gensym("kiv")->thing; }

std::vector<std::string> titles()
{
    std::vector<std::string> out;
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i))
            if (object *owner = (object *)object_method(w, gensym("getowner")))
                out.push_back(object_attr_getsym(owner, gensym("title"))->name);
    return out;
}

object *newPatcher(const char *title)
{
    t_dictionary *d = dictionary_new();
    if (title)
        dictionary_appendsym(d, gensym("title"), gensym(title));
    object *p = jpatcher_new_fromdictionary(d);
    object_free(d);
    object_method(p, gensym("vis"));
    return p;
}

class ShellWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY")) {
            kivapplication_init();
            // As at the end of the program's start-up: dropped files open now.
            dropload_flushqueue();
        }
    }
    void TearDown() override
    {
        if (std::getenv("DISPLAY"))
            kivapplication_free();
    }
};

TEST_F(ShellWindows, NewPatcherOpensUntitledWindowsListedByTitleUnderTheMenuBar)
{
    if (!withDisplay())
        return;
    t_jmenubar *bar = jmenubar_get();
    ASSERT_NE(bar, nullptr);
    std::string names;
    for (long i = 0; i < jmenubar_getmenucount(bar); ++i)
        names += std::string(jmenu_gettitle(jmenubar_getmenu(bar, i))->name) + " ";
    EXPECT_EQ(names, "Kiv File Edit Options Window Help ");

    // File > New, as the menu runs it.
    t_jcommand *newpatcher = jcommand_lookup(gensym("newpatcher"));
    ASSERT_NE(newpatcher, nullptr);
    EXPECT_EQ(jmenu_process(jcommand_getid(newpatcher), nullptr), 0);
    ASSERT_EQ(jwind_getcount(), 1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Untitled1"});
    newPatcher("b");
    newPatcher("A");
    runFor(300);

    // The Window menu lists them in byte order: upper case first.
    t_jmenu *windowmenu = jmenu_lookup(gensym("window"));
    ASSERT_NE(windowmenu, nullptr);
    object_method(kiv(), gensym("updatemenu"), windowmenu);
    ASSERT_EQ(jmenu_getenumcount(windowmenu), 1);
    long slot = 0;
    t_jmenuitem **items = nullptr;
    long n = jmenu_getenumslot(windowmenu, 0, &slot, &items);
    std::vector<std::string> listed;
    for (long i = 0; i < n; ++i)
        listed.push_back(jmenuitem_gettext(items[i])->name);
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "Untitled1", "b"}));

    // A hidden window, or one not to be listed, is left out.
    t_jwind *first = jwind_getat(0);
    object *owner = (object *)object_method(first, gensym("getowner"));
    object_attr_setchar(owner, gensym("listwindow"), 0);
    object_method(kiv(), gensym("updatemenu"), windowmenu);
    EXPECT_EQ(jmenu_getenumslot(windowmenu, 0, &slot, &items), 2);
    object_attr_setchar(owner, gensym("listwindow"), 1);

    std::string png = tmpfolder() + "/shell_window.png";
    EXPECT_EQ(jwind_writeimage(jwind_getat(0), png.c_str()), 0);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        jwind_writeimage(jwind_getat(0), (std::string(keep) + "/shell_window.png").c_str());
    std::ifstream file(png, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(ShellWindows, WindowMessagesQueueWordsAndRectanglesUntilExec)
{
    if (!withDisplay())
        return;
    object *patcher = newPatcher("w");
    ASSERT_EQ(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(0);
    object *owner = (object *)object_method(w, gensym("getowner"));
    auto send = [w](const char *s, std::vector<atom> args) {
        object_method_typed(w, gensym("window"), (long)args.size(), args.data(), nullptr);
        (void)s;
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto num = [](long v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    send("", {sym("windowrect"), num(10), num(20), num(110), num(220)});
    send("", {sym("exec")});
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(owner, gensym("windowrect"), &count, &atoms), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<double>({atom_getfloat(atoms), atom_getfloat(atoms + 1),
                                   atom_getfloat(atoms + 2), atom_getfloat(atoms + 3)}),
              (std::vector<double>{10, 20, 100, 200}));
    sysmem_freeptr(atoms);

    // Limits are clamped to 50 .. 32768, the maxima to at least the minima.
    send("", {sym("constrain"), num(10), num(10), num(20000), num(40000)});
    // Twenty-one words: the last one (which would turn the title bar off)
    // is dropped.
    std::vector<atom> flags{sym("flags")};
    for (int i = 0; i < 20; ++i)
        flags.push_back(sym(i % 2 ? "noclose" : "close"));
    flags.push_back(sym("notitle"));
    send("", flags);
    send("", {sym("exec")});
    t_binbuf *b = (t_binbuf *)binbuf_new();
    jwind_savewindow(w, b, gensym("#P"));
    t_handle text = sysmem_newhandle(0);
    long length = 0;
    binbuf_totext(b, text, &length);
    std::string saved(*text, (size_t)length);
    EXPECT_NE(saved.find("window flags grow noclose zoom nofloat menu minimize"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("window constrain 50 50 20000 32768"), std::string::npos) << saved;
    EXPECT_NE(saved.find("window title"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("notitle"), std::string::npos) << saved;
    sysmem_freehandle(text);
    object_free(b);

    // The style and size attributes read and change the window itself.
    EXPECT_EQ(object_attr_getlong(w, gensym("hasclose")), 0);
    EXPECT_EQ(object_attr_getlong(w, gensym("hastitlebar")), 1);
    object_attr_setlong(w, gensym("hastitlebar"), 0);
    EXPECT_EQ(object_attr_getlong(w, gensym("hastitlebar")), 0);
    atom size[2];
    atom_setfloat(size, 300.4);
    atom_setfloat(size + 1, 200.6);
    object_attr_setvalueof(w, gensym("size"), 2, size);
    double r[4];
    object_method(w, gensym("getrect"), r);
    EXPECT_EQ(r[2], 300.0);
    EXPECT_EQ(r[3], 201.0);
    // One value is too few for a size.
    EXPECT_NE(object_attr_setvalueof(w, gensym("size"), 1, size), 0);

    // Without a first symbol the family refuses.
    object_method_typed(w, gensym("window"), 0, nullptr, nullptr);
    (void)patcher;
}

TEST_F(ShellWindows, NewWindowsCascadeOverSixPositionsAndHeldWindowsOnlyHide)
{
    if (!withDisplay())
        return;
    std::vector<std::pair<double, double>> at;
    std::vector<t_jwind *> seen;
    for (int i = 0; i < 7; ++i) {
        object_method_typed(kiv(), gensym("newpatcher"), 0, nullptr, nullptr);
        t_jwind *w = nullptr;
        for (long k = 0; k < jwind_getcount(); ++k)
            if (std::find(seen.begin(), seen.end(), jwind_getat(k)) == seen.end())
                w = jwind_getat(k);
        seen.push_back(w);
        ASSERT_NE(w, nullptr);
        double r[4];
        object_method(w, gensym("getrect"), r);
        at.emplace_back(r[0], r[1]);
    }
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(at[i].first - at[0].first, 25.0 * i);
        EXPECT_EQ(at[i].second - at[0].second, 25.0 * i);
    }
    EXPECT_EQ(at[6], at[0]);

    // A window held twice only hides when closed.
    t_jwind *w = jwind_getat(0);
    object_method(w, gensym("retain"));
    object_method(w, gensym("retain"));
    long before = jwind_getcount();
    EXPECT_EQ(jwind_close(w), 0);
    runFor(50);
    EXPECT_EQ(jwind_getcount(), before);
    object_method(w, gensym("release"));
    object_method(w, gensym("release"));
    EXPECT_EQ(jwind_closeall(), 0);
}

// Nested loops of "run": each "quit" without force ends the innermost one; at
// depth 0 it does nothing.
std::vector<std::string> g_steps;
object *g_app = nullptr;

void step_inner(object *)
{
    g_steps.push_back("inner quit");
    object_method(g_app, gensym("quit"), nullptr);
}

void step_nest(object *)
{
    g_steps.push_back("nested run");
    t_clock *inner = clock_new(g_app, (method)(void (*)())step_inner);
    clock_fdelay(inner, 30);
    object_method(g_app, gensym("run"));
    g_steps.push_back("nested run ended");
    object_free(inner);
}

void step_outer(object *)
{
    g_steps.push_back("outer quit");
    object_method(g_app, gensym("quit"), nullptr);
}

TEST(ApplicationObject, QuitEndsTheInnermostRunAndIsIgnoredAtDepthZero)
{
    kivapplication_init();
    g_app = gensym("kivapplication")->thing;
    ASSERT_NE(g_app, nullptr);
    t_clock *nest = clock_new(g_app, (method)(void (*)())step_nest);
    t_clock *outer = clock_new(g_app, (method)(void (*)())step_outer);
    clock_fdelay(nest, 20);
    clock_fdelay(outer, 120);
    object_method(g_app, gensym("run"));
    g_steps.push_back("outer run ended");
    // Depth 0, no force: nothing happens.
    object_method(g_app, gensym("quit"), nullptr);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"nested run", "inner quit", "nested run ended",
                                                 "outer quit", "outer run ended"}));
    object_free(nest);
    object_free(outer);
    kivapplication_free();
    EXPECT_EQ(gensym("kivapplication")->thing, nullptr);
    // With the object gone, requests do nothing.
    kivapplication_requestscheduler();
    kivapplication_requestpoll();
}

// Requests from other threads while the application object comes and goes
// never reach a freed handler (the sanitizer would see it).
TEST(ApplicationObject, RequestsFromOtherThreadsRaceSafelyWithShutdown)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&stop] {
            while (!stop.load()) {
                kivapplication_requestpoll();
                kivapplication_requestsysqelem();
                kivapplication_requestscheduler();
            }
        });
    for (int i = 0; i < 20; ++i) {
        kivapplication_init();
        runFor(5);
        kivapplication_free();
    }
    stop = true;
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(gensym("kivapplication")->thing, nullptr);
}

// A queue element set while the system queue waits out its interval is served
// at once, not when that interval ends. The system timer is moved on and back
// so that the system queue's last service lies far ahead: its next element
// waits for a quarter of an hour, which, were the queue element held behind
// it, would outlast the test's time limit.
std::vector<std::string> g_served;

void serve(void *, symbol *s, short, atom *)
{
    g_served.push_back(s->name);
    if (std::strcmp(s->name, "idle") != 0)
        object_method(gensym("kivapplication")->thing, gensym("quit"), nullptr);
}

TEST(ApplicationObject, QueueElementSetWhileTheSystemQueueWaitsRunsAtOnce)
{
    kivapplication_init();
    object *app = gensym("kivapplication")->thing;
    ASSERT_NE(app, nullptr);
    runFor(20);  // the start-up services are over
    const double now = systimer_gettime();
    systimer_settime(now + 1e6);
    defer_sys_low(nullptr, (method)(void (*)())serve, gensym("system"), 0, nullptr);
    object_method(app, gensym("run"));
    systimer_settime(now);
    defer_sys_low(nullptr, (method)(void (*)())serve, gensym("idle"), 0, nullptr);
    defer_low(nullptr, (method)(void (*)())serve, gensym("queue"), 0, nullptr);
    object_method(app, gensym("run"));
    EXPECT_EQ(g_served, (std::vector<std::string>{"system", "queue"}));
    kivapplication_free();
}

// A service that waits out the system queue's interval (longer than the 1 ms
// that goes straight onto the message queue) still comes, and starts no
// thread: the toolkit's timer thread, once started, makes every quit wait for
// its end in 2 ms sleeps.
TEST(ApplicationObject, LongerWaitsComeWithoutTheToolkitsTimerThread)
{
    kivtest::in_fresh_process([] {
        auto toolkitTimerThreads = [] {
            int found = 0;
            for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
                std::ifstream comm(task.path() / "comm");
                std::string name;
                std::getline(comm, name);
                found += name == "JUCE Timer";
            }
            return found;
        };
        kivapplication_init();
        object *app = gensym("kivapplication")->thing;
        ASSERT_NE(app, nullptr);
        runFor(20);  // the start-up services are over
        // One element a service: the second waits a whole interval after
        // the first.
        long throttle = 0;
        sysqelem_setthrottle(1, &throttle);
        g_served.clear();
        defer_sys_low(nullptr, (method)(void (*)())serve, gensym("idle"), 0, nullptr);
        defer_sys_low(nullptr, (method)(void (*)())serve, gensym("system"), 0, nullptr);
        object_method(app, gensym("run"));
        sysqelem_setthrottle(throttle, nullptr);
        EXPECT_EQ(g_served, (std::vector<std::string>{"idle", "system"}));
        EXPECT_EQ(toolkitTimerThreads(), 0);
        kivapplication_free();
    });
}

// Without a display the toolkit's desktop is made without a child process:
// the theme it would ask gsettings for matters only to windows.
std::atomic<int> g_forks{0};

TEST(ToolkitDesktop, WithoutADisplayItStartsNoChildProcess)
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        GTEST_SKIP() << "a display is set";
    pthread_atfork(
        nullptr, [] { ++g_forks; }, nullptr);
    kivlook_install(0);
    EXPECT_EQ(g_forks.load(), 0);
    kivlook_uninstall();
}

// The libraries the kernel's file names as needed, read from the file itself.
std::vector<std::string> kernel_needed_libraries()
{
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() >= 9 && name.compare(name.size() - 9, 9, "libkiv.so") == 0)
                *(std::string *)data = name;
            return 0;
        },
        &path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return needed;
    const auto *header = (const Elf64_Ehdr *)bytes.data();
    const auto *sections = (const Elf64_Shdr *)(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; i++) {
        if (sections[i].sh_type != SHT_DYNAMIC)
            continue;
        const char *strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
        const auto *entry = (const Elf64_Dyn *)(bytes.data() + sections[i].sh_offset);
        for (; entry->d_tag != DT_NULL; entry++)
            if (entry->d_tag == DT_NEEDED)
                needed.emplace_back(strings + entry->d_un.d_val);
    }
    return needed;
}

// Loading the kernel loads neither the X client libraries, which the toolkit
// loads when it opens a display, nor the codec and font libraries, loaded on
// their first call: a start-up that shows nothing maps none of them.
TEST(ToolkitDesktop, TheKernelNeedsNoXClientCodecOrFontLibrary)
{
    const std::vector<std::string> needed = kernel_needed_libraries();
    ASSERT_FALSE(needed.empty());
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const char *prefix :
         {"libX", "libpng", "libjpeg", "libFLAC", "libvorbis", "libogg", "libfreetype"})
        for (const std::string &name : needed)
            EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
}

// Nor does it load the X client libraries only to find no display to open:
// in a process where it was not made yet, making it loads no library at all.
TEST(ToolkitDesktop, WithoutADisplayItLoadsNoLibrary)
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        GTEST_SKIP() << "a display is set";
    kivtest::in_fresh_process([] {
        auto loads = [] {
            unsigned long long adds = 0;
            dl_iterate_phdr(
                [](dl_phdr_info *info, size_t, void *data) {
                    *(unsigned long long *)data = info->dlpi_adds;
                    return 1;
                },
                &adds);
            return adds;
        };
        const unsigned long long before = loads();
        kivlook_install(0);
        EXPECT_EQ(loads(), before);
        kivlook_uninstall();
    });
}

TEST_F(ShellWindows, FileOpenShowsTheChosenDocumentInAWindow)
{
    if (!withDisplay())
        return;
    std::string file = tmpfolder() + "/opened.kivpat";
    std::ofstream(file) << R"({ "patcher": { "boxes": [], "lines": [] } })";
    short folder = 0;
    char name[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    jdialog_answerprobe(0, name, folder, FOUR_CHAR_CODE('J', 'S', 'O', 'N'));
    t_jcommand *open = jcommand_lookup(gensym("open"));
    ASSERT_NE(open, nullptr);
    jmenu_process(jcommand_getid(open), nullptr);
    EXPECT_EQ(titles(), std::vector<std::string>{"opened.kivpat"});
    runFor(200);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        jwind_writeimage(jwind_getat(0), (std::string(keep) + "/shell_open.png").c_str());
    // Cancelled: nothing more opens.
    jdialog_answerprobe(1, nullptr, 0, 0);
    jmenu_process(jcommand_getid(open), nullptr);
    EXPECT_EQ(jwind_getcount(), 1);
    EXPECT_EQ(jwind_closeall(), 0);
}

// Ctrl+S on an opened document writes it back as it was read: the document
// once, as { "patcher": ... }, in the bytes it was read from (the examples
// are stored in the writer's layout), and the same again on the next save.
// Only the boxes' rectangles may differ: a box takes its size limits at its
// first paint, which a window opening makes before it is shown.
TEST_F(ShellWindows, SavingAnOpenedDocumentWritesItBackAsItWasRead)
{
    if (!withDisplay())
        return;
    auto read = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string example =
        read(std::string(KIV_TEST_DATA) + "/../../examples/arithmetic.kivpat");
    ASSERT_FALSE(example.empty());
    const std::string file = tmpfolder() + "/arithmetic.kivpat";
    std::ofstream(file, std::ios::binary) << example;
    short folder = 0;
    char name[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    t_jcommand *open = jcommand_lookup(gensym("open"));
    t_jcommand *save = jcommand_fromkey('S', 0, 0);  // the command key: Ctrl
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(jcommand_getmessage(save)->name, "save");
    std::string saved[2];
    for (std::string &bytes : saved) {
        jdialog_answerprobe(0, name, folder, FOUR_CHAR_CODE('J', 'S', 'O', 'N'));
        jmenu_process(jcommand_getid(open), nullptr);
        ASSERT_EQ(jwind_getcount(), 1);
        EXPECT_EQ(jmenu_process(jcommand_getid(save), jwind_getat(0)), 0);
        bytes = read(file);
        EXPECT_EQ(jwind_closeall(), 0);
        runFor(50);
    }
    auto withoutRects = [](const std::string &text) {
        std::istringstream in(text);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.find("\"patching_rect\"") == std::string::npos)
                out += line + "\n";
        return out;
    };
    EXPECT_EQ(withoutRects(saved[0]), withoutRects(example));
    size_t patchers = 0;
    for (size_t at = saved[0].find("\"patcher\""); at != std::string::npos;
         at = saved[0].find("\"patcher\"", at + 1))
        ++patchers;
    EXPECT_EQ(patchers, 1u) << saved[0];
    EXPECT_NE(saved[0].find("\"boxes\""), std::string::npos);
    EXPECT_EQ(saved[1], saved[0]);
}

TEST_F(ShellWindows, ClipboardCarriesTextBothWays)
{
    if (!withDisplay())
        return;
    const char text[] = "{ \"patcher\": {} } \xc3\xa9";
    EXPECT_EQ(systemclip_putpatchertext(text, (long)strlen(text)), 0);
    long length = -1;
    // Without a handle: the length, and -1.
    EXPECT_EQ(systemclip_gettext(&length, nullptr), -1);
    EXPECT_EQ(length, (long)strlen(text));
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_STREQ(*h, text);
    sysmem_freehandle(h);
    EXPECT_EQ(systemclip_getimage(nullptr), -1);
    EXPECT_EQ(systemclip_clear(), -1);
}

// The enumerated item of the Window menu that shows a title, or 0.
long windowItemId(const char *title)
{
    t_jmenu *windowmenu = jmenu_lookup(gensym("window"));
    if (!windowmenu)
        return 0;
    object_method(kiv(), gensym("updatemenu"), windowmenu);
    long slot = 0;
    t_jmenuitem **items = nullptr;
    for (long e = 0; e < jmenu_getenumcount(windowmenu); ++e) {
        long n = jmenu_getenumslot(windowmenu, e, &slot, &items);
        for (long i = 0; i < n; ++i)
            if (!strcmp(jmenuitem_gettext(items[i])->name, title))
                return jmenuitem_getid(items[i]);
    }
    return 0;
}

// A patcher's window, found by the title its view shows.
t_jwind *windowOf(object *patcher)
{
    symbol *title = object_attr_getsym(patcher, gensym("title"));
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i))
            if (object *owner = (object *)object_method(w, gensym("getowner")))
                if (object_attr_getsym(owner, gensym("title")) == title)
                    return w;
    return nullptr;
}

// The menu bar runs a chosen item for the active window, as here; the choice
// raises that window above the others and makes it the active one, with no
// window manager to do either, also when the toolkit still calls the window
// active from before the last choice.
TEST_F(ShellWindows, ChoosingAWindowFromTheWindowMenuRaisesAndActivatesIt)
{
    if (!withDisplay())
        return;
    object *a = newPatcher("A");
    object *b = newPatcher("B");
    runFor(300);
    for (object *chosen : {a, b, a}) {
        const char *title = object_attr_getsym(chosen, gensym("title"))->name;
        long id = windowItemId(title);
        ASSERT_NE(id, 0) << title;
        EXPECT_EQ(interface_process(nullptr, id), 0);
        ASSERT_NE(windowOf(chosen), nullptr) << title;
        // Right away, whatever focus events of the earlier choices are still
        // on their way: with no window manager the X server may keep the
        // keyboard focus where it was, and report that later.
        EXPECT_EQ(jwind_gettopwindow(), windowOf(chosen)) << title;
        EXPECT_EQ((t_jwind *)object_attr_getobj(kiv(), gensym("activewindow")), windowOf(chosen))
            << title;
        runFor(300);
    }
    EXPECT_EQ(jwind_closeall(), 0);
}

// The enable state of each item as the menu bar shows it, after the update
// the bar asks for before it opens a menu.
std::vector<std::pair<std::string, long>> menuStates(const char *menuname)
{
    std::vector<std::pair<std::string, long>> out;
    t_jmenu *menu = jmenu_lookup(gensym(menuname));
    if (!menu)
        return out;
    object_method(kiv(), gensym("updatemenu"), menu);
    for (long i = 1; i <= jmenu_getitemcount(menu); ++i) {
        t_jmenuitem *item = jmenu_getitem(menu, i);
        if (jmenuitem_getkind(item) == JMENUITEM_COMMAND)
            out.emplace_back(jcommand_getmessage(jmenuitem_getcommand(item))->name,
                             jmenuitem_getenabled(item));
    }
    return out;
}

long stateOf(const char *menuname, const char *command)
{
    for (const auto &entry : menuStates(menuname))
        if (entry.first == command)
            return entry.second;
    return -1;
}

TEST_F(ShellWindows, WindowAndDocumentCommandsFollowTheActiveWindow)
{
    if (!withDisplay())
        return;
    struct Case {
        const char *menu, *command;
        long withoutWindow, withPatcher;
    } cases[] = {
        {"file", "close", 0, 1},      {"file", "save", 0, 1},       {"file", "saveas", 0, 1},
        {"window", "minimize", 0, 1}, {"file", "newpatcher", 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stateOf(c.menu, c.command), c.withoutWindow) << c.command << " without a window";
    object *p = newPatcher("doc");
    runFor(300);
    object_method(windowOf(p), gensym("bringtofront"));
    runFor(200);
    for (const Case &c : cases)
        EXPECT_EQ(stateOf(c.menu, c.command), c.withPatcher) << c.command << " with a patcher";
    EXPECT_EQ(jwind_closeall(), 0);
    runFor(100);
    for (const Case &c : cases)
        EXPECT_EQ(stateOf(c.menu, c.command), c.withoutWindow) << c.command << " once it closed";
}

// Help > Examples offers the examples installed beside the program, and
// choosing one from the menu opens it in a window.
TEST_F(ShellWindows, HelpExamplesListsTheProgramsOwnExamplesAndOpensTheChosenOne)
{
    if (!withDisplay())
        return;
    t_jmenu *help = jmenu_lookup(gensym("help"));
    ASSERT_NE(help, nullptr);
    object_method(kiv(), gensym("updatemenu"), help);
    std::vector<std::string> listed;
    long chosen = 0, slot = 0;
    t_jmenuitem **items = nullptr;
    for (long e = 0; e < jmenu_getenumcount(help); ++e) {
        long n = jmenu_getenumslot(help, e, &slot, &items);
        for (long i = 0; i < n; ++i) {
            listed.push_back(jmenuitem_gettext(items[i])->name);
            if (listed.back() == "arithmetic")
                chosen = jmenuitem_getid(items[i]);
        }
    }
    for (const char *name : {"arithmetic", "average", "abstraction"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "quit"), listed.end());
    ASSERT_NE(chosen, 0);
    EXPECT_EQ(interface_process(nullptr, chosen), 0);
    runFor(200);
    EXPECT_EQ(titles(), std::vector<std::string>{"arithmetic.kivpat"});
    EXPECT_EQ(jwind_closeall(), 0);
}

// "runtime_newtext" (and "newtext") open an empty text window, which is no
// patcher window.
TEST_F(ShellWindows, NewTextOpensATextWindow)
{
    if (!withDisplay())
        return;
    for (const char *message : {"runtime_newtext", "newtext"}) {
        long before = jwind_getcount();
        kivtest::ConsoleCapture console;
        object_method_typed(kiv(), gensym(message), 0, nullptr, nullptr);
        runFor(100);
        EXPECT_FALSE(console.contains("not available")) << message;
        ASSERT_EQ(jwind_getcount(), before + 1) << message;
        // The new window is the text window (a window object whose owner
        // is the text editor): no patcher window came.
        long patchers = 0, texts = 0;
        for (long i = 0; i < jwind_getcount(); ++i)
            if (t_jwind *w = jwind_getat(i)) {
                auto *owner = (object *)object_method(w, gensym("getowner"));
                (owner && object_classname(owner) == gensym("jed") ? texts : patchers)++;
            }
        EXPECT_EQ(patchers, 0) << message;
        EXPECT_GE(texts, 1) << message;
    }
}

// The About window's patchers: those of the windows whose title is a space.
std::vector<object *> aboutPatchers()
{
    std::vector<object *> out;
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i))
            if (object *owner = (object *)object_method(w, gensym("getowner")))
                if (object_attr_getsym(owner, gensym("title")) == gensym(" "))
                    out.push_back((object *)object_attr_getobj(owner, gensym("patcher")));
    return out;
}

// "about" shows one About window, however often it is asked, built without
// a complaint; its button puts the support report on the clipboard; closed,
// it is built again at the next "about". With KIV_SCREENSHOTS set, the window
// is written there as about_box.png (committed beside this file).
TEST_F(ShellWindows, AboutShowsOneWindowAndRebuildsItAfterClosing)
{
    if (!withDisplay())
        return;
    kivtest::ConsoleCapture console;
    object_method_typed(kiv(), gensym("about"), 0, nullptr, nullptr);
    object_method_typed(kiv(), gensym("about"), 0, nullptr, nullptr);
    runFor(300);
    ASSERT_EQ(aboutPatchers().size(), 1u);
    // The picture, the window's panel over it (version line, button and
    // notice) and the hidden message, in that order; the panel and the
    // message are joined.
    std::vector<object *> boxes;
    for (object *box = jpatcher_get_firstobject(aboutPatchers()[0]); box;
         box = jbox_get_nextobject(box))
        boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_STREQ(object_classname(jbox_get_object(boxes[0]))->name, "svgcolor");
    EXPECT_STREQ(object_classname(jbox_get_object(boxes[1]))->name, "sysaboutpanel");
    EXPECT_STREQ(object_classname(jbox_get_object(boxes[2]))->name, "message");
    EXPECT_EQ(object_attr_getsym(boxes[1], gensym("varname")), gensym("about_tb"));
    EXPECT_EQ(object_attr_getsym(boxes[2], gensym("varname")), gensym("about_mm"));
    EXPECT_EQ(object_attr_getlong(boxes[2], gensym("hidden")), 1);
    EXPECT_EQ(jpatcher_get_linecount(aboutPatchers()[0]), 1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    // The button's click goes through the hidden message to the receiver.
    systemclip_puttext("", 0);
    object_method(boxes[1], gensym("click"));
    long length = 0;
    t_handle text = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, text), 0);
    EXPECT_NE(std::string(*text, (size_t)length).find("eventinterval"), std::string::npos);
    sysmem_freehandle(text);
    EXPECT_EQ(object_attr_getlong(aboutPatchers()[0], gensym("locked")), 1);
    t_jwind *first = jwind_gettopwindow();
    ASSERT_NE(first, nullptr);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        jwind_writeimage(first, (std::string(keep) + "/about_box.png").c_str());
    EXPECT_EQ(jwind_close(first), 0);
    runFor(100);
    EXPECT_TRUE(aboutPatchers().empty());
    object_method_typed(kiv(), gensym("about"), 0, nullptr, nullptr);
    runFor(100);
    EXPECT_EQ(aboutPatchers().size(), 1u);
    EXPECT_EQ(jwind_closeall(), 0);
}

TEST(ShellProgram, CommandLineDocumentOpensInAWindowAndQuitEndsWithZero)
{
    if (std::system("command -v xvfb-run > /dev/null") != 0)
        GTEST_FAIL() << "xvfb-run is missing";
    std::string dir = tmpfolder();
    std::ofstream(dir + "/doc.kivpat") << R"({ "patcher": { "boxes": [], "lines": [] } })";
    std::ofstream(dir + "/script.txt") << "kiv newpatcher;\nkiv quit;\n";
    std::string log = dir + "/program.txt";
    std::string command = "unset DISPLAY; timeout 120 xvfb-run -a '" +
                          std::string(KIV_PROGRAM_PATH) + "' '" + dir + "/doc.kivpat' '" + dir +
                          "/script.txt' > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(log);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.find("unable to open"), std::string::npos) << out;
}

// The program with a display stays up with a window to start from: a new
// patcher when no document is named, and the examples' windows when all of
// them are. The X server's window tree is read until the title shows (or a
// minute passes); the program must still be running then.
TEST(ShellProgram, WithADisplayTheProgramKeepsAWindowOpen)
{
    if (std::system("command -v xvfb-run > /dev/null && command -v xwininfo > /dev/null") != 0)
        GTEST_FAIL() << "xvfb-run or xwininfo is missing";
    const std::string examples = std::string(KIV_TEST_DATA) + "/../../examples";
    struct Case {
        const char *what, *arguments, *title;
    } cases[] = {
        {"no document", "", "Untitled1"},
        {"every example", "examples/*.kivpat", "arithmetic.kivpat"},
    };
    for (const Case &c : cases) {
        const std::string script = tmpfolder() + "/keepswindow.sh";
        std::ofstream(script) << "cd '" << examples << "/..' || exit 3\n"
                              << "'" << KIV_PROGRAM_PATH << "' " << c.arguments << " &\n"
                              << "pid=$!; i=0\n"
                              << "while [ $i -lt 600 ]; do\n"
                              << "  if xwininfo -root -tree | grep -q '\"" << c.title
                              << "\"'; then\n"
                              << "    kill -0 $pid && echo SHOWN; break\n"
                              << "  fi\n"
                              << "  kill -0 $pid 2>/dev/null || { echo GONE; break; }\n"
                              << "  sleep 0.1; i=$((i+1))\n"
                              << "done\n"
                              << "kill $pid 2>/dev/null; wait $pid\n";
        const std::string log = tmpfolder() + "/keepswindow.txt";
        const std::string command =
            "unset DISPLAY; timeout 120 xvfb-run -a sh '" + script + "' > '" + log + "' 2>&1";
        std::system(command.c_str());
        std::ifstream in(log);
        const std::string out((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(out.find("SHOWN"), std::string::npos) << c.what << "\n" << out;
    }
}

}  // namespace
