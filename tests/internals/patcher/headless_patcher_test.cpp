// A patcher file of control objects, opened by the real program without a
// display: its loadbang runs a trigger whose branches swap, drive a
// setclock and grab an int box's value, the prints show each result in
// right-to-left order; a picture the program cannot open goes to the
// "opened" box; the patcher's own message box ("; kiv quit") ends the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

TEST(HeadlessPatcher, ControlObjectsPrintTheirResultsAndTheRunEnds)
{
    const char *tmp = getenv("TMPDIR");
    std::string dir = tmp ? tmp : "/tmp";
    std::string picture = dir + "/picture.png";
    std::ofstream(picture) << "\x89PNG\r\n";
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + KIV_PROGRAM_PATH +
                          "' --headless '" + KIV_TEST_DATA + "/patchers/control.kivpat' '" +
                          picture + "' 2>&1";
    FILE *run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, run)) > 0;)
        out.append(buffer, n);
    int status = pclose(run);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("code: en, name English\n"
                       "swapped: 3\n"
                       "swapped: 2.500000\n"
                       "clock: 250.000000\n"
                       "grabbed: 42\n"
                       "opened: symbol picture.png\n"),
              std::string::npos)
        << out;
}
