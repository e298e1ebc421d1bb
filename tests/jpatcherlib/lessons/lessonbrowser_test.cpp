// The lesson browser over a catalogue of fixture lessons: levels without
// lessons take no room and the topic menu shows only when there are topics;
// the topic menu filters the list ("All" shows everything); each level
// bar's squares carry their lesson's state and follow status changes; a
// click on a square or a row opens a local lesson and leaves a downloading
// one alone; the rows' texts. Under Xvfb (the tests run themselves again),
// the browser opened from a patcher window's command lists the lessons in
// the window's drawer; with KIV_SCREENSHOTS set its picture is written there
// as lessonbrowser.png (committed beside this file).

#include "../../../jpatcherlib/lessons/lesson_record.h"
#include "../../../jpatcherlib/lessons/lessonbrowser.h"
#include "jpatcherlib/lessons/history_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/registry.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jwind.h"
#include "kiv/lesson.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LessonBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = kivtest::make_temp_folder("lessonbrowser");
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
        path_addsearchpath(path, 0);
        std::ofstream(folder / "start.kivpat") << R"({"patcher": {"boxes": [], "lines": []}})";
    }
    void TearDown() override
    {
        if (view)
            object_free(object_attr_getobj(view, _sym_owner));
        fs::remove_all(folder);
    }
    // A lesson of the level ("intro", "intermediate", "advanced")
    // with the topics (a JSON array), added to the catalogue.
    t_lesson *add(const std::string &id, const char *level, const char *topics = "[]",
                  long minutes = 0)
    {
        std::ofstream(folder / (id + ".kivlesson"))
            << R"({"metadata": {"title": ")" << id << R"(", "id": ")" << id
            << R"(", "description": "About )" << id << R"(", "level": ")" << level
            << R"(", "topics": )" << topics << R"(, "estimated_time": )" << minutes
            << R"(}, "files": {"start_patcher": "start.kivpat"}})";
        t_lesson *x = lesson_new((id + ".kivlesson").c_str(), path, 0);
        lessoncatalog_add(x);
        return x;
    }
    object *browser() { return (object *)object_attr_getobj(view, _sym_owner); }
    object *box(const char *role) { return (object *)object_method(browser(), S("getbox"), role); }
    void open()
    {
        view = lessonbrowser_getview(_sym_nothing);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(browser(), nullptr);
        object_attr_setlong(view, _sym_visible, 1);
    }
    std::vector<double> rect(const char *role)
    {
        object *b = box(role);
        if (!b || jbox_get_hidden(b))
            return {};
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        return {r.x, r.y, r.width, r.height};
    }
    long rows() { return (long)(intptr_t)object_method(box("list"), S("getitemcount")); }
    LessonRow row(long r)
    {
        LessonRow out;
        object_method(box("list"), S("getitem"), r, &out);
        return out;
    }
    std::string row_title(long r) { return row(r).title; }
    long state(long level, long index)
    {
        return (long)(intptr_t)object_method(browser(), S("getstate"), level, index);
    }
    // Hovers and clicks square i of a level's bar.
    void click_square(long level, long i)
    {
        object *bar = box(("bar" + std::to_string(level)).c_str());
        object_attr_setlong(bar, S("mouseover"), i);
        object_notify(bar, S("rectbar_click"), view);
    }

    kivtest::EmptyHistory no_history;
    fs::path folder;
    short path = 0;
    object *view = nullptr;
};

// Each step adds lessons and refreshes; what is shown follows.
TEST_F(LessonBrowser, LevelsWithoutLessonsTakeNoRoomAndTopicsBringTheirMenu)
{
    long topics = 0;
    symbol **names = nullptr;
    lessontopics_getsorted(&topics, &names);
    sysmem_freeptr(names);
    if (lessoncatalog_get(nullptr, 0) != 0 || topics != 0)
        GTEST_SKIP() << "needs no lessons yet: run in a process of its own (ctest does)";
    open();
    // The program's own lessons are introductions without topics: the first
    // level is shown from the start, and only it.
    std::vector<t_lesson *> shipped((size_t)lessoncatalog_get(nullptr, 0));
    lessoncatalog_get(shipped.data(), (long)shipped.size());
    ASSERT_FALSE(shipped.empty()) << "the program ships a lesson";
    for (t_lesson *x : shipped)
        ASSERT_EQ(x->level, 0) << x->title->name << " is not an introduction";
    lessontopics_getsorted(&topics, &names);
    sysmem_freeptr(names);
    ASSERT_EQ(topics, 0) << "a shipped lesson has topics";
    double w = 250, h = 600;
    t_rect vr{};
    if (patcherview_get_rect(view, &vr) == 0 && vr.width > 0)
        w = vr.width, h = vr.height;
    using R = std::vector<double>;
    const struct {
        const char *label;
        std::vector<std::pair<const char *, const char *>> lessons;  // level, topics
        R title0, bar0, title1, title2, bar2, topiclabel, topicmenu;
        double liststart;
    } steps[] = {
        {"the program's own", {}, {15, 6, -1, 27}, {20, 33, w - 20, 16}, {}, {}, {}, {}, {}, 76},
        {"an advanced lesson without topics",
         {{"advanced", "[]"}},
         {15, 6, -1, 27},
         {20, 33, w - 20, 16},
         {},
         {15, 52, -1, 27},
         {20, 79, w - 20, 16},
         {},
         {},
         122},
        {"an introduction with a topic",
         {{"intro", R"(["audio"])"}},
         {15, 6, -1, 27},
         {20, 33, w - 20, 16},
         {},
         {15, 52, -1, 27},
         {20, 79, w - 20, 16},
         {15, 122, 95, 20},
         {110, 121, 150, 20},
         162},
    };
    int n = 0;
    auto same = [](const R &got, const R &want) {
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (want[i] != -1 && got[i] != want[i])
                return false;
        return true;
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.label);
        for (const auto &l : s.lessons)
            add("lesson" + std::to_string(n++), l.first, l.second);
        object_method(browser(), S("refresh"));
        EXPECT_PRED2(same, rect("title0"), s.title0);
        EXPECT_PRED2(same, rect("bar0"), s.bar0);
        EXPECT_PRED2(same, rect("title1"), s.title1);
        EXPECT_PRED2(same, rect("bar1"), R{});
        EXPECT_PRED2(same, rect("title2"), s.title2);
        EXPECT_PRED2(same, rect("bar2"), s.bar2);
        EXPECT_PRED2(same, rect("topiclabel"), s.topiclabel);
        EXPECT_PRED2(same, rect("topicmenu"), s.topicmenu);
        EXPECT_PRED2(same, rect("list"), (R{0, s.liststart, w, h - s.liststart}));
    }
    // A title is as wide as its text and a little more.
    EXPECT_GT(rect("title0")[2], 60);
    EXPECT_EQ(std::string(jbox_get_text(box("title0"))), "Getting Started wth Kiv");
}

struct Pick {
    long pick;
    std::vector<std::string> items;
};

long pick_item(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto &p = *static_cast<Pick *>(ctx);
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++)
        p.items.push_back(info.text);
    return p.pick;
}

// Choosing a topic in the menu keeps only that topic's lessons; "All"
// brings every lesson back.
TEST_F(LessonBrowser, TheTopicMenuFiltersTheList)
{
    add("sines", "intro", R"(["zz-browser-audio"])");
    add("noise", "intermediate", R"(["zz-browser-audio", "zz-browser-video"])");
    add("pixels", "advanced", R"(["zz-browser-video"])");
    open();
    const long all = lessoncatalog_get(nullptr, 0);
    EXPECT_EQ(rows(), all);
    object *menu = box("topicmenu");
    ASSERT_NE(menu, nullptr);
    object *mview = kivtest::new_headless_view(patcherview_get_patcher(view));
    using MouseFn = long (*)(object *, object *, t_pt, long);
    auto down = reinterpret_cast<MouseFn>(
        reinterpret_cast<void (*)()>(object_getmethod(menu, S("mousedown"))));
    ASSERT_TRUE(down);
    const struct {
        const char *topic;
        std::vector<std::string> titles;  // empty: every lesson
    } picks[] = {
        {"zz-browser-video", {"noise", "pixels"}},
        {"zz-browser-audio", {"sines", "noise"}},
        {"All", {}},
    };
    for (const auto &c : picks) {
        SCOPED_TRACE(c.topic);
        Pick p{0, {}};
        jpopupmenu_setshowhook(
            [](void *ctx, t_jpopupmenu *m, t_rect r, long d) { return pick_item(ctx, m, r, d); },
            &p);
        down(menu, mview, {5, 5}, 0);  // the first click only lists the items
        jpopupmenu_setshowhook(nullptr, nullptr);
        ASSERT_FALSE(p.items.empty());
        EXPECT_EQ(p.items.front(), "All");
        auto at = std::find(p.items.begin(), p.items.end(), c.topic);
        ASSERT_NE(at, p.items.end());
        Pick q{(long)(at - p.items.begin()) + 1, {}};
        jpopupmenu_setshowhook(
            [](void *ctx, t_jpopupmenu *m, t_rect r, long d) { return pick_item(ctx, m, r, d); },
            &q);
        down(menu, mview, {5, 5}, 0);
        jpopupmenu_setshowhook(nullptr, nullptr);
        if (c.titles.empty()) {
            EXPECT_EQ(rows(), all);
            continue;
        }
        std::vector<std::string> shown;
        for (long r = 0; r < rows(); ++r)
            shown.push_back(row_title(r));
        EXPECT_EQ(shown, c.titles);
        EXPECT_EQ(object_attr_getsym(menu, S("activename")), S(c.topic));
    }
    object_free(mview);
}

// A square's state is its lesson's status + 1 (1 past the last lesson);
// clicking a local lesson's square opens it, which the square then shows;
// a downloading remote lesson is left alone.
TEST_F(LessonBrowser, SquaresShowStatesAndClicksOpenLocalLessons)
{
    t_lesson *first = add("first", "intermediate");
    t_lesson *second = add("second", "intermediate");
    t_lesson *remote = add("remote", "intermediate");
    remote->remote = 1;
    remote->downloading = 1;
    open();
    // Every lesson of the level is in the bar, in the list's order.
    long squares = 0;
    while (state(1, squares) != 1 || squares < 3)
        ++squares;
    EXPECT_EQ(state(1, 99), 1);
    EXPECT_EQ(state(7, 0), 1);
    // The bar holds the level's lessons in catalogue order.
    std::vector<t_lesson *> all((size_t)lessoncatalog_get(nullptr, 0)), level1;
    lessoncatalog_get(all.data(), (long)all.size());
    for (t_lesson *l : all)
        if (l->level == 1)
            level1.push_back(l);
    auto square_of = [&](t_lesson *l) {
        return (long)(std::find(level1.begin(), level1.end(), l) - level1.begin());
    };
    EXPECT_EQ(state(1, square_of(first)), LESSON_NOTSTARTED + 1);
    EXPECT_EQ(state(1, square_of(second)), LESSON_NOTSTARTED + 1);
    EXPECT_EQ(state(1, square_of(remote)), LESSON_DOWNLOADING + 1);

    kivtest::ConsoleCapture console;
    click_square(1, square_of(second));
    EXPECT_NE(state(1, square_of(second)), LESSON_NOTSTARTED + 1) << "the click opened it";
    click_square(1, square_of(remote));
    EXPECT_EQ(remote->downloading, 1);
    EXPECT_EQ(remote->patcher, nullptr);
    click_square(1, -1);  // over no square: nothing
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
    if (second->patcher)
        object_free(second->patcher);
}

// What a row says: the title, the description with the estimated minutes,
// the status and, for a lesson the history holds, its date.
TEST_F(LessonBrowser, RowsTellTitleDescriptionStatusAndDate)
{
    t_lesson *plain = add("plain", "intro");
    t_lesson *timed = add("timed", "intro", "[]", 15);
    lesson_addtohistory(timed, 0);
    open();
    auto row_of = [&](t_lesson *l) {
        for (long i = 0; i < rows(); ++i)
            if (row(i).title == l->title->name)
                return row(i);
        ADD_FAILURE() << l->title->name << " is not listed";
        return LessonRow{};
    };
    LessonRow r = row_of(plain);
    EXPECT_EQ(r.description, "About plain");
    EXPECT_EQ(r.status, lesson_statustext(LESSON_NOTSTARTED));
    EXPECT_EQ(r.date, "");
    EXPECT_EQ(r.code, LESSON_NOTSTARTED);
    r = row_of(timed);
    EXPECT_EQ(r.description, "About timed (15 minutes)");
    EXPECT_EQ(r.code, LESSON_STARTED);
    EXPECT_EQ(r.status, lesson_statustext(LESSON_STARTED));
    EXPECT_NE(r.date, "");
}

}  // namespace

// A patcher window's "lessonbrowser" command opens the browser in its
// drawer, listing the catalogue; the same view comes back the second time.
TEST_F(LessonBrowser, TheWindowsCommandShowsTheBrowserInItsDrawer)
{
    if (!kivtest::with_display())
        return;
    add("Drawing boxes", "intro", R"(["patching"])", 10);
    t_lesson *started = add("Sound in and out", "intro", R"(["audio"])", 20);
    add("Projects and files", "intermediate", R"(["patching"])");
    add("Matrices of video", "advanced", R"(["video"])", 45);
    lesson_addtohistory(started, 0);
    kivtest::LockedWindow window(
        R"({"patcher": {"rect": [40.0, 40.0, 700.0, 640.0], "boxes": [], "lines": []}})");
    ASSERT_NE(window.view, nullptr);
    t_jwind *front = jwind_gettopwindow();
    ASSERT_NE(front, nullptr);
    object *owner = (object *)object_method(front, S("getowner"));
    ASSERT_NE(owner, nullptr);
    long ignored = 0;
    EXPECT_TRUE(object_method(owner, S("updatecommand"), S("lessonbrowser"), &ignored));
    object_method_typed(owner, S("lessonbrowser"), 0, nullptr, nullptr);
    kivtest::run_for(600);
    const std::string file = kivtest::shot("lessonbrowser.png");
    ASSERT_EQ(jwind_writeimage(front, file.c_str()), 0);
    // The drawer at the window's right shows the browser's dark rows.
    char name[KIV_PATH_MAX] = "";
    short folder_of_shot = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &folder_of_shot, name), 0);
    t_jsurface *picture = jgraphics_image_surface_create_from_file(name, folder_of_shot);
    ASSERT_NE(picture, nullptr);
    const int w = jgraphics_image_surface_get_width(picture);
    const int h = jgraphics_image_surface_get_height(picture);
    int dark = 0;
    for (int x = w - 300; x < w; x += 3)
        for (int y = h / 2; y < h - 40; y += 3) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(picture, x, y, &c);
            dark += c.red < 0.3 && c.green < 0.3 && c.blue < 0.3;
        }
    jgraphics_surface_destroy(picture);
    EXPECT_GT(dark, 1000);
    object_method_typed(owner, S("lessonbrowser"), 0, nullptr, nullptr);
    kivtest::run_for(300);
    window.close();
}
