// Path names: the conversion table between styles and types, the names
// relative to the well-known folders, and the helpers that classify, split
// and join names.

#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs one conversion and returns what the buffer holds afterwards. The buffer starts as
// "unchanged", so a call that fails without writing shows up as that word, and an expected ""
// proves that the buffer was emptied. The return code is passed on just when the caller asks for
// it.
std::string conform(const std::string &name, long style, long type, long *result = nullptr)
{
    char out[KIV_PATH_MAX] = "unchanged";
    long r = path_nameconform(name.c_str(), out, style, type);
    if (result)
        *result = r;
    return out;
}

// Passes no file name, so the result is the full name of the folder itself. A failed lookup
// becomes "", which a caller can assert on.
std::string full_of(short id)
{
    char out[KIV_PATH_MAX];
    return path_fullnameof(id, nullptr, out) == 0 ? out : "";
}

// The variable must be set and name an existing folder: canonical resolves symbolic links and
// throws when the path does not exist.
std::string canonical_env(const char *name) { return fs::canonical(std::getenv(name)).string(); }

}  // namespace

TEST(PathName, ConversionTable)
{
    struct Case {
        const char *source;
        long style;
        long type;
        const char *expected;
    };
    // The style picks the separator and the type picks the base. "Disk:a:b" in slash style becomes
    // "Disk:/a/b", because the colon after the volume stays and a slash follows it. PATH_TYPE_BOOT
    // drops "Root:" but turns another volume into "/Volumes/Disk". A bare "foo" is taken as a
    // volume and gains ":/", and the unknown type 99 leaves the name as it is.
    const Case cases[] = {
        {"/Users/x/a.txt", PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE, "Root:/Users/x/a.txt"},
        {"/Users/x/a.txt", PATH_STYLE_NATIVE, PATH_TYPE_TILDE_BOOT, "/Users/x/a.txt"},
        {"/Volumes/Disk/a", PATH_STYLE_SLASH, PATH_TYPE_IGNORE, "Disk:/a"},
        {"/Volumes/Disk/a/b", PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE, "Disk:/a/b"},
        {"Disk:/a", PATH_STYLE_SLASH, PATH_TYPE_BOOT, "/Volumes/Disk/a"},
        {"Root:/a/b", PATH_STYLE_SLASH, PATH_TYPE_BOOT, "/a/b"},
        {"Root:/", PATH_STYLE_SLASH, PATH_TYPE_BOOT, "/"},
        {"Disk:a:b", PATH_STYLE_SLASH, PATH_TYPE_IGNORE, "Disk:/a/b"},
        {"Disk:a:b", PATH_STYLE_COLON, PATH_TYPE_IGNORE, "Disk:a:b"},
        {"Root:/a/b", PATH_STYLE_COLON, PATH_TYPE_IGNORE, "Root:a:b"},
        {"Root:/a/b", PATH_STYLE_BACKSLASH, PATH_TYPE_IGNORE, "Root:\\a\\b"},
        {"/a/b", PATH_STYLE_COLON, PATH_TYPE_IGNORE, "^:a:b"},
        {"../a", PATH_STYLE_SLASH, PATH_TYPE_IGNORE, "./../a"},
        {":a:b", PATH_STYLE_SLASH, PATH_TYPE_IGNORE, "./a/b"},
        {"foo", PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE, "foo:/"},
        {"", PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE, ""},
        {"OQZ2:/x", PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE, "OQZ2:/x"},
        {"Disk:/a", PATH_STYLE_DEFAULT, 99, "Disk:/a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(conform(c.source, c.style, c.type), c.expected)
            << c.source << " style " << c.style << " type " << c.type;
}

TEST(PathName, NamesRelativeToWellKnownFolders)
{
    // Has no final slash, which is why "~" alone is expected to give home + "/".
    std::string home = "Root:" + canonical_env("HOME");
    std::string temp = full_of(path_tempfolder());
    std::string app = full_of(path_getapppath());
    std::string support = full_of(path_getsupportpath());
    // Must stop the test here: app.substr(5) below cuts off the five characters of "Root:" and
    // would throw on an empty string.
    ASSERT_FALSE(app.empty());
    struct Case {
        std::string source;
        long type;
        std::string expected;
    };
    // Prefixed names are expanded and full names are folded back. With app as "Root:/opt/app",
    // "./a" becomes "/opt/app/a" for PATH_TYPE_BOOT. The "oqz:" row shows that the prefix is
    // matched without regard to case.
    const Case cases[] = {
        {"~", PATH_TYPE_ABSOLUTE, home + "/"},
        {"~/x/y", PATH_TYPE_ABSOLUTE, home + "/x/y"},
        {home + "/x", PATH_TYPE_TILDE, "~/x"},
        {"./a.kivpat", PATH_TYPE_ABSOLUTE, app + "/a.kivpat"},
        {app + "/sub/a.kivpat", PATH_TYPE_RELATIVE, "./sub/a.kivpat"},
        {"OQZ:/help/a.kivhelp", PATH_TYPE_ABSOLUTE, support + "/help/a.kivhelp"},
        {"oqz:/help", PATH_TYPE_ABSOLUTE, support + "/help"},
        {support + "/help/x", PATH_TYPE_C74, "OQZ:/help/x"},
        {"Tempfolder:/a.txt", PATH_TYPE_ABSOLUTE, temp + "/a.txt"},
        {temp + "/a.txt", PATH_TYPE_TEMPFOLDER, "Tempfolder:/a.txt"},
        {"./a", PATH_TYPE_BOOT, app.substr(5) + "/a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(conform(c.source, PATH_STYLE_DEFAULT, c.type), c.expected)
            << c.source << " type " << c.type;
}

TEST(PathName, ConversionsThatCannotBeMadeFailWithAnEmptyResult)
{
    std::string app = full_of(path_getapppath());
    struct Case {
        std::string source;
        long type;
    };
    const Case cases[] = {
        {"Desktop:/a", PATH_TYPE_RELATIVE},  // desktop-relative cannot be application-relative
        {"~/a", PATH_TYPE_RELATIVE},         // nor can home-relative
        {"Other:/a", PATH_TYPE_RELATIVE},    // not inside the application folder
        {app + "x/a", PATH_TYPE_RELATIVE},   // a sibling whose name starts like it
        {"./a", PATH_TYPE_C74},              // relative is not support-relative
        {"Desktop:/a", PATH_TYPE_TILDE},
        {"OQZ:/a", PATH_TYPE_DESKTOP},
    };
    for (const Case &c : cases) {
        // Starts at 0 so that the -1 can come from nowhere but the call.
        long result = 0;
        EXPECT_EQ(conform(c.source, PATH_STYLE_DEFAULT, c.type, &result), "") << c.source;
        EXPECT_EQ(result, -1) << c.source;
    }
    // Just four bytes, enough for calls that are refused over a null argument but not for a real
    // conversion.
    char out[4];
    EXPECT_EQ(path_nameconform(nullptr, out, 0, 0), -1);
    EXPECT_EQ(path_nameconform("a", nullptr, 0, 0), -1);
}

TEST(PathName, DesktopNamesNeedADesktopFolder)
{
    // HOME must have no Desktop folder when the test begins, since the first conversion is
    // expected to fail for that reason. The folder made afterwards is left in place.
    std::string desktop = std::string(std::getenv("HOME")) + "/Desktop";
    long result = 0;
    conform("Desktop:/a.txt", PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE, &result);
    EXPECT_EQ(result, -1);
    fs::create_directories(desktop);
    // Built after the folder is created, because canonical needs an existing path.
    std::string full = "Root:" + fs::canonical(desktop).string();
    // The same name that failed above now converts, so the earlier failure is not remembered.
    EXPECT_EQ(conform("Desktop:/a.txt", PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE), full + "/a.txt");
    EXPECT_EQ(conform(full + "/b/c", PATH_STYLE_DEFAULT, PATH_TYPE_DESKTOP), "Desktop:/b/c");
}

TEST(PathName, FullNamesAndFoldersMeetBothWays)
{
    kivtest::TempTree tree;
    tree.file("dir/a file.txt");
    short dir = tree.id("dir");
    char full[KIV_PATH_MAX], file[KIV_PATH_MAX];
    ASSERT_EQ(path_fullnameof(dir, "a file.txt", full), 0);
    EXPECT_EQ(std::string(full), "Root:" + (tree.root / "dir/a file.txt").string());
    short back = 0;
    // The full name just built is taken apart again and must give the same folder id and file
    // name.
    ASSERT_EQ(path_frompotentialpathname(full, &back, file), 0);
    EXPECT_EQ(back, dir);
    EXPECT_STREQ(file, "a file.txt");
    // A path that is itself a folder gives that folder's id and an empty file name, not its parent
    // and "dir". A native path without "Root:" is accepted too.
    ASSERT_EQ(path_frompotentialpathname((tree.root / "dir").c_str(), &back, file), 0);
    EXPECT_EQ(back, dir);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(path_frompotentialpathname("Root:/no/such/folder/x", &back, file), -1);
}

TEST(PathName, Helpers)
{
    // A backslash counts as a style only after a volume. When a separator follows the colon, as in
    // "a:/b", that separator decides the style and the colon merely ends the volume name.
    EXPECT_EQ(path_getstyle("a\\b"), -1);
    EXPECT_EQ(path_getstyle("a/b"), PATH_STYLE_SLASH);
    EXPECT_EQ(path_getstyle("a:b"), PATH_STYLE_COLON);
    EXPECT_EQ(path_getstyle("a:/b"), PATH_STYLE_SLASH);
    EXPECT_EQ(path_getstyle("a:\\b"), PATH_STYLE_BACKSLASH);
    // With nothing before it, the colon is the separator itself, unlike the one in "a:/b". A name
    // without separators gives 0.
    EXPECT_EQ(path_getseparator(":\\x"), ':');
    EXPECT_EQ(path_getseparator("a:/b"), '/');
    EXPECT_EQ(path_getseparator("abc"), 0);

    // Both start at -1, which no check expects, so the calls have to write them. skip is the
    // length of the relative prefix: 1 for ":", 2 for ".\" and 0 for a name that is not relative.
    long skip = -1, full = -1;
    EXPECT_EQ(path_nameisrelative(":a", &skip), 1);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(path_nameisrelative(".\\a", &skip), 1);
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(path_nameisrelative("a", &skip), 0);
    EXPECT_EQ(skip, 0);
    // full is 1 when the name starts at a root or a volume, and 0 for "a/b", which has a separator
    // but no fixed start.
    EXPECT_EQ(path_namehasseparators("a/b", &full), 1);
    EXPECT_EQ(full, 0);
    EXPECT_EQ(path_namehasseparators("/a", &full), 1);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(path_namehasseparators("Disk:a", &full), 1);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(path_namehasseparators("plain", &full), 0);

    char folder[KIV_PATH_MAX], name[KIV_PATH_MAX];
    // A final separator is dropped before the split when there are two parts. "plain/" has one
    // part, which goes to the folder and leaves the name empty.
    EXPECT_EQ(path_splitnames("a/b/", folder, name), 1);
    EXPECT_STREQ(folder, "a");
    EXPECT_STREQ(name, "b");
    path_splitnames("plain/", folder, name);
    EXPECT_STREQ(folder, "plain");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(path_namefrompathname("Disk:/a/b.txt", name), "b.txt");
    EXPECT_STREQ(path_namefrompathname("/a/", name), "");
    EXPECT_STREQ(path_namefrompathname("/a", name), "/a");  // a leading separator does not count
    // Unlike path_namefrompathname, which gives "" for "/a/", this one looks past the final
    // separator.
    path_lastname("Disk:/a/b/", name);
    EXPECT_STREQ(name, "b");

    char text[KIV_PATH_MAX] = "Disk:a";
    path_finalseparator(text, PATH_STYLE_COLON);
    EXPECT_STREQ(text, "Disk:a:");
    // Any separator already at the end is enough: the colon stays and no slash is added, although
    // the style differs.
    path_finalseparator(text, PATH_STYLE_SLASH);
    EXPECT_STREQ(text, "Disk:a:");
    char empty[KIV_PATH_MAX] = "";
    path_finalseparator(empty, PATH_STYLE_BACKSLASH);
    EXPECT_STREQ(empty, "\\");
    // The separator is not doubled when the first part already ends with it.
    path_concat(text, "a/", "b", '/');
    EXPECT_STREQ(text, "a/b");
    path_concat(text, "a", "b", ':');
    EXPECT_STREQ(text, "a:b");
    // Each space grows to three bytes, here from 5 to 9 in all, so the output needs more room than
    // the source.
    add_percent_escapes("a b c", text);
    EXPECT_STREQ(text, "a%20b%20c");

    // Works in place: the three bytes of the letter and its accent become the two of the composed
    // letter.
    char decomposed[KIV_PATH_MAX] = "caf\x65\xcc\x81.kivpat";  // e + combining acute
    locatefile_conformname(decomposed);
    EXPECT_STREQ(decomposed, "caf\xc3\xa9.kivpat");
    // The bad byte becomes the three-byte replacement character while the rest is still composed.
    // The name grows from 8 to 9 bytes, so the buffer needs spare room.
    char broken[KIV_PATH_MAX] = "e\xcc\x81\xff.txt";  // a byte no UTF-8 text holds
    locatefile_conformname(broken);
    EXPECT_STREQ(broken, "\xc3\xa9\xef\xbf\xbd.txt");
}
