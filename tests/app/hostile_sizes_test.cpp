// Documents that give sizes no screen can show: boxes tens of thousands of
// pixels a side or a billion away, windows larger than any display or far
// off it, font sizes of ten thousand or 1e308, zooms of a million. The real
// program opens each on a display, paints it and quits as asked, within a
// bounded memory; the view draws them held to the drawing bounds, and a save
// writes back the numbers the document had.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/file_text.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kiv/patcherwindow.h"

namespace fs = std::filesystem;

namespace {

// A document of message boxes (JSON of each box's extra attributes after
// its rectangle), in a window of `rect`, with `extra` patcher attributes.
std::string document(const std::string &rect, const std::vector<std::string> &boxes,
                     const std::string &extra = "")
{
    std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"rect\": " + rect + extra + ", \"boxes\": [";
    for (size_t i = 0; i < boxes.size(); i++)
        text += std::string(i ? "," : "") + "{\"box\": {\"kivclass\": \"message\", \"id\": \"obj-" +
                std::to_string(i + 1) + "\", \"text\": \"hello\", \"useimagebuffer\": 1, " +
                boxes[i] + "}}";
    return text + "], \"lines\": []}}";
}

// ---- The real program on a display ----

struct Shown {
    int status = -1;
    long peakKiB = 0;  // the program's high-water mark of resident memory
    bool painted = false;
    std::string out;
};

std::string command_output(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Whether the window's picture holds what a paint leaves: the frame's bars
// and the boxes in more than a few colours (a window not yet painted is one
// colour).
bool window_painted(const std::string &window)
{
    const std::string ppm =
        command_output("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
    // P6, width, height, 255, then the pixels.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < ppm.size(); fields++) {
        while (at < ppm.size() && isspace((unsigned char)ppm[at]))
            at++;
        while (at < ppm.size() && !isspace((unsigned char)ppm[at]))
            at++;
    }
    std::set<std::string> colours;
    for (size_t p = at + 1; p + 3 <= ppm.size() && colours.size() < 8; p += 3)
        colours.insert(ppm.substr(p, 3));
    return colours.size() >= 8;
}

long peak_kib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Opens the document in the program on this display, waits until its window
// `title` shows painted (at most `patience` seconds), notes the memory it
// took, then asks it to quit with SIGTERM and collects its exit.
Shown show_and_quit(const fs::path &doc, const std::string &title, int patience = 30)
{
    Shown shown;
    const fs::path folder = doc.parent_path();
    const fs::path log = folder / "kiv-out.txt";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        // The leak check at exit would judge what the X and font libraries
        // keep; memory errors still end the program with a failure.
        setenv("ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0", 1);
        FILE *f = freopen(log.c_str(), "w", stdout);
        (void)f;
        dup2(1, 2);
        execl(KIV_PROGRAM_PATH, KIV_PROGRAM_PATH, doc.c_str(), (char *)nullptr);
        _exit(127);
    }
    std::string window;
    for (int tries = 0; tries < patience * 20; tries++) {
        if (waitpid(pid, &shown.status, WNOHANG) == pid) {
            shown.out = kivtest::read_text(log.string());
            return shown;
        }
        if (window.empty()) {
            std::string found =
                command_output("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
            window = found.substr(0, found.find('\n'));
        }
        if (!window.empty() && window_painted(window)) {
            shown.painted = true;
            break;
        }
        usleep(50 * 1000);
    }
    shown.peakKiB = peak_kib(pid);
    kill(pid, SIGTERM);
    // The program answers the quit promptly; a hang ends the run with a
    // failure instead of the suite.
    for (int tries = 0; tries < 60 * 20 && waitpid(pid, &shown.status, WNOHANG) != pid; tries++)
        usleep(50 * 1000);
    if (!WIFEXITED(shown.status) && !WIFSIGNALED(shown.status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &shown.status, 0);
        shown.status = -1;
    }
    shown.out = kivtest::read_text(log.string());
    return shown;
}

struct Attack {
    const char *name;  // the document's file name, without ".kivpat"
    std::string text;
};

// Each document in a fresh folder, opened, painted and quit; every run ends
// with status 0 below a gigabyte, sanitizers and all.
void survive(const std::vector<Attack> &attacks)
{
    const char *tmp = std::getenv("TMPDIR");
    for (const Attack &a : attacks) {
        const fs::path folder = fs::path(tmp ? tmp : "/tmp") / (std::string("sizes-") + a.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "tmp");
        const fs::path doc = folder / (std::string(a.name) + ".kivpat");
        std::ofstream(doc) << a.text;
        Shown shown = show_and_quit(doc, a.name);
        EXPECT_TRUE(shown.painted) << a.name << "\n" << shown.out;
        EXPECT_TRUE(WIFEXITED(shown.status) && WEXITSTATUS(shown.status) == 0)
            << a.name << " status " << shown.status << "\n"
            << shown.out;
        EXPECT_LT(shown.peakKiB, 1024L * 1024) << a.name;
        EXPECT_GT(shown.peakKiB, 0) << a.name;
    }
}

const std::string kWindow = "[100.0, 100.0, 600.0, 400.0]";

TEST(HostileSizes, HugeBoxesOpenPaintAndQuit)
{
    if (!kivtest::with_display())
        return;
    survive({
        {"box-100000-square", document(kWindow, {"\"patching_rect\": [20, 20, 100000, 100000]"})},
        {"box-6e8-wide", document(kWindow, {"\"patching_rect\": [20, 20, 6e8, 22]"})},
        {"box-30000-square", document(kWindow, {"\"patching_rect\": [20, 20, 30000, 30000]"})},
        {"box-far-away", document(kWindow, {"\"patching_rect\": [1e9, 1e9, 60, 22]",
                                            "\"patching_rect\": [-1e9, 20, 1e9, 22]",
                                            "\"patching_rect\": [20, 20, 60, 22]"})},
    });
}

const std::string kBox = "\"patching_rect\": [20, 20, 200, 22]";

TEST(HostileSizes, HugeAndFarWindowsOpenPaintAndQuit)
{
    if (!kivtest::with_display())
        return;
    survive({
        {"window-30000-square", document("[0.0, 0.0, 30000.0, 30000.0]", {kBox})},
        {"window-far-away", document("[-1e9, 1e12, 400.0, 300.0]", {kBox})},
    });
}

TEST(HostileSizes, HugeFontsZoomsAndPresentationsOpenPaintAndQuit)
{
    if (!kivtest::with_display())
        return;
    const std::string &box = kBox;
    survive({
        {"font-10000", document(kWindow, {box + ", \"fontsize\": 10000"})},
        {"font-1e308",
         document(kWindow, {box + ", \"fontsize\": 1e308", box + ", \"fontsize\": -50"})},
        {"zoom-1e6", document(kWindow, {box}, ", \"zoomfactor\": 1e6")},
        {"presentation-huge",
         document(kWindow, {box + ", \"presentation\": 1, \"presentation_rect\": [0, 0, 1e5, 1e5]"},
                  ", \"openinpresentation\": 1")},
    });
}

// ---- The view: drawn held, saved as read ----

class HostileSizesView : public ::testing::Test
{
protected:
    void SetUp() override { patcherwindow_init(); }
    void TearDown() override
    {
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
    void open(const std::string &text)
    {
        patcher = kivtest::load_document(text);
        ASSERT_NE(patcher, nullptr);
        view = kivtest::new_headless_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    object *box(int n)
    {
        return jpatcher_getboxfromid(patcher, S(("obj-" + std::to_string(n)).c_str()));
    }
    std::vector<double> probe(const char *what, object *about)
    {
        double out[8] = {0};
        const long n = patcherview_probe(view, what, about, out, 8);
        return n < 0 ? std::vector<double>() : std::vector<double>(out, out + n);
    }

    object *patcher = nullptr;
    object *view = nullptr;
};

TEST_F(HostileSizesView, BoxesAreDrawnHeldAndSavedAsTheyWereRead)
{
    struct Case {
        t_rect rect;
        double fontsize;
        bool cached;  // small enough for an off-screen image
    };
    const Case cases[] = {
        {{20, 20, 100000, 100000}, 12, false},  {{20, 20, 6e8, 22}, 12, true},
        {{20, 20, 30000, 30000}, 10000, false}, {{1e9, 1e9, 60, 22}, 1e308, true},
        {{-1e9, 20, 1e9, 22}, -50, true},       {{20, 20, 60, 22}, 12, true},
    };
    std::vector<std::string> boxes;
    char text[256];
    for (const Case &c : cases) {
        snprintf(text, sizeof text,
                 "\"patching_rect\": [%.17g, %.17g, %.17g, %.17g], \"fontsize\": %.17g", c.rect.x,
                 c.rect.y, c.rect.width, c.rect.height, c.fontsize);
        boxes.push_back(text);
    }
    open(document(kWindow, boxes));

    for (double zoom : {1.0, 1e6, 0.0}) {
        object_attr_setfloat(view, S("zoomfactor"), zoom);
        const double shown = patcherview_get_zoomfactor(view);
        EXPECT_TRUE(shown >= 1.0 / 16 && shown <= 16) << zoom << " shows as " << shown;
        for (size_t i = 0; i < std::size(cases); i++) {
            std::vector<double> b = probe("boxbounds", box((int)i + 1));
            ASSERT_EQ(b.size(), 4u) << i;
            // World pixels: within an int with room to spare, no side longer
            // than the bound.
            EXPECT_LE(std::abs(b[0]), 1 << 23) << i;
            EXPECT_LE(std::abs(b[1]), 1 << 23) << i;
            EXPECT_TRUE(b[2] >= 0 && b[2] <= 16384) << i << " width " << b[2];
            EXPECT_TRUE(b[3] >= 0 && b[3] <= 16384) << i << " height " << b[3];
            if (zoom == 1.0) {
                EXPECT_EQ(probe("cached", box((int)i + 1)),
                          std::vector<double>{cases[i].cached ? 1.0 : 0.0})
                    << i;
            }
        }
    }

    // The document's own numbers survive a save and a reload.
    object *again = kivtest::load_document(kivtest::write_document(patcher), false);
    ASSERT_NE(again, nullptr);
    for (size_t i = 0; i < std::size(cases); i++) {
        object *b = jpatcher_getboxfromid(again, S(("obj-" + std::to_string(i + 1)).c_str()));
        ASSERT_NE(b, nullptr);
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.x, cases[i].rect.x) << i;
        EXPECT_EQ(r.y, cases[i].rect.y) << i;
        EXPECT_EQ(r.width, cases[i].rect.width) << i;
        EXPECT_EQ(r.height, cases[i].rect.height) << i;
        EXPECT_EQ(object_attr_getfloat(b, S("fontsize")), cases[i].fontsize) << i;
    }
    object_free(again);
}

// A window larger than the screen and far off it shows on the screen, and
// the document's rectangle is what a save writes.
TEST(HostileSizesWindow, AWindowBeyondTheScreenShowsOnItAndSavesAsItWasRead)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    struct Case {
        const char *rect;
        double given[4];
    };
    const Case cases[] = {
        {"[40.0, 1e9, 30000.0, 30000.0]", {40, 1e9, 30000, 30000}},
        {"[-1e12, 60.0, 400.0, 6e8]", {-1e12, 60, 400, 6e8}},
    };
    for (const Case &c : cases) {
        object *patcher = kivtest::load_document(document(c.rect, {kBox}));
        ASSERT_NE(patcher, nullptr);
        object_method(patcher, S("vis"));
        kivtest::run_for(400);
        ASSERT_EQ(jwind_getcount(), 1) << c.rect;
        double shown[4] = {0, 0, 0, 0};
        ASSERT_EQ(object_attr_getdouble_array(jwind_getat(0), S("rect"), 4, shown), 4);
        // Xvfb's screen is 1280 by 1024: the window, its frame included,
        // fits it with room for the frame, and a grip of it is on it.
        EXPECT_GT(shown[0] + shown[2], 0) << c.rect;
        EXPECT_LT(shown[0], 1280) << c.rect;
        EXPECT_TRUE(shown[1] >= 0 && shown[1] < 1024) << c.rect << " y " << shown[1];
        EXPECT_LE(shown[2], 1280 + 200) << c.rect;
        EXPECT_LE(shown[3], 1024 + 200) << c.rect;

        object *again = kivtest::load_document(kivtest::write_document(patcher), false);
        ASSERT_NE(again, nullptr);
        t_rect saved = {0, 0, 0, 0};
        jpatcher_get_rect(again, &saved);
        EXPECT_EQ(saved.x, c.given[0]) << c.rect;
        EXPECT_EQ(saved.y, c.given[1]) << c.rect;
        EXPECT_EQ(saved.width, c.given[2]) << c.rect;
        EXPECT_EQ(saved.height, c.given[3]) << c.rect;
        object_free(again);
        object_free(patcher);
        kivtest::run_for(100);
    }
    kivapplication_free();
}

}  // namespace
