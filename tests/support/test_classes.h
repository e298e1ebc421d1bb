// Small helpers for tests that define their own classes: an event log that
// constructors and free methods append to (so tests can check the order in
// which they ran), and unique class names per test.

#pragma once

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivtest {

inline std::vector<std::string> &events()
{
    static std::vector<std::string> log;
    return log;
}

// A class name that no other test uses: the test's own name plus a suffix.
inline std::string unique_name(const char *suffix)
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name() + "." + suffix;
}

// Casts a function of any shape to the general method shape.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

}  // namespace kivtest
