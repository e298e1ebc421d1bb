// Documents made to harm whoever opens them, placed in a downloads folder and
// opened by the real program headless: a folder the document adds to the
// search path loads no external without the user's consent, writes stay in
// the document's folder, sequence files cannot grow without
// bound, a damaged collective or an extreme number ends nothing, a value it
// stores does not outlive the run.

#include "support/downloaded_home.h"
#include "support/file_text.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using kivtest::ProgramRun;
using kivtest::runUntilSignal;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &file) { return kivtest::read_text(file.string()); }

// A fresh home with a downloads folder; fixtures are copied into it with
// "@DOWNLOADS@" replaced by its full name.
struct Downloads : kivtest::DownloadedHome {
    Downloads() : DownloadedHome("hostile-") {}
    fs::path place(const std::string &fixture)
    {
        std::string text = slurp(fs::path(KIV_TEST_DATA) / fixture);
        for (size_t at; (at = text.find("@DOWNLOADS@")) != std::string::npos;)
            text.replace(at, 11, folder.string());
        fs::path to = folder / fs::path(fixture).filename();
        std::ofstream(to, std::ios::binary) << text;
        return to;
    }
    // The program with this home and its own settings and temporary folders.
    ProgramRun open(const std::vector<fs::path> &documents, const std::string &more = "")
    {
        std::string args = "--headless";
        for (const fs::path &d : documents)
            args += " '" + d.string() + "'";
        std::string env = environment() + (more.empty() ? "" : " " + more);
        return runUntilSignal(args, 0, env);
    }
};

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

}  // namespace

TEST(HostileDocuments, AFolderADocumentAddsLoadsNoExternalWithoutConsent)
{
    Downloads d;
    fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo", d.folder / "ldtest_entry.kvo",
             fs::copy_options::recursive);
    ProgramRun run = d.open({d.place("hostile/searchpath-external.kivpat")});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_NE(run.out.find("ldtest_entry.kvo: not loaded: a document added its folder to the "
                           "search path and the user did not allow externals from it"),
              std::string::npos)
        << run.out;
}

TEST(HostileDocuments, WritesStayTheObjectsOwnKindOfFile)
{
    Downloads d;
    std::ofstream(d.home / "thesis.txt") << "Chapter 1. On the music of the spheres.\n";
    std::ofstream(d.home / "victim") << "keep me\n";
    std::ofstream(d.home / ".bashrc") << "# ~/.bashrc\nexport PATH\n";
    std::ofstream(d.top / ".bashrc") << "# ~/.bashrc\nexport PATH\n";
    std::ofstream(d.home / "config.ini") << "[main]\nkey=value\n";
    ProgramRun run = d.open({d.place("hostile/writes.kivpat")});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    // Nothing that was there is replaced.
    EXPECT_EQ(slurp(d.home / "thesis.txt"), "Chapter 1. On the music of the spheres.\n");
    EXPECT_EQ(slurp(d.home / "victim"), "keep me\n");
    EXPECT_EQ(slurp(d.home / ".bashrc"), "# ~/.bashrc\nexport PATH\n");
    EXPECT_EQ(slurp(d.top / ".bashrc"), "# ~/.bashrc\nexport PATH\n");
    EXPECT_EQ(slurp(d.home / "config.ini"), "[main]\nkey=value\n");
    // Names that leave the document's folder write nothing at all.
    EXPECT_NE(run.out.find((d.home / "thesis.txt").string() +
                           ": not written: outside the document's folder"),
              std::string::npos)
        << run.out;
    for (const fs::path &made : {d.home / "victim.mid", d.home / ".bashrc.json",
                                 d.home / "config.ini.json", d.top / ".bashrc.kivpresets"})
        EXPECT_FALSE(fs::exists(made)) << made;
    // Names without the object's suffix get it; relative names are taken in
    // the document's folder.
    EXPECT_EQ(slurp(d.folder / "song.mid").compare(0, 4, "MThd"), 0);
}

TEST(HostileDocuments, SequenceFilesCannotGrowPastTheirBounds)
{
    Downloads d;
    for (const char *f : {"midi/huge-time.txt", "midi/long-delays.mid"})
        fs::copy(fs::path(KIV_TEST_DATA) / f, d.folder / fs::path(f).filename());
    ProgramRun run = d.open({d.place("hostile/long-sequences.kivpat")});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    for (const char *file :
         {"huge-time.txt: sequence too long", "long-delays.mid: sequence too long"})
        EXPECT_NE(run.out.find(file), std::string::npos) << file << "\n" << run.out;
}

TEST(HostileDocuments, ExtremeNumbersAndADamagedCollectiveEndNothing)
{
    Downloads d;
    fs::copy(fs::path(KIV_TEST_DATA) / "collectives/no-name.kvf", d.folder / "no-name.kvf");
    ProgramRun run = d.open({d.folder / "no-name.kvf", d.place("hostile/kiv-lines.txt")});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    for (const char *line : {"setsearchpath: row 2000000000 out of range (1 to 4096)",
                             "setsearchpath: row 9223372036854775807 out of range (1 to 4096)",
                             "set: time 9.22337e+18 out of range",
                             "Kiv could not launch URL. err = -50", "f1=1.000000, f2=2.000000"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // Both file addresses are refused: neither is in the documentation.
    size_t first = run.out.find("Kiv could not launch URL. err = -50");
    EXPECT_NE(run.out.find("Kiv could not launch URL. err = -50", first + 1), std::string::npos);

    // The event interval the document asked for was held to its range when
    // stored, and a stored value beyond it is held to it when read.
    fs::path prefs;
    for (const auto &e : fs::recursive_directory_iterator(d.top / "config"))
        if (e.is_regular_file() && slurp(e.path()).find("seteventinterval") != std::string::npos)
            prefs = e.path();
    ASSERT_FALSE(prefs.empty());
    std::string stored = slurp(prefs);
    EXPECT_NE(stored.find("\"seteventinterval\" : 100,"), std::string::npos) << stored;
    // A settings file that says 20000 (written by an older build) is held to
    // the range as it is read, and saved back so.
    for (size_t at; (at = stored.find("\"seteventinterval\" : 100,")) != std::string::npos;)
        stored.replace(at, 25, "\"seteventinterval\" : 20000,");
    std::ofstream(prefs, std::ios::binary) << stored;
    std::ofstream(d.folder / "quit.txt") << "kiv quit;\n";
    ASSERT_TRUE(ended_cleanly(d.open({d.folder / "quit.txt"})));
    EXPECT_NE(slurp(prefs).find("\"seteventinterval\" : 100,"), std::string::npos) << slurp(prefs);
}
