// A start that hosts no plug-in reads no plug-in description: a bundle in
// the user's ~/.lv2 that the toolkit's Turtle reader cannot survive (blank
// nodes nested 20,000 deep) neither stops it nor is looked at.

#include "support/downloaded_home.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(LV2Start, AStartThatHostsNothingDoesNotReadTheBundles)
{
    kivtest::DownloadedHome home("lv2start");
    fs::create_directories(home.home / ".lv2" / "evil.lv2");
    std::string deep = "<urn:a> <urn:b> ";
    for (int i = 0; i < 20000; ++i)
        deep += "[ <urn:p> ";
    std::ofstream(home.home / ".lv2" / "evil.lv2" / "manifest.ttl") << deep;
    const fs::path quit = home.folder / "quit.txt";
    std::ofstream(quit) << "kiv quit;\n";
    kivtest::ProgramRun run = kivtest::runWatched("--headless '" + quit.string() + "'",
                                                  home.environment(), KIV_PROGRAM_PATH, 120,
                                                  [](pid_t, const std::string &) { return false; });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    EXPECT_EQ(run.out.find("LV2"), std::string::npos) << run.out;
}

}  // namespace
