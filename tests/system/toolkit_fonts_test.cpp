// The toolkit's font list built on a worker at start-up: a thread that begins
// the list before the worker has built it is counted and waits for the worker
// (the list is a singleton without a lock), and one that begins it after the
// program waited for the worker is not held. Faces opened ahead by the
// worker's helpers build the same list, and the same em index, as the
// toolkit opening every file itself.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TEST(ToolkitFonts, AThreadThatBeginsTheListBeforeTheWorkerBuiltItWaitsForIt)
{
    long early = -1, returnedWhileHeld = -1, afterWait = -1;
    toolkitfonts_earlyprobe(&early, &returnedWhileHeld, &afterWait);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(returnedWhileHeld, 0);
    EXPECT_EQ(afterWait, 1);
}

namespace {

// A font folder of a few installed faces of each kind the toolkit scans
// (TrueType, Type 1, OpenType CFF), one in a subfolder, and a file that
// is no font though named like one.
std::vector<std::string> make_font_folder(const fs::path &folder)
{
    const char *installed[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
        "/usr/share/fonts/X11/Type1/C059-Roman.pfb",
        "/usr/share/fonts/X11/Type1/C059-Bold.pfb",
        "/usr/share/fonts/opentype/urw-base35/C059-Italic.otf",
        "/usr/share/fonts/truetype/lato/Lato-Bold.ttf",
    };
    std::vector<std::string> files;
    fs::create_directories(folder / "more");
    for (const char *path : installed) {
        if (!fs::exists(path))
            continue;
        const fs::path to =
            (files.size() % 3 == 2 ? folder / "more" : folder) / fs::path(path).filename();
        fs::copy_file(path, to);
        files.push_back(to.string());
    }
    std::ofstream(folder / "broken.ttf") << "not a font at all";
    files.push_back((folder / "broken.ttf").string());
    return files;
}

}  // namespace

TEST(ToolkitFonts, FacesOpenedAheadBuildTheListAndTheEmIndexTheToolkitBuildsAlone)
{
    const fs::path folder = fs::path(std::getenv("HOME")) / "fonts";
    std::vector<std::string> files = make_font_folder(folder);
    ASSERT_GE(files.size(), 5u);
    setenv("JUCE_FONT_PATH", folder.c_str(), 1);
    // Handed to the helpers: every file but the first, which the toolkit
    // opens itself, and one the toolkit never asks for.
    std::vector<const char *> given;
    for (size_t i = 1; i < files.size(); ++i)
        given.push_back(files[i].c_str());
    const std::string missing = (folder / "gone.ttf").string();
    given.push_back(missing.c_str());

    static char alone[16384], ahead[16384];
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long handed = -1;
        toolkitfonts_listprobe(0, nullptr, 0, alone, sizeof alone, &handed);
        const ssize_t n = write(pipe_fds[1], alone, std::strlen(alone));
        _exit(n >= 0 && handed == 0 ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string fromChild;
    for (ssize_t n; (n = read(pipe_fds[0], alone, sizeof alone)) > 0;)
        fromChild.append(alone, (size_t)n);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    long handed = -1;
    toolkitfonts_listprobe(1, given.data(), (long)given.size(), ahead, sizeof ahead, &handed);
    EXPECT_NE(fromChild.find("Liberation Sans: Regular, Bold"), std::string::npos) << fromChild;
    EXPECT_NE(fromChild.find("C059"), std::string::npos) << fromChild;
    EXPECT_EQ(std::string(ahead), fromChild);
    // Every face that opens but the first file's, which no helper was given.
    EXPECT_EQ(handed, (long)files.size() - 2);
}
