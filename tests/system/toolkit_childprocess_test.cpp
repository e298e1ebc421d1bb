// The desktop's questions to gsettings asked ahead at start-up: the toolkit
// reads the same answer as from gsettings itself, the first time from the
// early answer, through a child already finished when the toolkit first
// looks, and every later time from a child of its own.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(ToolkitChildProcess, TheDesktopReadsTheAnswersGsettingsGivesWhenAskedAhead)
{
    if (access("/usr/bin/gsettings", X_OK) != 0 || access("/usr/bin/printf", X_OK) != 0)
        GTEST_SKIP() << "no gsettings here: the toolkit asks nothing";
    // Only a program that can show windows asks ahead.
    setenv("DISPLAY", ":0", 0);
    char first[256], again[256], direct[256];
    long firstDone = -1;
    toolkitchild_answerprobe("gtk-theme", first, again, direct, sizeof first, &firstDone);
    EXPECT_FALSE(std::string(direct).empty());
    EXPECT_EQ(std::string(first), direct);
    EXPECT_EQ(std::string(again), direct);
    // The early answer's child has exited by the time its start returns, so
    // the toolkit's first look finds it done rather than sleeping.
    EXPECT_EQ(firstDone, 1);
}

// The printing child is waited for until it exits, and left for the toolkit
// to reap; one that never exits (a child forked while another thread held
// the allocator's lock never gets to printf) is killed rather than waited
// for without end.
TEST(ToolkitChildProcess, TheChildThatPrintsIsWaitedForUntilItExitsOrKilledWhenItNeverDoes)
{
    struct Case {
        std::vector<const char *> argv;
        long limit, by_itself;
        bool killed;
    };
    const Case cases[] = {
        {{"/bin/true", nullptr}, 60000, 1, false},
        {{"/bin/sleep", "600", nullptr}, 100, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv[0]);
        long by_itself = -1, unreaped = -1, status = -1;
        toolkitchild_awaitprobe(c.argv.data(), c.limit, &by_itself, &unreaped, &status);
        EXPECT_EQ(by_itself, c.by_itself);
        EXPECT_EQ(unreaped, 1);
        if (c.killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }
}
