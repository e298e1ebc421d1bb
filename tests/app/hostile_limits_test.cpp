// What a small input may make: compressed clipboard text of hundreds of
// thousands or millions of boxes is refused before it is parsed, with a
// console line, and the inflated size has a ceiling; documents whose
// abstractions multiply (ten instances of the next level, level after level)
// stop at the instance bound with one console line; a real 100,000-box
// patcher opens; the bound is the "loadlimit" setting, which the settings
// file changes and a document's message cannot. Opening runs the real
// program headless. Pasting needs a patcher window's key or menu in the
// program, so the paste is made here, in a headless kernel, through the same
// clipboard and editing calls the window uses.

#include "support/downloaded_home.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/program_run.h"

#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/systemclip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::ProgramRun;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char *name)
{
    return kivtest::read_text((fs::path(KIV_TEST_DATA) / "hostile" / name).string());
}

// The clipboard text pasted into a new patcher, as the window's Paste does:
// the number of boxes it has afterwards.
long paste(const std::string &text)
{
    unsetenv("DISPLAY");  // the process's own clipboard
    EXPECT_EQ(systemclip_puttext(text.data(), (long)text.size()), 0);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *controller = jpatcher_get_controller(patcher);
    EXPECT_NE(controller, nullptr);
    if (controller)
        jpatchercontroller_paste(controller);
    long boxes = jpatcher_get_count(patcher);
    object_free(patcher);
    return boxes;
}

// A patcher document of `count` boxes in a chain of cords; its first box
// prints "opened" once it has loaded.
std::string chain_patcher(long count)
{
    std::string t = "{\"patcher\":{\"fileversion\":1,\"rect\":[100.0,100.0,400.0,400.0],"
                    "\"boxes\":[";
    auto box = [&](long i, const char *text) {
        t += "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-" + std::to_string(i) +
             "\",\"patching_rect\":[20.0," + std::to_string(20 + i % 1000 * 30) +
             ".0,60.0,22.0],\"text\":\"" + text + "\"}}";
    };
    box(0, "loadbang");
    t += ",";
    box(1, "print opened");
    for (long i = 2; i < count; i++) {
        t += ",";
        box(i, "t b");
    }
    t += "],\"lines\":[{\"patchline\":{\"source\":[\"obj-0\",0],\"destination\":[\"obj-1\",0]}}";
    for (long i = 2; i + 1 < count; i++)
        t += ",{\"patchline\":{\"source\":[\"obj-" + std::to_string(i) +
             "\",0],\"destination\":[\"obj-" + std::to_string(i + 1) + "\",0]}}";
    return t + "]}}";
}

// Abstractions fanning out: level k holds `fan` instances of level k + 1,
// the last level one box.
void write_fanout(const fs::path &folder, const char *stem, int levels, int fan)
{
    for (int k = 0; k <= levels; k++) {
        std::string t = "{\"patcher\":{\"fileversion\":1,\"boxes\":[";
        for (int i = 0; i < (k < levels ? fan : 1); i++) {
            std::string text =
                k < levels ? std::string(stem) + std::to_string(k + 1) : std::string("t b");
            t += std::string(i ? "," : "") + "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-" +
                 std::to_string(i) + "\",\"patching_rect\":[20.0,20.0,60.0,22.0],\"text\":\"" +
                 text + "\"}}";
        }
        std::ofstream(folder / (std::string(stem) + std::to_string(k) + ".kivpat")) << t << "]}}";
    }
}

// A fresh home with a downloads folder and its own settings folder.
struct Downloads : kivtest::DownloadedHome {
    fs::path prefs;
    Downloads() : DownloadedHome("limits-")
    {
        prefs = top / "config" / "Orvane" / "Kiv 7" / "kivpreferences.kivpref";
        fs::create_directories(prefs.parent_path());
        std::ofstream(folder / "quit.txt") << "kiv quit;\n";
    }
    ProgramRun open(const std::vector<std::string> &documents)
    {
        std::string args = "--headless";
        for (const std::string &d : documents)
            args += " '" + (folder / d).string() + "'";
        args += " '" + (folder / "quit.txt").string() + "'";
        return kivtest::runUntilSignal(args, 0, environment(), KIV_PROGRAM_PATH, 300);
    }
};

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

size_t count_of(const std::string &text, const std::string &line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n++;
    return n;
}

}  // namespace

TEST(HostileLimits, CompressedClipboardTextOfTooManyBoxesPastesNothingAndSaysWhy)
{
    struct Case {
        const char *fixture;
        long limit;  // 0: the default
        const char *line;
    } const cases[] = {
        // 186 KB, 500,000 boxes; 746 KB, 2,000,000 boxes: counted before
        // they are parsed.
        {"paste-500000-boxes.txt", 0,
         "paste: refused: it would make more than 250000 boxes (the \"loadlimit\" setting)"},
        {"paste-2000000-boxes.txt", 0,
         "paste: refused: it would make more than 250000 boxes (the \"loadlimit\" setting)"},
        // With the setting at its least, a kilobyte a box: the 41 MB the
        // smaller text inflates to stop at the ceiling.
        {"paste-500000-boxes.txt", 1000,
         "paste: refused: its compressed text inflates to more than 1024000 bytes (the "
         "\"loadlimit\" setting)"},
    };
    for (const Case &c : cases) {
        if (c.limit)
            preferences_setlong("loadlimit", c.limit);
        ConsoleCapture console;
        EXPECT_EQ(paste(fixture(c.fixture)), 0) << c.fixture;
        EXPECT_TRUE(console.contains(c.line)) << c.fixture << " " << c.limit;
    }
}

TEST(HostileLimits, PastedTextThatCannotBeReadSaysSo)
{
    std::string text = fixture("paste-500000-boxes.txt");
    text.erase(text.size() / 2, 4000);  // cut out of the middle of the stream
    ConsoleCapture console;
    EXPECT_EQ(paste(text), 0);
    EXPECT_TRUE(console.contains("paste: the clipboard's compressed patcher text is damaged"));
}

TEST(HostileLimits, ARealPatcherOfAHundredThousandBoxesOpensAndTheSettingBoundsIt)
{
    Downloads d;
    std::ofstream(d.folder / "large.kivpat") << chain_patcher(100000);
    ProgramRun run = d.open({"large.kivpat"});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_NE(run.out.find("opened: bang"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("refused"), std::string::npos) << run.out;

    // One box fewer in the setting: the document is refused before any of
    // it is made.
    std::ofstream(d.prefs) << "{\"preferences\":{\"loadlimit\":99999}}";
    run = d.open({"large.kivpat"});
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_NE(run.out.find("large.kivpat: refused: it would make more than 99999 boxes (the "
                           "\"loadlimit\" setting)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("opened: bang"), std::string::npos) << run.out;
}

TEST(HostileLimits, MultiplyingAbstractionsStopAtTheInstanceBound)
{
    // 10^5 instances from a few kilobytes of files, and ten at each of seven
    // levels (10^7); a document first tries to raise the bound.
    Downloads d;
    write_fanout(d.folder, "wide", 5, 10);
    write_fanout(d.folder, "deep", 7, 10);
    std::ofstream(d.folder / "raise.txt") << "kiv loadlimit 10000000;\n";
    for (const char *top : {"wide0.kivpat", "deep0.kivpat"}) {
        ProgramRun run = d.open({"raise.txt", top});
        ASSERT_TRUE(ended_cleanly(run)) << top << "\n" << run.out;
        const std::string line = std::string(top) +
                                 ": refused: it would make more than 10000 abstraction "
                                 "instances (the \"loadlimit\" setting)";
        EXPECT_EQ(count_of(run.out, line), 1u) << run.out;
        // The refused boxes say nothing more of their own.
        EXPECT_EQ(run.out.find("No such object"), std::string::npos);
    }
    EXPECT_NE(kivtest::read_text(d.prefs.string()).find("\"loadlimit\" : 250000"),
              std::string::npos);
}
