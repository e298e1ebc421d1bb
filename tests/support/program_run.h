// Runs the real program as a child process, with no display, and collects
// everything it prints: the program tests and the hostile-document tests
// drive it this way, as a user's shell would.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kivtest {

struct ProgramRun {
    int status;
    std::string out;
};

// Starts the program with the arguments (shell words, after `environment`,
// which may set variables for it: "TMPDIR=/x"), waits for the end of
// start-up, sends the signal (none when 0) and collects everything it
// printed until it ends. `program` runs in place of the built program; a
// run that should end by itself is stopped after `deadline` seconds (none
// when 0) so a hang fails the test instead of the suite.
inline ProgramRun runUntilSignal(const std::string &args, int signal,
                                 const std::string &environment = "",
                                 const std::string &program = KIV_PROGRAM_PATH,
                                 unsigned deadline = 0)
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
        // The alarm outlives exec.
        if (deadline)
            alarm(deadline);
        std::string command = "exec " + (environment.empty() ? "" : "env " + environment + " ") +
                              "'" + program + "' " + args;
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

// Runs a shell command in the test's own environment (its display kept),
// with its standard error joined to its output, and collects what it printed
// until it ends: the host programs that load the kernel are run this way.
inline ProgramRun runCommand(const std::string &command)
{
    ProgramRun run{-1, {}};
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    run.status = pclose(pipe);
    return run;
}

// A host program (tests/host/) run on the kernel library.
inline ProgramRun runHost(const char *host, const std::string &prefix = "")
{
    return runCommand(prefix + "'" + host + "' '" + KIV_LIBRARY_PATH + "'");
}

}  // namespace kivtest
