// A fixture piece that collects every console line posted while it lives, so
// tests can check the system's exact texts, kinds and attributed objects.

#pragma once

#include "kiv/console.h"

#include <mutex>
#include <string>
#include <vector>

namespace kivtest {

struct ConsoleLine {
    object *x;
    long kind;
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
    static void echo(void *ctx, object *x, long kind, const char *text);

    mutable std::mutex mutex;
    std::vector<ConsoleLine> captured;
};

}  // namespace kivtest
