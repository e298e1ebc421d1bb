// File dialogs as the kernel prepares them, answered headlessly: one-shot
// folders and types, suppression, the automatic extension, and the folders
// remembered per dialog key across runs, which a cancel never spoils.

#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/jdialog.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Packs the first four characters of t into one code. It reads t[0] to t[3] without a length
// check, so a shorter key has to be written out with its blanks, as "ab  " is below.
t_fourcc fourcc(const char *t) { return FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]); }

// Builds the name of the file the remembered folders are saved in. XDG_CONFIG_HOME must be set
// when this runs, because a path cannot be built from a null pointer.
std::filesystem::path dialogpaths_txt()
{
    return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" /
           "kivdialogpaths.txt";
}

// A file that cannot be opened gives an empty string, so a missing preferences file shows up as a
// failed comparison in the test that reads it.
std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the folder the latest headless dialog was asked to start in. The -1 set beforehand is no
// folder a test expects, so a request that reports nothing is noticed.
short last_start()
{
    short start = -1;
    jdialog_headless_lastrequest(&start, nullptr, nullptr);
    return start;
}

// Opens one dialog with an empty name and no list of types. It returns the dialog's own result, 0
// for a choice and nonzero for a cancel, and drops the chosen name and type since callers look
// only at the folder.
long open_once(short *chosen)
{
    char name[KIV_PATH_MAX] = "";
    t_fourcc type = 0;
    return open_dialog(name, chosen, &type, nullptr, 0);
}

}  // namespace

TEST(FileDialog, AKeyRemembersItsFolderAcrossRunsAndACancelKeepsIt)
{
    kivtest::TempTree tree;
    // The blank in "my docs" matters later: the saved line must hold the folder in quotes to keep
    // it one argument when the file is read again.
    short good = tree.id(tree.dir("my docs").filename().string());
    short chosen = 0;
    dialog_setkey(fourcc("TEXT"));
    // Queues one answer: result 0, name, folder and type. The first open_once uses it up, so the
    // second finds no answer and counts as cancelled.
    jdialog_answerprobe(0, "a.txt", good, fourcc("TEXT"));
    ASSERT_EQ(open_once(&chosen), 0);
    EXPECT_EQ(chosen, good);

    dialog_setkey(fourcc("TEXT"));
    EXPECT_NE(open_once(&chosen), 0);  // cancelled
    EXPECT_EQ(last_start(), good);
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(fourcc("TEXT"), &remembered), 0);
    EXPECT_EQ(remembered, good);

    fileutils_saveprefs();
    char full[KIV_PATH_MAX];
    path_topathname(good, "", full);
    EXPECT_EQ(read_file(dialogpaths_txt()),
              std::string("kiv setdialogpath TEXT \"") + full + "\";\n");

    // Puts another folder in memory after the file was written. If the lookup below gives the old
    // folder again, it can only have come from the file.
    fileutils_savedialogpath(fourcc("TEXT"), tree.id(), 0);
    fileutils_init();  // a new run reads the file again
    ASSERT_EQ(fileutils_getdialogpath(fourcc("TEXT"), &remembered), 0);
    EXPECT_EQ(remembered, good);
}

// A key of two characters is stored as "ab" with two blanks, and "abcdef" is stored as "abcd". A
// folder that does not exist leaves its key without an entry, so the lookup of "bad " gives -1.
TEST(FileDialog, KeyTextsAreCutOrPaddedToFourCharacters)
{
    kivtest::TempTree tree;
    char full[KIV_PATH_MAX];
    path_topathname(tree.id(), "", full);
    fileutils_setdialogpath(gensym("ab"), gensym(full));
    fileutils_setdialogpath(gensym("abcdef"), gensym(full));
    fileutils_setdialogpath(gensym("bad"), gensym("Root:/no/such/folder"));
    short path = 0;
    EXPECT_EQ(fileutils_getdialogpath(fourcc("ab  "), &path), 0);
    EXPECT_EQ(path, tree.id());
    EXPECT_EQ(fileutils_getdialogpath(fourcc("abcd"), &path), 0);
    EXPECT_EQ(fileutils_getdialogpath(fourcc("bad "), &path), -1);
    fileutils_saveprefs();
    std::string text = read_file(dialogpaths_txt());
    // One blank between "ab" and the folder shows that the padding is not written out. A padded
    // key would put three there.
    EXPECT_NE(text.find("kiv setdialogpath ab Root:/"), std::string::npos);
    EXPECT_NE(text.find("kiv setdialogpath abcd Root:/"), std::string::npos);
}

TEST(FileDialog, SuppressedDialogsAnswerOneAtOnce)
{
    dialog_setsuppress(1);
    char name[KIV_PATH_MAX] = "x";
    short path = 0;
    t_fourcc type = 0, text = fourcc("TEXT");
    // This answer is queued before the three suppressed calls, and each of them must return 1
    // without taking it.
    jdialog_answerprobe(0, "chosen", -1, 0);
    EXPECT_EQ(open_dialog(name, &path, &type, nullptr, 0), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, &text, 1), 1);
    EXPECT_EQ(getfolder(&path), 1);
    dialog_setsuppress(0);
    EXPECT_EQ(open_dialog(name, &path, &type, nullptr, 0), 0);  // the queued answer is still there
    EXPECT_STREQ(name, "chosen");
}

// No answers are queued here, so what counts is only the folder each dialog was asked to start in.
// A folder set with 0 as second argument is ignored while dialog_setdlgtofilepath is off, and one
// set with 1 is used even then.
TEST(FileDialog, OneShotFoldersAndTheFilePathSetting)
{
    kivtest::TempTree tree;
    char name[KIV_PATH_MAX] = "untitled";
    short path = 0;
    t_fourcc types[] = {fourcc("JSON")};
    t_fourcc type = 0;
    saveasdialog_pathset(tree.id(), 0);
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(last_start(), tree.id());
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(last_start(), 0);  // used once, then cleared
    dialog_setdlgtofilepath(0);
    saveasdialog_pathset(tree.id(), 0);
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(last_start(), 0);
    saveasdialog_pathset(tree.id(), 1);
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(last_start(), tree.id());
    // Turned on again before the open dialog is tried, and so that later tests in this process do
    // not inherit the setting.
    dialog_setdlgtofilepath(1);
    opendialog_pathset(tree.id());
    open_once(&path);
    EXPECT_EQ(last_start(), tree.id());
}

TEST(FileDialog, AutomaticExtensionStaysOffUntilTurnedOn)
{
    char name[KIV_PATH_MAX] = "untitled";
    short path = 0;
    t_fourcc types[] = {fourcc("JSON")};
    t_fourcc type = 0;
    // Starts at a value that is neither on nor off, so the first check fails if the request does
    // not fill it in.
    long autoext = -1;
    saveasdialog_extended(name, &path, &type, types, 1);
    jdialog_headless_lastrequest(nullptr, &autoext, nullptr);
    EXPECT_EQ(autoext, 1);
    saveas_autoextension(0);
    // Two saves in a row show that the setting stays off until it is changed, unlike the folders
    // above, which serve one dialog.
    for (int i = 0; i < 2; i++) {
        saveasdialog_extended(name, &path, &type, types, 1);
        jdialog_headless_lastrequest(nullptr, &autoext, nullptr);
        EXPECT_EQ(autoext, 0);
    }
    saveas_autoextension(1);
    saveasdialog_extended(name, &path, &type, types, 1);
    jdialog_headless_lastrequest(nullptr, &autoext, nullptr);
    EXPECT_EQ(autoext, 1);
}

TEST(FileDialog, SaveTypesAndTheOldPatcherForm)
{
    kivtest::TempTree tree;
    char name[KIV_PATH_MAX] = "p";
    short path = 0;
    t_fourcc types[] = {fourcc("JSON"), fourcc("TEXT")};
    // "zzzz" is not among the types offered, so no type is asked for and asked must become 0. It
    // starts at 1 to make that change visible.
    t_fourcc type = fourcc("zzzz"), asked = 1;
    saveasdialog_extended(name, &path, &type, types, 2);
    jdialog_headless_lastrequest(nullptr, nullptr, &asked);
    EXPECT_EQ(asked, 0u);
    saveas_setselectedtype(fourcc("TEXT"));
    saveasdialog_extended(name, &path, &type, types, 2);
    jdialog_headless_lastrequest(nullptr, nullptr, &asked);
    EXPECT_EQ(asked, fourcc("TEXT"));

    // The two queued answers are taken in order. An answer of type "kivb" sets binary to 2 and one
    // of type "TEXT" sets it to 0, so the flag tells the caller which form was chosen.
    short binary = 1;
    jdialog_answerprobe(0, "old.pat", tree.id(), fourcc("kivb"));
    jdialog_answerprobe(0, "old.pat", tree.id(), fourcc("TEXT"));
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 0);
    EXPECT_EQ(binary, 2);
    jdialog_headless_lastrequest(nullptr, nullptr, &asked);
    EXPECT_EQ(asked, fourcc("kivb"));
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 0);
    EXPECT_EQ(binary, 0);
}

TEST(FileDialog, TheChooseFolderDialogUsesItsOwnKey)
{
    kivtest::TempTree tree;
    short path = 0;
    jdialog_answerprobe(0, "", tree.id(), 0);
    ASSERT_EQ(getfolder(&path), 0);
    EXPECT_EQ(path, tree.id());
    // No answer is left, so this dialog is cancelled, yet it starts in the folder chosen just
    // before. No key was set by the test, so getfolder must have supplied one.
    EXPECT_NE(getfolder(&path), 0);
    EXPECT_EQ(last_start(), tree.id());
    // The symbol's thing holds the address of the function itself, which lets code that knows only
    // the name reach it.
    EXPECT_EQ((void *)gensym("dialog_setkey")->thing, (void *)&dialog_setkey);
}
