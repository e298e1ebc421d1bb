// Runs part of a test in a fresh run of this test program, for behaviour that
// needs process-wide state no earlier test has touched (a table filled to its
// limit, an external loaded once per process, the search table as start-up
// left it). The body runs in the child, a death test in the thread-safe style
// (the program started again with only this test); its failures are printed
// there and the child's exit status carries them back.

#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace kivtest {

inline void in_fresh_process(const std::function<void()> &body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The test's failures are written to standard output, and only
            // the child's standard error is shown when it fails.
            dup2(2, 1);
            body();
            fflush(stdout);
            fflush(stderr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace kivtest
