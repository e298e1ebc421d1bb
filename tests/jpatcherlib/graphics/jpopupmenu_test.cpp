// Popup menus: the items a menu holds, its own look (made once, kept across
// later calls, deleted with the menu), the styles, and the target area each
// way of showing hands the toolkit (a show hook stands in for the modal show
// and records it). With a display (the test runs itself again under Xvfb) a
// real menu is shown, reports the item under the selection to the item
// callback, is photographed with its check mark and disabled item, and
// answers the chosen id.

#include "kiv/clock.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Shown {
    t_rect target = {0, 0, 0, 0};
    long defitem = 0;
    int calls = 0;
    long answer = 0;
};

long record_show(void *ctx, t_jpopupmenu *, t_rect target, long defitem)
{
    auto *s = static_cast<Shown *>(ctx);
    s->target = target;
    s->defitem = defitem;
    ++s->calls;
    return s->answer;
}

// Records what the toolkit would be asked and answers the given id.
class RecordingShow
{
public:
    explicit RecordingShow(long answer)
    {
        shown.answer = answer;
        jpopupmenu_setshowhook(record_show, &shown);
    }
    ~RecordingShow() { jpopupmenu_setshowhook(nullptr, nullptr); }
    Shown shown;
};

void expect_rect(const t_rect &r, double x, double y, double w, double h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

bool same_colour(const t_jrgba &a, const t_jrgba &b)
{
    return std::fabs(a.red - b.red) < 0.01 && std::fabs(a.green - b.green) < 0.01 &&
           std::fabs(a.blue - b.blue) < 0.01 && std::fabs(a.alpha - b.alpha) < 0.01;
}

TEST(PopupMenu, HoldsItemsWithTheirMarksColoursIconsAndSubmenus)
{
    t_jpopupmenu *m = jpopupmenu_create();
    t_jpopupmenu *sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 21, "inner", nullptr, 0, 0, nullptr);
    t_jrgba red = {1, 0, 0, 1};
    t_jsurface *icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    jpopupmenu_additem(m, 1, "plain", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, "ticked", nullptr, 1, 0, nullptr);
    jpopupmenu_additem(m, 3, "greyed", nullptr, 0, 1, nullptr);
    jpopupmenu_additem(m, 4, "red", &red, 0, 0, icon);
    jpopupmenu_addseperator(m);
    jpopupmenu_addheader(m, "Section");
    jpopupmenu_addsubmenu(m, "More", sub, 1);
    jpopupmenu_addownerdrawitem(m, 9, nullptr);
    jgraphics_surface_destroy(icon);
    jpopupmenu_destroy(sub);  // the menu holds its own copy

    struct Expected {
        const char *text;
        long id, checked, disabled, separator, header, submenu, icon, colored;
    } expected[] = {
        {"plain", 1, 0, 0, 0, 0, 0, 0, 0},  {"ticked", 2, 1, 0, 0, 0, 0, 0, 0},
        {"greyed", 3, 0, 1, 0, 0, 0, 0, 0}, {"red", 4, 0, 0, 0, 0, 0, 1, 1},
        {"", 0, 0, 0, 1, 0, 0, 0, 0},       {"Section", 0, 0, 0, 0, 1, 0, 0, 0},
        {"More", 0, 0, 1, 0, 0, 1, 0, 0},
    };
    t_jpopupmenu_iteminfo info;
    for (long i = 0; i < (long)std::size(expected); ++i) {
        const Expected &e = expected[i];
        SCOPED_TRACE(e.text);
        ASSERT_EQ(jpopupmenu_getitem(m, i, &info), 0);
        EXPECT_STREQ(info.text, e.text);
        EXPECT_EQ(info.itemid, e.id);
        EXPECT_EQ(info.checked, e.checked);
        EXPECT_EQ(info.disabled, e.disabled);
        EXPECT_EQ(info.separator, e.separator);
        EXPECT_EQ(info.header, e.header);
        EXPECT_EQ(info.submenu, e.submenu);
        EXPECT_EQ(info.icon, e.icon);
        EXPECT_EQ(info.colored, e.colored);
    }
    ASSERT_EQ(jpopupmenu_getitem(m, 3, &info), 0);
    EXPECT_TRUE(same_colour(info.color, red));
    EXPECT_EQ(jpopupmenu_getitem(m, (long)std::size(expected), &info), -1);

    jpopupmenu_clear(m);
    EXPECT_EQ(jpopupmenu_getitem(m, 0, &info), -1);
    jpopupmenu_destroy(m);
    jpopupmenu_destroy(nullptr);
}

TEST(PopupMenu, OwnLookIsMadeOnceAndKeepsItsColoursWhenTheFontChanges)
{
    t_jpopupmenu *m = jpopupmenu_create();
    t_jrgba colors[5];
    EXPECT_EQ(jpopupmenu_getlook(m, colors, nullptr, nullptr), -1);
    const t_jrgba text = {1, 0, 0, 1}, bg = {0, 1, 0, 1}, htext = {0, 0, 1, 1}, hbg = {1, 1, 0, 1},
                  header = {0.5, 0.5, 0.5, 1};
    jpopupmenu_setcolors(m, text, bg, htext, hbg);
    t_jfont *f = jfont_create("Liberation Sans", 0, 0, 17);
    jpopupmenu_setfont(m, f);
    jfont_destroy(f);  // the menu keeps a copy
    jpopupmenu_setheadercolor(m, &header);
    double size = 0;
    long bold = -1;
    ASSERT_EQ(jpopupmenu_getlook(m, colors, &size, &bold), 0);
    const t_jrgba want[5] = {text, bg, htext, hbg, header};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(same_colour(colors[i], want[i])) << "colour role " << i;
    EXPECT_GT(size, 10);
    EXPECT_EQ(bold, 0);
    // The look is deleted after the menu it is set on.
    jpopupmenu_additem(m, 1, "one", nullptr, 0, 0, nullptr);
    jpopupmenu_clear(m);
    EXPECT_EQ(jpopupmenu_getlook(m, colors, nullptr, nullptr), 0);
    jpopupmenu_destroy(m);
}

TEST(PopupMenu, StandardStyleOneIsTheDarkStyleAndOtherStylesWarn)
{
    kivtest::ConsoleCapture console;
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 2, 0, 0);
    EXPECT_TRUE(console.contains("no menu style 2 defined"));
    EXPECT_EQ(console.texts(CONSOLE_WARNING).size(), 1u);
    t_jrgba colors[5];
    EXPECT_EQ(jpopupmenu_getlook(m, colors, nullptr, nullptr), -1);

    jpopupmenu_setstandardstyle(m, 1, 0, 0);
    double size = 0;
    long bold = 0;
    ASSERT_EQ(jpopupmenu_getlook(m, colors, &size, &bold), 0);
    const t_jrgba want[4] = {
        {0.88, 0.88, 0.88, 1}, {0.3, 0.3, 0.3, 1}, {1, 1, 1, 1}, {0.4, 0.4, 0.4, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same_colour(colors[i], want[i])) << "colour role " << i;
    EXPECT_EQ(bold, 1);
    EXPECT_GT(size, 0);

    // A later style change keeps the one look and takes the new size.
    double small = size;
    jpopupmenu_setstandardstyle(m, 1, 0, 21);
    ASSERT_EQ(jpopupmenu_getlook(m, nullptr, &size, nullptr), 0);
    EXPECT_GT(size, small);
    jpopupmenu_destroy(m);
}

TEST(PopupMenu, EachWayOfShowingHandsTheToolkitItsTargetArea)
{
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_additem(m, 7, "seven", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 8, "eight", nullptr, 0, 0, nullptr);
    RecordingShow show(8);

    EXPECT_EQ(jpopupmenu_popup(m, {100.4, 200.6}, 7), 8);
    expect_rect(show.shown.target, 100, 201, 1, 1);
    EXPECT_EQ(show.shown.defitem, 7);

    EXPECT_EQ(jpopupmenu_popup_belowrect(m, {10, 20, 30.5, 40}, 0), 8);
    expect_rect(show.shown.target, 10, 20, 31, 40);

    // The right edge at the point, centred on it vertically.
    long w = 0, h = 0;
    jpopupmenu_getsize(m, &w, &h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(jpopupmenu_popup_leftofpt(m, {500, 400}, 0, 0), 8);
    expect_rect(show.shown.target, (double)(500 - w), (double)(400 - h / 2 - 15), (double)(w / 2),
                15);

    // Above a rectangle: the target reaches down to the work area's bottom.
    t_rect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, {50, 60}, &area);
    EXPECT_EQ(jpopupmenu_popup_aboverect(m, {50, 60, 20, 5}, 0), 8);
    expect_rect(show.shown.target, 50, 60, 20,
                (double)std::max(1L, jgraphics_round(area.y + area.height - 60)));

    // An empty menu is not shown at all.
    int calls = show.shown.calls;
    jpopupmenu_clear(m);
    EXPECT_EQ(jpopupmenu_popup(m, {1, 1}, 0), 0);
    EXPECT_EQ(show.shown.calls, calls);
    jpopupmenu_destroy(m);
}

TEST(PopupMenu, CompactLeftOfPointMakesAnOwnLookLowerAndNarrower)
{
    t_jpopupmenu *m = jpopupmenu_create();
    for (int i = 1; i <= 4; ++i)
        jpopupmenu_additem(m, i, "an item", nullptr, 0, 0, nullptr);
    jpopupmenu_setstandardstyle(m, 1, 12, 0);
    long w = 0, roomy = 0, compact = 0;
    jpopupmenu_getsize(m, &w, &roomy);
    RecordingShow show(0);
    jpopupmenu_popup_leftofpt(m, {500, 400}, 0, 1);
    jpopupmenu_getsize(m, &w, &compact);
    EXPECT_LT(compact, roomy);
    expect_rect(show.shown.target, (double)(500 - w), (double)(400 - compact / 2 - 15),
                (double)(w / 2), 15);
    jpopupmenu_destroy(m);
}

struct Hover {
    std::vector<std::string> texts;
    std::vector<long> ids;
};

void on_hover(void *arg, const char *text, long id, long, long, long, void *)
{
    auto *h = static_cast<Hover *>(arg);
    h->texts.push_back(text);
    h->ids.push_back(id);
}

// Runs while the menu is open (clocks are serviced inside its modal loop):
// moves the selection to the second item, photographs it and chooses it.
void drive_open_menu(long *photographed)
{
    EXPECT_EQ(jpopupmenu_open_presskey("down"), 0);
    EXPECT_EQ(jpopupmenu_open_presskey("down"), 0);
    const char *tmp = std::getenv("TMPDIR");
    std::string png = std::string(tmp ? tmp : "/tmp") + "/popup_menu.png";
    *photographed = jpopupmenu_open_writeimage(png.c_str()) == 0;
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        jpopupmenu_open_writeimage((std::string(keep) + "/popup_menu.png").c_str());
    EXPECT_EQ(jpopupmenu_open_presskey("return"), 0);
}

TEST(PopupMenu, ShownOnScreenReportsTheItemUnderTheSelectionAndAnswersTheChoice)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_additem(m, 1, "Open", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, "Show Grid", nullptr, 1, 0, nullptr);
    jpopupmenu_additem(m, 3, "Paste (nothing copied)", nullptr, 0, 1, nullptr);
    jpopupmenu_addseperator(m);
    jpopupmenu_additem(m, 4, "Close", nullptr, 0, 0, nullptr);
    Hover hover;
    jpopupmenu_setitemcallback(on_hover, &hover);
    long photographed = 0;
    t_clock *c = clock_new(&photographed, kivtest::as_method(drive_open_menu));
    clock_fdelay(c, 50);
    int chosen = jpopupmenu_popup(m, {200, 150}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    object_free(c);
    EXPECT_EQ(photographed, 1);
    EXPECT_EQ(chosen, 2);
    ASSERT_FALSE(hover.texts.empty());
    EXPECT_EQ(hover.texts.back(), "Show Grid");
    EXPECT_EQ(hover.ids.back(), 2);
    EXPECT_EQ(jpopupmenu_open_presskey("down"), -1);  // closed again
    jpopupmenu_destroy(m);
    kivapplication_free();
}

}  // namespace
