// Kernel start-up pieces: start-up folders (with their "disabled"
// subfolders and the files of a package folder), the version number, the
// audio extension's absence, the plug-in option words, key dispatch and the
// libraries the kernel library loads with it, and the classes start-up
// registers, found by name before anything has made one.

#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/fresh_process.h"
#include "support/needed_libraries.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using kivtest::ConsoleCapture;
using kivtest::TempTree;

namespace {

double slop()
{
    double value = 0;
    sched_setslop(&value, -1.0);
    return value;
}

long pollthrottle()
{
    long n = 0;
    sched_setpollthrottle(-1, &n);
    return n;
}

long queuethrottle()
{
    long n = 0;
    sched_setqueuethrottle(-1, &n);
    return n;
}

}  // namespace

TEST(StartupFiles, FolderLoadsInNameOrderAndSkipsDisabledSubfolders)
{
    TempTree tree;
    // Files run in name order: the later slop wins.
    tree.file("init/a.txt", "kiv setslop 5;\n");
    tree.file("init/b.txt", "kiv setslop 6;\n");
    tree.file("init/deeper/more/c.txt", "kiv setpollthrottle 7;\n");
    tree.file("init/disabled/d.txt", "kiv setqueuethrottle 9;\n");
    double old_slop = slop();
    long old_poll = pollthrottle(), old_queue = queuethrottle();

    startup_load_folder(tree.id("init"));
    EXPECT_EQ(slop(), 6.0);
    EXPECT_EQ(pollthrottle(), 7);
    EXPECT_EQ(queuethrottle(), old_queue) << "a folder named disabled is not loaded";

    sched_setslop(nullptr, old_slop);
    sched_setpollthrottle(old_poll, nullptr);
}

TEST(StartupFiles, UnknownFileKindsAreSkippedAndPatchersOpen)
{
    TempTree tree;
    tree.file("x/picture.png", "\x89PNG\r\n");
    tree.file("x/doc.kivpat", "{ \"patcher\" : { \"boxes\" : [ { \"box\" : { \"kivclass\" : "
                              "\"newobj\", \"text\" : \"loadbang\" } } ] } }\n");
    ConsoleCapture console;
    startup_load_folder(tree.id("x"));
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty())
        << (console.texts().empty() ? "" : console.texts()[0]);
}

// Libraries only one feature uses, or that start-up never calls, are loaded
// on their first use, not with the kernel: the loader would map and relocate
// them at every start.
TEST(Startup, TheKernelLibraryNeedsNoLibraryOfASingleFeature)
{
    const std::vector<std::string> needs = kivtest::needed_libraries(KIV_LIBRARY_PATH);
    ASSERT_FALSE(needs.empty());
    for (const char *single :
         {"libcurl", "libOSMesa", "libcrypto", "libzip", "libicui18n", "libsqlite3", "libasound",
          "libicuuc", "libpcre2", "libexpat", "libz."})
        for (const std::string &need : needs)
            EXPECT_NE(need.rfind(single, 0), 0u) << need;
}

TEST(Startup, VersionNumberAndPluginWords)
{
    EXPECT_EQ(get_kivversion(), 0x701);
    long audio = 0, midi = 0;
    void *extra = (void *)1;
    plug_getoptions(&audio, &midi, &extra);
    EXPECT_EQ(audio, 1);
    EXPECT_EQ(midi, 1);
    EXPECT_EQ(extra, nullptr);
}

// The build places the audio extension in lib/kiv of the tree, where the
// program finds it; loading it again does nothing and reports nothing.
TEST(Startup, TheAudioExtensionLoadsFromTheFrameworksFolder)
{
    ConsoleCapture console;
    ad_load();
    EXPECT_FALSE(console.contains("unable to create bundle for audio lib!"));
    EXPECT_NE(class_findbyname(gensym("box"), gensym("noise~")), nullptr);
}

// Once the first lookup of one of the audio framework's classes has loaded
// it (whether a plain start maps it, and that each of these names loads it,
// is the program test's to see), the box classes that take signals are
// exactly the names start-up hands the registry for it: a signal class the
// framework gains must join them. In a fresh process, so that the classes
// are as start-up left them.
TEST(Startup, EverySignalClassOfTheAudioFrameworkIsOneWhoseLookupLoadsIt)
{
    kivtest::in_fresh_process([] {
        const std::set<std::string> loading = {"noise~",  "cycle~", "capture~",
                                               "sfplay~", "dac~",   "snapshot~"};
        ConsoleCapture console;
        ASSERT_NE(class_findbyname(gensym("box"), gensym("snapshot~")), nullptr);
        EXPECT_TRUE(console.texts().empty()) << console.texts()[0];
        long count = 0;
        symbol **names = nullptr;
        ASSERT_EQ(class_namespace_getclassnames(gensym("box"), &count, &names), KIV_ERR_NONE);
        std::set<std::string> signal_classes;
        for (long i = 0; i < count; i++) {
            kivclass *c = class_getifloaded(gensym("box"), names[i]);
            for (long m = 0; c && m < c->message_count; m++)
                if (c->message_list[m].selector == gensym("signal"))
                    signal_classes.insert(names[i]->name);
        }
        sysmem_freeptr(names);
        EXPECT_EQ(signal_classes, loading);
    });
}

namespace {

long g_heard[4];
int g_calls;
void listener(long a, long b, long m, long c)
{
    g_heard[0] = a, g_heard[1] = b, g_heard[2] = m, g_heard[3] = c;
    g_calls++;
}

}  // namespace

TEST(Startup, KeyListenerHearsEveryKeyAndNoKeyObjectMeansNotTaken)
{
    symbol *down = gensym("##keylistener##");
    down->thing = (object *)(void *)&listener;
    g_calls = 0;
    EXPECT_EQ(kiv_unicodekeydown(97, 12, 0x200, 97), 0);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_heard[2], 0x200);
    EXPECT_EQ(kiv_unicodekeyup(98, 13, 0, 98), 0);
    EXPECT_EQ(g_calls, 1) << "key-up events go to their own listener";
    down->thing = nullptr;
}

// Runs in a fresh process: it needs a test external not yet loaded, and an
// external is loaded once per process.
TEST(StartupFiles, ExternalsInAStartupFolderLoadThroughTheLoader)
{
    kivtest::in_fresh_process([&] {
        // The test externals' folder, on the search path as a start-up folder is.
        path_freelist(&g_path_pathlist_search);
        short externals = 0;
        ASSERT_EQ(path_fromnativefolder(KIV_TEST_EXTERNALS, &externals), 0);
        path_addpath(externals, 0, 0);
        ASSERT_EQ(class_getifloaded(gensym("box"), gensym("ldtest_entry")), nullptr);

        ConsoleCapture console;
        startup_load_folder(externals);
        EXPECT_NE(class_getifloaded(gensym("box"), gensym("ldtest_entry")), nullptr);
        EXPECT_NE(class_getifloaded(gensym("box"), gensym("ldtest_main")), nullptr);
        // The bundle with no entry is reported by the loader, and start-up goes on.
        EXPECT_FALSE(console.texts(CONSOLE_ERROR).empty());
    });
}

// Windows and panels are made by class name; the classes start-up registers
// are there before the first one is made, not only after. In a fresh
// process, so that no earlier test has made one.
TEST(Startup, LookupsByNameFindTheClassesStartupRegisters)
{
    kivtest::in_fresh_process([] {
        struct Case {
            const char *name_space, *name;
        };
        const Case cases[] = {
            {"nobox", "jpatcher"},  {"box", "inspector"},          {"nobox", "jed"},
            {"nobox", "fontpanel"}, {"nobox", "drawercontroller"}, {"nobox", "jdrag"},
            {"nobox", "filedrag"},  {"nobox", "colordrag"},        {"box", "codebox"},
            {"nobox", "wiretap"},
        };
        for (const Case &c : cases)
            EXPECT_NE(class_findbyname(gensym(c.name_space), gensym(c.name)), nullptr)
                << c.name_space << " " << c.name;
        // Found by name, the text editor is made by name too (kept hidden).
        object *editor = (object *)object_new(gensym("nobox"), gensym("jed"), nullptr, 1L);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(object_classname(editor), gensym("jed"));
        object_free(editor);
    });
}
