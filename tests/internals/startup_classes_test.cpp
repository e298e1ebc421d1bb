// The program's start-up registers the classes that windows, documents and
// callers find by name, so that class_findbyname answers before anything has
// used them. The check runs in a process of its own, where no earlier test
// can have made a class on first use.

#include "support/fresh_process.h"

#include "kiv/class.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(StartupClasses, AreRegisteredBeforeFirstUse)
{
    kivtest::in_fresh_process([] {
        for (const char *name : kStartupClasses) {
            const bool found = class_findbyname(gensym("nobox"), gensym(name)) ||
                               class_findbyname(gensym("box"), gensym(name));
            EXPECT_TRUE(found) << name;
        }
    });
}

}  // namespace
