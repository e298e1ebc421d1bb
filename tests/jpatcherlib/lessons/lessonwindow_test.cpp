// The lesson window over a real lesson patcher window (the tests run
// themselves again under Xvfb): opening a lesson shows its view with the
// introduction popup, the step buttons step forward and back (the previous
// button going back one step early in a step and restarting the step late
// in it), the scrubber seeks the movie and makes the step holding the time
// current, reaching the last step records the lesson completed, the
// completion popup shows only in the movie's last 100 ms, a box deleted
// from the lesson patcher leaves the lesson open, and closing the lesson
// patcher frees the window. The movie is the 1-second test movie.
// With KIV_SCREENSHOTS set, the view's picture is written there as
// lessonwindow.png (committed beside this file).

#include "../../../jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/history_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/registry.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/lesson.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using MouseFn = void (*)(object *, object *, t_pt, long);

std::string comment_text(object *box)
{
    const char *text = box ? jbox_get_text(box) : nullptr;
    return text ? text : "";
}

class LessonWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = kivtest::make_temp_folder("lessonwindow");
        fs::copy_file(std::string(KIV_TEST_DATA) + "/movie/colours.avi", folder / "colours.avi");
        std::ofstream(folder / "work.kivpat") << R"({"patcher": {"boxes": [], "lines": []}})";
        std::ofstream(folder / "three.kivlesson") << R"({
          "metadata": {"title": "Colours", "description": "Red, green, then blue"},
          "files": {"start_patcher": "work.kivpat", "movie": "colours.avi"},
          "steps": [{"start": 0, "stop": 250, "description": "Red", "comment": "the first"},
                    {"start": 250, "description": "Green", "comment": "the second"},
                    {"start": 500, "description": "Blue and white", "comment": "the last"}]})";
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
        path_addsearchpath(path, 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    object *box(const char *role)
    {
        return (object *)object_method(window, gensym("getbox"), role);
    }
    struct State {
        long step = -1;
        double time = -1, duration = -1;
        object *popup = nullptr;
    };
    State state()
    {
        State s;
        object_method(window, gensym("getstate"), &s.step, &s.time, &s.duration, &s.popup);
        return s;
    }
    long step() { return state().step; }
    double time() { return state().time; }
    long popup_step()
    {
        object *p = state().popup;
        return p ? object_attr_getlong(p, gensym("step")) : -100;
    }
    void press(const char *role)
    {
        object_notify(box(role), gensym("mouseup"), nullptr);
        kivtest::run_for(100);
    }
    // Presses and releases the scrubber at a fraction of its track.
    void scrub(double fraction)
    {
        object *s = box("scrubber");
        object *view = (object *)object_attr_getobj(window, gensym("view"));
        t_rect r{};
        jbox_get_rect_for_view(s, view, &r);
        const t_pt at = {3.5 + fraction * (r.width - 7), r.height / 2};
        for (const char *what : {"mousedown", "mouseup"})
            if (method m = object_getmethod(s, gensym(what)))
                reinterpret_cast<MouseFn>(reinterpret_cast<void (*)()>(m))(s, view, at, 0);
        kivtest::run_for(100);
    }

    kivtest::EmptyHistory no_history;
    fs::path folder;
    short path = 0;
    object *window = nullptr;
};

}  // namespace

TEST_F(LessonWindow, StepsForwardAndBackAndScrubs)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    t_lesson *lesson = lesson_new("three.kivlesson", path, 1);
    ASSERT_NE(lesson, nullptr);
    ASSERT_NE(lesson->patcher, nullptr);
    window = lesson->window;
    ASSERT_NE(window, nullptr);
    kivtest::run_for(600);

    EXPECT_DOUBLE_EQ(state().duration, 1000);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(comment_text(box("steplabel")), "Step 1 / 3");
    EXPECT_EQ(comment_text(box("time")), "00:00 / 00:01");
    EXPECT_EQ(comment_text(box("headline")), "Red, green, then blue");
    EXPECT_EQ(popup_step(), -1) << "the introduction comes first";
    EXPECT_EQ(object_attr_getlong(box("prev"), gensym("ignoreclick")), 1);
    EXPECT_EQ(object_attr_getlong(box("next"), gensym("ignoreclick")), 0);

    object *view = (object *)object_attr_getobj(window, gensym("view"));
    const std::string file = kivtest::shot("lessonwindow.png");
    t_rect area{};
    patcherview_get_rect(view, &area);
    area.x = area.y = 0;
    EXPECT_GT(area.width, 0);
    EXPECT_GT(area.height, 0);
    t_jsurface *shown = patcherview_probe_image(view, &area);
    EXPECT_NE(shown, nullptr);
    if (shown) {
        char name[KIV_PATH_MAX] = "";
        short where = 0;
        if (path_frompotentialpathname(file.c_str(), &where, name) == 0) {
            EXPECT_EQ(jgraphics_image_surface_writepng(shown, name, where, 72), 0);
        }
        jgraphics_surface_destroy(shown);
    }

    // Next goes to the second step's start, its popup and comment.
    press("next");
    EXPECT_EQ(step(), 1);
    EXPECT_DOUBLE_EQ(time(), 250);
    EXPECT_EQ(popup_step(), 2);
    EXPECT_EQ(comment_text(box("stepcomment")), "the second");
    EXPECT_EQ(object_attr_getlong(box("prev"), gensym("ignoreclick")), 0);

    // Early in a step Previous goes back one step.
    press("prev");
    EXPECT_EQ(step(), 0);
    EXPECT_DOUBLE_EQ(time(), 0);

    // The scrubber makes the step holding the time current; late in a step
    // Previous restarts that step.
    scrub(0.45);
    EXPECT_EQ(step(), 1);
    EXPECT_NEAR(time(), 450, 1);
    EXPECT_EQ(comment_text(box("time")), "00:00 / 00:01");
    press("prev");
    EXPECT_EQ(step(), 1);
    EXPECT_DOUBLE_EQ(time(), 250);

    // The last step records the lesson completed; the completion popup
    // waits for the movie's last 100 ms.
    scrub(0.7);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(popup_step(), 3);
    EXPECT_EQ(object_attr_getlong(box("next"), gensym("ignoreclick")), 1);
    long code = -1;
    // The lesson is open, so it reads as in progress; its history says completed.
    EXPECT_EQ(lesson_getstatus(lesson, nullptr, &code), 0);
    EXPECT_EQ(code, LESSON_INPROGRESS);
    scrub(0.95);
    EXPECT_EQ(popup_step(), 1000);

    // A box that goes from the lesson's patcher (deleted, or retyped into a
    // new one) is no going of the patcher: the lesson stays open.
    object *made = newobject_sprintf(
        lesson->patcher, "@kivclass newobj @text \"print gone\" @patching_rect 20 20 80 20");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jpatcher_deleteobj(lesson->patcher, made), 0);
    kivtest::run_for(100);
    EXPECT_NE(lesson->patcher, nullptr);
    EXPECT_EQ(lesson->window, window);
    EXPECT_EQ(popup_step(), 1000);

    object_method(lesson->patcher, gensym("wclose"));
    kivtest::run_for(400);
    EXPECT_EQ(lesson->patcher, nullptr);
    EXPECT_EQ(lesson->window, nullptr);
    EXPECT_TRUE(lesson_getstatus(lesson, nullptr, &code));
    EXPECT_EQ(code, LESSON_COMPLETED);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
}
