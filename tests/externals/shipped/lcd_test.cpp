// rvl.lcd loaded from lib/kiv by its class name: display lists drawn onto its
// surface and read back pixel by pixel from its output matrix and from the
// PNG "writepict" writes, the box's sizes and matrix input, the replies of
// its dump outlet, pictures drawn and tiled, and the inputs it must survive.

#include "externals/shipped/shipped_patch.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/filedialog.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/path.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::ShippedPatch;
namespace fs = std::filesystem;

namespace {

using Pixel = std::array<int, 4>;  // alpha, red, green, blue
// All of these are opaque. Colour indices in the tests below lead back to them through the low
// byte: 256 gives index 0, white; 261 gives 5, yellow; -1 gives 255, black.
const Pixel kWhite = {255, 255, 255, 255}, kBlack = {255, 0, 0, 0}, kRed = {255, 255, 0, 0},
            kBlue = {255, 0, 0, 255}, kYellow = {255, 255, 255, 0};

// What came out of a dump outlet, one text per message.
std::vector<std::string> g_replies;

// The sink keeps nothing of its own; what it receives goes to g_replies, which make() empties.
struct Sink {
    object ob;
};
// The constructor below is a plain function pointer and can capture nothing, so it finds its class
// here. It is set before the first sink can be made.
kivclass *g_sink;
// The class is built and registered on the first call; later calls return the same one, so make()
// can call this for each box.
kivclass *sink_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("lcdtest.sink", kivtest::as_method(+[](symbol *, long, atom *) {
                                    return (void *)object_alloc(g_sink);
                                }),
                                nullptr, sizeof(Sink), nullptr, ATOM_GIMME, 0);
        // Joins the selector and the arguments with blanks, as in "penloc 8 10". Whatever is not a
        // symbol goes through atom_getlong, so a float in a reply would show no fraction.
        class_addmethod(k, kivtest::as_method(+[](Sink *, symbol *s, long argc, atom *argv) {
                            std::string t = s->name;
                            for (long i = 0; i < argc; i++)
                                t += " " + (atom_gettype(argv + i) == ATOM_SYM
                                                ? std::string(atom_getsym(argv + i)->name)
                                                : std::to_string(atom_getlong(argv + i)));
                            g_replies.push_back(t);
                        }),
                        "anything", ATOM_GIMME, 0);
        class_register(gensym("box"), k);
        g_sink = k;
        return k;
    }();
    return c;
}

// The process id in the name keeps two runs at the same time from sharing a file. The tests remove
// their files at the end.
fs::path scratch(const std::string &name)
{
    const char *tmp = getenv("TMPDIR");
    return fs::path(tmp ? tmp : "/tmp") / ("rvllcd_" + std::to_string(getpid()) + "_" + name);
}

// Atoms of the words: integers, floats with a point, symbols otherwise.
std::vector<atom> atoms_of(const std::vector<std::string> &words)
{
    std::vector<atom> a(words.size());
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &w = words[i];
        char *end = nullptr;
        long long v = strtoll(w.c_str(), &end, 10);
        // The whole word must be used up: "-1" is an integer, while "0.9" stops at the point and
        // is tried again as a float. A picture named 3 therefore reaches the box as an integer,
        // not as a symbol.
        if (!w.empty() && *end == 0) {
            atom_setlong(&a[i], v);
            continue;
        }
        double d = strtod(w.c_str(), &end);
        if (!w.empty() && *end == 0)
            atom_setfloat(&a[i], d);
        else
            atom_setsym(&a[i], gensym(w.c_str()));
    }
    return a;
}

// Wires an rvl.lcd box to a sink and talks to it in message lines. Drawing messages are recorded;
// output() replays them, after which at(), dims() and g_replies show the result. A test may call
// make() again for each case, which points lcd and sink at a new pair.
class Lcd : public ::testing::Test
{
protected:
    void make(const std::string &text)
    {
        // The sink's class has to be registered before the patch is asked for one by name.
        sink_class();
        lcd = patch.make(text);
        ASSERT_NE(lcd, nullptr);
        sink = patch.make("lcdtest.sink");
        ASSERT_NE(sink, nullptr);
        // Outlet 1 of the box is the dump outlet, where replies such as "penloc" and "pict" come
        // out.
        patch.connect(lcd, 1, sink, 0);
        // Drops the replies of an earlier case, so that a test sees those of its own box alone.
        g_replies.clear();
    }
    // One message as a patcher would send it: the words after the selector.
    void send(const std::string &line)
    {
        // Splits at blanks and skips empty pieces, so two blanks in a row count as one. A file
        // name with a blank in it cannot be sent this way. The line needs at least one word, since
        // the first is taken as the selector.
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos)
                end = line.size();
            if (end > at)
                words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        std::vector<atom> a = atoms_of(std::vector<std::string>(words.begin() + 1, words.end()));
        typedmess(lcd, gensym(words[0].c_str()), (short)a.size(), a.data());
    }
    void send_all(const std::vector<std::string> &lines)
    {
        for (const std::string &l : lines)
            send(l);
    }
    // Runs the main thread's queue until what was asked has run.
    static void drain()
    {
        // The number of rounds is fixed, so work that needs more than a hundred would still be
        // waiting when this returns.
        for (int i = 0; i < 100; i++)
            sched_dequeue();
    }
    // The replay runs from the main thread's queue, so pixels and replies are looked at after the
    // drain, not right after the "bang".
    void output()
    {
        send("bang");
        drain();
    }
    // Looks straight at the box's own output matrix, without a copy. It is not the test's to free,
    // and the next output may change it.
    t_rvl_matrix *out() { return rvl_box_state(lcd)->outputs[0]; }
    std::vector<long> dims()
    {
        t_rvl_matrix_info info;
        rvl_matrix_getinfo(out(), &info);
        return std::vector<long>(info.dim, info.dim + info.dimcount);
    }
    // x and y must be zero or more and inside the matrix; the check reports a bad pair but the
    // read still follows. The place comes from the strides, not from the width: with packed rows
    // of 20 pixels, pixel 3 4 starts at byte 4 * 80 + 3 * 4 = 332.
    Pixel at(long x, long y)
    {
        t_rvl_matrix_info info;
        rvl_matrix_getinfo(out(), &info);
        EXPECT_EQ(info.planecount, 4);
        EXPECT_TRUE(x < info.dim[0] && y < info.dim[1]) << x << " " << y;
        auto *d = (const unsigned char *)rvl_matrix_getdata(out()) + y * info.dimstride[1] +
                  x * info.dimstride[0];
        return {d[0], d[1], d[2], d[3]};
    }

    // The tests do not free lcd or sink; both are made through the patch and left to it.
    ShippedPatch patch;
    object *lcd = nullptr;
    object *sink = nullptr;
};

// As text, a failed comparison prints all four channels in one short line.
std::string show(const Pixel &p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
           std::to_string(p[3]);
}
// A macro, not a function, so that a failure is reported at the line of the test that used it.
#define EXPECT_PIXEL(pixel, expected) EXPECT_EQ(show(pixel), show(expected))

// Display lists and the pixels they leave, read on the output matrix.
TEST_F(Lcd, DisplayListsDrawThePixelsTheirMessagesName)
{
    struct Probe {
        long x, y;
        Pixel expected;
    };
    struct Case {
        const char *what;
        // Sent in this order and replayed by one output. For "scrollrect 0 0 20 20 5 0" the red
        // columns 0 to 9 move to 5 to 14, and columns 0 to 4 take the background.
        std::vector<std::string> messages;
        // Many lie just inside and just outside an edge. Right and bottom edges are not painted:
        // "paintrect 2 2 6 6" covers 2 to 5, so 5 5 is red and 6 6 stays white.
        std::vector<Probe> probes;
    };
    // The blended values follow from alpha 128 of 255. Black over white leaves 255 * 127 / 255 =
    // 127. Red over that gives 128 + 127 * 127 / 255 = 191 in the red channel and 127 * 127 / 255
    // = 63 in the others, each cut to an integer. Alpha stays 255 because the surface below is
    // opaque.
    const Case cases[] = {
        {"nothing drawn is the white background", {}, {{0, 0, kWhite}, {19, 19, kWhite}}},
        {"a rectangle in a colour of its own",
         {"paintrect 2 2 6 6 255 0 0"},
         {{2, 2, kRed}, {5, 5, kRed}, {6, 6, kWhite}, {1, 1, kWhite}}},
        {"a rectangle without colour is black", {"paintrect 0 0 4 4"}, {{1, 1, kBlack}}},
        {"index 0 is white and stays the drawing colour",
         {"paintrect 0 0 20 20 255 0 0", "paintrect 10 10 20 20 0", "paintrect 0 0 5 5"},
         {{2, 2, kWhite}, {15, 15, kWhite}, {8, 8, kRed}}},
        {"index 5 is yellow, 256 is index 0, the sixth value of five is ignored",
         {"paintoval 0 0 20 20 5", "paintrect 0 0 2 2 256", "paintrect 10 0 12 2 5 99"},
         {{10, 10, kYellow}, {1, 1, kWhite}, {11, 1, kYellow}}},
        {"a negative index takes its low byte: -1 is 255, black",
         {"paintrect 0 0 4 4 255 0 0", "paintrect 0 0 4 4 -1"},
         {{1, 1, kBlack}}},
        {"color 5 is yellow and 261 the same",
         {"color 261", "paintrect 0 0 4 4"},
         {{1, 1, kYellow}}},
        {"color -1 takes the low byte too: black",
         {"color -1", "paintrect 0 0 4 4"},
         {{1, 1, kBlack}}},
        {"pen mode 32 blends by the operation colour; another mode is opaque again",
         {"penmode 32", "oprgb 128 128 128", "paintrect 0 0 4 4", "penmode 8", "paintrect 4 4 8 8"},
         {{1, 1, {255, 127, 127, 127}}, {5, 5, kBlack}}},
        {"blending set before one output still leaves the next one's drawing opaque",
         {"penmode 32", "oprgb 128 128 128", "bang", "paintrect 0 0 4 4"},
         {{1, 1, {255, 127, 127, 127}}, {5, 5, kWhite}}},
        {"a half-transparent colour over the opaque surface leaves it opaque",
         {"frgb 0 0 0 128", "paintrect 0 0 4 4", "frgb 255 0 0 128", "paintrect 0 0 2 2"},
         {{3, 3, {255, 127, 127, 127}}, {1, 1, {255, 191, 63, 63}}}},
        {"a half-transparent colour over white after opaque rectangles keeps full channels full",
         {"paintrect 2 3 12 9 255 0 0", "paintrect 0 20 2 22", "paintrect 4 12 10 18 0 0 255 128",
          "paintrect 12 12 16 16 255 255 255 128"},
         {{5, 13, {255, 127, 127, 255}}, {13, 13, kWhite}, {3, 4, kRed}}},
        {"setpixel paints one pixel and leaves the drawing colour",
         {"setpixel 3 4 255 0 0", "paintrect 10 10 12 12"},
         {{3, 4, kRed}, {4, 4, kWhite}, {3, 3, kWhite}, {11, 11, kBlack}}},
        {"setpixel without a full colour draws nothing", {"setpixel 3 4 5"}, {{3, 4, kWhite}}},
        {"frgb sets the drawing colour, brgb and clear the background",
         {"frgb 0 0 255", "paintrect 0 0 4 4", "brgb 255 0 0", "clear", "paintrect 0 0 2 2"},
         {{1, 1, kBlue}, {10, 10, kRed}}},
        {"reset goes back to black on white",
         {"brgb 255 0 0", "frgb 0 0 255", "clear", "reset", "paintrect 0 0 2 2"},
         {{1, 1, kBlack}, {10, 10, kWhite}}},
        {"a filled polygon", {"frgb 255 0 0", "paintpoly 0 0 19 0 19 19 0 19"}, {{10, 10, kRed}}},
        {"a float is cut toward zero",
         {"paintrect 0.9 0.9 2.9 2.9 255 0 0"},
         {{0, 0, kRed}, {2, 2, kWhite}}},
        {"scrollrect moves right and fills the strip with the background",
         {"paintrect 0 0 10 20 255 0 0", "frgb 0 0 255", "scrollrect 0 0 20 20 5 0",
          "paintrect 18 18 20 20"},
         {{2, 2, kWhite},
          {4, 7, kWhite},
          {5, 7, kRed},
          {14, 7, kRed},
          {15, 7, kWhite},
          {19, 19, kBlue}}},
        {"scrollrect beyond the surface moves only its part",
         {"paintrect 0 0 10 20 255 0 0", "scrollrect -100 -100 3000 3000 5 0"},
         {{2, 2, kWhite}, {12, 2, kRed}, {16, 2, kWhite}}},
        {"too few values draw nothing",
         {"paintrect 0 0 10", "paintroundrect 0 0 10 10 2"},
         {{1, 1, kWhite}}},
        {"clipping draws nothing",
         {"cliprect 0 0 2 2", "paintrect 0 0 20 20 255 0 0"},
         {{10, 10, kRed}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh box for each case, as colours, pen mode and drawn pixels would otherwise carry
        // over into the next.
        make("rvl.lcd 4 char 20 20");
        send_all(c.messages);
        output();
        // The probes index into the matrix, so a wrong size ends the test before they are read.
        ASSERT_EQ(dims(), (std::vector<long>{20, 20}));
        for (const Probe &p : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << " " << p.y);
            EXPECT_PIXEL(at(p.x, p.y), p.expected);
        }
    }
}

// The second output replays the blue rectangle alone, so the red one has to come from the surface
// itself. With nothing recorded, the third output must leave both the list and the surface
// harmless to what was drawn.
TEST_F(Lcd, TheSurfaceKeepsItsPictureAndEachOutputDrawsOnlyWhatIsNew)
{
    make("rvl.lcd 4 char 20 20");
    send("paintrect 0 0 5 5 255 0 0");
    output();
    send("paintrect 10 10 15 15 0 0 255");
    output();
    EXPECT_PIXEL(at(2, 2), kRed);
    EXPECT_PIXEL(at(12, 12), kBlue);
    // Nothing recorded: the same picture again.
    output();
    EXPECT_PIXEL(at(2, 2), kRed);
}

TEST_F(Lcd, RepliesComeOutOfTheDumpOutletDuringTheReplay)
{
    make("rvl.lcd 4 char 20 20");
    // "line" moves by an offset, so the pen ends at 3 + 5, 4 + 6. "getpixel 5" lacks its y, which
    // counts as 0 and finds the red pixel set just before. Positions off the surface answer 0 0 0
    // with the coordinates as they were asked.
    send_all({"moveto 3 4", "line 5 6", "getpenloc", "setpixel 5 0 255 0 0", "getpixel 5",
              "getpixel -1 0", "getpixel 3 40"});
    // Has to be checked before output(), or replies sent too early could not be told from those of
    // the replay.
    EXPECT_TRUE(g_replies.empty()) << "replies wait for the replay";
    output();
    EXPECT_EQ(g_replies, (std::vector<std::string>{"penloc 8 10", "pixel 255 0 0 5 0",
                                                   "pixel 0 0 0 -1 0", "pixel 0 0 0 3 40"}));
}

// 72 and 105 are the character codes of "Hi". The test does not depend on one font: it asks for a
// pen that moved right on the same line, and for more dark pixels down to row 20 than below it.
TEST_F(Lcd, TextIsDrawnOnItsBaseLineAndMovesThePen)
{
    make("rvl.lcd 4 char 60 30");
    send_all({"moveto 5 20", "ascii 72 105", "getpenloc"});
    output();
    ASSERT_EQ(g_replies.size(), 1u);
    long x = 0, y = 0;
    ASSERT_EQ(sscanf(g_replies[0].c_str(), "penloc %ld %ld", &x, &y), 2);
    EXPECT_GT(x, 5);
    EXPECT_EQ(y, 20);
    // Text is black on white, so the red channel alone tells ink from background; faint edge
    // pixels of 128 or more are not counted.
    long dark = 0, below = 0;
    for (long py = 0; py < 30; py++)
        for (long px = 0; px < 60; px++)
            if (at(px, py)[1] < 128)
                (py <= 20 ? dark : below)++;
    EXPECT_GT(dark, 5) << "the text's ink lies above the base line";
    EXPECT_LT(below, dark);
}

// A size that is not given counts as 1, and @dim wins over the size in the arguments. A plane
// count or type the box does not support is reported, but the box is still made, with 4 char
// planes.
TEST_F(Lcd, CreationArgumentsGiveTheSizeAndUnsupportedFormsAreReported)
{
    struct Case {
        const char *text;
        std::vector<long> dim;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"rvl.lcd 4 char 32 24", {32, 24}, {}},
        {"rvl.lcd", {1, 1}, {}},
        {"rvl.lcd 4 char 32", {32, 1}, {}},
        {"rvl.lcd 3 char 8 8", {8, 8}, {"rvl.lcd: does not support planecount 3"}},
        {"rvl.lcd 4 float32 8 8", {8, 8}, {"rvl.lcd: does not support type float32"}},
        {"rvl.lcd 4 char 8 8 @dim 12 6", {12, 6}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts before make(), because the complaints come while the box is being created.
        ConsoleCapture console;
        make(c.text);
        output();
        EXPECT_EQ(dims(), c.dim);
        t_rvl_matrix_info info;
        rvl_matrix_getinfo(out(), &info);
        EXPECT_EQ(info.planecount, 4);
        EXPECT_EQ(info.type, gensym("char"));
        // Keeps the texts that speak of support and ignores the rest, so the comparison below is
        // exact for these: a case without errors must give an empty list.
        std::vector<std::string> errors;
        for (const std::string &t : console.texts())
            if (t.find("support") != std::string::npos)
                errors.push_back(t);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(Lcd, GrowingDimKeepsTheTopLeftAndFillsTheRestWithTheBackground)
{
    make("rvl.lcd 4 char 10 10");
    send("paintrect 0 0 10 10 255 0 0");
    output();
    // Wider but lower than before: 9 4 is the last corner of the old picture that survives, and 10
    // 0 is the first column that is new.
    send("dim 20 5");
    output();
    ASSERT_EQ(dims(), (std::vector<long>{20, 5}));
    EXPECT_PIXEL(at(9, 4), kRed);
    EXPECT_PIXEL(at(10, 0), kWhite);
    // Sizes below 1 are raised to 1.
    send("dim 0 -3");
    output();
    EXPECT_EQ(dims(), (std::vector<long>{1, 1}));
}

// Every pixel gets the same four values, written as one run of w * h * 4 bytes, which takes the
// rows to lie packed. The caller frees the matrix.
t_rvl_matrix *argb(long w, long h, Pixel fill)
{
    t_rvl_matrix_info info;
    const long dim[2] = {w, h};
    rvl_matrix_info_make(&info, gensym("char"), 4, 2, dim);
    t_rvl_matrix *m = rvl_matrix_new(&info);
    auto *d = (unsigned char *)rvl_matrix_getdata(m);
    for (long i = 0; i < w * h; i++)
        for (int k = 0; k < 4; k++)
            d[i * 4 + k] = (unsigned char)fill[(size_t)k];
    return m;
}

// Passes the matrix by name, so it must still exist when the box uses it. The tests free it after
// output().
void send_matrix(object *box, t_rvl_matrix *m)
{
    atom a;
    atom_setsym(&a, rvl_matrix_getname(m));
    typedmess(box, gensym("rvl_matrix"), 1, &a);
}

TEST_F(Lcd, AnInputMatrixIsPaintedBeforeTheDrawingMessages)
{
    make("rvl.lcd 4 char 8 8");
    t_rvl_matrix *m = argb(8, 8, kRed);
    send_matrix(lcd, m);
    // Overlaps the matrix in one corner: blue there and red beyond it show that the matrix lies
    // underneath.
    send("paintrect 0 0 2 2 0 0 255");
    output();
    EXPECT_PIXEL(at(1, 1), kBlue);
    EXPECT_PIXEL(at(5, 5), kRed);
    rvl_matrix_free(m);
}

// The input may be smaller than the surface: only the overlap is painted.
TEST_F(Lcd, AnInputMatrixOfAnotherSizePaintsOnlyTheOverlap)
{
    make("rvl.lcd 4 char 16 16");
    t_rvl_matrix *m = argb(4, 3, kRed);
    send_matrix(lcd, m);
    output();
    // The last pixel of the 4 by 3 input; the two that follow are its first neighbours to the
    // right and below.
    EXPECT_PIXEL(at(3, 2), kRed);
    EXPECT_PIXEL(at(4, 2), kWhite);
    EXPECT_PIXEL(at(3, 3), kWhite);
    rvl_matrix_free(m);
}

// The recorded messages must outlast both modes. The rectangle and "getpixel" wait through two
// outputs, and once mode 1 is back a single replay runs them in order, so the reply already finds
// the red.
TEST_F(Lcd, OutputModesZeroAndTwoNeitherDrawNorTakeMatrices)
{
    make("rvl.lcd 4 char 8 8");
    send("paintrect 0 0 8 8 255 0 0");
    send("outputmode 0");
    output();
    EXPECT_TRUE(g_replies.empty());
    send("getpixel 1 1");
    send("outputmode 2");
    t_rvl_matrix *m = argb(8, 8, kBlue);
    send_matrix(lcd, m);
    output();
    EXPECT_TRUE(g_replies.empty()) << "mode 2 sends without a replay";
    send("outputmode 1");
    output();
    EXPECT_PIXEL(at(1, 1), kRed) << "the matrix that came in mode 2 was ignored";
    EXPECT_EQ(g_replies, std::vector<std::string>{"pixel 255 0 0 1 1"});
    rvl_matrix_free(m);
}

// Region recording is not built: closing the region ends it, and the display
// list draws again.
TEST_F(Lcd, ClosingARegionLetsTheDisplayListDrawAgain)
{
    ConsoleCapture console;
    make("rvl.lcd 4 char 8 8");
    send("recordregion");
    // The second call, with a region already open, is what brings the message; the first is
    // silent.
    send("recordregion");
    EXPECT_TRUE(console.contains("lcd: already recording"));
    // Recorded while the region is open, so it must leave no pixels on the surface.
    send("paintrect 0 0 8 8 255 0 0");
    output();
    EXPECT_PIXEL(at(1, 1), kWhite);
    send("closeregion");
    EXPECT_TRUE(console.contains("lsd_closergn: not supported yet"));
    send("paintrect 0 0 8 8 0 0 255");
    output();
    EXPECT_PIXEL(at(1, 1), kBlue);
}

// Most of the test is that the box lives through these messages: names and lists that are too
// long, arguments that are missing or of the wrong type, and a rectangle far larger than the
// surface. The size at the end shows that it still answers.
TEST_F(Lcd, OversizedAndOddArgumentsAreCutNotOverrun)
{
    make("rvl.lcd 4 char 8 8");
    std::string long_name(3000, 'w');
    send("write " + long_name + " 3 2.5");
    std::string many = "paintpoly";
    // 600 values make 300 points, all with coordinates from 0 to 7, so it is the length of the
    // list that is tried here and not its range.
    for (int i = 0; i < 600; i++)
        many += " " + std::to_string(i % 8);
    send(many);
    send("ascii");
    send("font");
    send("font Geneva");
    send("font 3 14");
    send("textface bold italic nonsense 7");
    send("drawpict 5");
    send("cliprgn");
    send("paintrect 0 0 70000 70000 0 255 0");
    output();
    EXPECT_EQ(dims(), (std::vector<long>{8, 8}));
}

// A picture of w by h, blue with its top-left pixel red, written as a PNG.
std::string picture(const std::string &name, int w, int h)
{
    // The single red pixel marks the picture's origin, so a probe can tell where each drawn copy
    // begins. It is painted after the blue, which would otherwise cover it. The caller removes the
    // file.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_rectangle_fill_fast(g, 0, 0, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle_fill_fast(g, 0, 0, 1, 1);
    jgraphics_destroy(g);
    std::string file = scratch(name).string();
    EXPECT_EQ(jgraphics_image_surface_writepng(s, file.c_str(), 0, 72), 0);
    jgraphics_surface_destroy(s);
    return file;
}

// The replies come without a "bang": reading needs the drain alone. A second picture under the
// same name answers with its own size, and an integer name comes back as an integer.
TEST_F(Lcd, ReadPictRepliesWithTheSizeOrAnError)
{
    ConsoleCapture console;
    make("rvl.lcd 4 char 20 20");
    std::string a = picture("a.png", 30, 40), b = picture("b.png", 6, 5);
    send("readpict logo " + a);
    send("readpict logo " + b);
    send("readpict 3 " + a);
    send("readpict logo /nowhere/missing.png");
    std::string text = scratch("text.png").string();
    // The name ends in .png but the bytes are plain text, so the error must come from the content.
    FILE *f = fopen(text.c_str(), "w");
    fputs("not an image", f);
    fclose(f);
    send("readpict bad " + text);
    drain();
    EXPECT_EQ(g_replies,
              (std::vector<std::string>{"pict logo 30 40", "pict logo 6 5", "pict 3 30 40",
                                        "pict logo error", "pict bad error"}));
    EXPECT_TRUE(console.contains("lcd: can't find file /nowhere/missing.png"));
    for (const std::string &p : {a, b, text})
        fs::remove(p);
}

TEST_F(Lcd, PicturesAreDrawnScaledCutOrTiled)
{
    struct Probe {
        long x, y;
        Pixel expected;
    };
    struct Case {
        const char *what;
        std::string message;
        std::vector<Probe> probes;
    };
    // The logo is 30 by 40. At 10 10 it covers columns 10 to 39 and rows 10 to 49. The last four
    // numbers of "drawpict" choose the part to take, and a target size of 0 0 uses that part's
    // size. Tiles start at columns 0, 30, 60, 90 and rows 0, 40, 80; in the area 10 10 40 20 the
    // second tile starts at column 40 and is cut at 50.
    const Case cases[] = {
        {"unscaled at 10 10",
         "drawpict logo 10 10",
         {{10, 10, kRed}, {11, 11, kBlue}, {39, 49, kBlue}, {40, 50, kWhite}, {9, 9, kWhite}}},
        {"scaled into 100 by 50", "drawpict logo 0 0 100 50", {{60, 30, kBlue}, {99, 60, kWhite}}},
        {"its top-left 16 by 16 at 16 by 16",
         "drawpict logo 0 0 0 0 0 0 16 16",
         {{0, 0, kRed}, {15, 15, kBlue}, {16, 16, kWhite}}},
        {"an integer name is not drawn", "drawpict 3", {{0, 0, kWhite}}},
        {"a name not held draws nothing", "drawpict other", {{0, 0, kWhite}}},
        {"tiled over the whole surface, edges cut",
         "tilepict logo",
         {{0, 0, kRed},
          {30, 0, kRed},
          {60, 0, kRed},
          {90, 0, kRed},
          {0, 40, kRed},
          {90, 80, kRed},
          {99, 99, kBlue},
          {31, 41, kBlue}}},
        {"tiled into an area",
         "tilepict logo 10 10 40 20",
         {{10, 10, kRed}, {40, 10, kRed}, {49, 29, kBlue}, {50, 10, kWhite}, {10, 30, kWhite}}},
    };
    std::string file = picture("logo.png", 30, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make("rvl.lcd 4 char 100 100");
        send("readpict logo " + file);
        // Holds a picture under the integer 3 as well, so "drawpict 3" draws nothing because of
        // its name and not because nothing was read.
        send("readpict 3 " + file);
        // The pictures have to be read in before the message that draws them.
        drain();
        send(c.message);
        output();
        for (const Probe &p : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << " " << p.y);
            EXPECT_PIXEL(at(p.x, p.y), p.expected);
        }
    }
    fs::remove(file);
}

TEST_F(Lcd, DeletedPicturesAreNoLongerDrawn)
{
    std::string file = picture("del.png", 10, 10);
    struct Case {
        const char *remove;
        // The colour left at 0 0: the picture's red corner if "logo" is still held, the white
        // background if it is gone.
        Pixel logo;
    };
    // "three" is named by a symbol: "deletepict 3" does not name it.
    const Case cases[] = {
        {"deletepict 3", kRed},
        {"deletepict logo", kWhite},
        {"clearpicts", kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remove);
        make("rvl.lcd 4 char 20 20");
        send("readpict logo " + file);
        send("readpict three " + file);
        drain();
        send(c.remove);
        // Lets the removal take effect before the drawing is asked for.
        drain();
        send("drawpict logo 0 0");
        output();
        EXPECT_PIXEL(at(0, 0), c.logo);
    }
    fs::remove(file);
}

// The PNG holds what the output matrix holds, pixel for pixel.
TEST_F(Lcd, WritePictWritesTheSurfaceAsAPng)
{
    make("rvl.lcd 4 char 24 16");
    send_all({"paintrect 0 0 12 8 255 0 0", "paintoval 12 8 24 16 0 0 255",
              "setpixel 5 4 255 255 0", "frgb 0 0 0", "moveto 0 15", "lineto 23 0"});
    output();
    std::string file = scratch("written.png").string();
    send("writepict " + file);
    drain();
    t_jsurface *png = jgraphics_image_surface_create_from_file(file.c_str(), 0);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(jgraphics_image_surface_get_width(png), 24);
    // The loop below reads 24 by 16 pixels from both sides, so another size ends the test here.
    ASSERT_EQ(jgraphics_image_surface_get_height(png), 16);
    // Counts the differences among the 384 pixels, so that a wrong file gives one failure and not
    // hundreds.
    long differ = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 24; x++) {
            t_jrgba c;
            jgraphics_image_surface_get_pixel(png, x, y, &c);
            // Channels come back as fractions of 1; adding 0.5 before the cut rounds to the
            // nearest byte, so 127 / 255 gives 127 again and not 126.
            Pixel p = {(int)(c.alpha * 255 + 0.5), (int)(c.red * 255 + 0.5),
                       (int)(c.green * 255 + 0.5), (int)(c.blue * 255 + 0.5)};
            if (show(p) != show(at(x, y)))
                differ++;
        }
    EXPECT_EQ(differ, 0);
    // An empty surface and an empty PNG would agree too; these two pixels show that the drawing
    // took place.
    EXPECT_PIXEL(at(2, 2), kRed);
    EXPECT_PIXEL(at(5, 4), kYellow);
    jgraphics_surface_destroy(png);
    fs::remove(file);
}

// Removing pictures from another thread waits for the main thread, where the
// replay draws them: a surface is never freed under a replay.
TEST_F(Lcd, PicturesRemovedFromAnotherThreadGoBetweenReplays)
{
    std::string file = picture("thread.png", 10, 10);
    make("rvl.lcd 4 char 20 20");
    send("readpict logo " + file);
    drain();
    // Both threads call send(), which works on local data and reads lcd without changing it, so
    // the helper itself needs no lock.
    std::thread remover([&] {
        for (int i = 0; i < 50; i++) {
            send(i % 2 ? "deletepict logo" : "clearpicts");
        }
    });
    // When a removal falls between two replays is left to chance, so no pixel is checked inside
    // the loop.
    for (int i = 0; i < 50; i++) {
        send("drawpict logo 0 0");
        output();
    }
    // The join comes first, so that every removal has been asked for before the drain runs those
    // still waiting.
    remover.join();
    drain();
    // Wipes the copies that earlier replays left on the surface; a red corner after this could
    // come only from a picture still held.
    send("clear");
    send("drawpict logo 0 0");
    output();
    EXPECT_PIXEL(at(0, 0), kWhite);
    fs::remove(file);
}

TEST_F(Lcd, WritePictWithoutANameAsksForOneAndCancellingWritesNothing)
{
    ConsoleCapture console;
    make("rvl.lcd 4 char 4 4");
    output();
    // Stands in for a user who cancels: the dialog returns without a name.
    dialog_setsuppress(1);
    send("writepict");
    drain();
    // The switch is global and is turned back after the drain, because the dialog may be asked for
    // from the queue.
    dialog_setsuppress(0);
    // Cancelling is no error, so not a single line may appear.
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(Lcd, WritePictToAFolderThatIsNotThereReportsIt)
{
    ConsoleCapture console;
    make("rvl.lcd 4 char 4 4");
    output();
    send("writepict /nowhere/at/all.png");
    drain();
    // Compares the start of the line alone, since the error number after "err" may differ from one
    // system to another.
    bool reported = false;
    for (const std::string &t : console.texts())
        reported |= t.rfind("lcd: can't make file /nowhere/at/all.png, err ", 0) == 0;
    EXPECT_TRUE(reported);
    // A single name of 300 characters, longer than common file systems take. Nothing is checked
    // afterwards: the box has to get through it.
    send(std::string("writepict ") + std::string(300, 'n'));
    drain();
}

}  // namespace
