// Tests that need a display: with_display() answers true when one is set;
// otherwise it runs the current test again in this program under Xvfb,
// reports that run's result and answers false. run_for() runs the
// application's loop for a while, so that windows are mapped and painted and
// queued work is done. shot() names a screenshot's file.

#pragma once

#include "kiv/clock.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kivtest {

inline bool with_display()
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    if (std::system("command -v xvfb-run > /dev/null") != 0) {
        ADD_FAILURE() << "xvfb-run is missing";
        return false;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const char *tmp = std::getenv("TMPDIR");
    const std::string log = std::string(tmp ? tmp : "/tmp") + "/" + info->test_suite_name() + "." +
                            info->name() + ".xvfb.txt";
    const std::string command = "timeout 120 xvfb-run -a /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=" + info->test_suite_name() + "." +
                                info->name() + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return false;
}

// Where a test writes its screenshot: the folder KIV_SCREENSHOTS names,
// else the temporary folder.
inline std::string shot(const char *name)
{
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const char *tmp = std::getenv("TMPDIR");
    return std::string(keep ? keep : tmp ? tmp : "/tmp") + "/" + name;
}

inline void run_for(double ms)
{
    object *app = gensym("kivapplication")->thing;
    ASSERT_NE(app, nullptr);
    void (*quit)(object *) = [](object *a) { object_method(a, gensym("quit"), nullptr); };
    t_clock *c = clock_new(app, as_method(quit));
    clock_fdelay(c, ms);
    object_method(app, gensym("run"));
    object_free(c);
}

}  // namespace kivtest
