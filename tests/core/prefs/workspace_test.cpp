// Workspace recovery: the quit sequence writes the entries present when the
// quit began to "kivworkspace-<pid>.txt", a cancelled quit writes nothing,
// and a later start adopts a recovery file only when the process that wrote
// it quit or is gone (real processes: a run of this program that commits its
// quit, a child that is still running, one that has ended).

#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Takes the workspace through quits, delayed writes and adoption, and judges it mostly by the JSON
// files left in the preferences folder. Each process writes a file named after its own pid, so the
// tests find files with recovery_file() and load them with read_dict(). Folder and workspace are
// shared by the tests, which therefore clear old recovery files before they begin. The adoption
// test runs this program again to obtain a file whose writer has really ended.
extern char **environ;

namespace fs = std::filesystem;

namespace {

fs::path prefs_folder() { return fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7"; }

fs::path recovery_file(long pid)
{
    return prefs_folder() / ("kivworkspace-" + std::to_string(pid) + ".txt");
}

// A file that cannot be opened gives an empty string, so a missing file and an empty one look
// alike to the callers.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Returns null for a missing or empty file. Otherwise the caller owns the dictionary and releases
// it with object_free.
t_dictionary *read_dict(const fs::path &p)
{
    std::string text = slurp(p);
    return text.empty() ? nullptr : dictionary_fromjson(text.c_str());
}

void clear_recovery_files()
{
    std::error_code ignored;
    // The error code keeps a missing folder from throwing; the loop then simply has nothing to
    // visit. Matching the prefix alone also removes files that carry other pids.
    for (const auto &entry : fs::directory_iterator(prefs_folder(), ignored))
        if (entry.path().filename().string().rfind("kivworkspace", 0) == 0)
            fs::remove(entry.path(), ignored);
}

t_dictionary *entry(const char *json) { return dictionary_fromjson(json); }

}  // namespace

TEST(Workspace, QuitCommitWritesTheEntriesOfQuitStartAndCancelWritesNothing)
{
    clear_recovery_files();
    t_kivworkspace *w = kivworkspace_get();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(kivworkspace_get(), w);
    kivworkspace_setdata(w, gensym("pat-1"), entry(R"({"rect": [1, 2, 3, 4]})"));
    t_dictionary *stored = nullptr;
    ASSERT_EQ(kivworkspace_getdata(w, gensym("pat-1"), &stored), 0);
    EXPECT_TRUE(dictionary_hasentry(stored, gensym("rect")));
    // The entry exists, but without a place to put it the call answers -1.
    EXPECT_EQ(kivworkspace_getdata(w, gensym("pat-1"), nullptr), -1);

    kivworkspace_quitbegin(w);
    kivworkspace_quitcancel(w);
    // This also relies on nothing having run the scheduler since the entry was set, because a
    // plain change is written too once the queue is served.
    EXPECT_FALSE(fs::exists(recovery_file(getpid())));
    ASSERT_EQ(kivworkspace_getdata(w, gensym("pat-1"), &stored), 0);

    kivworkspace_setdata(w, gensym("pat-2"), entry(R"({"zoom": 2})"));
    // The entries are fixed at this point. The later addition of pat-3 and removal of pat-1 do not
    // reach the file, which holds pat-1 and pat-2.
    kivworkspace_quitbegin(w);
    kivworkspace_setdata(w, gensym("pat-3"), entry(R"({"late": 1})"));
    kivworkspace_removedata(w, gensym("pat-1"));
    kivworkspace_quitcommit(w);

    t_dictionary *file = read_dict(recovery_file(getpid()));
    ASSERT_NE(file, nullptr) << slurp(recovery_file(getpid()));
    EXPECT_TRUE(dictionary_hasentry(file, gensym("kivworkspacedata-pat-1")));
    EXPECT_TRUE(dictionary_hasentry(file, gensym("kivworkspacedata-pat-2")));
    EXPECT_FALSE(dictionary_hasentry(file, gensym("kivworkspacedata-pat-3")));
    int64_t quit = 0;
    EXPECT_EQ(dictionary_getlong(file, gensym("workspace_did_quit"), &quit), 0);
    EXPECT_EQ(quit, 1);
    object *rect_entry = nullptr;
    ASSERT_EQ(dictionary_getdictionary(file, gensym("kivworkspacedata-pat-1"), &rect_entry), 0);
    long n = 0;
    atom *rect = nullptr;
    ASSERT_EQ(dictionary_getatoms((t_dictionary *)rect_entry, gensym("rect"), &n, &rect), 0);
    EXPECT_EQ(n, 4);
    object_free(file);

    // With "restorewindows" off the process leaves no file behind.
    char saved = preferences_getchar("restorewindows");
    preferences_setchar("restorewindows", 0);
    // The preference must be off before this call, which then removes the file that the commit
    // wrote.
    kivworkspace_destroy();
    EXPECT_FALSE(fs::exists(recovery_file(getpid())));
    preferences_setchar("restorewindows", saved);
}

TEST(Workspace, AChangeIsWrittenSoonAfterWithoutTheQuitMark)
{
    clear_recovery_files();
    t_kivworkspace *w = kivworkspace_get();
    kivworkspace_setdata(w, gensym("pat-4"), entry(R"({"zoom": 1.5})"));
    // Setting an entry only schedules the write, so there is no file until the scheduler runs.
    EXPECT_FALSE(fs::exists(recovery_file(getpid())));
    // Up to 50 rounds with a 2 ms pause give the delayed write about 100 ms, and the loop ends as
    // soon as the file appears.
    for (int i = 0; i < 50 && !fs::exists(recovery_file(getpid())); i++) {
        sched_dequeue();
        usleep(2000);
    }
    t_dictionary *file = read_dict(recovery_file(getpid()));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(dictionary_hasentry(file, gensym("kivworkspacedata-pat-4")));
    EXPECT_FALSE(dictionary_hasentry(file, gensym("workspace_did_quit")));
    object_free(file);
    kivworkspace_removedata(w, gensym("pat-4"));
    kivworkspace_destroy();
    clear_recovery_files();
}

// The DISABLED_ prefix keeps this out of normal runs; the adoption test starts it by name in a
// child process. The pid goes into child.pid so that the parent can work out the name of the
// recovery file.
TEST(WorkspacePhase, DISABLED_QuitAndExit)
{
    t_kivworkspace *w = kivworkspace_get();
    kivworkspace_setdata(w, gensym("pat-9"), dictionary_fromjson(R"({"from": "child"})"));
    kivworkspace_quitbegin(w);
    kivworkspace_quitcommit(w);
    std::ofstream(prefs_folder() / "child.pid") << getpid();
}

TEST(Workspace, AdoptsTheFileOfAFinishedRunAndLeavesARunningProcessAlone)
{
    clear_recovery_files();
    t_kivworkspace *w = kivworkspace_get();

    // A real run of this program commits its quit and exits.
    fs::path settings = fs::path(getenv("XDG_CONFIG_HOME")).parent_path();
    // The link is resolved here because inside the shell command it would name the shell.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string command = "KIV_TEST_SHARED_HOME='" + settings.string() + "' '" + self +
                          "' --gtest_also_run_disabled_tests"
                          " --gtest_filter=WorkspacePhase.DISABLED_QuitAndExit > /dev/null 2>&1";
    // system() returns after the child has ended, so its pid is no longer running when adoption
    // looks at the file.
    ASSERT_EQ(std::system(command.c_str()), 0);
    long child = std::stol(slurp(prefs_folder() / "child.pid"));
    ASSERT_TRUE(fs::exists(recovery_file(child)));

    // A process that still runs and has not quit keeps its file.
    pid_t running = 0;
    // Writable arrays, since the argument list takes pointers to non-const characters and string
    // literals do not convert to those.
    char sleep_word[] = "sleep", thirty[] = "30";
    char *args[] = {sleep_word, thirty, nullptr};
    ASSERT_EQ(posix_spawnp(&running, "sleep", nullptr, nullptr, args, environ), 0);
    spill(recovery_file(running), R"({"kivworkspacedata-pat-5": {"alive": 1}})");

    short folder = 0;
    char own_name[2048];
    kivworkspace_filename(w, &folder, own_name);
    EXPECT_EQ(own_name, "kivworkspace-" + std::to_string(getpid()) + ".txt");
    std::string running_name = "kivworkspace-" + std::to_string(running) + ".txt";
    EXPECT_FALSE(kivworkspace_fileisstale(w, folder, running_name.c_str()));
    // One file is adopted, the child's. Its entry moves into this process's own file and the
    // source is deleted, while the file of the running process stays.
    ASSERT_EQ(kivworkspace_adopt(w), 1);
    EXPECT_TRUE(fs::exists(recovery_file(running)));
    EXPECT_FALSE(fs::exists(recovery_file(child)));
    t_dictionary *own = read_dict(recovery_file(getpid()));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(dictionary_hasentry(own, gensym("kivworkspacedata-pat-9")));
    object_free(own);

    // Once that process is gone (it never said it quit) its file is taken.
    kill(running, SIGKILL);
    // A killed child keeps its pid as a zombie until it is waited for, so without this the process
    // could still seem to exist.
    waitpid(running, nullptr, 0);
    ASSERT_EQ(kivworkspace_adopt(w), 1);
    EXPECT_FALSE(fs::exists(recovery_file(running)));
    own = read_dict(recovery_file(getpid()));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(dictionary_hasentry(own, gensym("kivworkspacedata-pat-5")));
    object_free(own);
    // Nothing is left to take, and the process's own file does not count.
    EXPECT_EQ(kivworkspace_adopt(w), 0);
    clear_recovery_files();
}
