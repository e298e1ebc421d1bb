// The file layer over a generated temporary tree: names to path ids and
// back, folder iteration, opening and creating, copies, moves and deletes of
// files and folders, replacing a file's content without losing it when the
// copy fails, the per-process temporary folder and temporary copies.

#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/fsref.h"
#include "kiv/path.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is on disk when
// the function returns. Existing content is replaced.
void write_file(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so comparing with
// a nonempty text also proves that the file exists.
std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns a path id into the system's own name for the folder, so that ids can be compared with
// std::filesystem paths. A failed conversion is recorded as a failure of the calling test.
std::string native_of(short path)
{
    char out[KIV_PATH_MAX];
    EXPECT_EQ(path_tonativefolder(path, out, sizeof out), 0);
    return out;
}

// A tree: root/{a.txt, .hidden, .DS_Store, sub/{b.txt, deeper/c.txt}, x.kvo/, link -> a.txt}.
class FileopsTest : public testing::Test
{
protected:
    // Each test gets a tree with a name of its own under TMPDIR, which must be set, so changes
    // made by one test do not reach the next. A failed ASSERT in here keeps the test body from
    // running.
    void SetUp() override
    {
        root = fs::path(std::getenv("TMPDIR")) / kivtest::unique_name("tree");
        fs::create_directories(root / "sub" / "deeper");
        fs::create_directories(root / "x.kvo" / "Contents");
        write_file(root / "a.txt", "alpha");
        write_file(root / ".hidden", "h");
        write_file(root / ".DS_Store", "d");
        write_file(root / "sub" / "b.txt", "beta");
        write_file(root / "sub" / "deeper" / "c.txt", "gamma");
        // The link's target is relative and is resolved from the folder that holds the link, so it
        // means root/a.txt wherever the tests are run.
        fs::create_symlink("a.txt", root / "link");
        ASSERT_EQ(path_fromnativefolder(root.c_str(), &path), 0);
        ASSERT_EQ(path_fromnativefolder((root / "sub").c_str(), &sub), 0);
    }

    fs::path root;
    short path = 0, sub = 0;
};

}  // namespace

TEST_F(FileopsTest, FullNamesGiveFoldersAndNames)
{
    struct Case {
        fs::path item;
        long result;
        short expected_path;
        const char *name;
    } cases[] = {
        {root / "sub", 0, sub, ""},          // a folder answers itself
        {root / "x.kvo", 0, path, "x.kvo"},  // a package answers its folder and name
        {root / "a.txt", 0, path, "a.txt"},
        {root / "link", 0, path, "a.txt"},  // a link is resolved
        {root / "missing.txt", -1, 0, ""},
    };
    for (const Case &c : cases) {
        short p = 0;
        // Filled beforehand so that the empty name expected for a folder must really be written by
        // the call.
        char name[KIV_PATH_MAX] = "unchanged";
        EXPECT_EQ(path_frompathname(c.item.c_str(), &p, name), c.result) << c.item;
        if (c.result == 0) {
            EXPECT_EQ(p, c.expected_path) << c.item;
            EXPECT_STREQ(name, c.name) << c.item;
        }
    }
    short p = 0;
    char name[KIV_PATH_MAX];
    // Only the folder has to exist for a potential name: new.txt is accepted although it is not
    // there, while a missing folder in front of it still fails.
    EXPECT_EQ(path_frompotentialpathname((root / "new.txt").c_str(), &p, name), 0);
    EXPECT_EQ(p, path);
    EXPECT_STREQ(name, "new.txt");
    EXPECT_EQ(path_frompotentialpathname((root / "nofolder" / "new.txt").c_str(), &p, name), -1);

    char full[KIV_PATH_MAX];
    // The last argument asks that the file exist. With 1 the missing new.txt is refused, and with
    // 0 its full name is built all the same.
    EXPECT_EQ(path_topotentialname(path, "new.txt", full, 1), -1);
    EXPECT_EQ(path_topotentialname(path, "new.txt", full, 0), 0);
    // The full name reads back to the same folder and name.
    EXPECT_EQ(path_frompotentialpathname(full, &p, name), 0);
    EXPECT_EQ(p, path);
    EXPECT_STREQ(name, "new.txt");
    // With no file name the result is the folder's own full name, which reads back to the same id.
    EXPECT_EQ(path_topathname(path, nullptr, full), 0);
    EXPECT_EQ(path_frompathname(full, &p, name), 0);
    EXPECT_EQ(p, path);
    EXPECT_EQ(path_topathname(12, "a.txt", full), -1);  // a collective volume
}

// A reference names an item by its resolved place; it turns back into the
// folder and name, a folder (not a package) into its own id.
TEST_F(FileopsTest, FileReferencesTurnBackIntoFoldersAndNames)
{
    struct Case {
        const char *name;
        long made;
        short folder;  // pathname_fromfsref's folder: 0 for the tree itself
        const char *item;
        bool isfolder, package;
    } cases[] = {
        {"a.txt", 0, 1, "a.txt", false, false}, {"link", 0, 1, "a.txt", false, false},
        {"sub", 0, 2, "", true, false},         {"x.kvo", 0, 1, "x.kvo", true, true},
        {nullptr, 0, 0, "", true, false},       {"missing.txt", -1, 0, "", false, false},
    };
    // Each row goes from a name to a reference and back. A null name stands for the folder itself,
    // and a name with nothing behind it must fail to give a reference.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(the folder)");
        t_fsref ref;
        ASSERT_EQ(path_tofsref(path, c.name, &ref), c.made);
        // A failed call leaves no reference to read, so the remaining checks apply only to items
        // that exist.
        if (c.made)
            continue;
        short folder = -1;
        char name[KIV_PATH_MAX] = "?";
        ASSERT_EQ(pathname_fromfsref(&folder, name, &ref), 0);
        // The ids are known only at run time, so the table holds 1 for the tree and 2 for sub. The
        // 0 of the tree's own row ends in the same id as 1.
        EXPECT_EQ(folder, c.folder == 1 ? path : c.folder == 2 ? sub : path);
        EXPECT_STREQ(name, c.item);
        // A package is still a folder here: x.kvo gets an id of its own, although
        // pathname_fromfsref answered with its parent and its name.
        EXPECT_EQ(path_fromfsref(&ref) != 0, c.isfolder);
        // Starts at null because an extension that is handed back belongs to the caller and is
        // freed below, and items without one leave nothing to free.
        char *extension = nullptr;
        t_fourcc type = 0;
        EXPECT_EQ(fileformat_ispackage(&ref, &extension, &type), c.package ? 1 : 0);
        if (c.package) {
            EXPECT_STREQ(extension, ".kvo");
        }
        if (extension)
            sysmem_freeptr(extension);
    }
    EXPECT_EQ(path_tofsref(path, "a.txt", nullptr), -1);
    EXPECT_EQ(path_fromfsref(nullptr), 0);
    EXPECT_EQ(pathname_fromfsref(nullptr, nullptr, nullptr), -1);
}

TEST_F(FileopsTest, OtherFormsOfNamesMeetTheSameFolders)
{
    // Packages answer their folder and name, unless packages are plain folders.
    char name[KIV_PATH_MAX] = "x.kvo";
    short p = 0;
    // The name buffer is both input and output. With 1 as last argument the package keeps its name
    // and the parent's id is returned. With 0 it is entered like a plain folder, so the id becomes
    // its own and the name becomes empty.
    EXPECT_EQ(path_resolvefile_pack(name, path, &p, 1), 0);
    EXPECT_EQ(p, path);
    EXPECT_STREQ(name, "x.kvo");
    EXPECT_EQ(path_resolvefile_pack(name, path, &p, 0), 0);
    EXPECT_NE(p, path);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(native_of(p), (root / "x.kvo").string());

    // UTF-16 names go both ways, with a name outside ASCII.
    write_file(root / "\xc3\xa9t\xc3\xa9.txt", "e");
    unsigned short *units = nullptr;
    long length = 0;
    // The name is nine bytes in UTF-8 but seven UTF-16 units, so a length counted in bytes would
    // make the string below too long. The array belongs to the caller, who frees it once the way
    // back has been tried.
    ASSERT_EQ(path_topotentialunicodename(path, "\xc3\xa9t\xc3\xa9.txt", &units, &length), 0);
    ASSERT_NE(units, nullptr);
    std::u16string text(reinterpret_cast<const char16_t *>(units), length);
    EXPECT_EQ(text, (root / "").u16string() + u"\u00e9t\u00e9.txt");
    EXPECT_EQ(path_fromunicodepathname(units, &p, name, 1), 0);
    EXPECT_EQ(p, path);
    EXPECT_STREQ(name, "\xc3\xa9t\xc3\xa9.txt");
    sysmem_freeptr(units);
    std::u16string missing = (root / "new.txt").u16string();
    // This points into missing, which has to outlive both calls. No length is passed, so the end
    // is found by the terminating zero that c_str guarantees.
    const auto *m = reinterpret_cast<const unsigned short *>(missing.c_str());
    // The last argument again decides whether the file must exist: with 1 new.txt is refused, with
    // 0 it gives folder and name.
    EXPECT_EQ(path_fromunicodepathname(m, &p, name, 1), -1);
    EXPECT_EQ(path_fromunicodepathname(m, &p, name, 0), 0);
    EXPECT_STREQ(name, "new.txt");

    // The absolute system path of a file on the root volume is its own path.
    char full[KIV_PATH_MAX];
    EXPECT_EQ(path_toabsolutesystempath(path, "a.txt", full), 0);
    EXPECT_EQ(std::string(full), (root / "a.txt").string());
    EXPECT_EQ(path_toabsolutesystempath(12, "a.txt", full), -1);

    // An open file tells its folder and name; a memory file has none.
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("b.txt", sub, &fh, READ_PERM), 0);
    EXPECT_EQ(path_infoforopensysfile(fh, name, &p), 0);
    EXPECT_EQ(p, sub);
    EXPECT_STREQ(name, "b.txt");
    sysfile_close(fh);
    // The block stays the test's property. It must outlive the handle opened on it, so the handle
    // is closed first and the block freed afterwards.
    char *block = sysmem_newptr(4);
    ASSERT_EQ(sysfile_openptrsize(block, 4, 0, &fh), 0);
    EXPECT_EQ(path_infoforopensysfile(fh, name, &p), -1);
    sysfile_close(fh);
    sysmem_freeptr(block);
}

TEST_F(FileopsTest, IterationHidesOnlyTheSystemsOwnNames)
{
    t_folderstate *state = path_openfolder(path);
    ASSERT_NE(state, nullptr);
    std::set<std::string> names;
    uint32_t type;
    char name[KIV_PATH_MAX];
    uint32_t kvo_type = 0, sub_type = 0;
    // The call gives one entry at a time and 0 at the end. The order of entries is not relied on,
    // which is why the names go into a set.
    while (path_foldernextfile(state, &type, name, 0)) {
        names.insert(name);
        if (!strcmp(name, "x.kvo"))
            kvo_type = type;
        if (!strcmp(name, "sub"))
            sub_type = type;
    }
    path_closefolder(state);
    // Only .DS_Store is missing from the list. An ordinary dot file stays, the link appears under
    // its own name, and nothing from inside sub is listed because the iteration does not descend.
    EXPECT_EQ(names, (std::set<std::string>{".hidden", "a.txt", "link", "sub", "x.kvo"}));
    EXPECT_EQ(kvo_type, 0x694C6158u);  // "iLaX"
    EXPECT_EQ(sub_type, 0x666F6C64u);  // "fold"
    // The id 12 names no folder that can be opened, and the result is null instead of an empty
    // iteration.
    EXPECT_EQ(path_openfolder(12), nullptr);
}

// The iteration's kinds: a link to a folder lists as a folder when links are
// followed and as a file when they are not (flag 4), a link to nothing as a
// file either way.
TEST_F(FileopsTest, IterationGivesLinksTheKindOfWhatTheyPointAt)
{
    fs::create_directory_symlink("sub", root / "sublink");
    fs::create_symlink("gone.txt", root / "dangling");
    const uint32_t fold = 0x666F6C64u;
    // The same folder is walked twice, and between the two rounds only the answer for sublink may
    // change.
    for (short flags : {0, 4}) {
        SCOPED_TRACE(flags);
        t_folderstate *state = path_openfolder(path);
        ASSERT_NE(state, nullptr);
        std::map<std::string, bool> folder;
        uint32_t type;
        char name[KIV_PATH_MAX];
        while (path_foldernextfile(state, &type, name, flags))
            folder[name] = type == fold;
        path_closefolder(state);
        // Looking names up with at makes a missing entry throw and fail the test, where the index
        // operator would quietly add it as false.
        EXPECT_TRUE(folder.at("sub"));
        EXPECT_EQ(folder.at("sublink"), flags == 0);
        EXPECT_FALSE(folder.at("dangling"));
        EXPECT_FALSE(folder.at("a.txt"));
    }
}

TEST_F(FileopsTest, OpensCreatesAndReadsInformation)
{
    t_filehandle fh = nullptr;
    EXPECT_EQ(path_opensysfile("missing.txt", path, &fh, READ_PERM), -1);
    EXPECT_EQ(fh, nullptr);
    ASSERT_EQ(path_opensysfile("a.txt", path, &fh, READ_PERM), 0);
    char buf[8];
    // The count goes in as the number of bytes wanted and is passed by address, so it has to be
    // set anew before the write further down.
    uint64_t n = 5;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(std::string(buf, 5), "alpha");
    sysfile_close(fh);

    // An existing file is opened unchanged; a new one is made.
    ASSERT_EQ(path_createsysfile("a.txt", path, 0x54455854, &fh), 0);
    sysfile_close(fh);
    EXPECT_EQ(read_file(root / "a.txt"), "alpha");
    ASSERT_EQ(path_createsysfile("made.txt", path, 0x54455854, &fh), 0);
    n = 4;
    EXPECT_EQ(sysfile_write(fh, &n, "made"), 0);
    sysfile_close(fh);
    EXPECT_EQ(read_file(root / "made.txt"), "made");
    // On the default path a full name finds its folder.
    std::string full = (root / "sub" / "full.txt").string();
    // The full name carries the folder, so with path id 0 the file must land in sub and not in the
    // default folder.
    ASSERT_EQ(path_createsysfile(full.c_str(), 0, 0, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(fs::exists(root / "sub" / "full.txt"));

    EXPECT_EQ(path_exists(path, "a.txt"), 1);
    EXPECT_EQ(path_exists(path, "nope"), 0);
    EXPECT_EQ(path_namesfolder(path, "sub", 1), 1);
    // With 1 as last argument a package counts as a file, so x.kvo is no folder. With 0 it is one.
    EXPECT_EQ(path_namesfolder(path, "x.kvo", 1), 0);
    EXPECT_EQ(path_namesfolder(path, "x.kvo", 0), 1);
    uint64_t size = 0, date = 0;
    EXPECT_EQ(path_getfilesize("a.txt", path, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(path_setfilemoddate("a.txt", path, 1000000000), 0);
    EXPECT_EQ(path_getfilemoddate("a.txt", path, &date), 0);
    EXPECT_EQ(date, 1000000000u);
    EXPECT_EQ(path_getfilemoddate("nope", path, &date), -1);
    // The date still held 1000000000 from the call before, so 0 shows that a failed call clears
    // its output.
    EXPECT_EQ(date, 0u);
    EXPECT_EQ(path_setpermissions(path, "a.txt", 0640), 0);
    EXPECT_EQ(fs::status(root / "a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link answers for what it points at: a link to a file has the file's size
// and date, a link to a folder names a folder, and a link to nothing is
// missing, as the missing name itself is.
TEST_F(FileopsTest, LinksAnswerForWhatTheyPointAt)
{
    fs::create_directory_symlink("sub", root / "sublink");
    // The link's own text, "sub/b.txt", is nine characters long, while the file it leads to holds
    // four bytes. The size therefore tells whether the link was followed. For "link" both numbers
    // are five and would not show it.
    fs::create_symlink("sub/b.txt", root / "far");
    fs::create_symlink("gone.txt", root / "dangling");
    // Two fixed dates, both far from the time the links were made, show which item a returned date
    // belongs to.
    ASSERT_EQ(path_setfilemoddate("a.txt", path, 1000000000), 0);
    ASSERT_EQ(path_setfilemoddate("b.txt", sub, 1100000000), 0);
    struct stat st;
    ASSERT_EQ(stat((root / "sub").c_str(), &st), 0);
    // Read from the system because the folder's date is whatever its creation left. It is taken
    // after the last change inside sub, since adding an entry there would move it.
    const uint64_t sub_modified = (uint64_t)st.st_mtim.tv_sec;
    const struct {
        const char *name;
        short exists, folder;
        uint64_t size, modified;
    } cases[] = {
        {"a.txt", 1, 0, 5, 1000000000},
        {"link", 1, 0, 5, 1000000000},
        {"far", 1, 0, 4, 1100000000},
        {"sub", 1, 1, 0, sub_modified},
        {"sublink", 1, 1, 0, sub_modified},
        {"dangling", 0, 0, 0, 0},
        {"missing", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_exists(path, c.name), c.exists);
        EXPECT_EQ(path_namesfolder(path, c.name, 0), c.folder);
        // All start at 1 so that the zeros expected for missing names, and the zero size of
        // folders, have to be written by the call.
        uint64_t created = 1, modified = 1, accessed = 1, size = 1;
        EXPECT_EQ(path_getfiledatesandsize(c.name, path, &created, &modified, &accessed, &size),
                  c.exists ? 0 : -1);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(modified, c.modified);
    }
}

TEST_F(FileopsTest, CopiesMovesRenamesAndDeletesFiles)
{
    EXPECT_EQ(path_copyfile(path, "a.txt", sub, "copy.txt"), 0);
    EXPECT_EQ(read_file(root / "sub" / "copy.txt"), "alpha");
    EXPECT_EQ(path_copyfile(path, "nope", sub, "copy2.txt"), -1);
    EXPECT_EQ(path_renamefile("copy.txt", sub, "renamed.txt"), 0);
    EXPECT_TRUE(fs::exists(root / "sub" / "renamed.txt"));
    EXPECT_FALSE(fs::exists(root / "sub" / "copy.txt"));
    EXPECT_EQ(path_renamefile("renamed.txt", sub, "b.txt"), -1);  // never over another file
    EXPECT_EQ(read_file(root / "sub" / "b.txt"), "beta");
    // A null new name keeps the old one. The move also shows that the refused rename just before
    // left its source where it was.
    EXPECT_EQ(path_movefile("renamed.txt", sub, path, nullptr), 0);
    EXPECT_TRUE(fs::exists(root / "renamed.txt"));
    EXPECT_EQ(path_deletefile("renamed.txt", path), 0);
    EXPECT_FALSE(fs::exists(root / "renamed.txt"));
    // The same call a second time: deleting something that is no longer there is an error, not a
    // silent success.
    EXPECT_EQ(path_deletefile("renamed.txt", path), -1);
    // Deleting a link removes the link, not its target.
    EXPECT_EQ(path_deletefile("link", path), 0);
    EXPECT_TRUE(fs::exists(root / "a.txt"));
}

TEST_F(FileopsTest, FoldersAreCreatedCopiedAndMerged)
{
    short made = 0, again = 0;
    ASSERT_EQ(path_createfolder(path, "made", &made), 0);
    write_file(root / "made" / "keep.txt", "k");
    // Creating a folder that exists succeeds with the id it already has and leaves its content
    // alone. path_createnewfolder on the same name also succeeds but empties it first, so keep.txt
    // tells the two apart.
    EXPECT_EQ(path_createfolder(path, "made", &again), 0);
    EXPECT_EQ(again, made);
    EXPECT_TRUE(fs::exists(root / "made" / "keep.txt"));
    EXPECT_EQ(path_createnewfolder(path, "made", &again), 0);
    EXPECT_FALSE(fs::exists(root / "made" / "keep.txt"));
    // A file already has this name. It is not replaced by a folder, and the call fails.
    EXPECT_EQ(path_createfolder(path, "a.txt", &again), -1);

    // Copy replaces a destination of that name; merge keeps its other files.
    fs::path dest = root / "dest";
    fs::create_directories(dest / "copy");
    write_file(dest / "copy" / "old.txt", "old");
    short destpath, result;
    ASSERT_EQ(path_fromnativefolder(dest.c_str(), &destpath), 0);
    // The 1 asks for subfolders too, which is why deeper/c.txt arrives. The result is the id of
    // the new folder, not of the one it was put in.
    ASSERT_EQ(path_copyfolder(sub, destpath, "copy", 1, &result), 0);
    EXPECT_EQ(native_of(result), (dest / "copy").string());
    EXPECT_FALSE(fs::exists(dest / "copy" / "old.txt"));
    EXPECT_EQ(read_file(dest / "copy" / "deeper" / "c.txt"), "gamma");
    write_file(dest / "copy" / "old.txt", "old");
    write_file(root / "sub" / "b.txt", "beta 2");
    // Without subfolders this time: the files of sub replace those of the same name, so b.txt gets
    // its new text, and old.txt, which has no counterpart in sub, survives.
    ASSERT_EQ(path_mergefolder(sub, destpath, "copy", 0, &result), 0);
    EXPECT_EQ(read_file(dest / "copy" / "old.txt"), "old");
    EXPECT_EQ(read_file(dest / "copy" / "b.txt"), "beta 2");
    // Links are copied as links.
    ASSERT_EQ(path_copyfolder(path, destpath, "top", 0, &result), 0);
    EXPECT_TRUE(fs::is_symlink(dest / "top" / "link"));
    EXPECT_FALSE(fs::exists(dest / "top" / "sub"));

    EXPECT_EQ(path_deletefolder(destpath, "copy"), 0);
    EXPECT_FALSE(fs::exists(dest / "copy"));
    EXPECT_EQ(path_deletefolder(destpath, "copy"), -1);
}

TEST_F(FileopsTest, OverwritingKeepsTheTargetWhenTheCopyFails)
{
    write_file(root / "target.txt", "precious content");
    // A mode chosen here, so that the check after the overwrite shows the target keeping its own
    // permissions instead of taking those of a.txt.
    fs::permissions(root / "target.txt", fs::perms(0640));
    EXPECT_EQ(path_overwritefile("a.txt", path, "target.txt", 0), 0);
    EXPECT_EQ(read_file(root / "target.txt"), "alpha");
    EXPECT_EQ(fs::status(root / "target.txt").permissions() & fs::perms::all, fs::perms(0640));
    // A target that does not exist yet is simply made, so callers need no separate case for a
    // first save.
    EXPECT_EQ(path_overwritefile("a.txt", path, "fresh.txt", 0), 0);
    EXPECT_EQ(read_file(root / "fresh.txt"), "alpha");

    // Capturing starts after the overwrites that succeed, so the two errors counted below belong
    // to the two failures.
    kivtest::ConsoleCapture console;
    write_file(root / "target.txt", "precious content");
    // A folder as the source cannot be read: the copy fails part way.
    EXPECT_EQ(path_overwritefile("sub", path, "target.txt", 0), -1);
    EXPECT_EQ(read_file(root / "target.txt"), "precious content");
    EXPECT_EQ(path_overwritefile("missing", path, "target.txt", 0), -1);
    EXPECT_EQ(read_file(root / "target.txt"), "precious content");
    auto errors = console.texts(CONSOLE_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    // The two failures name different files: a copy that breaks off is reported under the target,
    // a source that is not there under its own name.
    EXPECT_NE(errors[0].find("target.txt: error"), std::string::npos);
    EXPECT_NE(errors[1].find("missing: error"), std::string::npos);
    // No half-written sibling stays behind.
    for (const auto &e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".target.txt.kivtmp"), std::string::npos);
}

TEST(FileopsTemp, TheTemporaryFolderBelongsToThisProcess)
{
    // The base folder carries the user's id, and inside it each process has a folder named by its
    // process id.
    fs::path base = fs::path(std::getenv("TMPDIR")) / ("temp64-Kiv-" + std::to_string(geteuid()));
    // Another running instance's folder (our parent is alive) and a dead
    // process's folder.
    fs::create_directories(base / std::to_string(getppid()));
    write_file(base / std::to_string(getppid()) / "theirs.txt", "keep");
    // No process can have this number, since Linux process ids stay far below it. The folder
    // therefore counts as left over from a process that has ended.
    fs::create_directories(base / "999999999");
    // The second call must give the same id as the first. Asking for the folder also clears
    // leftovers: the dead process's folder is gone afterwards, while the living parent's folder
    // and its file remain.
    short t1 = path_tempfolder(), t2 = path_tempfolder();
    ASSERT_NE(t1, 0);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(native_of(t1), (base / std::to_string(getpid())).string());
    EXPECT_TRUE(fs::exists(base / std::to_string(getppid()) / "theirs.txt"));
    EXPECT_FALSE(fs::exists(base / "999999999"));

    // Temporary copies get unique names with the extension and go at shutdown.
    fs::path src = fs::path(std::getenv("TMPDIR")) / "copyme.tar.gz";
    write_file(src, "data");
    short srcpath;
    ASSERT_EQ(path_fromnativefolder(src.parent_path().c_str(), &srcpath), 0);
    short out1, out2;
    char name1[KIV_PATH_MAX], name2[KIV_PATH_MAX];
    // Copied twice from the same source, so equal names would mean that the second copy had
    // replaced the first.
    ASSERT_EQ(path_copytotempfile(srcpath, "copyme.tar.gz", &out1, name1), 0);
    ASSERT_EQ(path_copytotempfile(srcpath, "copyme.tar.gz", &out2, name2), 0);
    EXPECT_EQ(out1, t1);
    EXPECT_STRNE(name1, name2);
    // Only the last part of the extension is checked, since a name ending in ".tar.gz" ends in
    // ".gz" as well.
    EXPECT_EQ(std::string(name1).substr(std::string(name1).size() - 3), ".gz");
    EXPECT_EQ(read_file(base / std::to_string(getpid()) / name1), "data");
    EXPECT_EQ(path_copytotempfile(srcpath, "nothere", &out1, name1), -1);
    char tempname[KIV_PATH_MAX];
    EXPECT_EQ(path_tempfilename(".json", tempname, &out1), 0);
    EXPECT_EQ(std::string(tempname).substr(std::string(tempname).size() - 5), ".json");
    // Removes the whole folder of this process with the copies in it. The tests that follow start
    // without one.
    path_deletetempfiles();
    EXPECT_FALSE(fs::exists(base / std::to_string(getpid())));
}

TEST(FileopsTemp, ABaseThatIsNotThisUsersIsRefused)
{
    fs::path tmp = std::getenv("TMPDIR");
    fs::path base = tmp / ("temp64-Kiv-" + std::to_string(geteuid()));
    // An earlier test may have left a temporary folder in use. It has to be given up before the
    // base is removed, so that the next request looks at the base again.
    path_deletetempfiles();
    fs::remove_all(base);
    fs::create_directories(tmp / "elsewhere");
    struct Case {
        const char *what;
        // Each case sets up its own obstacle at the base's name, run just before the request and
        // removed after it, so the cases do not depend on one another.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to another folder",
         [&] { fs::create_directory_symlink(tmp / "elsewhere", base); }},
        {"a file", [&] { write_file(base, "x"); }},
        // Only the superuser can give a folder to another user.
        {"another user's folder",
         [&] {
             fs::create_directory(base);
             // Giving the folder away needs superuser rights. Any other user removes it again and
             // puts the link of the first case in its place, so the refusal expected below holds
             // for either kind of run.
             if (geteuid() == 0) {
                 EXPECT_EQ(chown(base.c_str(), 65534, 65534), 0);
             } else {
                 fs::remove(base);
                 fs::create_directory_symlink(tmp / "elsewhere", base);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        kivtest::ConsoleCapture console;
        // 0 means no folder. It is refused with a message on the console instead of being replaced
        // by some other place.
        EXPECT_EQ(path_tempfolder(), 0);
        EXPECT_TRUE(console.contains(
            base.string() + ": temporary folder not used: it is not a folder of this user"))
            << ::testing::PrintToString(console.texts());
        // Nothing may have been made through the link before it was refused. An empty target shows
        // that the check comes before any writing.
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
        // On a link this removes the link itself and leaves elsewhere in place for the next case.
        fs::remove_all(base);
    }
    // A folder of ours that others could reach is closed before use.
    fs::create_directory(base);
    // The mode is set explicitly because the one given at creation is reduced by the process's
    // umask.
    chmod(base.c_str(), 0777);
    EXPECT_NE(path_tempfolder(), 0);
    struct stat st;
    ASSERT_EQ(stat(base.c_str(), &st), 0);
    // The folder is kept and used, but its mode has gone from 0777 to 0700: only the owner's bits
    // are left.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    path_deletetempfiles();
}

TEST_F(FileopsTest, FileInformationSetsOnlyWhatTheItemCanKeep)
{
    t_path_fileinfo info{};
    ASSERT_EQ(path_fileinfo("a.txt", path, &info), 0);
    // What was read goes back; a type is taken and not stored.
    EXPECT_EQ(path_setfileinfo("a.txt", path, &info), 0);
    info.type = 0x6B697662;  // "kivb"
    // The call succeeds although the type has changed, and the content of the file is not touched
    // by it.
    EXPECT_EQ(path_setfileinfo("a.txt", path, &info), 0);
    EXPECT_EQ(read_file(root / "a.txt"), "alpha");

    struct Case {
        const char *name;
        uint32_t flags;
        long result;
    } cases[] = {
        {"a.txt", 0, 0},
        {"a.txt", PATH_FILEINFO_ALIAS, -1},  // a file cannot be made a link
        {"link", PATH_FILEINFO_ALIAS, 0},
        {"link", 0, -1},  // nor a link a plain file
        {"missing.txt", 0, -1},
    };
    for (const Case &c : cases) {
        // The type and the other members are the same in every row, so the outcome depends only on
        // whether the alias flag agrees with what the item is.
        t_path_fileinfo set{0x54455854, 0, 0, c.flags};
        EXPECT_EQ(path_setfileinfo(c.name, path, &set), c.result) << c.name << " " << c.flags;
    }
    // The refused rows must leave the item as it was, so the link is still a link after being
    // described as a plain file.
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    EXPECT_EQ(path_setfileinfo("a.txt", path, nullptr), -1);
}

TEST_F(FileopsTest, BundlesTellTheirParts)
{
    fs::path bundle = root / "x.kvo" / "Contents";
    // Fills in the layout the calls below expect: Info.plist directly in Contents, the program in
    // Linux, and the other files in Resources. The folder "inner" is there to show that folders
    // are not listed as resources.
    fs::create_directories(bundle / "Linux");
    fs::create_directories(bundle / "Resources" / "inner");
    write_file(bundle / "Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>xx</string></dict></plist>");
    write_file(bundle / "Linux" / "xx", "");
    write_file(bundle / "Resources" / "x.rsrc", "");
    write_file(bundle / "Resources" / "help.txt", "");

    char name[KIV_PATH_MAX];
    short where = 0;
    ASSERT_EQ(path_getbundleplist("x.kvo", path, name, &where), 0);
    EXPECT_STREQ(name, "Info.plist");
    EXPECT_EQ(fs::path(native_of(where)), bundle);
    // The property list names "xx" as its executable and Linux holds a file of that name. The
    // file's removal further down makes the same call fail although the property list still names
    // it.
    ASSERT_EQ(path_getbundleexecutable("x.kvo", path, name, &where), 0);
    EXPECT_STREQ(name, "xx");
    EXPECT_EQ(fs::path(native_of(where)), bundle / "Linux");
    ASSERT_EQ(path_getbundleresfile("x.kvo", path, name, &where), 0);
    EXPECT_STREQ(name, "x.rsrc");

    symbol **names = nullptr;
    long count = 0;
    short resources = 0;
    ASSERT_EQ(path_getbundlenamedresfiles("x.kvo", path, &names, &count, &resources), 0);
    // Collected in a set because the order in which a folder yields its files is not fixed.
    std::set<std::string> found;
    for (long i = 0; i < count; ++i)
        found.insert(names[i]->name);
    EXPECT_EQ(found, (std::set<std::string>{"x.rsrc", "help.txt"})) << "no folders";
    EXPECT_EQ(fs::path(native_of(resources)), bundle / "Resources");
    // The array belongs to the caller and is freed as one block. The symbols it points to are not
    // freed with it.
    sysmem_freeptr(names);

    // A missing bundle or part, and a file that is not a bundle.
    EXPECT_EQ(path_getbundleplist("none.kvo", path, name, &where), -1);
    EXPECT_EQ(path_getbundleexecutable("a.txt", path, name, &where), -1);
    fs::remove(bundle / "Linux" / "xx");
    EXPECT_EQ(path_getbundleexecutable("x.kvo", path, name, &where), -1);
    fs::remove_all(bundle / "Resources");
    EXPECT_EQ(path_getbundleresfile("x.kvo", path, name, &where), -1);
    // Without a Resources folder the list of files is empty and the call still succeeds, with a
    // count of 0 and no array to free. Asking for the single resource file is an error in the same
    // situation.
    EXPECT_EQ(path_getbundlenamedresfiles("x.kvo", path, &names, &count, &resources), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);

    // No resource forks on this system.
    t_filehandle fh = reinterpret_cast<t_filehandle>(this);
    // The handle goes in as a value that is not null and is never used as a file, so the check
    // after the call shows that a failure clears it.
    EXPECT_EQ(path_openressysfile("a.txt", path, &fh, READ_PERM), -1);
    EXPECT_EQ(fh, nullptr);
}

// The answer is remembered once found, so the failure comes first.
TEST(FileopsFolders, SharedFolderIsMadeInTheUsersDataFolderAndRemembered)
{
    fs::path data = fs::path(std::getenv("XDG_DATA_HOME"));
    fs::path expected = data / "Orvane" / "Kiv 7";
    std::error_code ec;
    // Removes what earlier runs left there. With an error code the call does not throw, and a name
    // that does not exist is no error.
    fs::remove_all(data / "Orvane", ec);
    fs::create_directories(data);
    // A file where the maker's folder would go.
    write_file(data / "Orvane", "in the way");
    {
        kivtest::ConsoleCapture console;
        EXPECT_EQ(path_sharedkivfolder(), 0);
        bool reported = false;
        for (const std::string &t : console.texts())
            reported |= t.rfind("could not create 'Kiv 7' folder in the shared folder (", 0) == 0;
        EXPECT_TRUE(reported);
    }
    // Clears the way for the second attempt, which must try again instead of repeating the earlier
    // 0.
    fs::remove(data / "Orvane");

    short shared = path_sharedkivfolder();
    ASSERT_NE(shared, 0) << "a failure is not remembered";
    // The expected name is made canonical because XDG_DATA_HOME may itself lead through links.
    EXPECT_EQ(fs::path(native_of(shared)), fs::canonical(expected));
    fs::remove_all(data / "Orvane", ec);
    // The folder has just been deleted, so getting the same id shows that the answer comes from
    // memory and the disk is not consulted again.
    EXPECT_EQ(path_sharedkivfolder(), shared) << "remembered";
}

// user-dirs.dirs as xdg-user-dirs writes it, and what people make of it by
// hand: only a quoted "$HOME/..." or absolute name counts, the last line for
// a key wins, and nothing else is taken for a folder.
TEST(FileopsFolders, UserDirsTextsNameFoldersOnlyInTheirOwnForm)
{
    struct Case {
        const char *text;
        const char *expected;  // null: no folder
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ann/Dokumente"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/papers\"",
         "/srv/papers"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"\r\n",
         "/home/ann/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ann"},
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", nullptr},
        {"XDG_DOCUMENTS_DIRS=\"$HOME/Wrong\"\nXDG_DOCUMENTS=\"$HOME/Wrong\"\n", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Unended\n", nullptr},
        {"XDG_DOCUMENTS_DIR=$HOME/Unquoted\n", nullptr},
        {"XDG_DOCUMENTS_DIR=\"Relative\"\nXDG_DOCUMENTS_DIR=\"$HOMEless\"\n", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Last\"\n", "/home/ann/Last"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Good\"\nXDG_DOCUMENTS_DIR=\"bad\"\n", "/home/ann/Good"},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char result[KIV_PATH_MAX] = "";
        // The home folder is passed in as an argument, so the result depends on the text alone and
        // not on the machine. Only DOCUMENTS is asked for, which makes the lines for MUSIC and
        // DESKTOP, and the similar key ending in DIRS, mere distractions.
        long err = fileops_userdirsfolder(c.text, (long)strlen(c.text), "DOCUMENTS", "/home/ann",
                                          result, sizeof result);
        if (c.expected) {
            EXPECT_EQ(err, 0);
            EXPECT_STREQ(result, c.expected);
        } else {
            EXPECT_EQ(err, -1) << result;
        }
    }

    // Over-long lines and texts are no user-dirs.dirs: skipped and ignored.
    std::string line = "XDG_DOCUMENTS_DIR=\"$HOME/" + std::string(5000, 'x') + "\"\n";
    // The long line comes last and is for the same key, so by the rule that the last line wins it
    // would be the answer if it were not skipped.
    std::string text = "XDG_DOCUMENTS_DIR=\"$HOME/Kept\"\n" + line;
    char result[KIV_PATH_MAX] = "";
    EXPECT_EQ(fileops_userdirsfolder(text.data(), (long)text.size(), "DOCUMENTS", "/home/ann",
                                     result, sizeof result),
              0);
    EXPECT_STREQ(result, "/home/ann/Kept");
    // The only useful line comes after 71680 empty ones. The text as a whole is too long, so even
    // this well-formed line gives no folder.
    text = std::string(70 * 1024, '\n') + "XDG_DOCUMENTS_DIR=\"$HOME/Late\"\n";
    EXPECT_EQ(fileops_userdirsfolder(text.data(), (long)text.size(), "DOCUMENTS", "/home/ann",
                                     result, sizeof result),
              -1);
    // A name that does not fit the caller's buffer is no answer.
    text = "XDG_DOCUMENTS_DIR=\"$HOME/Kept\"\n";
    // "/home/ann/Kept" needs 15 bytes with its terminator and the buffer is said to have 8. The
    // call fails instead of returning a shortened name, which could be some other folder.
    EXPECT_EQ(
        fileops_userdirsfolder(text.data(), (long)text.size(), "DOCUMENTS", "/home/ann", result, 8),
        -1);
}

// The environment's variable wins over user-dirs.dirs, which wins over the
// usual name in the home.
TEST(FileopsFolders, TheDocumentsFolderComesFromTheEnvironmentThenUserDirs)
{
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const fs::path home = std::getenv("HOME");
    const fs::path listed = home / "Dokumente", named = home / "Named";
    fs::create_directories(config);
    fs::create_directories(listed);
    fs::create_directories(named);
    // Remembers whether the folder was made here, so that the cleanup at the end removes it only
    // then and leaves one that was already in the home.
    const bool made = fs::create_directories(home / "Documents");
    // The variable has the first say, so it must be gone before the file and the usual name can be
    // tried.
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(home / "Documents"))
        << "without user-dirs.dirs";
    write_file(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(listed));
    // Rewritten at once with a text of the same length: read again.
    const fs::path other = home / "Dokumentz";
    fs::create_directories(other);
    // "Dokumentz" is as long as "Dokumente", so the size of the file does not give the change
    // away. An answer kept from the call before would still name the old folder.
    write_file(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumentz\"\n");
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(other));
    write_file(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(listed));
    setenv("XDG_DOCUMENTS_DIR", named.c_str(), 1);
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(named));
    // A variable that is set but empty counts as not set, and the answer falls back to the folder
    // from user-dirs.dirs.
    setenv("XDG_DOCUMENTS_DIR", "", 1);
    EXPECT_EQ(fs::path(native_of(path_userdocfolder())), fs::canonical(listed)) << "empty";
    // The environment and the home are shared with the other tests in this process, so the
    // variable, the file and the folders are taken away again.
    unsetenv("XDG_DOCUMENTS_DIR");
    fs::remove(config / "user-dirs.dirs");
    fs::remove_all(listed);
    fs::remove_all(named);
    fs::remove_all(other);
    if (made)
        fs::remove(home / "Documents");
}

TEST(FileopsFolders, ApplicationIsTheTreeOfTheRunningKernel)
{
    char result[KIV_PATH_MAX];
    ASSERT_EQ(path_kitf_getapppath(result), 0);
    short folder = 0;
    char name[KIV_PATH_MAX];
    ASSERT_EQ(path_frompathname(result, &folder, name), 0);
    // An empty name means that the whole result was read as a folder, not as a file inside one.
    EXPECT_STREQ(name, "");
    // The kernel's tree is the one its program was built into.
    fs::path program = fs::canonical(KIV_PROGRAM_PATH);
    // The program sits one folder below the top of its tree, so the first parent is the folder
    // holding it and the second is the tree itself.
    EXPECT_EQ(fs::path(native_of(folder)), program.parent_path().parent_path());
}

TEST_F(FileopsTest, FolderRecordsComeFromFullNames)
{
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(path, nullptr, full), 0);
    t_pathobject record{};
    ASSERT_EQ(pathobject_fromstring(&record, full), 0);
    // A record holds the folder's name without claiming a path id for it, which is why the id
    // stays 0.
    EXPECT_EQ(record.id, 0) << "not registered";
    EXPECT_EQ(fs::path(record.folder->name), fs::canonical(root));
    t_pathobject native{};
    ASSERT_EQ(pathobject_fromstring(&native, root.c_str()), 0);
    // Compared as pointers: the same folder given once by its full name and once by its native
    // name must lead to the same symbol.
    EXPECT_EQ(native.folder, record.folder);

    t_pathobject sub_record{};
    ASSERT_EQ(pathobject_subfolder(&record, "sub", &sub_record), 0);
    EXPECT_EQ(fs::path(sub_record.folder->name), fs::canonical(root / "sub"));
    // A subfolder must exist and be a folder, so a file of that name fails just as a missing one
    // does.
    EXPECT_EQ(pathobject_subfolder(&record, "a.txt", &sub_record), -1);
    EXPECT_EQ(pathobject_subfolder(&record, "nope", &sub_record), -1);
    EXPECT_EQ(pathobject_fromstring(&record, (root / "nope").c_str()), -1);
    EXPECT_EQ(pathobject_newfromstring((root / "nope").c_str()), nullptr);

    // This form allocates the record and the caller frees it. The folder symbol inside is shared
    // with the other records and is not freed with it.
    t_pathobject *copy = pathobject_newfromstring(full);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->folder, native.folder);
    sysmem_freeptr(copy);
}

TEST(FileopsTemp, TheTemporaryFolderHasARecordToo)
{
    t_pathobject temp{};
    ASSERT_EQ(pathobject_tempfolder(&temp), 0);
    // The record must name the same folder as the id from path_tempfolder. The name is made
    // canonical first because TMPDIR may lead through a link.
    EXPECT_EQ(fs::path(temp.folder->name), fs::canonical(native_of(path_tempfolder())));
}
