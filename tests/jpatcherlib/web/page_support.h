// Waiting for a page of the web engine: the engine's loop runs until the
// condition holds, so a loaded machine only makes a test take longer.

#pragma once

#include "jpatcherlib/web/webpage.h"

#include <chrono>
#include <functional>

namespace webtest {

inline bool pump_until(const std::function<bool()> &done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        WebPage::pump(20);
    }
    return true;
}

}  // namespace webtest
