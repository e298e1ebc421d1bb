// The toolkit's questions to gsettings, asked as the toolkit asks them (this
// file's calls of ChildProcess::start go the way the toolkit's do) after the
// program asked them ahead, and once more; beside the answer gsettings gives
// when run directly.

#include "system/toolkit_childprocess.h"
#include "tests/probes/probes.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn below needs the environment passed explicitly; POSIX leaves the declaration of
// environ to the program.
extern char **environ;

namespace {

void copy_out(const juce::String &text, char *out, long size)
{
    if (out && size > 0)
        snprintf(out, (size_t)size, "%s", text.toRawUTF8());
}

// Runs one command line and returns its output, or a bracketed text that cannot be taken for an
// answer when the start fails or ten seconds run out. done_at_start gets 1 if the child had
// already ended right after start; it is left as it was when the start fails.
juce::String ask(const juce::String &command, long *done_at_start = nullptr)
{
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return "(not started)";
    if (done_at_start)
        *done_at_start = child.isRunning() ? 0 : 1;
    return child.waitForProcessToFinish(10000) ? child.readAllProcessOutput() : "(no end)";
}

}  // namespace

void toolkitchild_answerprobe(const char *key, char *first, char *again, char *direct, long size,
                              long *first_done)
{
    toolkit_childprocess_prefetch();
    // One string, which start splits into words itself, while the direct call below hands over the
    // words already split. The key must therefore be a single word for both to ask the same
    // question.
    const juce::String command =
        juce::String("/usr/bin/gsettings get org.gnome.desktop.interface ") + key;
    copy_out(ask(command, first_done), first, size);
    copy_out(ask(command), again, size);
    juce::ChildProcess child;
    juce::String answer = "(not started)";
    if (child.start(
            juce::StringArray{"/usr/bin/gsettings", "get", "org.gnome.desktop.interface", key},
            juce::ChildProcess::wantStdOut))
        answer = child.waitForProcessToFinish(10000) ? child.readAllProcessOutput() : "(no end)";
    copy_out(answer, direct, size);
}

// Spawns argv, which must end with a null pointer and begin with a path, as posix_spawn does not
// search PATH. The three results stay at -1 if the spawn fails. The status is the raw wait status:
// on Linux an exit code of 3 arrives as 768.
void toolkitchild_awaitprobe(const char *const *argv, long milliseconds, long *by_itself,
                             long *unreaped, long *status)
{
    *by_itself = *unreaped = *status = -1;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
        return;
    *by_itself = toolkit_childprocess_awaitexit(pid, milliseconds) ? 1 : 0;
    // With WNOHANG, waitpid returns the pid only if the child has ended and nobody has collected
    // it yet. A 0 in unreaped means it was still running or was already collected; the blocking
    // call then waits for a running one, so no zombie is left.
    int reaped = 0;
    *unreaped = waitpid(pid, &reaped, WNOHANG) == pid ? 1 : 0;
    if (*unreaped == 0)
        waitpid(pid, &reaped, 0);
    *status = reaped;
}
