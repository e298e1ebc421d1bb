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

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, the same as an
// empty file, so only a comparison with non-empty text also proves that the file exists.
std::string contents(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends one message to a fresh kivzlib object, with both paths as symbols, and returns the
// method's pointer-sized answer as a number. The -100 for an object that could not be made differs
// from the 0 and -1 the tests expect, so it cannot pass for either.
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
    // The explicit length 6 keeps the zero byte and the 1 after it; without it the string would
    // end after "ELF". The literal is split because E is a hex digit and would otherwise be read
    // as part of the \x7f escape.
    tree.file("thing.kvo/Contents/Linux/thing", std::string("\x7f"
                                                            "ELF\0\1",
                                                            6));
    ConsoleCapture console;
    ASSERT_EQ(call("zip", tree.root / "thing.kvo", tree.root / "thing.zip"), 0)
        << ::testing::PrintToString(console.texts());
    fs::create_directories(tree.root / "out");
    // The archive keeps the name of the zipped folder, so the files come back under out/thing.kvo
    // and not directly in out.
    ASSERT_EQ(call("unzip", tree.root / "thing.zip", tree.root / "out"), 0);
    EXPECT_EQ(contents(tree.root / "out/thing.kvo/Contents/Info.plist"), "<plist/>\n");
    EXPECT_EQ(contents(tree.root / "out/thing.kvo/Contents/Linux/thing"), std::string("\x7f"
                                                                                      "ELF\0\1",
                                                                                      6));
}

TEST(ZipService, NamesComeAsCStringsOrSymbols)
{
    TempTree tree;
    tree.file("thing/a.txt", "a");
    ASSERT_EQ(call("zip", tree.root / "thing", tree.root / "thing.zip"), 0);
    // The cases hold bare pointers into this string and the ones below, so all of them must be
    // named variables that outlive the loop.
    const std::string zip = (tree.root / "thing.zip").string();
    // Five characters and the ending zero take six bytes, less than the eight of a 64-bit pointer.
    // The method gets an untyped pointer and has to tell such a name from a symbol.
    const std::string shortname = "x.zip";  // shorter than a pointer
    struct Case {
        const char *label;
        const void *archive, *folder;
        long answer;
        const char *written;
    };
    auto folder = [&](const char *sub) {
        fs::create_directories(tree.root / sub);
        return (tree.root / sub).string();
    };
    const std::string s1 = folder("strings"), s2 = folder("mixed"), s3 = folder("short");
    const Case cases[] = {
        {"two C strings", zip.c_str(), s1.c_str(), 0, "strings/thing/a.txt"},
        {"a symbol and a C string", gensym(zip.c_str()), s2.c_str(), 0, "mixed/thing/a.txt"},
        {"a name shorter than a pointer", shortname.c_str(), s3.c_str(), -1, nullptr},
        {"no archive", nullptr, s1.c_str(), -1, nullptr},
        {"no folder", zip.c_str(), nullptr, -1, nullptr},
        {"empty names", "", "", -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // call() would turn both names into symbols, so the object is made here and the pointers
        // are passed on as they stand.
        object *z = (object *)object_new(gensym("nobox"), gensym("kivzlib"));
        ASSERT_NE(z, nullptr);
        ConsoleCapture console;
        EXPECT_EQ(
            (long)(intptr_t)object_method(z, gensym("unzip"), (void *)c.archive, (void *)c.folder),
            c.answer);
        object_free(z);
        if (c.written) {
            EXPECT_EQ(contents(tree.root / c.written), "a");
        }
    }
    EXPECT_TRUE(fs::is_empty(tree.root / "short"));
}

// The destination lies two folders deep so that an entry climbing one level with ".." would land
// in out, still inside the temporary tree, where the checks below can see it.
TEST(ZipService, EntriesThatWouldLeaveTheFolderAreRefused)
{
    for (const char *archive : {"slip.zip", "absolute.zip", "nested.zip"}) {
        SCOPED_TRACE(archive);
        TempTree tree;
        fs::create_directories(tree.root / "out/deep");
        ConsoleCapture console;
        EXPECT_EQ(call("unzip", fs::path(KIV_TEST_DATA) / "zip" / archive, tree.root / "out/deep"),
                  -1);
        // Exactly one error is expected for each archive, however many entries it holds.
        EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
        // Nothing was written, not even the harmless entry.
        EXPECT_TRUE(fs::is_empty(tree.root / "out/deep"));
        EXPECT_FALSE(fs::exists(tree.root / "out/evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/kiv-evil.txt"));
    }
}

namespace {

// Rewrites the uncompressed size the archive states for the entry named
// `name`, in its local header and in the central directory alike, as a
// hostile archive would.
void state_size(std::string &zip, const std::string &name, uint32_t size)
{
    // Overwrites four bytes in place, lowest byte first: 10 becomes 0a 00 00 00. The archive's
    // length does not change, so the offsets stored in it stay valid.
    auto put32 = [&](size_t at) {
        for (int i = 0; i < 4; i++)
            zip[at + i] = (char)((size >> (8 * i)) & 0xff);
    };
    // Stops at every "PK" and acts only where the next two bytes make it a local or central
    // header; a chance "PK" in packed data is passed over. Only the length of `name` is compared,
    // so a longer entry name with the same beginning would be changed too.
    for (size_t at = 0; (at = zip.find("PK", at)) != std::string::npos; at += 2) {
        const bool local = zip.compare(at, 4, "PK\3\4") == 0;
        const bool central = zip.compare(at, 4, "PK\1\2") == 0;
        // A local header has 30 fixed bytes before the name and its uncompressed size at 22; a
        // central one has 46 and its size at 24.
        const size_t name_at = at + (local ? 30 : 46);
        if ((local || central) && zip.compare(name_at, name.size(), name) == 0)
            put32(at + (local ? 22 : 24));
    }
}

}  // namespace

TEST(ZipService, ArchivesThatUnpackTooLargeAreRefused)
{
    // In the first case b.txt still states its true 100000 bytes, so a total kept in 32 bits would
    // wrap round to 99984 and look small. In the second, two times 0x30000000 makes 1610612736. In
    // the third the stated sizes are modest, so the excess shows only while a.txt is being
    // unpacked, and the output folder need not be empty by then.
    const struct {
        const char *label;
        std::vector<std::pair<std::string, uint32_t>> stated;
        const char *console;
        bool nothing_written;
    } cases[] = {
        {"one entry claims 4 GB",
         {{"big/a.txt", 0xFFFFFFF0u}},
         "entries unpack to more than",
         true},
        {"two entries claim 1.5 GB together",
         {{"big/a.txt", 0x30000000u}, {"big/b.txt", 0x30000000u}},
         "entries unpack to more than",
         true},
        {"an entry holds more than it claims",
         {{"big/a.txt", 10}},
         "entry a.txt unpacks to more than the 10 bytes it states",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        tree.file("big/a.txt", std::string(100000, 'a'));
        tree.file("big/b.txt", std::string(100000, 'b'));
        ASSERT_EQ(call("zip", tree.root / "big", tree.root / "big.zip"), 0);
        std::string zip = contents(tree.root / "big.zip");
        for (const auto &[name, size] : c.stated)
            state_size(zip, name, size);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before unzip opens it.
        std::ofstream(tree.root / "hostile.zip", std::ios::binary) << zip;
        fs::create_directories(tree.root / "out");

        ConsoleCapture console;
        EXPECT_EQ(call("unzip", tree.root / "hostile.zip", tree.root / "out"), -1);
        const auto errors = console.texts(CONSOLE_ERROR);
        // This must stop the test, since the next line reads the first error.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.console), std::string::npos) << errors[0];
        if (c.nothing_written) {
            EXPECT_TRUE(fs::is_empty(tree.root / "out"));
        }
        // An entry cut off on the way is not left behind in part.
        EXPECT_FALSE(fs::exists(tree.root / "out/big/a.txt"));
    }
}
