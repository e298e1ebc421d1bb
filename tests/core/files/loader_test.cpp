// Loading externals on first use of a class name: the three test externals
// (entered through "ext_main", through "main" only, and with neither), bundles
// whose executable cannot be loaded, the once-only failure messages and
// their forgetting when the low-priority queue runs, the refusal of bundles
// outside the search path, and the case-free box lookups.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classfilename.h"
#include "kiv/classreg.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/loader.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "support/fresh_process.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kivtest::ConsoleCapture;

namespace {

symbol *box() { return gensym("box"); }

const std::string kNoEntry =
    "ldtest_none: unable to load extern, object has no function named 'ext_main' or 'main' ";

std::string plist(const std::string &executable)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleExecutable</key><string>" +
           executable +
           "</string>\n"
           "<key>CFBundleVersion</key><string>7.0.1</string>\n</dict>\n</plist>\n";
}

long count_of(const std::vector<std::string> &texts, const std::string &text)
{
    return (long)std::count(texts.begin(), texts.end(), text);
}

// The test externals' folder on the search path, and a folder of the
// test's own that is not on it (the default folder, as beside a document).
class Externals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_freelist(&g_path_pathlist_search);
        ASSERT_EQ(path_fromnativefolder(KIV_TEST_EXTERNALS, &externals), 0);
        path_addpath(externals, 0, 0);
        path_setdefault(tree.id(tree.dir("document").filename().string()), 0);
    }
    void trust(const std::string &rel) { path_addpath(tree.id(rel), 0, 0); }
    // A bundle of the test's own: its information file and, when given, the
    // bytes of its executable.
    void bundle(const std::string &rel, const std::string *executable)
    {
        std::string name = fs::path(rel).stem().string();
        tree.file(rel + "/Contents/Info.plist", plist(name));
        if (executable)
            tree.file(rel + "/Contents/Linux/" + name, *executable);
    }
    static void run_queue()
    {
        for (int i = 0; i < 10; i++)
            sched_dequeue();
    }

    kivtest::TempTree tree;
    short externals = 0;
};

TEST_F(Externals, ExtMainIsCalledOnFirstUseAndRegistersItsBoxClass)
{
    ConsoleCapture console;
    EXPECT_EQ(class_getifloaded(box(), gensym("ldtest_entry")), nullptr);
    kivclass *c = class_findbyname(box(), gensym("ldtest_entry"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getpath(c), externals);
    EXPECT_EQ(classname_isexternal(gensym("ldtest_entry")), 1);
    EXPECT_STREQ(c->file_name->name, "ldtest_entry");
    object *x = (object *)object_new_typed(box(), gensym("ldtest_entry"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_getproperty(x, gensym("description")), gensym("entered through ext_main"));
    object_free(x);
    // Loaded once: the second lookup finds the registered class.
    EXPECT_EQ(class_findbyname(box(), gensym("ldtest_entry")), c);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
}

TEST_F(Externals, MainAloneIsTheEntryOfAnOldExternal)
{
    ConsoleCapture console;
    kivclass *c = class_findbyname(box(), gensym("ldtest_main"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getpath(c), externals);
    object *x = (object *)object_new_typed(box(), gensym("ldtest_main"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), c);
    object_free(x);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
}

TEST_F(Externals, NeitherEntryIsReportedOnceUntilTheQueueRuns)
{
    ConsoleCapture console;
    for (int box_count = 0; box_count < 10; box_count++)
        EXPECT_EQ(class_findbyname(box(), gensym("ldtest_none")), nullptr);
    EXPECT_EQ(count_of(console.texts(CONSOLE_ERROR), kNoEntry), 1);
    run_queue();
    EXPECT_EQ(class_findbyname(box(), gensym("ldtest_none")), nullptr);
    EXPECT_EQ(count_of(console.texts(CONSOLE_ERROR), kNoEntry), 2);
}

TEST_F(Externals, AnExecutableThatCannotLoadPostsTheLoadersReasonOnce)
{
    const std::string garbage(200, 'x');
    bundle("bad/ldbroken.kvo", &garbage);
    bundle("bad/ldmissing.kvo", nullptr);
    trust("bad");
    struct Case {
        const char *name;
        const char *reason;
    } cases[] = {{"ldbroken", "invalid ELF header"}, {"ldmissing", "No such file or directory"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ConsoleCapture console;
        for (int box_count = 0; box_count < 10; box_count++)
            EXPECT_EQ(class_findbyname(box(), gensym(k.name)), nullptr);
        std::vector<std::string> lines = console.texts();
        std::string headline = std::string(k.name) + ": unable to load object bundle executable";
        ASSERT_EQ(count_of(lines, headline), 1);
        auto at = std::find(lines.begin(), lines.end(), headline);
        ASSERT_NE(at + 1, lines.end());
        EXPECT_EQ(at[1][0], ' ');
        EXPECT_NE(at[1].find(k.reason), std::string::npos) << at[1];
        run_queue();
        EXPECT_EQ(class_findbyname(box(), gensym(k.name)), nullptr);
        EXPECT_EQ(count_of(console.texts(), headline), 2);
    }
}

TEST_F(Externals, BundlesOutsideTheSearchPathAreRefusedUntilTheirFolderIsAdded)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([&] {
        // A working external beside a document, found there by class name and
        // by a path name: nothing of it runs.
        fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo", tree.dir("document/ldcopy.kvo"),
                 fs::copy_options::recursive);
        std::string by_path = (tree.root / "document" / "ldcopy.kvo").string();
        {
            ConsoleCapture console;
            EXPECT_EQ(class_findbyname(box(), gensym("ldcopy")), nullptr);
            EXPECT_EQ(class_findbyname(box(), gensym(by_path.c_str())), nullptr);
            EXPECT_EQ(class_getifloaded(box(), gensym("ldtest_entry")), nullptr);
            std::vector<std::string> errors = console.texts(CONSOLE_ERROR);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("ldcopy.kvo: not loaded: externals load only from folders of "
                                     "the search path"),
                      std::string::npos)
                << errors[0];
        }
        // The user allows the folder by adding it to the search path.
        run_queue();
        trust("document");
        class_findbyname(box(), gensym("ldcopy"));
        EXPECT_NE(class_getifloaded(box(), gensym("ldtest_entry")), nullptr);
    });
}

// A package a lesson download installed is on the search path like any
// other, but the bundles in it (one that slipped past the archive's check,
// or was put there later) never run.
TEST_F(Externals, NothingInADownloadedLessonsPackageLoads)
{
    kivtest::in_fresh_process([&] {
        fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo",
                 tree.dir("Packages/lesson/patchers/ldlesson.kvo"), fs::copy_options::recursive);
        tree.file("Packages/lesson/.kiv-downloaded-lesson", "");
        trust("Packages/lesson/patchers");
        ConsoleCapture console;
        EXPECT_EQ(class_findbyname(box(), gensym("ldlesson")), nullptr);
        EXPECT_EQ(class_getifloaded(box(), gensym("ldtest_entry")), nullptr);
        std::vector<std::string> errors = console.texts(CONSOLE_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ldlesson.kvo: not loaded: it lies in a downloaded lesson, which "
                                 "brings no native code"),
                  std::string::npos)
            << errors[0];
    });
}

TEST_F(Externals, AtrustedCopyIsPreferredToOneBesideADocument)
{
    fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_none.kvo", tree.dir("document/ldtest_main.kvo"),
             fs::copy_options::recursive);
    ConsoleCapture console;
    EXPECT_NE(class_findbyname(box(), gensym("ldtest_main")), nullptr);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
}

TEST_F(Externals, OtherFilesAndPackagesAreNotExternals)
{
    tree.dir("document/thing.app");
    tree.file("document/plain.txt");
    short folder = tree.id("document");
    ConsoleCapture console;
    char name[256] = "thing";
    EXPECT_EQ(external_load("thing.app", folder, name), -1);
    EXPECT_TRUE(console.texts().empty());
    EXPECT_EQ(external_load("plain.txt", folder, name), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"plain.txt: unknown external object type"});
    console.clear();
    EXPECT_EQ(external_bundleload((void *)name, "ldtest_entry.kvo", name, externals), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"can't load extern ldtest_entry.kvo from memory"});
    EXPECT_EQ(external_fragload("old", folder), 0);
}

TEST_F(Externals, BoxLookupsIgnoringCase)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([&] {
        short found = -1;
        // Not loaded yet: the search never loads.
        EXPECT_EQ(auxtable_search(&found, gensym("LDTEST_Entry"), 0, nullptr), nullptr);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(auxtable_checksym(gensym("LDTEST_ENTRY")), gensym("ldtest_entry"));
        object *x = auxtable_search(&found, gensym("LDTEST_Entry"), 0, nullptr);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(object_class(x)->name, gensym("ldtest_entry"));
        object_free(x);
        object *y = auxtable_checkname("LdTest_Entry", 0, nullptr);
        ASSERT_NE(y, nullptr);
        object_free(y);
        EXPECT_EQ(auxtable_checkname("no class of this name", 0, nullptr), nullptr);
    });
}

TEST_F(Externals, OldLoaderEntriesDoNothing)
{
    ConsoleCapture console;
    EXPECT_EQ(force_install(), 0);
    EXPECT_EQ(console.texts(CONSOLE_BUG),
              std::vector<std::string>{"force_install: no longer supported"});
    Install();
    newobject_reset();
    EXPECT_EQ(vstplug_load(), 0);
    void *bundle = &bundle;
    EXPECT_NE(LoadFrameworkBundle("no such framework", &bundle), 0);
    EXPECT_EQ(bundle, nullptr);
}

// A folder the "kiv" receiver's "setsearchpath" adds after start-up came from
// a document: its externals load only once the user allows it, asked once
// per folder. Each case runs in a fresh process, as an external loads once.
TEST_F(Externals, AFolderAMessageAddsLoadsExternalsOnlyWithConsent)
{
    struct Case {
        const char *what;
        long answer;  // the alert's button, 0 when no one answers
        bool loads;
    } cases[] = {
        {"no one to ask (headless)", 0, false},
        {"the user refuses", 1, false},
        {"the user allows", 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kivtest::in_fresh_process([&] {
            path_freelist(&g_path_pathlist_search);
            fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo",
                     tree.dir("downloads") / "ldtest_entry.kvo", fs::copy_options::recursive);
            static int asked;
            static long answer;
            asked = 0;
            answer = c.answer;
            if (answer)
                sysalert_setanswerer(
                    [](void *, const t_sysalert *) -> long {
                        ++asked;
                        return answer;
                    },
                    nullptr);
            atom folder;
            atom_setsym(&folder, gensym(("Root:" + (tree.root / "downloads").string()).c_str()));
            object_method_typed(gensym("kiv")->thing, gensym("setsearchpath"), 1, &folder, nullptr);
            ConsoleCapture console;
            for (int i = 0; i < 2; i++) {
                object *x = (object *)object_new_typed(box(), gensym("ldtest_entry"), 0, nullptr);
                EXPECT_EQ(x != nullptr, c.loads);
                if (x)
                    object_free(x);
                run_queue();  // the load-fail list forgets: the answer is still kept
            }
            EXPECT_EQ(asked, c.answer ? 1 : 0);
            bool refused = false;
            for (const std::string &t : console.texts())
                refused |= t.find("ldtest_entry.kvo: not loaded: a document added its folder to "
                                  "the search path and the user did not allow externals from "
                                  "it") != std::string::npos;
            EXPECT_EQ(refused, !c.loads) << ::testing::PrintToString(console.texts());
            sysalert_setanswerer(nullptr, nullptr);
        });
    }
}

}  // namespace
