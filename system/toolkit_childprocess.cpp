// The toolkit's desktop, when it is made, asks for the desktop theme (to tell
// whether dark mode is on) and the scaling factor, and, with no X settings to
// read them from, runs gsettings as a child process for each and waits for
// it, one after the other. A program that can show no window has no use for
// the answers, and the children cost more than the rest of a headless
// start-up, so the theme question is answered "no theme" without a child.
// A program that shows windows asks both of gsettings at once as soon as it
// starts (toolkit_childprocess_prefetch), while the toolkit loads; when the
// toolkit then asks, it is handed the answer gsettings gave, through a child
// that only prints it, so what the toolkit reads is the same. Each early
// answer serves one question; later ones, and any asked before its answer
// came in time, run gsettings as before. The toolkit looks whether its child
// has finished and, while it has not, sleeps 2 ms before it looks again; the
// child that prints is waited for here until it has exited (left unreaped
// for the toolkit to reap), so the toolkit's first look finds it done, and
// the link routes the toolkit's fork here to learn the child's id. That wait
// has an end: the toolkit's child allocates memory between the fork and
// printf, and a child forked while another thread held the allocator's lock
// (the sanitizers' allocators take no care of that) waits for it forever. A
// child not done in time is killed; the toolkit finds it ended with nothing
// printed and does without the answer, as when gsettings is slow. Every
// other child process the toolkit starts goes ahead. The link routes the
// toolkit's ChildProcess::start(const String&, int) here (cmake/kiv_kernel.cmake); a
// member function takes its object first. The program says it runs headless
// before it makes the toolkit's desktop.

#include "system/toolkit_childprocess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

std::atomic<bool> g_headless{false};

bool canShowWindows()
{
    const char *display = std::getenv("DISPLAY");
    return !g_headless.load(std::memory_order_relaxed) && display && *display;
}

constexpr const char *kGsettings = "/usr/bin/gsettings";
constexpr const char *kPrintf = "/usr/bin/printf";
// The questions the toolkit's desktop asks as it is made: schema and key.
struct Question {
    const char *schema, *key;
};
constexpr Question kQuestions[] = {{"org.gnome.desktop.interface", "gtk-theme"},
                                   {"org.gnome.desktop.interface", "scaling-factor"}};
constexpr int kQuestionCount = (int)(sizeof kQuestions / sizeof kQuestions[0]);
// As long as the toolkit itself waits for a child before it does without.
constexpr auto kAnswerWait = std::chrono::milliseconds(200);

// Never destroyed: the thread that gathers the answers may outlive main.
struct EarlyAnswers {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::string text[kQuestionCount];
    bool used[kQuestionCount] = {};
};
EarlyAnswers *g_early = nullptr;

// The child the toolkit forks on this thread while the printing child is
// started, 0 otherwise.
thread_local bool g_watchfork = false;
thread_local pid_t g_forked = 0;

// An answer this long could fill the pipe before the toolkit reads it: its
// child is left to the toolkit's own waiting.
constexpr size_t kWaitableAnswer = 4096;
// Far longer than printf takes on a busy machine; what a child that never
// gets to run it costs the start-up.
constexpr long kPrinterWaitMs = 2000;

// Whether the child has exited, leaving it unreaped.
bool has_exited(pid_t pid)
{
    siginfo_t info;
    for (;;) {
        info.si_pid = 0;
        if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT | WNOHANG) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return true;  // not ours to wait for (reaped already): nothing to wait on
    }
}

// Waits until the deadline for the child to exit, looking every 100 us.
bool exits_by(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    while (!has_exited(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

pid_t spawn_question(const Question &question, int &out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char *argv[] = {(char *)kGsettings, (char *)"get", (char *)question.schema,
                    (char *)question.key, nullptr};
    // The child takes signals as any program does, whatever this thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, kGsettings, &actions, &attributes, argv, environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid < 0)
        close(fds[0]);
    else
        out = fds[0];
    return pid;
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, (size_t)n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    return text;
}

void gather_answers(EarlyAnswers *answers)
{
    int out[kQuestionCount];
    pid_t pids[kQuestionCount];
    for (int i = 0; i < kQuestionCount; ++i)
        pids[i] = spawn_question(kQuestions[i], out[i]);
    std::string text[kQuestionCount];
    bool answered[kQuestionCount] = {};
    for (int i = 0; i < kQuestionCount; ++i) {
        if (pids[i] < 0)
            continue;
        text[i] = read_all(out[i]);
        int status = 0;
        while (waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
        }
        answered[i] = true;
    }
    std::lock_guard<std::mutex> hold(answers->lock);
    for (int i = 0; i < kQuestionCount; ++i) {
        answers->text[i] = text[i];
        answers->used[i] = !answered[i];
    }
    answers->done = true;
    answers->changed.notify_all();
}

// The early answer to that command, once; false when there is none in time.
bool take_answer(const juce::String &command, std::string &text)
{
    EarlyAnswers *answers = g_early;
    if (!answers)
        return false;
    int i = 0;
    while (i < kQuestionCount && command != juce::String(kGsettings) + " get " +
                                                kQuestions[i].schema + " " + kQuestions[i].key)
        ++i;
    if (i == kQuestionCount)
        return false;
    std::unique_lock<std::mutex> hold(answers->lock);
    if (!answers->changed.wait_for(hold, kAnswerWait, [answers] { return answers->done; }) ||
        answers->used[i])
        return false;
    answers->used[i] = true;
    text = answers->text[i];
    return true;
}

}  // namespace

void toolkit_childprocess_prefetch(void)
{
    if (g_early || !canShowWindows() || access(kGsettings, X_OK) != 0 || access(kPrintf, X_OK) != 0)
        return;
    g_early = new EarlyAnswers;
    std::thread(gather_answers, g_early).detach();
}

bool toolkit_childprocess_awaitexit(pid_t pid, long milliseconds)
{
    const auto limit = std::chrono::milliseconds(milliseconds);
    if (exits_by(pid, std::chrono::steady_clock::now() + limit))
        return true;
    kill(pid, SIGKILL);
    exits_by(pid, std::chrono::steady_clock::now() + limit);
    return false;
}

void toolkit_childprocess_setheadless(bool headless)
{
    g_headless.store(headless, std::memory_order_relaxed);
}

extern "C" bool __real__ZN4juce12ChildProcess5startERKNS_6StringEi(juce::ChildProcess *self,
                                                                   const juce::String &command,
                                                                   int streams);

extern "C" bool __wrap__ZN4juce12ChildProcess5startERKNS_6StringEi(juce::ChildProcess *self,
                                                                   const juce::String &command,
                                                                   int streams)
{
    if (!canShowWindows() && command.startsWith("/usr/bin/gsettings get org.gnome.desktop."))
        return false;
    std::string answer;
    if (take_answer(command, answer)) {
        g_watchfork = answer.size() < kWaitableAnswer;
        g_forked = 0;
        const bool started = self->start(
            juce::StringArray{kPrintf, "%s", juce::String::fromUTF8(answer.c_str())}, streams);
        g_watchfork = false;
        if (started && g_forked > 0)
            toolkit_childprocess_awaitexit(g_forked, kPrinterWaitMs);
        g_forked = 0;
        return started;
    }
    return __real__ZN4juce12ChildProcess5startERKNS_6StringEi(self, command, streams);
}

extern "C" pid_t __real_fork(void);

extern "C" pid_t __wrap_fork(void)
{
    const pid_t pid = __real_fork();
    if (pid > 0 && g_watchfork)
        g_forked = pid;
    return pid;
}
