// The console window. With a display (the test runs itself again under
// Xvfb): the "kivwindow" message shows it, and the lines objects post reach
// it as rows through the post queue's drain, which the event loop runs.
// Without one, the message says so and the console stays standard output.

#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/interface.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/kivlook.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/defer.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systemclip.h"
#include "kiv/variant.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void kivwindow()
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    object_method_typed(kiv, gensym("kivwindow"), 0, nullptr, nullptr);
}

TEST(ConsoleWindow, WithoutADisplayTheMessageSaysWhereTheConsoleIs)
{
    if (std::getenv("DISPLAY"))
        GTEST_SKIP() << "a display is set";
    kivtest::ConsoleCapture console;
    kivwindow();
    EXPECT_TRUE(console.contains("kivwindow: there is no display; the console is standard output"));
    EXPECT_EQ(console_window_isvisible(), 0);
}

TEST(ConsoleWindow, ShowsPostErrorAndWarningRowsWithTheirSource)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    t_dictionary *d = dictionary_new();
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    object_post(patcher, "before the console opened");
    preferences_setchar("kivatstartup", 0);
    kivwindow();
    EXPECT_EQ(console_window_isvisible(), 1);
    EXPECT_EQ(preferences_getchar("kivatstartup"), 1);  // shown again at the next start
    object_post(patcher, "hello from the patch");
    object_error(patcher, "something went wrong");
    object_warn(patcher, "careful");
    post("a line of no object");
    kivtest::run_for(500);
    ASSERT_GE(console_rowcount(), 5);
    struct Expected {
        const char *source, *text;
        long kind;
    } expected[] = {
        {"patcher", "hello from the patch", CONSOLE_POST},
        {"patcher", "something went wrong", CONSOLE_ERROR},
        {"patcher", "careful", CONSOLE_WARNING},
        {"", "a line of no object", CONSOLE_POST},
    };
    long n = console_rowcount();
    bool found_early = false;
    t_console_row row;
    for (long i = 0; i < n; ++i)
        if (console_getrow(i, &row) == 0 && std::string(row.text) == "before the console opened")
            found_early = true;
    EXPECT_TRUE(found_early);
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(console_getrow(n - 4 + (long)k, &row), 0);
        EXPECT_STREQ(row.source, expected[k].source);
        EXPECT_STREQ(row.text, expected[k].text);
        EXPECT_EQ(row.kind, expected[k].kind);
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string png = std::string(tmp ? tmp : "/tmp") + "/console_window.png";
    EXPECT_EQ(console_window_writeimage(png.c_str()), 0);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        console_window_writeimage((std::string(keep) + "/console_window.png").c_str());
    object_free(patcher);
    kivapplication_free();
}

std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Each console preference set through the receiver is read back as the
// console keeps it and is found in the preferences file once the queued save
// has run; a window narrower or lower than 100 is kept at 100.
// The columns' widths come from "kivwindow.kivpref" when the console is
// made and go back into it when the program ends: a width (kept within the
// column's limits) shows the column, 0 hides it.
TEST(ConsoleWindow, ColumnWidthsAreReadFromTheirFileAndWrittenAtExit)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7";
    std::filesystem::create_directories(folder);
    struct Case {
        const char *file;
        long objectwidth, objectvisible, messagewidth;
        const char *written;
    };
    const Case cases[] = {
        {R"({"object": 80, "message": 9000})", 80, 1, 2000, R"("object" : 80)"},
        {R"({"object": 0, "message": 300})", 80, 0, 300, R"("object" : 0)"},
        {R"({"message": 10})", 80, 0, 35, R"("message" : 35)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // A console made before is ended first, so the next one reads the file.
        console_window_columnprobe("shutdown", nullptr);
        std::ofstream(folder / "kivwindow.kivpref") << c.file;
        kivwindow();
        kivtest::run_for(100);
        EXPECT_EQ(console_window_columnprobe("width", "object"), c.objectwidth);
        EXPECT_EQ(console_window_columnprobe("visible", "object"), c.objectvisible);
        EXPECT_EQ(console_window_columnprobe("width", "message"), c.messagewidth);
        EXPECT_EQ(console_window_columnprobe("visible", "message"), 1);
        EXPECT_EQ(console_window_paint(), 0);
        if (const char *keep = std::getenv("KIV_SCREENSHOTS"); keep && c.objectvisible) {
            object_post(gensym("kiv")->thing, "a row with its object's column");
            kivtest::run_for(200);
            console_window_writeimage((std::string(keep) + "/console_columns.png").c_str());
        }
        std::filesystem::remove(folder / "kivwindow.kivpref");
        console_window_columnprobe("shutdown", nullptr);
        std::ifstream in(folder / "kivwindow.kivpref");
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(written.find(c.written), std::string::npos) << "[" << written << "]";
    }
    EXPECT_EQ(console_window_columnprobe("width", "nosuchcolumn"), -1);
    std::filesystem::remove(folder / "kivwindow.kivpref");
}

TEST(ConsoleWindow, PreferencesAreKeptAndWrittenWhenTheyChange)
{
    const std::filesystem::path file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
                                       "Orvane" / "Kiv 7" / "kivpreferences.kivpref";
    struct Case {
        const char *name;
        std::vector<atom> set;
        std::vector<double> numbers;  // read back; empty for a symbol
        const char *stored;           // as the file has it
    };
    auto f = [](double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    };
    atom face;
    atom_setsym(&face, gensym("DejaVu Sans Mono"));
    const Case cases[] = {
        {"kivwindow_rect",
         {f(30), f(40), f(50), f(600)},
         {30, 40, 100, 600},
         "\"kivwindow_rect\" : [ 30.0, 40.0, 100.0, 600.0 ]"},
        {"kivwindow_rect",
         {f(5), f(6), f(700), f(20)},
         {5, 6, 700, 100},
         "\"kivwindow_rect\" : [ 5.0, 6.0, 700.0, 100.0 ]"},
        {"kivwindow_fontsize", {f(15)}, {15}, "\"kivwindow_fontsize\" : 15.0"},
        {"kivwindow_fontname", {face}, {}, "\"kivwindow_fontname\" : \"DejaVu Sans Mono\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<atom> set = c.set;
        ASSERT_EQ(preferences_setatoms(c.name, (long)set.size(), set.data()), 0);
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(preferences_getatoms(c.name, &n, &av), 0);
        if (c.numbers.empty()) {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(atom_getsym(av), atom_getsym(&set[0]));
        } else {
            ASSERT_EQ(n, (long)c.numbers.size());
            for (long i = 0; i < n; ++i)
                EXPECT_DOUBLE_EQ(atom_getfloat(av + i), c.numbers[(size_t)i]) << i;
        }
        sysmem_freeptr(av);
        sched_dequeue();
        const std::string text = slurp(file);
        EXPECT_NE(text.find(c.stored), std::string::npos) << text;
    }
    // A location needs four numbers; fewer leave the stored one as it was.
    atom one = f(1);
    EXPECT_NE(preferences_setatoms("kivwindow_rect", 1, &one), 0);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("kivwindow_rect", &n, &av), 0);
    ASSERT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 700);
    sysmem_freeptr(av);
    // The defaults back, for the other tests' pictures.
    std::vector<atom> rect = {f(730), f(100), f(575), f(480)};
    preferences_setatoms("kivwindow_rect", 4, rect.data());
    atom size = f(12), arial;
    atom_setsym(&arial, gensym("Arial"));
    preferences_setatoms("kivwindow_fontsize", 1, &size);
    preferences_setatoms("kivwindow_fontname", 1, &arial);
    sched_dequeue();
}

std::vector<std::string> listed_texts()
{
    std::vector<std::string> out;
    t_console_row row;
    for (long i = 0; i < console_window_rowcount(); ++i)
        if (console_window_getrow(i, &row) == 0)
            out.push_back(row.text);
    return out;
}

std::string clipboard()
{
    long length = 0;
    t_handle h = sysmem_newhandle(0);
    std::string text = systemclip_gettext(&length, h) == 0 ? std::string(*h) : std::string();
    sysmem_freehandle(h);
    return text;
}

// The console window shown with no rows, and a patcher to post from (null
// when none could be made).
object *empty_console_and_patcher()
{
    kivapplication_init();
    kivwindow();
    EXPECT_EQ(console_window_command("kivclearall"), 0);
    t_dictionary *d = dictionary_new();
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    return patcher;
}

TEST(ConsoleWindow, CommandsFilterCopyRemoveRevealAndSaveTheListedRows)
{
    if (!kivtest::with_display())
        return;
    object *patcher = empty_console_and_patcher();
    ASSERT_NE(patcher, nullptr);
    object_post(patcher, "a post");
    object_error(patcher, "an error");
    object_warn(patcher, "a warning");
    object_bug(patcher, "a bug");
    post("another post");
    kivtest::run_for(300);
    const std::vector<std::string> all = {"a post", "an error", "a warning", "a bug",
                                          "another post"};
    ASSERT_EQ(listed_texts(), all);

    // Nothing selected: the commands on the selection are off.
    console_window_selectrows(0, 0);
    for (const char *c : {"copy", "cut", "clr", "reveal", "dialog"})
        EXPECT_EQ(console_window_commandenabled(c), 0) << c;
    EXPECT_EQ(console_window_command("copy"), -1);
    EXPECT_EQ(console_window_commandenabled("nosuchcommand"), -1);

    // Only errors hides the posts and keeps warnings and bugs; off again
    // lists every row in posting order.
    ASSERT_EQ(console_window_command("showonlyerrors"), 0);
    EXPECT_EQ(listed_texts(), (std::vector<std::string>{"an error", "a warning", "a bug"}));
    ASSERT_EQ(console_window_command("showonlyerrors"), 0);
    ASSERT_EQ(console_window_command("sortbytime"), 0);
    EXPECT_EQ(listed_texts(), all);

    // Copy of two selected rows puts two lines on the clipboard.
    console_window_selectrows(1, 2);
    ASSERT_EQ(console_window_command("copy"), 0);
    EXPECT_EQ(clipboard(), "patcher: an error\npatcher: a warning\n");

    // Reveal and inspect need exactly one row with a live object.
    EXPECT_EQ(console_window_commandenabled("reveal"), 0);
    console_window_selectrows(0, 1);
    EXPECT_EQ(console_window_commandenabled("reveal"), 1);
    EXPECT_EQ(console_window_command("reveal"), 0);
    console_window_selectrows(4, 1);  // posted by no object
    EXPECT_EQ(console_window_commandenabled("dialog"), 0);

    // Saving writes the listed rows as text lines.
    char folder[KIV_PATH_MAX];
    short path = path_tempfolder();
    ASSERT_EQ(console_window_saveto("console_save_test.txt", path), 0);
    ASSERT_EQ(path_tonativename(path, "console_save_test.txt", folder, 1), 0);
    std::ifstream in(folder);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, "patcher: a post\npatcher: an error\npatcher: a warning\npatcher: a "
                     "bug\nanother post\n");

    // Cut takes the selected rows away; the rest stay in order.
    console_window_selectrows(0, 2);
    ASSERT_EQ(console_window_command("cut"), 0);
    EXPECT_EQ(clipboard(), "patcher: a post\npatcher: an error\n");
    EXPECT_EQ(listed_texts(), (std::vector<std::string>{"a warning", "a bug", "another post"}));

    // A row whose object was freed keeps its text and reveals nothing.
    object_free(patcher);
    console_window_selectrows(0, 1);
    t_console_row row;
    ASSERT_EQ(console_window_getrow(0, &row), 0);
    EXPECT_EQ(row.x, nullptr);
    EXPECT_STREQ(row.source, "patcher");
    EXPECT_EQ(console_window_commandenabled("reveal"), 0);

    ASSERT_EQ(console_window_command("selectall"), 0);
    ASSERT_EQ(console_window_command("clr"), 0);
    EXPECT_EQ(console_window_rowcount(), 0);
    EXPECT_EQ(console_window_saveto("console_save_test.txt", path), -1);  // no text
    kivapplication_free();
}

TEST(ConsoleWindow, TheRunOnlyProgramCopiesThroughTheClipboardObjectAndAlwaysSucceeds)
{
    if (!kivtest::with_display())
        return;
    object *patcher = empty_console_and_patcher();
    ASSERT_NE(patcher, nullptr);
    object_post(patcher, "first");
    object_error(patcher, "second");
    kivtest::run_for(300);
    ASSERT_EQ(console_window_rowcount(), 2);
    systemclip_puttext("untouched", 9);

    kiv_setrunonly(1);
    // A copy of nothing leaves the clipboard as it was and still succeeds.
    console_window_selectrows(0, 0);
    EXPECT_EQ(console_window_command("copy"), 0);
    EXPECT_EQ(clipboard(), "untouched");
    console_window_selectrows(0, 2);
    EXPECT_EQ(console_window_command("copy"), 0);
    EXPECT_EQ(clipboard(), "patcher: first\npatcher: second\n");
    kiv_setrunonly(0);
    object_free(patcher);
    kivapplication_free();
}

}  // namespace

namespace {

t_jsurface *surface_of(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return jgraphics_image_surface_create_from_filedata(bytes.data(), (long)bytes.size());
}

// The console's list follows the scroll-bar preference, read again when the
// look changes: classic bars take their room beside the rows, overlay bars
// leave the rows the whole width. A column inside the classic bar's room but
// outside an overlay bar's shows the bar's track in one and the row in the
// other. With KIV_SCREENSHOTS set, both windows are written there.
TEST(ConsoleWindow, ListTakesTheLooksScrollBars)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivlook_install(0);
    preferences_setlong("setscrollbarmode", 1);
    kivwindow();
    for (int i = 0; i < 60; i++)
        post("row %d", i);
    kivtest::run_for(300);
    const char *tmp = std::getenv("TMPDIR");
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    struct Case {
        long mode;
        const char *picture;
        t_jrgba beside{}, inside{};
    } cases[] = {{1, "console_classic.png"}, {0, "console_overlay.png"}};
    for (Case &c : cases) {
        preferences_setlong("setscrollbarmode", c.mode);
        // The look goes and comes back: every component hears of the change.
        kivlook_uninstall();
        kivlook_install(0);
        kivtest::run_for(100);
        const std::string png = (std::filesystem::path(keep  ? keep
                                                       : tmp ? tmp
                                                             : "/tmp") /
                                 c.picture)
                                    .string();
        ASSERT_EQ(console_window_writeimage(png.c_str()), 0);
        t_jsurface *s = surface_of(png);
        ASSERT_NE(s, nullptr);
        const int w = (int)jgraphics_image_surface_get_width(s);
        const int y = (int)jgraphics_image_surface_get_height(s) / 2;
        jgraphics_image_surface_get_pixel(s, w - 40, y, &c.beside);
        jgraphics_image_surface_get_pixel(s, w - 13, y, &c.inside);
        jgraphics_surface_destroy(s);
    }
    kivlook_uninstall();
    auto same = [](const t_jrgba &a, const t_jrgba &b) {
        return std::abs(a.red - b.red) < 0.01 && std::abs(a.green - b.green) < 0.01 &&
               std::abs(a.blue - b.blue) < 0.01;
    };
    EXPECT_FALSE(same(cases[0].beside, cases[0].inside)) << "the classic bar's track";
    EXPECT_TRUE(same(cases[1].beside, cases[1].inside)) << "the row under no bar";
    kivapplication_free();
}

}  // namespace
