// The program runs headless on a machine without a display, prints the
// console to standard output and exits cleanly.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status;
    std::string out;
};

ProgramRun runProgram(const std::string &args, bool withStderr = false)
{
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + KIV_PROGRAM_PATH + "' " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    ProgramRun run{-1, {}};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    run.status = pclose(pipe);
    return run;
}

}  // namespace

TEST(Program, HeadlessRunPrintsStartupAndExitsZero)
{
    ProgramRun run = runProgram("--headless");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("Kiv Version 7.0.1 (57afb55) (64-bit linux)\n"), std::string::npos) << run.out;
}

TEST(Program, SwitchesAreNeverTakenAsFiles)
{
    ProgramRun run = runProgram("--headless -foo --bar", true);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.out.find("unable to open"), std::string::npos) << run.out;
}
