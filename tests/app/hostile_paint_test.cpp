// Documents made to keep the program from answering: one message box that
// holds a word of 400,000 characters, and a patcher of 200,000 cords among
// a few hundred boxes. Opened by the real program in a window under Xvfb,
// each must take a key while it shows the document and let a SIGTERM end
// it, with the status of a normal quit, well within a bound that a loaded
// machine meets and minutes of painting do not. In the kernel: a box lays
// out only the characters it can show, and a paint of a small area paints
// only the cords that cross it.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"
#include "support/program_run.h"

#include "kiv/fileops.h"
#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace fs = std::filesystem;

namespace {

fs::path tmpfolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

std::string box(const std::string &id, const char *kind, double x, double y, double w,
                const std::string &text)
{
    return R"({"box": {"kivclass": ")" + std::string(kind) + R"(", "id": ")" + id +
           R"(", "patching_rect": [)" + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(w) + R"(, 22.0], "text": ")" + text + R"("}})";
}

std::string cord(int from, int outlet, int to)
{
    return R"({"patchline": {"source": ["obj-)" + std::to_string(from) + R"(", )" +
           std::to_string(outlet) + R"(], "destination": ["obj-)" + std::to_string(to) +
           R"(", 0]}})";
}

std::string patcher(const std::string &boxes, const std::string &lines)
{
    return R"({"patcher": {"rect": [100.0, 100.0, 640.0, 480.0], "boxes": [)" + boxes +
           R"(], "lines": [)" + lines + "]}}";
}

std::string longWord()
{
    return patcher(box("obj-1", "message", 20, 20, 200, std::string(400000, 'a')), "");
}

// `boxes` boxes of eight outlets in rows of twenty, all in the window, and
// `cords` distinct cords among them: from each outlet of each box to every
// other box in turn.
std::string manyCords(int boxes, int cords)
{
    std::string b, l;
    for (int i = 0; i < boxes; ++i)
        b += (i ? "," : "") + box("obj-" + std::to_string(i), "newobj", 20 + (i % 20) * 30,
                                  20 + (i / 20) * 40, 25, "t b b b b b b b b");
    for (int k = 0; k < cords; ++k) {
        const int from = k % boxes, outlet = (k / boxes) % 8;
        const int to = (k / (boxes * 8) + from + 1) % boxes;
        l += (k ? "," : "") + cord(from, outlet, to);
    }
    return patcher(b, l);
}

// Runs the program under Xvfb with openbox on the document, waits until its
// window is on the screen (read from the X server's window tree) and reports
// "WINDOW UP"; then types Ctrl-N into it as a user would (X test input) and
// reports "ANSWERED" when a new patcher window shows within `answer`
// seconds, "NO ANSWER" when none does; then sends SIGTERM and reports
// "ENDED <status>" when the program ended within `bound` seconds or "HUNG"
// when it did not; "GONE" when it ended before its window showed, "NOT
// SHOWN" when no window came in 90 s.
std::string quitWhileShown(const fs::path &document, int answer, int bound)
{
    const fs::path top = tmpfolder() / ("paint-" + document.stem().string());
    fs::create_directories(top / "home");
    const fs::path script = top / "quit.sh";
    const std::string title = document.filename().string();
    std::ofstream(script) << "export HOME='" << (top / "home").string() << "'\n"
                          << "'" << KIV_PROGRAM_PATH << "' '" << document.string() << "' &\n"
                          << "pid=$!; i=0\n"
                          << "while ! xwininfo -root -tree | grep -q '\"" << title << "\"'; do\n"
                          << "  kill -0 $pid 2>/dev/null || { echo GONE; exit 0; }\n"
                          << "  i=$((i+1))\n"
                          << "  [ $i -lt 900 ] || { echo NOT SHOWN; kill -KILL $pid; exit 0; }\n"
                          << "  sleep 0.1\n"
                          << "done\n"
                          << "echo WINDOW UP\n"
                          << "w=$(xdotool search --name '^" << title << "$' | head -1)\n"
                          << "xdotool windowactivate --sync $w > /dev/null 2>&1\n"
                          << "xdotool key ctrl+n; k=0\n"
                          << "while ! xwininfo -root -tree | grep -q '\"Untitled'; do\n"
                          << "  k=$((k+1)); [ $k -lt " << answer * 10
                          << " ] || { echo NO ANSWER; break; }\n"
                          << "  sleep 0.1\n"
                          << "done\n"
                          << "[ $k -lt " << answer * 10 << " ] && echo ANSWERED\n"
                          << "kill -TERM $pid; j=0\n"
                          << "while kill -0 $pid 2>/dev/null && [ $j -lt " << bound * 10
                          << " ]; do sleep 0.1; j=$((j+1)); done\n"
                          << "if kill -0 $pid 2>/dev/null; then echo HUNG; kill -KILL $pid; fi\n"
                          << "wait $pid; echo \"ENDED $?\"\n";
    const fs::path log = top / "quit.txt";
    const std::string command =
        "unset DISPLAY; timeout 400 xvfb-run -a -s '-screen 0 1280x1024x24' "
        "sh -c 'openbox --sm-disable > /dev/null 2>&1 & sh \"" +
        script.string() + "\"' > '" + log.string() + "' 2>&1";
    std::system(command.c_str());
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Document {
    const char *test, *name;
    std::string (*text)();
};

void PrintTo(const Document &d, std::ostream *os) { *os << d.name; }

class HostilePaintProgram : public ::testing::TestWithParam<Document>
{
};

TEST_P(HostilePaintProgram, EndsOnSigtermWhileItShowsTheDocument)
{
    if (std::system("command -v xvfb-run > /dev/null && command -v xwininfo > /dev/null && "
                    "command -v xdotool > /dev/null && command -v openbox > /dev/null") != 0)
        GTEST_FAIL() << "xvfb-run, xwininfo, xdotool or openbox is missing";
    const Document &d = GetParam();
    const fs::path document = tmpfolder() / d.name;
    std::ofstream(document) << d.text();
    // Before, each took minutes to answer; now a few seconds under the
    // sanitizers, most of them freeing the document. The window takes a key
    // while it shows the document, within a bound far above what a loaded
    // machine needs and far below minutes of painting.
    const std::string out = quitWhileShown(document, 90, 20);
    ASSERT_NE(out.find("WINDOW UP"), std::string::npos) << out;
    EXPECT_NE(out.find("ANSWERED"), std::string::npos) << out;
    EXPECT_NE(out.find("ENDED 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("HUNG"), std::string::npos) << out;
}

// One test each, so that each opening has the whole of a test's time.
INSTANTIATE_TEST_SUITE_P(Documents, HostilePaintProgram,
                         ::testing::Values(Document{"LongWord", "longword.kivpat", longWord},
                                           Document{"ManyCords", "manycords.kivpat",
                                                    [] { return manyCords(300, 200000); }}),
                         [](const ::testing::TestParamInfo<Document> &param) {
                             return std::string(param.param.test);
                         });

// A box's text is laid out as far as the box can show it: a word of 400,000
// characters in a one-line box yields a few hundred glyphs; a text that fits
// yields every character.
TEST(HostilePaint, ABoxLaysOutOnlyTheTextItCanShow)
{
    struct Case {
        std::string text;
        double width;
        long least, most;
    } cases[] = {
        {"hello world", 200, 11, 11},
        {std::string(400000, 'a'), 200, 40, 2000},
        {std::string(400000, 'a'), 20, 2, 400},
    };
    for (const Case &c : cases) {
        const std::string doc = patcher(box("obj-1", "message", 20, 20, c.width, c.text), "");
        object *p = kivtest::load_document(doc.c_str());
        ASSERT_NE(p, nullptr);
        object *b = jpatcher_getboxfromid(p, S("obj-1"));
        ASSERT_NE(b, nullptr);
        t_jtextlayout *layout = nullptr;
        ASSERT_EQ(textfield_newtextlayout((t_textfield *)jbox_get_textfield(b), nullptr, &layout),
                  0);
        const long glyphs = jtextlayout_getnumchars(layout);
        EXPECT_GE(glyphs, c.least) << c.text.size() << " at " << c.width;
        EXPECT_LE(glyphs, c.most) << c.text.size() << " at " << c.width;
        jtextlayout_destroy(layout);
        object_free(p);
    }
}

// A view of the patcher without a window, as the tests below draw it.
object *new_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// What the box shows of such a word is its first line, drawn in full across
// the box: the text row has dark pixels from its left margin to its right.
// The picture is written to KIV_SCREENSHOTS (hostile_longword.png) when set.
TEST(HostilePaint, ALongWordShowsItsFirstLineAcrossTheBox)
{
    patcherwindow_init();
    object *p = kivtest::load_document(
        patcher(box("obj-1", "message", 20, 20, 200, std::string(400000, 'W')), "").c_str());
    ASSERT_NE(p, nullptr);
    object *view = new_view(p);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 240, 60};
    t_jsurface *shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    // Dark pixels of the first line, by tenths of the box's width.
    int tenths = 0;
    for (int part = 0; part < 10; ++part) {
        bool dark = false;
        for (int x = 26 + part * 19; x < 26 + (part + 1) * 19 && !dark; ++x)
            for (int y = 24; y < 38 && !dark; ++y) {
                t_jrgba c;
                jgraphics_image_surface_get_pixel(shown, x, y, &c);
                dark = c.red + c.green + c.blue < 1.2;
            }
        tenths += dark;
    }
    EXPECT_EQ(tenths, 10);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS")) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        const std::string file = std::string(keep) + "/hostile_longword.png";
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0)
            jgraphics_image_surface_writepng(shown, name, folder, 72);
    }
    jgraphics_surface_destroy(shown);
    object_free(view);
    object_free(p);
}

// A paint of a small area paints the cords whose bounds meet it and no
// other: a grid of boxes each joined to its neighbour, and a picture of the
// area around the first row's first cord.
TEST(HostilePaint, APaintOfASmallAreaPaintsOnlyTheCordsThatCrossIt)
{
    patcherwindow_init();
    std::string b, l;
    const int n = 200;
    for (int i = 0; i < n; ++i)
        b += (i ? "," : "") + box("obj-" + std::to_string(i), "newobj", 20 + (i % 20) * 60,
                                  20 + (i / 20) * 60, 40, "t b");
    for (int i = 0; i + 20 < n; ++i)
        l += (i ? "," : "") + cord(i, 0, i + 20);
    object *p = kivtest::load_document(patcher(b, l).c_str());
    ASSERT_NE(p, nullptr);
    object *view = new_view(p);
    ASSERT_NE(view, nullptr);
    auto paints = [&](object *line) {
        double v = -1;
        EXPECT_EQ(patcherview_probe(view, "paintcount", line, &v, 1), 1);
        return v;
    };
    std::vector<double> before;
    for (object *line = jpatcher_get_firstline(p); line; line = jpatchline_get_nextline(line))
        before.push_back(paints(line));
    ASSERT_EQ(before.size(), (size_t)(n - 20));
    // Around the cord from obj-0 down to obj-20 (canvas 20..60 across,
    // 42..80 down), clear of the cords either side of it.
    t_rect area = {20, 45, 30, 30};
    jgraphics_surface_destroy(patcherview_probe_image(view, &area));
    int painted = 0, crossing = 0;
    size_t k = 0;
    for (object *line = jpatcher_get_firstline(p); line; line = jpatchline_get_nextline(line)) {
        double r[4] = {0};
        ASSERT_EQ(patcherview_probe(view, "linebounds", line, r, 4), 4);
        // World pixels at zoom 1: the canvas origin sits at 32768.
        const bool meets = r[0] - 32768 < area.x + area.width && area.x < r[0] - 32768 + r[2] &&
                           r[1] - 32768 < area.y + area.height && area.y < r[1] - 32768 + r[3];
        const bool was = paints(line) > before[k++];
        EXPECT_EQ(was, meets) << "cord " << k;
        painted += was;
        crossing += meets;
    }
    EXPECT_EQ(crossing, 1);
    EXPECT_EQ(painted, 1);
    object_free(view);
    object_free(p);
}

}  // namespace
