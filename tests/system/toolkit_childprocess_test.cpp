// The desktop's questions to gsettings asked ahead at start-up: the toolkit
// reads the same answer as from gsettings itself, the first time from the
// early answer, through a child already finished when the toolkit first
// looks, and every later time from a child of its own.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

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
