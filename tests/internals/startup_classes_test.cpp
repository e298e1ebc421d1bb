// The program's start-up registers the classes that windows, documents and
// callers find by name, so that class_findbyname answers before anything has
// used them. The check runs in a process of its own, where no earlier test
// can have made a class on first use.

#include "kiv/class.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char *const kStartupClasses[] = {
    "project",
    "projectview",
    "project_cx",
    "dependencylist",
    "dependency",
    "dependencies",
    "dpviewer",
    "dependencyprefrences",
    "resolveconflicts",
    "rcviewer",
    "rcpreferences",
    "packages",
    "calendar",
    "calendarwindow",
    "lessonwindow",
    "lessonlist",
    "saveastemplatewindow",
    "scrubber",
    "formatpalette",
    "explorer",
    "jweb_history",
    "searchterm_token",
    "objectcollection",
    "param_tester",
};

TEST(StartupClasses, DISABLED_FoundByNameInAFreshProcess)
{
    ASSERT_STREQ(getenv("KIV_STARTUP_CLASSES_CHILD"), "1");
    for (const char *name : kStartupClasses) {
        const bool found = class_findbyname(gensym("nobox"), gensym(name)) ||
                           class_findbyname(gensym("box"), gensym(name));
        EXPECT_TRUE(found) << name;
    }
}

TEST(StartupClasses, AreRegisteredBeforeFirstUse)
{
    const fs::path log = fs::path(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") /
                         ("startup-classes-" + std::to_string(getpid()) + ".log");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "KIV_STARTUP_CLASSES_CHILD=1 '" + self +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=StartupClasses.DISABLED_FoundByNameInAFreshProcess"
                                " > '" +
                                log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(log);
    EXPECT_EQ(status, 0) << text.str();
    // A filter that matched nothing would pass without checking anything.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
}

}  // namespace
