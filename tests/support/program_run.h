// Runs the real program as a child process, with no display, and collects
// everything it prints: the program tests and the hostile-document tests
// drive it this way, as a user's shell would.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kivtest {

struct ProgramRun {
    int status;
    std::string out;
};

// Starts the program with the arguments (shell words, after `environment`,
// which may set variables for it: "TMPDIR=/x") and collects everything it
// printed until it ends, showing what it printed so far to `watch` after
// each read until `watch` answers true. `program` runs in place of the built
// program; a run is stopped after `deadline` seconds (none when 0) so a hang
// fails the test instead of the suite. A `pending` signal is already waiting,
// blocked, when the program starts, as one that came before it was ready.
inline ProgramRun runWatched(const std::string &args, const std::string &environment,
                             const std::string &program, unsigned deadline,
                             const std::function<bool(pid_t, const std::string &)> &watch,
                             int pending = 0)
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
        if (pending) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, pending);
            sigprocmask(SIG_BLOCK, &set, nullptr);
            kill(getpid(), pending);  // to the process, as a sender would
        }
        std::string command = "exec " + (environment.empty() ? "" : "env " + environment + " ") +
                              "'" + program + "' " + args;
        execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(out[1]);
    char buffer[4096];
    bool done = false;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, (size_t)n);
        if (!done)
            done = watch(pid, run.out);
    }
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// The program run as above that, once start-up has ended, is sent the
// signal (none when 0).
inline ProgramRun runUntilSignal(const std::string &args, int signal,
                                 const std::string &environment = "",
                                 const std::string &program = KIV_PROGRAM_PATH,
                                 unsigned deadline = 0)
{
    return runWatched(args, environment, program, deadline,
                      [signal](pid_t pid, const std::string &out) {
                          if (!signal || out.find("code: en, name English\n") == std::string::npos)
                              return false;
                          kill(pid, signal);
                          return true;
                      });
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
