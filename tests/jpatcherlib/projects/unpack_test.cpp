// Zipped projects from outside: one unpacks into the default projects folder
// and opens, its open actions held back until the user allows them (no one
// to ask: not run, with a console line); archives with links or entries
// that would leave the folder are refused, and an existing project of the
// same name is never overwritten. The link check reads only the archive's
// central directory, within the bytes it is given.

#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/sysalert.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

short data_folder()
{
    short id = 0;
    path_fromnativefolder(KIV_TEST_DATA "/projects", &id);
    return id;
}

fs::path projects_folder()
{
    char native[KIV_PATH_MAX] = "";
    path_tonativefolder(project_get_defaultpath(nullptr), native, sizeof native);
    return native;
}

std::vector<unsigned char> bytes_of(const char *name)
{
    std::ifstream in(std::string(KIV_TEST_DATA "/projects/") + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(ProjectUnpack, OpensTheProjectButHoldsBackItsOpenActions)
{
    kivtest::ConsoleCapture console;
    object *p = project_unpack("song.kivzip", data_folder());
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(fs::exists(projects_folder() / "Song/media/notes.txt"));
    EXPECT_TRUE(console.contains("the open actions of Song.kivproj were not run"));
    object_free(p);

    // A second archive of the same name leaves the first project alone.
    std::ofstream(projects_folder() / "Song/media/notes.txt") << "edited\n";
    EXPECT_EQ(project_unpack("song.kivzip", data_folder()), nullptr);
    std::ifstream in(projects_folder() / "Song/media/notes.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "edited");
    EXPECT_FALSE(fs::exists(projects_folder() / "Song-1"));
}

TEST(ProjectUnpack, TheUserMayAllowTheOpenActions)
{
    kivtest::ConsoleCapture console;
    sysalert_answerprobe(2);  // "Run"
    object *p = project_unpack("song.kivzip", data_folder());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(console.contains("the open actions of Song.kivproj were not run"));
    object_free(p);
}

TEST(ProjectUnpack, ArchivesThatWouldReachOutsideAreRefused)
{
    for (const char *archive : {"link.kivzip", "slip.kivzip"}) {
        kivtest::ConsoleCapture console;
        EXPECT_EQ(project_unpack(archive, data_folder()), nullptr) << archive;
        EXPECT_FALSE(fs::exists(projects_folder() / "Song")) << archive;
        EXPECT_FALSE(fs::exists(projects_folder().parent_path() / "outside.txt")) << archive;
    }
}

TEST(ProjectUnpack, LinksAreCountedInTheCentralDirectory)
{
    struct Case {
        const char *archive;
        long links;
    } cases[] = {{"song.kivzip", 0}, {"link.kivzip", 1}, {"slip.kivzip", 0}};
    for (const Case &c : cases) {
        std::vector<unsigned char> b = bytes_of(c.archive);
        EXPECT_EQ(project_archive_countlinks(b.data(), (long)b.size()), c.links) << c.archive;
    }
    std::vector<unsigned char> b = bytes_of("link.kivzip");
    EXPECT_EQ(project_archive_countlinks(b.data(), 21), -1);
    // A directory size that claims more than the bytes hold.
    std::vector<unsigned char> cut(b.end() - 22, b.end());
    EXPECT_EQ(project_archive_countlinks(cut.data(), (long)cut.size()), -1);
}

}  // namespace
