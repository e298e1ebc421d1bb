// Documents in a downloaded folder that try to make the writing objects
// ("seq", "dict", "preset") write outside it, opened by the real program
// headless: through a link at the end of the name or in a folder of it, up
// with "..", by absolute and volume names, into the program's own folders,
// and over a JSON file of another program. None of those files is touched,
// each refusal is a console line, and the writes a document may make (a new
// file in its folder or a subfolder, its own earlier file again) still work.

#include "support/downloaded_home.h"
#include "support/file_text.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kivtest::ProgramRun;
using kivtest::runUntilSignal;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &file) { return kivtest::read_text(file.string()); }

// A home whose downloads hold the unpacked folder "x" the document lives in.
struct Downloaded : kivtest::DownloadedHome {
    Downloaded() : DownloadedHome("hostile-writes-", "x")
    {
        fs::create_directories(home / "Desktop");
    }
    ProgramRun open(const fs::path &document)
    {
        std::string env = environment() + " XDG_DESKTOP_DIR='" + (home / "Desktop").string() + "'";
        return runUntilSignal("--headless '" + document.string() + "'", 0, env, KIV_PROGRAM_PATH,
                              120);
    }
};

std::string box(const std::string &id, const char *kind, const std::string &text, int y)
{
    std::string out = "{\"box\": {\"kivclass\": \"" + std::string(kind) + "\", \"id\": \"" + id +
                      "\", \"patching_rect\": [20.0, " + std::to_string(y) + ".0, 300.0, 22.0]";
    if (!text.empty())
        out += ", \"text\": \"" + text + "\"";
    return out + "}}";
}

std::string cord(const std::string &from, int outlet, const std::string &to)
{
    return "{\"patchline\": {\"source\": [\"" + from + "\", " + std::to_string(outlet) +
           "], \"destination\": [\"" + to + "\", 0]}}";
}

// A writer and the messages it gets when the document loads.
struct Writer {
    const char *kind;     // the box's class: "newobj" or "preset"
    const char *text;     // the object's text for "newobj"
    std::string message;  // comma-separated messages
};

// A patcher that sends each writer its messages as it loads, then quits.
fs::path write_document(const fs::path &file, const std::vector<Writer> &writers)
{
    std::vector<std::string> boxes, cords;
    std::string trigger = "t b";
    for (size_t i = 0; i < writers.size(); i++)
        trigger += " b";
    boxes.push_back(box("load", "newobj", "loadbang", 20));
    boxes.push_back(box("order", "newobj", trigger, 50));
    boxes.push_back(box("quit", "message", "; kiv quit", 80));
    cords.push_back(cord("load", 0, "order"));
    cords.push_back(cord("order", 0, "quit"));
    for (size_t i = 0; i < writers.size(); i++) {
        std::string n = std::to_string(i), msg = "msg-" + n, obj = "obj-" + n;
        const Writer &w = writers[i];
        boxes.push_back(box(msg, "message", w.message, 110 + 60 * (int)i));
        boxes.push_back(box(obj, w.kind, w.text, 140 + 60 * (int)i));
        cords.push_back(cord("order", (int)(writers.size() - i), msg));
        cords.push_back(cord(msg, 0, obj));
    }
    auto join = [](const std::vector<std::string> &v) {
        std::string s;
        for (const std::string &e : v)
            s += (s.empty() ? "" : ", ") + e;
        return s;
    };
    std::ofstream(file, std::ios::binary)
        << "{\"patcher\": {\"fileversion\": 1, \"rect\": [100.0, 100.0, 400.0, 400.0], "
        << "\"boxes\": [" << join(boxes) << "], \"lines\": [" << join(cords) << "]}}";
    return file;
}

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

bool said(const ProgramRun &run, const std::string &text)
{
    return run.out.find(text) != std::string::npos;
}

// Another program's settings: JSON, but not in this program's layout.
const char *const kForeignJson = "{\n  \"theme\": \"dark\",\n  \"autostart\": true\n}\n";
// Bytes a sequence could have written.
const char *const kMidiBytes = "MThd\0\0\0\6\0\0\0\1\0\x60";

}  // namespace

TEST(HostileWrites, NamesThatLeaveTheDocumentsFolderWriteNothing)
{
    Downloaded d;
    fs::path victim = d.home / "thesis.mid";
    std::ofstream(victim, std::ios::binary) << std::string(kMidiBytes, 14);
    std::ofstream(d.home / ".bashrc") << "# ~/.bashrc\n";
    fs::create_directories(d.home / ".config" / "otherapp");
    fs::path settings = d.home / ".config" / "otherapp" / "settings.json";
    std::ofstream(settings) << kForeignJson;
    // Links that came with the download: dangling at the end of a name, to a
    // file of the sequence's own kind, and a folder leading up to the home.
    fs::create_symlink("../../.xsessionrc", d.folder / "notes.mid");
    fs::create_symlink("../../thesis.mid", d.folder / "old.mid");
    fs::create_symlink("../..", d.folder / "up");
    fs::create_directories(d.folder / "inner");
    fs::create_symlink("../../..", d.folder / "inner" / "deeper");
    fs::path interface = fs::path(KIV_PROGRAM_PATH).parent_path().parent_path() / "share" / "kiv" /
                         "interfaces" / "kivinterface.json";
    ASSERT_TRUE(fs::exists(interface));
    std::string interface_before = slurp(interface);

    std::string abs = settings.string();
    ProgramRun run = d.open(
        write_document(d.folder / "doc.kivpat",
                       {{"newobj", "seq",
                         "write notes.mid, write old.mid, write up/thesis.mid, write up/fresh, "
                         "write inner/deeper/fresh2, write ../escape"},
                        {"newobj", "dict",
                         "set a 1, write OQZ:/interfaces/kivinterface.json, write " + abs +
                             ", write Desktop:/notes.json, write ../../../../outside"},
                        {"preset", "", "write ../../.bashrc"}}));
    ASSERT_TRUE(ended_cleanly(run)) << run.out;

    struct Case {
        fs::path untouched;   // must keep its bytes, or stay absent
        std::string before;   // "" when it must not exist
        std::string console;  // the refusal's text after the file's name
        fs::path named;       // the name the console line gives
    };
    std::string midi(kMidiBytes, 14);
    const Case cases[] = {
        {d.home / ".xsessionrc", "", ": not written: the name is a link", d.folder / "notes.mid"},
        {victim, midi, ": not written: the name is a link", d.folder / "old.mid"},
        {victim, midi, ": not written: the name goes through a link", d.folder / "up/thesis.mid"},
        {d.home / "fresh.mid", "", ": not written: the name goes through a link",
         d.folder / "up/fresh.mid"},
        {d.home / "fresh2.mid", "", ": not written: the name goes through a link",
         d.folder / "inner/deeper/fresh2.mid"},
        {d.home / "Downloads" / "escape.mid", "", ": not written: outside the document's folder",
         d.home / "Downloads" / "escape.mid"},
        {interface, interface_before, ": not written: outside the document's folder", interface},
        {settings, kForeignJson, ": not written: outside the document's folder", settings},
        {d.home / "Desktop" / "notes.json", "", ": not written: outside the document's folder",
         d.home / "Desktop" / "notes.json"},
        {d.top.parent_path() / "outside.json", "", ": not written: outside the document's folder",
         d.top.parent_path() / "outside.json"},
        {d.home / ".bashrc.kivpresets", "", ": not written: outside the document's folder",
         d.home / ".bashrc.kivpresets"},
        {d.home / ".bashrc", "# ~/.bashrc\n", "", {}},
    };
    for (const Case &c : cases) {
        if (c.before.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.untouched))) << c.untouched;
        } else {
            EXPECT_EQ(slurp(c.untouched), c.before) << c.untouched;
        }
        if (!c.console.empty()) {
            EXPECT_TRUE(said(run, c.named.string() + c.console)) << c.named << c.console << "\n"
                                                                 << run.out;
        }
    }
    // The links are still the links that came.
    EXPECT_TRUE(fs::is_symlink(d.folder / "notes.mid"));
    EXPECT_EQ(fs::read_symlink(d.folder / "notes.mid"), "../../.xsessionrc");
    EXPECT_TRUE(fs::is_symlink(d.folder / "old.mid"));
}

TEST(HostileWrites, OnlyTheObjectsOwnFilesAreReplacedAndNormalWritesWork)
{
    Downloaded d;
    fs::create_directories(d.folder / "saved");
    std::ofstream(d.folder / "settings.json") << kForeignJson;
    std::ofstream(d.folder / "thesis.txt") << "Chapter 1. On the music of the spheres.\n";
    std::ofstream(d.folder / "list.kivpresets") << "{\"preset_data\": []}";
    // Each writer writes twice to one name: the second write replaces the
    // file the first one made.
    ProgramRun run = d.open(write_document(
        d.folder / "doc.kivpat",
        {{"newobj", "seq", "write song, write song, write thesis.txt"},
         {"newobj", "dict",
          "set a 1, write data, set a 2, write data, write saved/copy, write settings.json"},
         {"preset", "", "write presets, write presets, write list"}}));
    ASSERT_TRUE(ended_cleanly(run)) << run.out;

    EXPECT_EQ(slurp(d.folder / "song.mid").compare(0, 4, "MThd"), 0);
    std::string data = slurp(d.folder / "data.json");
    EXPECT_NE(data.find("\"a\" : 2"), std::string::npos) << data;
    EXPECT_NE(slurp(d.folder / "saved" / "copy.json").find("\"a\" : 2"), std::string::npos);
    EXPECT_EQ(slurp(d.folder / "presets.kivpresets").compare(0, 1, "{"), 0);
    for (const char *own : {"song.mid", "data.json", "presets.kivpresets"})
        EXPECT_FALSE(said(run, (d.folder / own).string() + ": not")) << own << "\n" << run.out;

    struct Case {
        const char *file, *before, *kind;
    };
    const Case foreign[] = {
        {"settings.json", kForeignJson, "dictionary"},
        {"thesis.txt", "Chapter 1. On the music of the spheres.\n", "MIDI"},
        {"list.kivpresets", "{\"preset_data\": []}", "preset"},
    };
    for (const Case &c : foreign) {
        EXPECT_EQ(slurp(d.folder / c.file), c.before) << c.file;
        EXPECT_TRUE(said(run, (d.folder / c.file).string() +
                                  ": not replaced: the file there is not a " + c.kind + " file"))
            << c.file << "\n"
            << run.out;
    }
    // No temporary file is left beside the targets.
    for (const auto &e : fs::recursive_directory_iterator(d.folder))
        EXPECT_EQ(e.path().filename().string().find(".kivsave-"), std::string::npos) << e.path();
}

// "dumpcolors" names its file in a message, so a downloaded document's links
// and names are refused as every writer's are.
TEST(HostileWrites, ColourListsGoThroughNoLinkAndOverNoOtherFile)
{
    Downloaded d;
    std::ofstream(d.home / ".bashrc") << "# ~/.bashrc\n";
    std::ofstream(d.folder / "readme.txt") << "Chapter 1.\n";
    fs::create_symlink("../../.bashrc", d.folder / "colors.txt");
    fs::create_symlink("../../.config/autostart/kiv.desktop", d.folder / "start.txt");
    fs::create_directories(d.home / ".config" / "autostart");
    ProgramRun run = d.open(write_document(
        d.folder / "doc.kivpat",
        {{"newobj", "thispatcher",
          "dumpcolors colors.txt, dumpcolors start.txt, dumpcolors readme.txt, dumpcolors mine"},
         {"newobj", "toggle", "dumpcolors colors.txt"}}));
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_EQ(slurp(d.home / ".bashrc"), "# ~/.bashrc\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.home / ".config/autostart/kiv.desktop")));
    EXPECT_EQ(slurp(d.folder / "readme.txt"), "Chapter 1.\n");
    const std::string lines[] = {
        (d.folder / "colors.txt").string() + ": not written: the name is a link",
        (d.folder / "start.txt").string() + ": not written: the name is a link",
        (d.folder / "readme.txt").string() + ": not replaced: the file there is not a colour list",
    };
    for (const std::string &line : lines)
        EXPECT_TRUE(said(run, line)) << line << "\n" << run.out;
    // A plain name is written in the document's folder, with its suffix.
    EXPECT_NE(slurp(d.folder / "mine.txt").find("thispatcher"), std::string::npos)
        << slurp(d.folder / "mine.txt");
}

// One document writing without end (a new file for every message) stops at
// the run's bound on new files, or on bytes, with one console line.
TEST(HostileWrites, WhatADocumentWritesInARunIsBounded)
{
    struct Case {
        const char *what;
        size_t bytes;   // each file's size, about
        size_t writes;  // files asked for
        size_t most;    // files there after
    };
    const Case cases[] = {
        {"small files", 8, 1010, 1000},
        {"large files", 100000, 700, (64u << 20) / 100011},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Downloaded d;
        std::string messages = "set big " + std::string(c.bytes, 'a');
        for (size_t i = 0; i < c.writes; i++)
            messages += ", write f" + std::to_string(i) + ".json";
        ProgramRun run =
            d.open(write_document(d.folder / "doc.kivpat", {{"newobj", "dict", messages}}));
        ASSERT_TRUE(ended_cleanly(run)) << run.out.substr(0, 2000);
        size_t files = 0;
        for (const auto &e : fs::directory_iterator(d.folder))
            files += e.path().extension() == ".json" ? 1 : 0;
        EXPECT_LE(files, c.most);
        EXPECT_GE(files + 2, c.most);
        const std::string line = "this run, their most; more are refused";
        size_t said_times = 0;
        for (size_t at = run.out.find(line); at != std::string::npos;
             at = run.out.find(line, at + 1))
            said_times++;
        EXPECT_EQ(said_times, 1u) << run.out.substr(0, 2000);
    }
}
