// Collectives: the byte layout the writer produces (pinned byte for byte),
// a written collective read back with the same entries, entries found by
// name without regard to case and opened as files of a volume, damaged
// directories refused without reading astray, patchers loaded from a
// collective, externals inside one refused unless the user allows them, and
// entry names that would leave a target folder.

#include "kiv/binbuf.h"
#include "kiv/collective.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/object.h"
#include "kiv/sysalert.h"
#include "kiv/sysfile.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::read_text;
using kivtest::TempTree;

namespace {

constexpr t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
// The same four characters serve as the type passed to xpcoll_open and as the type of the chunk
// that starts the file.
constexpr t_fourcc kCollective = FOUR_CHAR_CODE('k', 'v', '@', 'c');
// A four-character code needs exactly four characters, so the three letters are filled out with a
// space.
constexpr t_fourcc kPng = FOUR_CHAR_CODE('P', 'N', 'G', ' ');

// One entry as given to the writer and later expected back from the reader. The data may be empty,
// and flags is 0 or an OR of XPCENTRY_FLAG_ bits.
struct Entry {
    std::string name, data;
    t_fourcc type;
    long flags;
};

// The caller owns the returned handle and releases it with sysmem_freehandle.
t_handle handle_of(const std::string &data)
{
    t_handle h = sysmem_newhandle((long)data.size());
    // An empty string gives a handle of size zero, which is left alone: there is nothing to copy
    // into it. The entry "empty.txt" below takes this route.
    if (!data.empty())
        memcpy(*h, data.data(), data.size());
    return h;
}

// Returns nothing because a fatal ASSERT_ can be used only in a void function. A failure here ends
// this function but not the test that called it, so the tests still check their own xpcoll_open.
void write_collective(const TempTree &tree, const char *name, const std::vector<Entry> &entries)
{
    t_xpcoll *x = nullptr;
    ASSERT_EQ(xpcoll_beginwrite(name, tree.id(), &x), 0);
    for (const Entry &e : entries) {
        t_handle h = handle_of(e.data);
        // Entries are stored in the order given. The last argument is the modification date, which
        // the tests look for again as 1000 in the "mdat" chunk and in moddate.
        EXPECT_NE(xpcoll_addhandle(x, h, e.name.c_str(), e.type, 0, 0, e.flags, 1000), nullptr);
        // The handle goes before xpcoll_endwrite is called, so the entry's bytes must have been
        // taken by the time xpcoll_addhandle returns.
        sysmem_freehandle(h);
    }
    // The file is complete only after this call, since the directory follows the data of the last
    // entry. The tests read the file after it.
    xpcoll_endwrite(x);
}

// Reads one entry whole through the collective's volume. A null name is passed on as it is, which
// asks for the main entry.
std::string entry_bytes(t_xpcoll *x, const char *name)
{
    t_filehandle fh = nullptr;
    // The marker keeps a missing entry apart from an empty one, which comes back as "".
    if (xpcoll_openfile(name, xpcoll_getvol(x), &fh, READ_PERM) != 0 || !fh)
        return "<none>";
    char **h = nullptr;
    std::string bytes;
    if (sysfile_readtohandle(fh, &h) == 0 && h) {
        // The length comes from the handle and not from a terminator, so zero bytes within an
        // entry are kept.
        bytes.assign(*h, (size_t)sysmem_handlesize(h));
        sysmem_freehandle(h);
    }
    sysfile_close(fh);
    return bytes;
}

// Most significant byte first: 1000 is 0x3E8 and becomes the bytes 00 00 03 E8.
std::string be32(uint32_t v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }
// The stored size counts the eight bytes of the type and of the size itself, so a chunk with a
// four-byte number says 12 and one without data says 8.
std::string chunk(const char *type, const std::string &data)
{
    return std::string(type, 4) + be32((uint32_t)data.size() + 8) + data;
}

}  // namespace

TEST(Collective, TheWriterKeepsTheByteLayout)
{
    TempTree tree;
    // No entries: the header points past itself at an empty directory.
    write_collective(tree, "empty.kvf", {});
    // The header takes 8 + 4 + 4 = 16 bytes, and its second number is the directory's offset, here
    // 16. The empty directory adds 8 bytes, so the whole file is 24 bytes long.
    EXPECT_EQ(read_text((tree.root / "empty.kvf").string()),
              chunk("kv@c", be32(0) + be32(16)) + chunk("dlst", ""));

    // A 3-character name fills its string chunk exactly (12 bytes); a
    // 4-character one is padded to 16.
    write_collective(
        tree, "two.kvf",
        {{"abc", "hi", kText, XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN}, {"abcd", "{}", kJson, 0}});
    // Builds one directory record with its sub-chunks in the order the writer puts them, which
    // matters because the files are compared as strings. The size is fixed at 2 since both entries
    // hold two bytes.
    auto dire = [](const std::string &fnam, uint32_t offset, uint32_t flags, t_fourcc type) {
        return chunk("dire", chunk("type", be32(type)) + chunk("fnam", fnam) +
                                 chunk("sz32", be32(2)) + chunk("of32", be32(offset)) +
                                 chunk("vers", be32(0)) + chunk("flag", be32(flags)) +
                                 chunk("mdat", be32(1000)));
    };
    // The data starts behind the 16-byte header: "hi" at 16, "{}" at 18, and the directory at 20,
    // the offset given in the header. The flags value 17 is OPEN and MAIN together. Names are
    // passed with their terminator and padding already in place.
    std::string expected = chunk("kv@c", be32(0) + be32(20)) + "hi" + "{}" +
                           chunk("dlst", dire(std::string("abc\0", 4), 16, 17, kText) +
                                             dire(std::string("abcd\0\0\0\0", 8), 18, 0, kJson));
    EXPECT_EQ(read_text((tree.root / "two.kvf").string()), expected);
    // A stored copy is compared too, so the layout does not rest only on bytes put together by
    // be32 and chunk in this test.
    EXPECT_EQ(read_text((tree.root / "two.kvf").string()),
              read_text(std::string(KIV_TEST_DATA) + "/collectives/two.kvf"));
}

TEST(Collective, AWrittenCollectiveReadsBackAsAVolume)
{
    TempTree tree;
    const std::vector<Entry> entries = {
        {"Main.kivpat", R"({"patcher":{}})", kJson, XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN},
        {"notes.txt", "some notes\n", kText, 0},
        {"empty.txt", "", kText, XPCENTRY_FLAG_LOWPRIORITY},
    };
    write_collective(tree, "c.kvf", entries);
    // Capturing starts before the collectives are opened, so the check at the end covers errors
    // printed by each step in between.
    ConsoleCapture console;
    t_xpcoll *a = xpcoll_open("c.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    t_xpcoll *b = xpcoll_open("c.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GE(xpcoll_getvol(a), 10);
    // Opening the same file twice gives two separate collectives, each with a volume id of its
    // own, and not a second reference to the first.
    EXPECT_EQ(xpcoll_getvol(b), xpcoll_getvol(a) + 1);
    EXPECT_EQ(xpcoll_fromvolid(xpcoll_getvol(b)), b);

    // This must be fatal: the loop below fetches three entries and dereferences each one.
    ASSERT_EQ(xpcoll_countentries(a), 3);
    for (long i = 0; i < 3; i++) {
        t_xpcentry *e = xpcoll_getentry(a, i);
        EXPECT_EQ(std::string(e->name->name), entries[(size_t)i].name);
        EXPECT_EQ(e->type, entries[(size_t)i].type);
        EXPECT_EQ(e->flags, entries[(size_t)i].flags);
        EXPECT_EQ(e->moddate, 1000);
        EXPECT_EQ(entry_bytes(a, e->name->name), entries[(size_t)i].data);
    }
    // Names compare without regard to case; no name gives the main entry.
    EXPECT_EQ(entry_bytes(a, "NOTES.TXT"), "some notes\n");
    EXPECT_EQ(entry_bytes(a, nullptr), R"({"patcher":{}})");
    EXPECT_EQ(entry_bytes(a, "missing.txt"), "<none>");
    // The volume is a path like any other.
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("notes.txt", xpcoll_getvol(b), &fh, READ_PERM), 0);
    uint64_t size = 0;
    sysfile_geteof(fh, &size);
    // "some notes\n" is 11 bytes long, so the size is that of the entry and not that of the
    // collective file around it.
    EXPECT_EQ(size, 11u);
    // A handle holds its collective: freeing the opener's reference first
    // leaves the collective open until the handle closes.
    short vol = xpcoll_getvol(b);
    xpcoll_dereference(b);
    EXPECT_EQ(xpcoll_fromvolid(vol), b);
    sysfile_close(fh);
    // The handle held the last reference, so closing it closed the collective too. From here b
    // must not be used, and only a is left to free.
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);

    short outvol = 0;
    t_fourcc type = 0;
    long low = 0;
    // The type list works as a filter: empty.txt is a TEXT entry, so a list holding kText lets it
    // through, and low reports its LOWPRIORITY flag.
    EXPECT_EQ(xpcoll_filesearch("Empty.TXT", xpcoll_getvol(a), &outvol, &type, &kText, 1, &low), 0);
    EXPECT_EQ(outvol, xpcoll_getvol(a));
    EXPECT_EQ(low, 1);
    // The name matches but the type does not, so a search for JSON files ends as if the entry were
    // absent.
    EXPECT_EQ(xpcoll_filesearch("empty.txt", xpcoll_getvol(a), &outvol, &type, &kJson, 1, &low),
              -1);
    xpcoll_free(a);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
}

TEST(Collective, DamagedDirectoriesAreRefused)
{
    // The directory offset is 16, the length of the header itself, so whatever a case appends to
    // it is read as the directory.
    const std::string header = chunk("kv@c", be32(0) + be32(16));
    // Enough for an entry that opens: a type, and no bytes at offset 0. It has no name chunk, so a
    // case can add a faulty one.
    const std::string good_sub =
        chunk("type", be32(kText)) + chunk("sz32", be32(0)) + chunk("of32", be32(0));
    struct Case {
        const char *what;
        std::string bytes;
        bool opens;
    };
    // The sizes are chosen to break one rule at a time. A size of 4 is less than the 8 bytes a
    // chunk's own header takes, and 4000 runs past the end. An entry of 100 bytes at offset 8
    // would end at 108 in a file of 56 bytes. The name "abcd" fills its chunk with no room for a
    // zero, and "ab" is two bytes where a number takes four.
    const Case cases[] = {
        {"a good one", header + chunk("dlst", chunk("dire", good_sub)), true},
        {"unknown and checksum sub-chunks are read past",
         header + chunk("dlst",
                        chunk("note", "xxxx") +
                            chunk("dire", good_sub + chunk("cksm", be32(7)) + chunk("zzzz", "ab"))),
         true},
        {"directory offset beyond the file", chunk("kv@c", be32(0) + be32(900)), false},
        {"not a dlst", header + chunk("dlsx", ""), false},
        {"dlst larger than the file", header + "dlst" + be32(4000), false},
        {"a chunk smaller than its header",
         header + chunk("dlst", std::string("dire") + be32(4) + good_sub), false},
        {"a child larger than its parent",
         header + chunk("dlst", std::string("dire") + be32(4000) + good_sub), false},
        {"a name without its terminator",
         header + chunk("dlst", chunk("dire", good_sub + chunk("fnam", "abcd"))), false},
        {"an entry beyond the file",
         header + chunk("dlst", chunk("dire", chunk("sz32", be32(100)) + chunk("of32", be32(8)))),
         false},
        {"a number chunk too short for its value",
         header + chunk("dlst", chunk("dire", chunk("flag", "ab"))), false},
        {"too short for the header", "kv@c", false},
    };
    TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tree.file("d.kvf", c.bytes);
        // A new capture for each case, so that the message of an earlier refusal cannot pass for
        // this one's.
        ConsoleCapture console;
        t_xpcoll *x = xpcoll_open("d.kvf", tree.id(), kCollective, 0, 0, nullptr);
        EXPECT_EQ(x != nullptr, c.opens);
        if (x)
            xpcoll_free(x);
        else
            EXPECT_TRUE(console.contains("d.kvf: error -1 making directory"))
                << ::testing::PrintToString(console.texts());
    }
}

TEST(Collective, LoadingOpensTheFlaggedPatchersInOrder)
{
    // Makes a patcher whose loadbang is wired to a print box named by the argument. Loading it
    // prints "bang" with that name as the source, so the console shows which patchers were loaded
    // and in what order.
    auto printing = [](const char *what) {
        return std::string(R"({"patcher":{"boxes":[)"
                           R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
                           R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print )") +
               what +
               R"("}}],"lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}})" +
               std::string(256, ' ');
    };
    TempTree tree;
    write_collective(
        tree, "app.kvf",
        {{"second.kivpat", printing("second"), kJson, XPCENTRY_FLAG_OPEN},
         {"unflagged.kivpat", printing("unflagged"), kJson, 0},
         {"first.kivpat", printing("first"), kJson, XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN}});
    ConsoleCapture console;
    // With 1 as the fourth argument the flagged patchers are loaded within this call, so the
    // capture has to be running already. The tests that pass 0 only open the collective.
    t_xpcoll *x = xpcoll_open("app.kvf", tree.id(), kCollective, 1, 0, nullptr);
    ASSERT_NE(x, nullptr);
    std::vector<std::string> sources;
    for (const auto &l : console.lines())
        if (l.text == "bang")
            sources.push_back(l.source);
    // The order is that of the entries in the file. "second" is stored first and loads first,
    // although MAIN is set on "first", and the entry without OPEN does not load.
    EXPECT_EQ(sources, (std::vector<std::string>{"second", "first"}));
    xpcoll_free(x);

    // Dropped or named on the command line, a collective opens the same way.
    console.clear();
    // The output is looked for only after dropload_flushqueue has run, since the drop goes through
    // a queue.
    EXPECT_EQ(dropload("app.kvf", tree.id()), 1);
    dropload_flushqueue();
    EXPECT_TRUE(console.contains("bang")) << ::testing::PrintToString(console.texts());
    short vol = 0;
    t_fourcc type = 0;
    // dropload gives back no pointer to the collective. It is found again by searching for one of
    // its entries with 0 as the volume, and the volume id that comes out leads to the collective
    // to free.
    ASSERT_EQ(xpcoll_filesearch("first.kivpat", 0, &vol, &type, nullptr, 0, nullptr), 0);
    xpcoll_free(xpcoll_fromvolid(vol));
}

// An open collective is on the search path: a name is found in it as in a
// folder, a bare name of a wanted type gains its extension there, an entry
// that prefers the disk yields to a file of the default folder, and an
// abstraction stored in it loads in a box of a patcher on disk.
TEST(Collective, OpenCollectivesAreSearchedByNameAndByTypedName)
{
    // #1 stands for the first argument of the box that loads the abstraction, so "shout hello"
    // prints "bang" with the source "hello".
    auto shout = std::string(R"({"patcher":{"boxes":[)"
                             R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
                             R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print #1"}}],)"
                             R"("lines":[{"patchline":{"source":["obj-1",0],)"
                             R"("destination":["obj-2",0]}}]}})");
    TempTree tree;
    write_collective(tree, "lib.kvf",
                     {{"shout.kivpat", shout, kJson, 0},
                      {"both.kivpat", shout, kJson, XPCENTRY_FLAG_LOWPRIORITY},
                      {"picture.png", "png", kPng, 0}});
    tree.file("disk/both.kivpat", shout);
    tree.file("disk/main.kivpat",
              R"({"patcher":{"boxes":[{"box":{"kivclass":"newobj","id":"obj-1",)"
              R"("text":"shout hello"}}],"lines":[]}})");
    t_xpcoll *x = xpcoll_open("lib.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    const short vol = xpcoll_getvol(x);
    ASSERT_GT(vol, 0);
    // The default folder is shared by the whole process, so it is saved here and put back once the
    // searches are done.
    const short saved_default = path_getdefault();
    path_setdefault(tree.id("disk"), 0);
    t_fourcc docs[TYPELIST_SIZE];
    short ndocs = 0;
    typelist_make(docs, TYPELIST_DOCUMENTS, &ndocs);
    struct Case {
        const char *asked;
        bool typed;
        long flags;
        const char *found;       // null: not found
        t_fourcc in_collective;  // the entry's type; 0: found on disk
    } cases[] = {
        {"shout.kivpat", false, 0, "shout.kivpat", kJson},
        {"SHOUT.kivpat", false, 0, "shout.kivpat", kJson},  // names match in any case
        {"shout", true, 0, "shout.kivpat", kJson},          // extended in place
        {"shout", false, 0, nullptr, 0},                    // no types, no extension
        {"picture", true, 0, nullptr, 0},                   // not a document type
        {"picture.png", false, 0, "picture.png", kPng},
        {"both", true, 0, "both.kivpat", 0},  // the disk copy is preferred
        {"shout", true, LOCATEFILE_NOCOLLECTIVES, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        char name[KIV_PATH_MAX];
        // The search writes the name it found back into its argument, so it gets a writable copy
        // with room for an added extension: "shout" can come back as "shout.kivpat".
        strncpy(name, c.asked, sizeof name);
        short path = 0;
        t_fourcc type = 0;
        const long r = locatefile_extended_flags(name, &path, &type, c.typed ? docs : nullptr,
                                                 c.typed ? ndocs : 0, c.flags);
        if (!c.found) {
            EXPECT_NE(r, 0);
            EXPECT_STREQ(name, c.asked);  // restored
            continue;
        }
        ASSERT_EQ(r, 0);
        EXPECT_STREQ(name, c.found);
        // Checks both directions: an entry of the collective must come with its volume id, while
        // "both", found on disk, must come with some other path.
        EXPECT_EQ(path == vol, c.in_collective != 0) << path;
        if (c.in_collective) {
            EXPECT_EQ(type, c.in_collective);
        }
    }
    // Without the disk copy, the entry that prefers the disk is used.
    std::filesystem::remove(tree.root / "disk" / "both.kivpat");
    char name[KIV_PATH_MAX] = "both";
    short path = 0;
    t_fourcc type = 0;
    ASSERT_EQ(locatefile_extended(name, &path, &type, docs, ndocs), 0);
    EXPECT_STREQ(name, "both.kivpat");
    EXPECT_EQ(path, vol);
    // The load below does not depend on the default folder, as fileload is given the id of the
    // disk folder directly.
    path_setdefault(saved_default, 0);

    ConsoleCapture console;
    object *main = fileload("main.kivpat", tree.id("disk"));
    ASSERT_NE(main, nullptr);
    // Becomes true when a "bang" comes from a source named "hello", which shows both that the
    // abstraction ran and that its argument reached it.
    bool shouted = false;
    for (const auto &l : console.lines())
        shouted |= l.source == "hello" && l.text == "bang";
    EXPECT_TRUE(shouted) << ::testing::PrintToString(console.texts());
    object *held = jbox_get_object(jpatcher_getboxfromid(main, gensym("obj-1")));
    ASSERT_NE(held, nullptr);
    // The box holds the patcher that was loaded for it, so the class is jpatcher and not the name
    // typed in the box.
    EXPECT_EQ(object_classname(held), gensym("jpatcher"));
    object_free(main);
    xpcoll_free(x);
}

// The collective a patcher is read from answers first for the files its
// boxes name: an abstraction it carries wins over one of the same name in
// another open collective (opened earlier) and over a file of the default
// folder; an entry of its own that prefers the disk does not.
TEST(Collective, ThePatchersOwnCollectiveIsSearchedFirst)
{
    // The copies differ only in the word they print, so the source of each "bang" tells which file
    // a box was given.
    auto saying = [](const char *what) {
        return std::string(R"({"patcher":{"boxes":[)"
                           R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
                           R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print )") +
               what +
               R"("}}],"lines":[{"patchline":{"source":["obj-1",0],)"
               R"("destination":["obj-2",0]}}]}})";
    };
    const std::string main = R"({"patcher":{"boxes":[)"
                             R"({"box":{"kivclass":"newobj","id":"obj-1","text":"inner"}},)"
                             R"({"box":{"kivclass":"newobj","id":"obj-2","text":"outer"}}],)"
                             R"("lines":[]}})";
    TempTree tree;
    write_collective(
        tree, "other.kvf",
        {{"inner.kivpat", saying("other"), kJson, 0}, {"outer.kivpat", saying("other"), kJson, 0}});
    write_collective(tree, "own.kvf",
                     {{"inner.kivpat", saying("own"), kJson, 0},
                      {"outer.kivpat", saying("own"), kJson, XPCENTRY_FLAG_LOWPRIORITY},
                      {"main.kivpat", main, kJson, XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN}});
    tree.file("disk/inner.kivpat", saying("disk"));
    const short saved_default = path_getdefault();
    path_setdefault(tree.id("disk"), 0);
    t_xpcoll *other = xpcoll_open("other.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(other, nullptr);
    ConsoleCapture console;
    // The main patcher loads within this call, so the default folder, the other collective and the
    // capture all have to be in place before it.
    t_xpcoll *own = xpcoll_open("own.kvf", tree.id(), kCollective, 1, 0, nullptr);
    ASSERT_NE(own, nullptr);
    std::vector<std::string> sources;
    for (const auto &l : console.lines())
        if (l.text == "bang")
            sources.push_back(l.source);
    // Sorted so that the result does not depend on which of the two boxes fires its loadbang
    // first.
    std::sort(sources.begin(), sources.end());
    // "inner" from its own collective; "outer" prefers the disk there, so
    // the general search finds the other collective's copy.
    EXPECT_EQ(sources, (std::vector<std::string>{"other", "own"}))
        << ::testing::PrintToString(console.texts());
    EXPECT_FALSE(console.contains("bad trigger")) << ::testing::PrintToString(console.texts());
    path_setdefault(saved_default, 0);
    xpcoll_free(own);
    xpcoll_free(other);
}

TEST(Collective, ExternalsInsideRunOnlyWhenAllowedOncePerFile)
{
    TempTree tree;
    write_collective(tree, "ext.kvf",
                     {{"thing.kvo", std::string(4, '\0'), FOUR_CHAR_CODE('i', 'L', 'a', 'X'), 0}});
    t_xpcoll *x = xpcoll_open("ext.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    // No one to answer (headless): refused, with a line.
    {
        ConsoleCapture console;
        symbol *cls = nullptr;
        // No answerer is installed yet, so the question counts as refused. The checks that follow
        // build on this refusal, so this call must come before sysalert_setanswerer.
        EXPECT_EQ(xpcoll_extload("thing.kvo", &cls, xpcoll_getvol(x)), -1);
        EXPECT_TRUE(console.contains("ext.kvf: external not loaded from collective: thing.kvo"));
    }
    // The answer is remembered for the file: the user is not asked again.
    int asked = 0;
    // Counts its calls through the context pointer and answers 2, which allows the external. The
    // lambda captures nothing, as it is handed over as a plain function pointer.
    sysalert_setanswerer(
        [](void *ctx, const t_sysalert *) -> long {
            ++*(int *)ctx;
            return 2;
        },
        &asked);
    // Even with an answerer that would now allow it, the earlier refusal stands for ext.kvf, and
    // asked stays at 0.
    EXPECT_EQ(xpcoll_extload("thing.kvo", nullptr, xpcoll_getvol(x)), -1);
    EXPECT_EQ(asked, 0);
    // Another file asks once; allowed, the bundle still needs unpacking.
    tree.file("ext2.kvf", read_text((tree.root / "ext.kvf").string()));
    // The copy has the same bytes under another name, so being asked again shows that the answer
    // belongs to the file and not to its content.
    t_xpcoll *y = xpcoll_open("ext2.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(y, nullptr);
    ConsoleCapture console;
    EXPECT_EQ(xpcoll_extload("THING.kvo", nullptr, xpcoll_getvol(y)), -1);
    EXPECT_EQ(xpcoll_extload("thing.kvo", nullptr, xpcoll_getvol(y)), -1);
    // Two requests, one of them in other letter case, led to a single question: the answer covers
    // the later request too.
    EXPECT_EQ(asked, 1);
    // The result was -1 for this file as well, so only the absent refusal line shows that the
    // external had been allowed.
    EXPECT_FALSE(console.contains("ext2.kvf: external not loaded from collective: thing.kvo"));
    // The answerer holds a pointer to the local variable asked, so it has to be removed before the
    // test returns.
    sysalert_setanswerer(nullptr, nullptr);
    xpcoll_free(y);
    xpcoll_free(x);
}

TEST(Collective, EntryNamesThatWouldLeaveTheirFolderAreUnsafe)
{
    struct Case {
        const char *name;
        long safe;
    };
    // Names are judged part by part and not by where they would end up: "a/./b" and "a//b" would
    // stay inside the folder, yet they are refused like "..". A backslash separates parts just as
    // a slash does, while plain subfolders are accepted.
    const Case cases[] = {
        {"plain.txt", 1}, {"thing/zipfile", 1}, {"thing/resfile/a.rsrc", 1},
        {"", 0},          {"/etc/passwd", 0},   {"../up.txt", 0},
        {"a/../../b", 0}, {"a/./b", 0},         {"..", 0},
        {"a\\..\\b", 0},  {"a//b", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xpcoll_entrynameissafe(c.name), c.safe) << c.name;
}

TEST(Collective, ADeviceMayCarryItsPatcherInACollective)
{
    TempTree tree;
    write_collective(tree, "inner.kvf",
                     {{"dev.kivpat", R"({"patcher":{"boxes":[]}})", kJson,
                       XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN}});
    std::string coll = read_text((tree.root / "inner.kvf").string());
    ConsoleCapture console;
    // The bytes of a collective contain zeros, so their length is passed along with the pointer.
    object *p =
        lowload_jpatcher_fromakvd_data(gensym("dev.akvd"), coll.data(), (long)coll.size(), nullptr);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(console.texts());
    object_free(p);
    // The collective opened for the device is gone again.
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
}

TEST(Collective, AClientTakesThePatchersALoadOpens)
{
    TempTree tree;
    const std::string doc = R"({"patcher":{"boxes":[],"lines":[]}})" + std::string(64, ' ');
    write_collective(tree, "client.kvf",
                     {{"a.kivpat", doc, kJson, XPCENTRY_FLAG_OPEN},
                      {"b.kivpat", doc, kJson, XPCENTRY_FLAG_OPEN}});
    // Opened with 0 as the fourth argument, so no patcher loads before the callback is set.
    t_xpcoll *x = xpcoll_open("client.kvf", tree.id(), kCollective, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    // What the callback collects: the collective it was last called for and the patchers in the
    // order they came. It has to exist for as long as xpcoll_load can call back.
    struct Taken {
        t_xpcoll *from = nullptr;
        std::vector<object *> patchers;
    } taken;
    xpcoll_setclientcallback(
        x,
        [](void *data, t_xpcoll *c, object *patcher) {
            Taken *t = (Taken *)data;
            t->from = c;
            t->patchers.push_back(patcher);
        },
        &taken);
    // Both entries carry OPEN, so the callback has run twice by the time this returns.
    xpcoll_load(x, 0, nullptr);
    EXPECT_EQ(taken.from, x);
    ASSERT_EQ(taken.patchers.size(), 2u);
    // The patchers now belong to the client, which frees them itself, here before the collective
    // they were read from.
    for (object *p : taken.patchers)
        object_free(p);
    xpcoll_setclientcallback(nullptr, nullptr, nullptr);  // nothing to set
    xpcoll_free(x);
}

TEST(Collective, FileUsageReportsGoToTheBuilder)
{
    TempTree tree;
    tree.file("used.txt", "x");
    t_binbuf *b = (t_binbuf *)binbuf_new();
    fileusage_makefolder(b, "media");
    fileusage_copyfolder(b, "media", 1);
    fileusage_addpathname(b, 2, "Root:/tmp/a.wav");
    fileusage_addfilename(b, 3, "a.wav");
    // The folder in front of the name is dropped: the message carries just "used.txt" and the path
    // id given as the last argument.
    fileusage_addfile(b, 4, "/somewhere/else/used.txt", tree.id());
    fileusage_addfiletype(b, 5, "used.txt", tree.id(), kText);
    fileusage_addfile(nullptr, 4, "ignored", 0);  // no buffer: nothing
    // Starts out empty; binbuf_totext makes room for the text and reports its length, which is
    // used below in place of a terminator.
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    binbuf_totext(b, h, &length);
    const std::string text(*h, (size_t)length);
    const std::string id = std::to_string(tree.id());
    // One message per call in the order of the calls, each ended by a semicolon and a return. The
    // call without a buffer leaves no trace. The path id is put in at run time because it belongs
    // to this test's folder.
    EXPECT_EQ(text, "#CX makefolder media;\r#CX copyfolder media 1;\r#CX addpathname 2 "
                    "Root:/tmp/a.wav;\r#CX addfilename 3 a.wav;\r#CX addfile 4 used.txt " +
                        id + ";\r#CX addfiletype 5 used.txt " + id + " TEXT;\r");
    sysmem_freehandle(h);
    object_free(b);
}

TEST(Collective, NamedDataBecomesACollectiveInMemory)
{
    const std::string doc = R"({"patcher":{"boxes":[],"lines":[]}})";
    // The handle holds more than the size passed on the next line, so reading back exactly doc
    // shows that the bytes past that size were left out.
    t_handle h = handle_of(doc + "trailing bytes past the size");
    t_xpcoll *x = xpcoll_fromnameddata(h, (long)doc.size(), "held.kivpat");
    ASSERT_NE(x, nullptr);
    memcpy(*h, "changed", 7);  // a copy was taken
    EXPECT_EQ(entry_bytes(x, "held.kivpat"), doc);
    EXPECT_EQ(xpcoll_countentries(x), 1);
    EXPECT_GE(xpcoll_getvol(x), 10);
    // The name finds the open collective, with or without data.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "held.kivpat"), x);
    // The name decides here: as "held.kivpat" is already open, the changed data and the size of 4
    // are not used to make a new collective.
    EXPECT_EQ(xpcoll_fromnameddata(h, 4, "held.kivpat"), x);
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "other.kivpat"), nullptr);
    EXPECT_EQ(xpcoll_fromnameddata(h, 4, nullptr), nullptr);
    // References come and go without closing it at once.
    xpcoll_reference(x);
    xpcoll_dereference(x);
    // This makes one more release than there were references taken, and still the name finds the
    // collective. It is xpcoll_free below that ends it, after which the name finds nothing.
    xpcoll_dereference(x);
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "held.kivpat"), x);
    xpcoll_free(x);
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "held.kivpat"), nullptr);
    sysmem_freehandle(h);
}
