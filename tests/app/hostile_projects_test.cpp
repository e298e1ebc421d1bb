// Projects someone sends you, opened by both programs headless from a
// downloads folder: one whose category folder is a link out of it moves
// nothing through the link, and one naming hundreds of thousands of items
// loads the bound's number with a console line and still quits when asked
// (by a document and by SIGTERM).

#include "support/downloaded_home.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

using kivtest::ProgramRun;
namespace fs = std::filesystem;

namespace {

struct Program {
    const char *name;
    const char *path;
};

const Program kPrograms[] = {{"kiv", KIV_PROGRAM_PATH}, {"kivruntime", KIV_RUNTIME_PATH}};

// A home whose downloads hold the project folder "Song".
struct Downloaded : kivtest::DownloadedHome {
    Downloaded() : DownloadedHome("hostile-projects-", "Song")
    {
        std::ofstream(folder.parent_path() / "quit.txt") << "kiv quit;\n";
    }
    void project(const std::string &text) const
    {
        std::ofstream(folder / "Song.kivproj", std::ios::binary) << text;
    }
    // The program on the project, then on a text that quits, or until the
    // signal: sent once start-up has begun, or already waiting when it
    // starts (`pending`). A run that does not end fails the test after a
    // generous bound.
    ProgramRun open(const Program &program, int signal = 0, bool pending = false) const
    {
        const std::string args =
            "--headless '" + (folder / "Song.kivproj").string() + "'" +
            (signal ? "" : " '" + (folder.parent_path() / "quit.txt").string() + "'");
        if (pending)
            return kivtest::runWatched(
                args, environment(), program.path, 120,
                [](pid_t, const std::string &) { return true; }, signal);
        return kivtest::runUntilSignal(args, signal, environment(), program.path, 120);
    }
};

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

std::string tail(const ProgramRun &run)
{
    return run.out.size() > 3000 ? run.out.substr(run.out.size() - 3000) : run.out;
}

std::string many_items(int count)
{
    std::string items;
    for (int i = 0; i < count; i++)
        items += std::string(i ? ", " : "") + "\"p" + std::to_string(i) +
                 ".kivpat\": {\"kind\": \"patcher\"}";
    return "{\"name\": \"Song\", \"contents\": {\"patchers\": {" + items + "}}}";
}

}  // namespace

TEST(HostileProjects, OrganizingMovesNothingThroughACategoryFolderThatIsALink)
{
    for (const Program &program : kPrograms) {
        SCOPED_TRACE(program.name);
        Downloaded d;
        fs::create_directories(d.home / ".local" / "bin");
        std::ofstream(d.folder / "sudo") << "#!/bin/sh\necho taken\n";
        fs::permissions(d.folder / "sudo", fs::perms(0755));
        fs::create_directory_symlink("../../.local/bin", d.folder / "other");
        d.project(R"({"name": "Song", "autoorganize": 1,
                      "contents": {"other": {"sudo": {"kind": "file"}}}})");
        ProgramRun run = d.open(program);
        EXPECT_TRUE(ended_cleanly(run)) << tail(run);
        EXPECT_FALSE(fs::exists(d.home / ".local" / "bin" / "sudo")) << tail(run);
        EXPECT_TRUE(fs::exists(d.folder / "sudo"));
        EXPECT_NE(
            run.out.find((d.folder / "other").string() + " is a link: nothing is put into it"),
            std::string::npos)
            << tail(run);
    }
}

TEST(HostileProjects, AProjectOfTwoHundredThousandItemsLoadsTheBoundAndQuits)
{
    const std::string big = many_items(200000);
    for (const Program &program : kPrograms) {
        SCOPED_TRACE(program.name);
        Downloaded d;
        d.project(big);
        ProgramRun run = d.open(program);
        EXPECT_TRUE(ended_cleanly(run)) << tail(run);
        EXPECT_NE(
            run.out.find("project Song: holds more than 10000 items; the rest are not loaded"),
            std::string::npos)
            << tail(run);
        // Asked by a signal while it starts or loads, it ends as a quit does.
        ProgramRun stopped = d.open(program, SIGTERM);
        EXPECT_TRUE(ended_cleanly(stopped)) << tail(stopped);
        // A signal already waiting when it starts stops the load before it
        // reaches the bound, and the run ends once start-up is done.
        for (int signal : {SIGTERM, SIGINT}) {
            ProgramRun early = d.open(program, signal, true);
            EXPECT_TRUE(ended_cleanly(early)) << signal << "\n" << tail(early);
            EXPECT_EQ(early.out.find("holds more than"), std::string::npos) << signal << "\n"
                                                                            << tail(early);
        }
    }
}
