// The zip service collectives use: a bundle folder zipped and unzipped again
// gives the same files, and an archive whose entry names would leave the
// destination folder ("..", absolute names) is refused before anything of it
// is written.

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using kivtest::ConsoleCapture;
using kivtest::TempTree;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long call(const char *message, const fs::path &a, const fs::path &b)
{
    object *z = (object *)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!z)
        return -100;
    long r =
        (long)(intptr_t)object_method(z, gensym(message), gensym(a.c_str()), gensym(b.c_str()));
    object_free(z);
    return r;
}

}  // namespace

TEST(ZipService, ABundleZippedAndUnzippedGivesTheSameFiles)
{
    TempTree tree;
    tree.file("thing.kvo/Contents/Info.plist", "<plist/>\n");
    tree.file("thing.kvo/Contents/Linux/thing", std::string("\x7f"
                                                            "ELF\0\1",
                                                            6));
    ConsoleCapture console;
    ASSERT_EQ(call("zip", tree.root / "thing.kvo", tree.root / "thing.zip"), 0)
        << ::testing::PrintToString(console.texts());
    fs::create_directories(tree.root / "out");
    ASSERT_EQ(call("unzip", tree.root / "thing.zip", tree.root / "out"), 0);
    EXPECT_EQ(contents(tree.root / "out/thing.kvo/Contents/Info.plist"), "<plist/>\n");
    EXPECT_EQ(contents(tree.root / "out/thing.kvo/Contents/Linux/thing"), std::string("\x7f"
                                                                                      "ELF\0\1",
                                                                                      6));
}

TEST(ZipService, EntriesThatWouldLeaveTheFolderAreRefused)
{
    for (const char *archive : {"slip.zip", "absolute.zip", "nested.zip"}) {
        SCOPED_TRACE(archive);
        TempTree tree;
        fs::create_directories(tree.root / "out/deep");
        ConsoleCapture console;
        EXPECT_EQ(call("unzip", fs::path(KIV_TEST_DATA) / "zip" / archive, tree.root / "out/deep"),
                  -1);
        EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
        // Nothing was written, not even the harmless entry.
        EXPECT_TRUE(fs::is_empty(tree.root / "out/deep"));
        EXPECT_FALSE(fs::exists(tree.root / "out/evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/kiv-evil.txt"));
    }
}
