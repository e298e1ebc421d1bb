#include "support/console_capture.h"

#include <algorithm>

namespace kivtest {

ConsoleCapture::ConsoleCapture() { console_setecho(&ConsoleCapture::echo, this); }

ConsoleCapture::~ConsoleCapture() { console_setecho(nullptr, nullptr); }

void ConsoleCapture::echo(void *ctx, object *x, long kind, const char *text)
{
    auto *self = static_cast<ConsoleCapture *>(ctx);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->captured.push_back({x, kind, text});
}

std::vector<ConsoleLine> ConsoleCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

std::vector<std::string> ConsoleCapture::texts() const
{
    std::vector<std::string> out;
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

}  // namespace kivtest
