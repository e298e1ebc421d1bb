// Kiv Runtime as a user starts it: its start-up announces its steps on the
// debug output in the run-only build's order, and a patcher runs in it with
// the console output it has in kiv, headless and on a display.

#include "support/file_text.h"
#include "support/program_run.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

const std::string kSource = KIV_SOURCE_DIR;

// The lines that begin with one of the prefixes, without it when strip.
std::vector<std::string>
lines_matching(const std::string &out, const std::vector<std::string> &prefixes, bool strip = false)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        for (const std::string &p : prefixes)
            if (line.rfind(p, 0) == 0) {
                lines.push_back(strip ? line.substr(p.size()) : line);
                break;
            }
    return lines;
}

std::vector<std::string> golden_calls()
{
    std::vector<std::string> calls;
    std::istringstream in(read_text(std::string(KIV_TEST_DATA) + "/runtime/startup_calls.txt"));
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    return calls;
}

const std::vector<std::string> kStartupCall{"startup call: "};
const std::vector<std::string> kPrinted{
    "product: ", "difference: ", "average: ", "tripled: ", "tenfold: "};

std::string examples()
{
    return "'" + kSource + "/examples/arithmetic.kivpat' '" + kSource +
           "/examples/average.kivpat' '" + kSource + "/examples/abstraction.kivpat' '" + kSource +
           "/app/quit.kivpat'";
}

}  // namespace

TEST(RunOnlyProgram, StartsInItsOwnOrderAndRunsPatchersAsKivDoes)
{
    ProgramRun runtime = runWatched("--headless " + examples(), "", KIV_RUNTIME_PATH, 240,
                                    [](pid_t, const std::string &) { return false; });
    ASSERT_TRUE(WIFEXITED(runtime.status)) << runtime.out;
    EXPECT_EQ(WEXITSTATUS(runtime.status), 0) << runtime.out;
    EXPECT_EQ(lines_matching(runtime.out, kStartupCall, true), golden_calls()) << runtime.out;

    ProgramRun kiv = runWatched("--headless " + examples(), "", KIV_PROGRAM_PATH, 240,
                                [](pid_t, const std::string &) { return false; });
    const std::vector<std::string> expected{"product: 42", "difference: 6", "average: 5.000000",
                                            "tripled: 21", "tenfold: 70"};
    EXPECT_EQ(lines_matching(kiv.out, kPrinted), expected) << kiv.out;
    EXPECT_EQ(lines_matching(runtime.out, kPrinted), expected) << runtime.out;
    // The main program announces no run-only steps.
    EXPECT_TRUE(lines_matching(kiv.out, kStartupCall).empty());
}

TEST(RunOnlyProgram, StartsOnADisplayInTheSameOrder)
{
    if (std::system("command -v xvfb-run > /dev/null") != 0)
        GTEST_FAIL() << "xvfb-run is missing";
    const std::string log =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/runonly_xvfb.txt";
    const std::string command = "unset DISPLAY; timeout 180 xvfb-run -a '" +
                                std::string(KIV_RUNTIME_PATH) + "' '" + kSource +
                                "/app/quit.kivpat' > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    const std::string out = read_text(log);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(lines_matching(out, kStartupCall, true), golden_calls()) << out;
}

// A project named on the command line opens as a project: its open actions
// run, and these end the program.
TEST(RunOnlyProgram, OpensAProjectNamedOnTheCommandLine)
{
    TempTree tree;
    tree.file("Song/Song.kivproj", "{}\n");
    tree.file("Song/openactions.txt", "kiv quit;\n");
    ProgramRun run =
        runWatched("--headless '" + (tree.root / "Song/Song.kivproj").string() + "'", "",
                   KIV_RUNTIME_PATH, 120, [](pid_t, const std::string &) { return false; });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_EQ(run.out.find("not a patcher document"), std::string::npos) << run.out;
}

// The "kiv" object of Kiv Runtime runs the simple document search a message
// asks for, and writes its results file, quotes taken off the text.
TEST(RunOnlyProgram, TheKivObjectRunsTheSimpleDocumentSearch)
{
    TempTree tree;
    const std::string results = std::string(std::getenv("TMPDIR")) + "/runonly_simpledoc.json";
    std::remove(results.c_str());
    tree.file("Find/Find.kivproj", "{}\n");
    tree.file("Find/openactions.txt",
              "kiv db.simpledocsearch runonly_simpledoc.json \"'zqxv nowhere'\";\nkiv quit;\n");
    ProgramRun run =
        runWatched("--headless '" + (tree.root / "Find/Find.kivproj").string() + "'", "",
                   KIV_RUNTIME_PATH, 120, [](pid_t, const std::string &) { return false; });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(read_text(results), "{\n\t\"results\" : {\n\t}\n}\n") << run.out;
    std::remove(results.c_str());
}
