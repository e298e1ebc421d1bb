// Fixture pieces that collect every console line posted while they live, so
// tests can check the system's exact texts, kinds and attributed objects, and
// what goes to the system log.

#pragma once

#include "kiv/console.h"

#include <mutex>
#include <string>
#include <vector>

namespace kivtest {

struct ConsoleLine {
    object *x;
    long kind;
    std::string source;  // the name the console shows beside the text
    std::string text;
};

class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    std::vector<ConsoleLine> lines() const;
    std::vector<std::string> texts() const;
    // Texts of the lines of one kind (CONSOLE_POST, CONSOLE_ERROR, ...).
    std::vector<std::string> texts(long kind) const;
    bool contains(const std::string &text) const;
    void clear();

private:
    static void echo(void *ctx, object *x, long kind, const char *source, const char *text);

    mutable std::mutex mutex;
    std::vector<ConsoleLine> captured;
};

// Collects what is written to the system log (standard error) while it
// lives; text() reads everything written so far.
class SystemLogCapture
{
public:
    SystemLogCapture();
    ~SystemLogCapture();
    SystemLogCapture(const SystemLogCapture &) = delete;
    SystemLogCapture &operator=(const SystemLogCapture &) = delete;

    std::string text() const;

private:
    int savedFd = -1;
    int fileFd = -1;
};

}  // namespace kivtest
