// The text window: text given, inserted and taken back; closing asks the
// owner (4 keeps it open) and tells it the text; a watchpoint's history
// opens in one titled after the sender; with a display (the test runs
// itself again under Xvfb) the text shows in a window of its own.

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jed.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/kivlook.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"
#include "support/test_classes.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "kiv/patcherwindow.h"

namespace {

// An owner that answers "okclose" with a set answer and records "edclose".
struct Owner {
    object ob;
    short answer;
    int asked;
    std::string *closedwith;
};

void owner_okclose(Owner *x, char *, short *result)
{
    x->asked++;
    *result = x->answer;
}

void owner_edclose(Owner *x, char **text, long size)
{
    *x->closedwith = text && *text ? std::string(*text, (size_t)size) : "";
}

Owner *make_owner()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.jedowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(owner_okclose), "okclose", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(owner_edclose), "edclose", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Owner *x = (Owner *)object_alloc(c);
    x->closedwith = new std::string("(not closed)");
    return x;
}

void free_owner(Owner *x)
{
    delete x->closedwith;
    object_free(x);
}

std::string text_of(object *jed)
{
    char *text = nullptr;
    object_method(jed, gensym("gettext"), &text);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

TEST(TextWindow, GivesTakesAndClosesThroughItsOwner)
{
    Owner *owner = make_owner();
    object *jed = jed_new(&owner->ob, JED_NEW_HIDDEN);
    object_attr_setsym(jed, gensym("title"), gensym("Notes"));
    ASSERT_NE(jed, nullptr);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "Notes");
    object_method(jed, gensym("settext"), "first line\n", gensym("utf-8"));
    object_method(jed, gensym("selectline"), 2L);  // the caret starts at 0
    object_method(jed, gensym("inserttext"), "second", gensym("utf-8"));
    EXPECT_EQ(text_of(jed), "first line\nsecond");

    owner->answer = 4;  // the owner keeps it open
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(owner->asked, 1);
    sched_dequeue();
    EXPECT_EQ(*owner->closedwith, "(not closed)");
    owner->answer = 3;  // closes: the editor goes and tells its owner the text
    object_method(jed, gensym("wclose"));
    sched_dequeue();
    EXPECT_EQ(*owner->closedwith, "first line\nsecond");
    free_owner(owner);
}

TEST(TextWindow, AHistoryOpensTitledAfterItsSender)
{
    if (!std::getenv("DISPLAY")) {
        t_history *h = history_new(4);
        atom one;
        atom_setlong(&one, 1);
        history_appendatom(h, &one);
        EXPECT_EQ(history_open(h, gensym("counter")), nullptr) << "no display, no window";
        history_free(h);
        if (!kivtest::with_display())
            return;
    }
    kivapplication_init();
    patcherwindow_init();  // the window class
    t_history *h = history_new(4);
    EXPECT_EQ(history_open(h, gensym("counter")), nullptr);  // nothing to show
    for (long i = 1; i <= 6; i++) {
        atom a;
        atom_setlong(&a, i);
        history_appendatom(h, &a);
    }
    object *jed = history_open(h, gensym("counter"));
    ASSERT_NE(jed, nullptr);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "Wiretap History (counter)");
    EXPECT_EQ(text_of(jed), "3 4 5 6");  // the ring's newest, oldest first
    EXPECT_EQ(jed_haswindow(jed), 1);
    object_method(jed, gensym("wclose"));  // and it frees itself
    EXPECT_EQ(jed_haswindow(jed), 0);
    sched_dequeue();
    history_free(h);
    kivapplication_free();
}

// Types into the find bar (given text) and reads the selection.
long probe(object *jed, const char *text = nullptr, long *start = nullptr, long *end = nullptr)
{
    return (long)(intptr_t)object_method(jed, gensym("findprobe"), text, start, end);
}

atom command(object *jed, const char *name)
{
    atom rv;
    atom_setlong(&rv, -1);
    object_method_typed(jed, gensym(name), 0, nullptr, &rv);
    return rv;
}

std::pair<long, long> selection_of(object *jed)
{
    long start = -1, end = -1;
    probe(jed, nullptr, &start, &end);
    return {start, end};
}

// The window is a window object of the application's: it shows and hides,
// lists the editor without showing it, and closes through the owner, after
// which the editor goes and the owner has the final text.
TEST(TextWindow, ShowsItsTextInAWindowObjectThatClosesThroughItsOwner)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    patcherwindow_init();  // the window class
    Owner *owner = make_owner();
    object *jed = jed_new(&owner->ob, JED_NEW_HIDDEN);
    object_attr_setsym(jed, gensym("title"), gensym("Wiretap History (counter)"));
    ASSERT_NE(jed, nullptr);
    object_method(jed, gensym("settext"), "1 2 3", gensym("utf-8"));
    object *wind = (object *)object_attr_getobj(jed, gensym("wind"));
    ASSERT_NE(wind, nullptr);
    EXPECT_STREQ(object_classname(wind)->name, "jwind");
    object *got = nullptr;
    EXPECT_EQ(object_method(jed, gensym("getwind"), &got), (void *)wind);
    EXPECT_EQ(got, wind);
    EXPECT_EQ(jed_haswindow(jed), 0) << "made hidden";

    object_method(jed, gensym("vis"));
    kivtest::run_for(100);
    EXPECT_EQ(jed_haswindow(jed), 1);
    EXPECT_NE(object_attr_getlong(jed, gensym("listwindow")), 0);
    object_method(jed, gensym("invis"));
    EXPECT_EQ(jed_haswindow(jed), 0);
    object_attr_setlong(jed, gensym("listwindow"), 1);  // listed, not shown
    EXPECT_EQ(jed_haswindow(jed), 0);
    EXPECT_NE(object_attr_getlong(jed, gensym("visible")), 0);
    object_attr_setlong(jed, gensym("visible"), 0);
    object_attr_setlong(jed, gensym("visible"), 1);
    kivtest::run_for(100);
    EXPECT_EQ(jed_haswindow(jed), 1);

    // The rectangle set goes to the window, and is read back from it.
    atom r[4];
    const double want[4] = {60, 70, 500, 300};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, want[i]);
    object_attr_setvalueof(jed, gensym("rect"), 4, r);
    long n = 0;
    atom *back = nullptr;
    object_attr_getvalueof(jed, gensym("rect"), &n, &back);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(back + 2), 500);
    EXPECT_EQ(atom_getfloat(back + 3), 300);
    sysmem_freeptr(back);

    object_method(jed, gensym("selectline"), 2L);
    object_method(jed, gensym("inserttext"), " 4", gensym("utf-8"));
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 1);
    owner->answer = 4;  // edited, and the owner keeps it open
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(owner->asked, 1);
    EXPECT_EQ(jed_haswindow(jed), 1);
    owner->answer = 3;  // closes without a question
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(jed_haswindow(jed), 0);
    sched_dequeue();
    EXPECT_EQ(*owner->closedwith, "1 2 3 4");
    free_owner(owner);
    kivapplication_free();
}

// Find next and previous on the find bar's text, ignoring case and wrapping;
// "finddoneclicked" hides the bar. The picture shows the bar over a match.
TEST(TextWindow, FindBarFindsForwardAndBackAndWraps)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    patcherwindow_init();  // the window class
    object *jed = jed_new(nullptr, JED_NEW_HIDDEN);
    object_attr_setsym(jed, gensym("title"), gensym("Find"));
    object_method(jed, gensym("settext"), "alpha beta Alpha gamma alpha\n", gensym("utf-8"));
    object_method(jed, gensym("vis"));
    EXPECT_EQ(probe(jed), 0);
    command(jed, "findnext");  // no text to find: nothing moves
    EXPECT_EQ(selection_of(jed), std::make_pair(0L, 0L));
    command(jed, "find");
    EXPECT_EQ(probe(jed, "ALPHA"), 1);
    struct {
        const char *message;
        long start;
    } steps[] = {
        {"findnextclicked", 0},        // the first match at or after the caret
        {"findreturnkeypressed", 11},  // the next, whatever its case
        {"findnextclicked", 23},      {"findnextclicked", 0},  // wraps to the first
        {"findprevclicked", 23},  // never the match the caret ends: the last
        {"findprevclicked", 11},
    };
    for (auto &s : steps) {
        object_method(jed, gensym(s.message));
        EXPECT_EQ(selection_of(jed), std::make_pair(s.start, s.start + 5)) << s.message;
    }
    probe(jed, "delta");  // no match: nothing changes
    command(jed, "findnext");
    EXPECT_EQ(selection_of(jed), std::make_pair(11L, 16L));
    probe(jed, "gamma");
    command(jed, "findnext");
    object_method((object *)object_attr_getobj(jed, gensym("wind")), gensym("bringtofront"));
    kivtest::run_for(200);
    const char *keep = std::getenv("KIV_JED_FIND_PICTURE");
    std::string out =
        keep && *keep
            ? keep
            : std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/jed_find.png";
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("snapshot"), out.c_str()), 0);
    object_method(jed, gensym("finddoneclicked"));
    EXPECT_EQ(probe(jed), 0);
    object_free(jed);
    kivapplication_free();
}

// What the probe answers about the code editor (jed_scrollprobe).
struct EditorView {
    bool overlay;
    int width, height, columns, lines, firstLine;
    bool vShown, hShown;
    int vX, vWidth;
    double charWidth;
    int x;
};

EditorView editor_view(object *jed, double wheel = 0, long idle = 0, const std::string &png = {})
{
    double v[12] = {};
    EXPECT_EQ(jed_scrollprobe(jed, wheel, idle, png.empty() ? nullptr : png.c_str(), v, 12), 12);
    return {v[0] != 0, (int)v[1], (int)v[2], (int)v[3], (int)v[4], (int)v[5],
            v[6] != 0, v[7] != 0, (int)v[8], (int)v[9], v[10],     (int)v[11]};
}

// Pixels darker than the level (the sum of red, green and blue, from 0 to
// 3) in the picture's column band [x0, x1) over rows [y0, y1).
constexpr double kText = 1.2;   // the text's, not a bar's grey
constexpr double kDrawn = 2.7;  // a bar's thumb, not the white page
int dark_pixels(const std::string &png, double level, int x0, int x1, int y0, int y1)
{
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(bytes.data(), (long)bytes.size());
    if (!s)
        return -1;
    int dark = 0;
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            if (c.red + c.green + c.blue < level)
                dark++;
        }
    jgraphics_surface_destroy(s);
    return dark;
}

// The code editor follows the scroll-bar preference, read again when the
// look changes. Overlay bars leave the text the whole editor, hidden until
// the wheel scrolls it (which it does while they are hidden) and hidden
// again once the grace time has passed; classic bars keep their room beside
// the text. The first line is longer than the view, so the text reaches the
// editor's right edge where it may. The pictures are written to
// KIV_SCREENSHOTS (else the temporary folder).
TEST(TextWindow, CodeEditorTakesTheLooksScrollBars)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    patcherwindow_init();
    kivlook_install(0);
    preferences_setlong("setscrollbarmode", 0);
    object *jed = jed_new(nullptr, JED_NEW_HIDDEN);
    object_attr_setsym(jed, gensym("title"), gensym("Bars"));
    std::string text(200, 'M');
    for (int i = 1; i <= 80; i++)
        text += "\nline " + std::to_string(i);
    object_method(jed, gensym("settext"), text.c_str(), gensym("utf-8"));
    atom r[4];
    const double rect[4] = {60, 70, 420, 260};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, rect[i]);
    object_attr_setvalueof(jed, gensym("rect"), 4, r);
    object_method(jed, gensym("vis"));
    kivtest::run_for(200);

    const std::string idlePng = kivtest::shot("jed_overlay_idle.png");
    EditorView idle = editor_view(jed, 0, 1, idlePng);
    ASSERT_TRUE(idle.overlay);
    EXPECT_FALSE(idle.vShown);
    EXPECT_FALSE(idle.hShown);
    EXPECT_EQ(idle.firstLine, 0);
    // The columns reach the right edge: no room is kept for a bar.
    EXPECT_GT(idle.columns * idle.charWidth, idle.width - 5 - idle.charWidth);
    const int right = idle.x + idle.width, lineHeight = idle.height / idle.lines;
    EXPECT_GT(dark_pixels(idlePng, kText, right - idle.vWidth, right, 2, lineHeight - 2), 0)
        << "the first line's text under the hidden bar";

    const std::string scrolledPng = kivtest::shot("jed_overlay_scrolled.png");
    EditorView scrolled = editor_view(jed, -0.5, 0, scrolledPng);
    EXPECT_GT(scrolled.firstLine, 0) << "the wheel scrolls while the bars are hidden";
    EXPECT_TRUE(scrolled.vShown);
    EXPECT_FALSE(scrolled.hShown) << "only the bar of the wheel's axis";
    EXPECT_EQ(scrolled.vX + scrolled.vWidth, scrolled.width);
    EXPECT_EQ(scrolled.columns, idle.columns);
    EXPECT_GT(dark_pixels(scrolledPng, kDrawn, right - idle.vWidth, right, 0, idle.height), 0)
        << "the thumb";
    EditorView after = editor_view(jed, 0, 1);
    EXPECT_FALSE(after.vShown);
    EXPECT_EQ(after.firstLine, scrolled.firstLine);
    // Its fade over, the bar still shows, drawn, on the next scroll.
    const std::string againPng = kivtest::shot("jed_overlay_again.png");
    EditorView again = editor_view(jed, -0.5, 0, againPng);
    EXPECT_GT(again.firstLine, scrolled.firstLine);
    EXPECT_TRUE(again.vShown);
    EXPECT_GT(dark_pixels(againPng, kDrawn, right - idle.vWidth, right, 0, idle.height), 0)
        << "the thumb after a fade";

    // Classic bars: the look goes and comes back, and every component hears
    // of the change.
    preferences_setlong("setscrollbarmode", 1);
    kivlook_uninstall();
    kivlook_install(0);
    kivtest::run_for(100);
    const std::string classicPng = kivtest::shot("jed_classic.png");
    EditorView classic = editor_view(jed, 5.0, 0, classicPng);
    EXPECT_FALSE(classic.overlay);
    EXPECT_EQ(classic.firstLine, 0) << "the classic bars scroll with the wheel too";
    EXPECT_TRUE(classic.vShown);
    EXPECT_TRUE(classic.hShown);
    EXPECT_LT(classic.columns, idle.columns);
    EXPECT_LE(classic.columns * classic.charWidth, classic.width - classic.vWidth);
    EXPECT_EQ(dark_pixels(classicPng, kText, right - classic.vWidth, right, 2, lineHeight - 2), 0)
        << "the bar's track beside the text";
    EXPECT_GT(dark_pixels(classicPng, kDrawn, right - classic.vWidth, right, 0, classic.height), 0)
        << "the classic bar drawn after the overlay bar's fade";

    object_free(jed);
    kivlook_uninstall();
    kivapplication_free();
}

}  // namespace
