// The program runs headless on a machine without a display, prints the
// console to standard output, opens the message-text documents its command
// line names and runs until it is told to quit or gets SIGINT or SIGTERM;
// then it shuts down cleanly (exit 0, which under the sanitizers also means
// no leak).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int status;
    std::string out;
};

// Starts the program, waits for the end of start-up, sends the signal (none
// when 0) and collects everything it printed until it ends.
ProgramRun runUntilSignal(const std::string &args, int signal)
{
    ProgramRun run{-1, {}};
    int out[2];
    if (pipe(out) != 0)
        return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::string command = std::string("exec '") + KIV_PROGRAM_PATH + "' " + args;
        execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(out[1]);
    char buffer[4096];
    bool signalled = false;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, (size_t)n);
        if (signal && !signalled && run.out.find("code: en, name English\n") != std::string::npos) {
            kill(pid, signal);
            signalled = true;
        }
    }
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

}  // namespace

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
