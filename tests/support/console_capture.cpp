/*
 * Collects console lines through the console's echo hook, and standard error through a redirected
 * descriptor. A ConsoleCapture registers itself as the hook's context, so an echoed line lands in
 * its own vector under the mutex, and the readers work on copies taken under that lock. A
 * SystemLogCapture points descriptor 2 at a temporary file when made and puts the saved descriptor
 * back when destroyed.
 */
#include "support/console_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kivtest {

ConsoleCapture::ConsoleCapture() { console_setecho(&ConsoleCapture::echo, this); }

ConsoleCapture::~ConsoleCapture() { console_setecho(nullptr, nullptr); }

void ConsoleCapture::echo(void *ctx, object *x, long kind, const char *source, const char *text)
{
    auto *self = static_cast<ConsoleCapture *>(ctx);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->captured.push_back({x, kind, source, text});
}

std::vector<ConsoleLine> ConsoleCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

std::vector<std::string> ConsoleCapture::texts() const
{
    std::vector<std::string> out;
    // lines() has released the mutex by the time it returns its copy. Locking here too would
    // deadlock, since std::mutex is not recursive.
    for (const auto &line : lines())
        out.push_back(line.text);
    return out;
}

std::vector<std::string> ConsoleCapture::texts(long kind) const
{
    std::vector<std::string> out;
    for (const auto &line : lines())
        if (line.kind == kind)
            out.push_back(line.text);
    return out;
}

bool ConsoleCapture::contains(const std::string &text) const
{
    auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

void ConsoleCapture::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    captured.clear();
}

SystemLogCapture::SystemLogCapture()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-log-XXXXXX";
    fileFd = mkstemp(pattern.data());
    if (fileFd < 0)
        std::abort();
    // The open descriptor keeps the nameless file alive until the destructor closes it.
    unlink(pattern.c_str());
    std::fflush(stderr);
    savedFd = dup(STDERR_FILENO);
    dup2(fileFd, STDERR_FILENO);
}

SystemLogCapture::~SystemLogCapture()
{
    std::fflush(stderr);
    dup2(savedFd, STDERR_FILENO);
    close(savedFd);
    close(fileFd);
}

std::string SystemLogCapture::text() const
{
    std::fflush(stderr);
    std::string out;
    char chunk[4096];
    ssize_t n;
    // pread leaves the file offset alone. Standard error shares that offset through dup2, so
    // moving it would misplace later writes.
    for (off_t at = 0; (n = pread(fileFd, chunk, sizeof chunk, at)) > 0; at += n)
        out.append(chunk, (size_t)n);
    return out;
}

}  // namespace kivtest
