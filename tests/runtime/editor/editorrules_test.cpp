// The run-only editor's geometry and ordering rules: the preset box's grid,
// slot under the pointer, slot states and caption place; the circular
// menu's segments, button strip, bar names, item ids and popup placement;
// caption bubbles and popup holders on a monitor; window bar animation;
// the drag hover help; completion matches by typing history.

#include "kiv/filedb.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void expect_rect(const t_rect &r, const t_rect &e, const std::string &what)
{
    EXPECT_NEAR(r.x, e.x, 1e-9) << what;
    EXPECT_NEAR(r.y, e.y, 1e-9) << what;
    EXPECT_NEAR(r.width, e.width, 1e-9) << what;
    EXPECT_NEAR(r.height, e.height, 1e-9) << what;
}

}  // namespace

TEST(RunOnlyPresetLook, GridAndPointToSlot)
{
    t_preset_grid g;
    preset_grid(100, 40, 9, 3, 3, &g);  // the defaults: cells of 12
    EXPECT_EQ(g.columns, 8);
    EXPECT_EQ(g.rows, 3);
    t_rect r;
    preset_bubblerect(&g, 10, &r);
    expect_rect(r, {15, 15, 9, 9}, "slot 10");
    struct Case {
        double x, y;
        long slot;
    } cases[] = {
        {3, 3, 1},    {0, 0, 1},         // the margin belongs to the first
        {50, 20, 12}, {1000, 1000, 24},  // past the grid: the last column and row
        {0, 50, 17},  {99, 0, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(preset_pointtoslot(&g, c.x, c.y), c.slot) << c.x << " " << c.y;

    // A box smaller than the margin and one cell has no slots; clipped
    // settings still make a grid.
    preset_grid(14, 14, 9, 3, 3, &g);
    EXPECT_EQ(g.columns * g.rows, 0);
    EXPECT_EQ(preset_pointtoslot(&g, 5, 5), 0);
    preset_grid(100, 40, 0, -4, -1, &g);
    EXPECT_EQ(g.bubblesize, 2);
    EXPECT_EQ(g.cell, 2);
    EXPECT_EQ(g.columns, 50);
}

TEST(RunOnlyPresetLook, SlotStates)
{
    struct Case {
        long s, stored, pressed, current, storing, state;
    } cases[] = {
        {3, 1, 3, 3, 0, PRESET_CLICKED},  // pressed wins over current
        {3, 1, 0, 3, 0, PRESET_ACTIVE},  {3, 1, 4, 2, 0, PRESET_STORED},
        {3, 0, 3, 0, 1, PRESET_CLICKED},  // a pending store shows on the empty slot
        {3, 0, 3, 3, 0, PRESET_EMPTY},    // pressed without storing: still empty
        {3, 0, 4, 0, 1, PRESET_EMPTY},
    };
    for (const Case &c : cases)
        EXPECT_EQ(preset_slotstate(c.s, c.stored, c.pressed, c.current, c.storing), c.state)
            << c.stored << c.pressed << c.current << c.storing;
}

TEST(RunOnlyPresetLook, CaptionGoesInsideBesideOrCutAtTheEdge)
{
    struct Case {
        t_rect bubble;
        double tw, th;
        t_rect expected;
        long ellipsis;
    } cases[] = {
        {{15, 15, 30, 30}, 10, 8, {15, 15, 30, 30}, 0},  // fits in the bubble
        {{15, 15, 9, 9}, 6, 7, {27, 15, 9, 9}, 0},       // a square to the right
        {{87, 15, 9, 9}, 6, 7, {75, 15, 9, 9}, 0},       // no room right: left
        {{15, 15, 9, 9}, 30, 12, {27, 15, 30, 12}, 1},   // one line to the right
        {{75, 15, 9, 9}, 30, 12, {42, 15, 30, 12}, 1},   // one line to the left
        {{15, 15, 9, 9}, 200, 12, {27, 15, 71, 12}, 1},  // fits nowhere: the wider side
        {{75, 15, 9, 9}, 200, 12, {2, 15, 70, 12}, 1},   // ... from x = 2
        {{15, 27, 9, 9}, 30, 16, {27, 24, 30, 16}, 1},   // raised to end at the foot
    };
    for (const Case &c : cases) {
        t_rect r;
        long ellipsis = -1;
        preset_captionrect(&c.bubble, c.tw, c.th, 100, 40, 3, &r, &ellipsis);
        std::string what = std::to_string(c.bubble.x) + " " + std::to_string(c.tw);
        expect_rect(r, c.expected, what);
        EXPECT_EQ(ellipsis, c.ellipsis) << what;
    }
}

TEST(RunOnlyCircleMenu, SegmentsRunClockwiseFromTwelve)
{
    struct Case {
        double x, y;
        long segment;
    } cases[] = {
        {20, 0, 0},                // just right of 12 o'clock
        {36, 18, 1},               // 3 o'clock
        {30, 34, 2}, {16, 36, 3},  // just left of 6 o'clock
        {0, 18, 4},                // 9 o'clock
        {16, 0, 5},                // just left of 12 o'clock
    };
    for (const Case &c : cases)
        EXPECT_EQ(circlemenu_segment(c.x, c.y, 36, 36), c.segment) << c.x << " " << c.y;
    double d, t;
    circlemenu_size(0, &d, &t);
    EXPECT_EQ(d, 34);
    EXPECT_EQ(t, 8);
    circlemenu_size(1, &d, &t);
    EXPECT_EQ(d, 44);
    EXPECT_EQ(t, 10);
}

TEST(RunOnlyCircleMenu, ButtonStripBarNamesAndItemIds)
{
    t_rect box{10, 10, 100, 20}, narrow{10, 10, 20, 20}, low{10, 10, 100, 7};
    struct Case {
        const t_rect *box;
        double x, y;
        long over;
    } cases[] = {
        {&box, 10, 15, 1},      {&box, 17.9, 20, 1},  {&box, 18, 20, 0},  // 8 wide
        {&box, 12, 14.9, 0},    {&box, 12, 25, 0},                        // the middle half
        {&narrow, 13.9, 20, 1}, {&narrow, 14, 20, 0},                     // 0.2 of 20
        {&low, 10, 13, 0},                                                // lower than 8
    };
    for (const Case &c : cases)
        EXPECT_EQ(circlemenu_overbutton(c.box, c.x, c.y), c.over) << c.x << " " << c.y;

    EXPECT_STREQ(circlemenu_barname(1, 1), "_menus_wonderwheel_box_files_and_prototypes");
    EXPECT_STREQ(circlemenu_barname(1, 0), "_menus_wonderwheel_box_files");
    EXPECT_STREQ(circlemenu_barname(0, 2), "_menus_wonderwheel_box_prototypes");
    EXPECT_STREQ(circlemenu_barname(0, 0), "_menus_wonderwheel_box_blank");

    EXPECT_EQ(circlemenu_enumid(3, 17), 0x40030011);
    long id = 0, index = 0;
    circlemenu_decodeid(circlemenu_enumid(3, 17), &id, &index);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(index, 3);
    circlemenu_decodeid(17, &id, &index);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(index, 0);
}

TEST(RunOnlyCircleMenu, PopupsOpenOutwardsAndStayOnTheDisplay)
{
    const t_rect display{0, 0, 1000, 800};
    const double s = std::sqrt(3.0) / 2 * 18;  // 18 cos 30°
    struct Case {
        long segment;
        t_rect ring;
        double x, y;
        long warp;
    } cases[] = {
        {2, {100, 100, 36, 36}, 127, 118 + s, 0},  // fits: top-left at the anchor
        {5, {100, 100, 36, 36}, 5, 136, 1},        // off the top-left: below the ring
        {1, {950, 100, 36, 36}, 875, 136, 0},      // off the right edge
        {3, {400, 700, 36, 36}, 280, 595, 0},      // off the foot: beside the ring
    };
    for (const Case &c : cases) {
        double x, y, wx = 0, wy = 0;
        long warp = -1;
        circlemenu_popupposition(c.segment, &c.ring, 120, 200, &display, &x, &y, &warp, &wx, &wy);
        EXPECT_NEAR(x, c.x, 1e-9) << c.segment;
        EXPECT_NEAR(y, c.y, 1e-9) << c.segment;
        EXPECT_EQ(warp, c.warp) << c.segment;
        if (warp) {
            EXPECT_NEAR(wx, 65, 1e-9);
            EXPECT_NEAR(wy, 146, 1e-9);
        }
    }
}

TEST(RunOnlyPlacement, CaptionBubblesStayOnTheMonitor)
{
    const t_rect monitor{0, 0, 800, 600};
    struct Case {
        t_rect anchor;
        double textwidth;
        long statusbar;
        t_rect expected;
    } cases[] = {
        {{100, 100, 40, 20}, 50, 0, {95, 122, 55, 18}},
        {{780, 100, 20, 20}, 50, 0, {740, 122, 55, 18}},  // ends 5 before the edge
        {{0, 100, 10, 10}, 50, 0, {0, 112, 55, 18}},      // not past the left edge
        {{100, 590, 40, 10}, 50, 1, {95, 550, 55, 18}},   // above, with a status bar
        {{100, 590, 40, 10}, 50, 0, {95, 570, 55, 18}},
    };
    for (const Case &c : cases) {
        t_rect r;
        caption_placement(&c.anchor, c.textwidth, 14, c.statusbar, &monitor, &r);
        expect_rect(r, c.expected, std::to_string(c.anchor.x) + " " + std::to_string(c.anchor.y));
    }
}

TEST(RunOnlyPlacement, PopupHoldersStayOnTheMonitorWithoutCoveringTheirButton)
{
    const t_rect monitor{0, 0, 1000, 800};
    struct Case {
        t_rect anchor;
        long first;
        t_rect popup;
        t_rect expected;
    } cases[] = {
        {{400, 20, 30, 20}, 1, {0, 0, 200, 150}, {315, 40, 200, 150}},       // centred under
        {{950, 20, 30, 20}, 1, {0, 0, 200, 150}, {800, 40, 200, 150}},       // pulled in
        {{950, 780, 30, 20}, 1, {0, 0, 200, 150}, {745, 650, 200, 150}},     // beside, left
        {{0, 0, 0, 0}, 1, {990, 100, 200, 150}, {800, 100, 200, 150}},       // no anchor
        {{400, 20, 30, 20}, 0, {815, 100, 200, 150}, {815, 100, 200, 150}},  // 15 off: stays
    };
    for (const Case &c : cases) {
        t_rect p = c.popup;
        popupholder_placement(&c.anchor, c.first, &monitor, &p);
        expect_rect(p, c.expected, std::to_string(c.anchor.x) + " " + std::to_string(c.popup.x));
    }
}

TEST(RunOnlyCompletion, NamesTypedBeforeComeFirstMostRecentFirst)
{
    symbol *newobj = gensym("newobj");
    userhistory_add(newobj, gensym("mtof"), newobj, nullptr);
    userhistory_add(newobj, gensym("makenote"), gensym("message"), nullptr);  // another kind
    userhistory_add(newobj, gensym("amtof"), newobj, nullptr);  // has "m", does not begin so
    userhistory_add(newobj, gensym("metro"), newobj, nullptr);
    struct Case {
        const char *typed;
        std::vector<const char *> names, expected;
    } cases[] = {
        {"m", {"amtof", "makenote", "metro", "mtof"}, {"metro", "mtof", "amtof", "makenote"}},
        {"mt", {"mtof", "mtr"}, {"mtof", "mtr"}},
        {"z", {"zl", "zmap"}, {"zl", "zmap"}},  // no history: unchanged
    };
    for (const Case &c : cases) {
        std::vector<symbol *> names;
        for (const char *n : c.names)
            names.push_back(gensym(n));
        jnewobj_sort_results_with_history(c.typed, (long)names.size(), names.data());
        std::vector<std::string> got, want(c.expected.begin(), c.expected.end());
        for (symbol *s : names)
            got.push_back(s->name);
        EXPECT_EQ(got, want) << c.typed;
    }
}

TEST(RunOnlyDragHelp, SaysWhatIsDraggedWhereAndWhatADropDoes)
{
    char title[64];
    drag_hovertitle(nullptr, nullptr, title, sizeof title);
    EXPECT_STREQ(title, "Drag item to ");
    drag_hovertitle(gensym("color"), nullptr, title, 12);
    EXPECT_STREQ(title, "Drag color ");  // cut to the buffer
    const char *one[] = {"Replace"}, *two[] = {"Replace", "Insert"},
               *three[] = {"Replace", "Insert", "Append"};
    const char *multiple = "Multiple actions possible, menu will appear when item dropped";
    struct Case {
        long option, count;
        const char *const *descriptions;
        const char *expected;
    } cases[] = {
        {0, 0, nullptr, ""},     {0, 3, three, "Replace"}, {1, 2, two, "Insert"},
        {1, 3, three, multiple}, {1, 1, one, multiple},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(drag_hoverdescription(c.option, c.count, c.descriptions), c.expected)
            << c.option << " " << c.count;
}

namespace {

struct Recorder {
    std::vector<std::string> log;
    t_animseq *seq = nullptr;
};

void record_step(void *ctx, const t_animstep *step)
{
    ((Recorder *)ctx)->log.push_back("animate " + std::string((const char *)step->component));
}

void record_change(void *ctx) { ((Recorder *)ctx)->log.push_back("changed"); }

}  // namespace

TEST(RunOnlyWindowBars, AnimationStepsRunInOrderOneAtATime)
{
    Recorder r;
    t_animseq *s = animseq_new(record_step, record_change, &r);
    t_rect dest;
    animseq_destination(s, &dest);
    EXPECT_EQ(dest.width, 0);
    animseq_start(s);  // no steps: nothing
    EXPECT_EQ(animseq_isanimating(s), 0);
    t_animstep a{(void *)"window", {0, 0, 100, 100}, 1, 200, 0, 1, 1};
    t_animstep b{(void *)"bar", {0, 80, 100, 20}, 0.5, 200, 0, 1, 1};
    animseq_addstep(s, &a);
    animseq_addstep(s, &b);
    animseq_destination(s, &dest);
    EXPECT_EQ(dest.y, 80);  // the last step's
    animseq_start(s);
    EXPECT_EQ(animseq_isanimating(s), 1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"animate window"}));
    animseq_stepdone(s);
    animseq_stepdone(s);
    EXPECT_EQ(r.log, (std::vector<std::string>{"animate window", "animate bar", "changed"}));
    EXPECT_EQ(animseq_isanimating(s), 0);
    animseq_stepdone(s);  // a late notice after the end starts nothing
    EXPECT_EQ(r.log.size(), 3u);

    r.log.clear();
    animseq_start(s);
    animseq_stop(s);
    animseq_stepdone(s);  // stopped: the next step does not run
    EXPECT_EQ(r.log, (std::vector<std::string>{"animate window", "changed"}));
    animseq_clear(s);
    animseq_destination(s, &dest);
    EXPECT_EQ(dest.height, 0);
    animseq_free(s);
}

TEST(RunOnlyWindowBars, TopBarsGrowTheWindowUpwardsBottomBarsDownwards)
{
    const t_rect w{100, 100, 400, 300};
    struct Case {
        long top, show;
        t_rect expected;
    } cases[] = {
        {1, 1, {100, 74, 400, 326}},
        {1, 0, {100, 126, 400, 274}},
        {0, 1, {100, 100, 400, 326}},
        {0, 0, {100, 100, 400, 274}},
    };
    for (const Case &c : cases) {
        t_rect r;
        windowbar_bounds(&w, c.top, c.show, 26, &r);
        expect_rect(r, c.expected, std::to_string(c.top) + std::to_string(c.show));
    }
}

TEST(RunOnlyHandles, TheCordButtonSitsOnTheLongestSegmentWhenThereIsRoom)
{
    struct Case {
        std::vector<double> xy;
        t_rect button;
    } cases[] = {
        {{0, 0, 0, 40}, {-6, 14, 14, 14}},
        // A bent cord: the middle segment is the longest.
        {{10, 10, 10, 20, 70, 20, 70, 30}, {34, 14, 14, 14}},
        {{0, 0, 0, 33}, {-6, 10.5, 14, 14}},  // just room enough
        {{0, 0, 0, 32.9}, {0, 0, 0, 0}},
        {{0, 0, 20, 0, 20, 20, 40, 20}, {0, 0, 0, 0}},  // no segment long enough
        {{5, 5}, {0, 0, 0, 0}},
    };
    int i = 0;
    for (const Case &c : cases) {
        t_rect r{-1, -1, -1, -1};
        patchline_menubuttonrect((long)c.xy.size() / 2, c.xy.data(), &r);
        expect_rect(r, c.button, "case " + std::to_string(i++));
    }
}

TEST(RunOnlyHandles, SizingHandlesFollowTheBorderAndKeepTwoPixels)
{
    const t_rect inner{10, 20, 100, 40};
    struct Case {
        long handle, presentation;
        double zoom;
        long result;
        t_rect r;
    } cases[] = {
        // A border 2 thick: the handles straddle its middle line.
        {0, 1, 1, 0, {7, 17, 8, 8}},
        {1, 1, 1, 0, {56, 17, 8, 8}},
        {2, 1, 1, 0, {105, 17, 8, 8}},
        {3, 1, 1, 0, {105, 36, 8, 8}},
        {4, 1, 1, 0, {105, 55, 8, 8}},
        {5, 1, 1, 0, {56, 55, 8, 8}},
        {6, 1, 1, 0, {7, 55, 8, 8}},
        {7, 1, 1, 0, {7, 36, 8, 8}},
        // Patching mode has the bottom-right handle only, inside the box.
        {4, 0, 1, 0, {105, 49, 8, 8}},
        {0, 0, 1, -1, {}},
        {5, 0, 1, -1, {}},
        // Zoomed far out the handle stays two pixels: 2 / 0.2 = 10 units.
        {4, 0, 0.2, 0, {104, 47, 10, 10}},
        {8, 1, 1, -1, {}},
    };
    for (const Case &c : cases) {
        t_rect r{};
        EXPECT_EQ(boxsizing_handlerect(c.handle, &inner, 2, c.zoom, c.presentation, &r), c.result)
            << c.handle << " " << c.presentation;
        if (c.result == 0)
            expect_rect(r, c.r, "handle " + std::to_string(c.handle));
    }
}

TEST(RunOnlyHandles, EachScalingHandleShowsItsCursor)
{
    const long expected[] = {BOXCURSOR_TOPLEFT,   BOXCURSOR_UPDOWN,    BOXCURSOR_TOPRIGHT,
                             BOXCURSOR_LEFTRIGHT, BOXCURSOR_TOPLEFT,   BOXCURSOR_UPDOWN,
                             BOXCURSOR_TOPRIGHT,  BOXCURSOR_LEFTRIGHT, BOXCURSOR_HAND};
    for (long h = 0; h < 9; h++)
        EXPECT_EQ(boxscaling_cursor(h), expected[h]) << h;
    EXPECT_EQ(boxscaling_cursor(-1), BOXCURSOR_UNCHANGED);
    EXPECT_EQ(boxscaling_cursor(9), BOXCURSOR_UNCHANGED);
}
