// Typing into boxes of a real patcher window with real key presses and
// clicks (the X server's test extension; the tests run themselves again
// under Xvfb): every key of a name typed at a normal pace reaches the box
// while the completion list is open, also after the list's look changed;
// Escape, Return, Tab and a click outside end the edit with the typed text;
// a double-click, Return or a typed key opens an object box and a message
// box for typing; "n" makes a box under the pointer even right after a
// quick move.

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/patcherview.h"
#include "support/console_capture.h"

#include "jpatcherlib/view/headless_view.h"
#include "jpatcherlib/view/editaids_support.h"
#include "jpatcherlib/view/keys_support.h"
#include "jpatcherlib/view/window_support.h"
#include "jpatcherlib/view/xinput_support.h"

#include "jpatcherlib/display_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kivtest;

// "3" into "+ 1" into "print sum".
const char *kPatcher =
    R"({"patcher": {"rect": [80.0, 80.0, 420.0, 300.0], "locked": 0, "boxes": [)"
    R"({"box": {"kivclass": "message", "id": "msg", "text": "3", "patching_rect": [200.0, 20.0, 50.0, 22.0]}},)"
    R"({"box": {"kivclass": "newobj", "id": "plus", "text": "+ 1", "patching_rect": [40.0, 60.0, 60.0, 22.0]}},)"
    R"({"box": {"kivclass": "newobj", "id": "print", "text": "print sum", "patching_rect": [40.0, 150.0, 80.0, 22.0]}}],)"
    R"( "lines": [{"patchline": {"source": ["msg", 0], "destination": ["plus", 0]}},)"
    R"( {"patchline": {"source": ["plus", 0], "destination": ["print", 0]}}]}})";

class TypingWindow
{
public:
    bool open(const char *file)
    {
        kivapplication_init();
        define_new_box_keys();
        const char *tmp = std::getenv("TMPDIR");
        const std::filesystem::path path = std::filesystem::path(tmp ? tmp : "/tmp") / file;
        std::ofstream(path) << kPatcher;
        patcher = open_window_file(path);
        if (!patcher)
            return false;
        run_for(400);
        view = jpatcher_get_firstview(patcher);
        if (!view || !input.ok())
            return false;
        // The keyboard goes where the pointer is, and the window is asked
        // for it: a click on the empty canvas.
        clickAt(330, 250);
        return true;
    }
    ~TypingWindow()
    {
        if (patcher) {
            jpatcher_markclean(patcher);
            object_method(patcher, gensym("wclose"));
            run_for(100);
        }
    }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    std::string text(const char *id)
    {
        const char *t = box(id) ? jbox_get_text(box(id)) : nullptr;
        return t ? t : "(none)";
    }
    void clickAt(double cx, double cy, int count = 1)
    {
        long sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
        input.click(sx, sy, count);
    }
    // A click inside a box, clear of its inlets and outlets.
    void clickBox(const char *id, int count = 1)
    {
        t_rect r{};
        jbox_get_patching_rect(box(id), &r);
        clickAt(r.x + r.width / 2, r.y + r.height / 2, count);
    }
    // A new object box under the pointer, from the "n" key.
    void newBox(double cx, double cy)
    {
        long sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
        input.moveTo(sx, sy);
        input.key("n");
    }
    std::vector<object *> selected() { return view_selectedboxes(view); }
    // Runs the application until the check holds (the input is handled in
    // its own time on a busy machine), for at most a few seconds.
    template <typename F> bool until(F check)
    {
        for (int i = 0; i < 250; i++) {
            if (check())
                return true;
            run_for(20);
        }
        return check();
    }
    bool editing() { return completion() != "edit=0\n"; }
    std::string completion() { return probe(view, "completion"); }
    // The newest box of the patcher (a new one goes last).
    object *newest()
    {
        object *last = nullptr;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            last = b;
        return last;
    }

    XInput input;
    object *patcher = nullptr;
    object *view = nullptr;
};

TEST(TypingWindow, EveryKeyOfANameTypedWithTheListOpenReachesTheBox)
{
    if (!with_display())
        return;
    TypingWindow w;
    ASSERT_TRUE(w.open("typing_keys.kivpat"));
    w.newBox(250, 200);
    w.input.type("pr");
    ASSERT_TRUE(w.until([&] { return field(w.completion(), "list") == "1"; }))
        << "the list is open while typing: " << w.completion();
    std::string shown = w.completion();
    EXPECT_EQ(field(shown, "keepskeys"), "1") << shown;
    EXPECT_EQ(field(shown, "focus"), "1") << shown;
    // A look change puts the list's window on the desktop anew: it stays a
    // window that takes no keys.
    EXPECT_EQ(probe(w.view, "completionlook"), "changed\n");
    run_for(100);
    shown = w.completion();
    EXPECT_EQ(field(shown, "keepskeys"), "1") << shown;
    w.input.type("int sum");
    EXPECT_TRUE(w.until([&] { return field(w.completion(), "text") == "print sum"; }))
        << "every key reached the box: " << w.completion();
    shown = w.completion();
    EXPECT_EQ(field(shown, "focus"), "1") << shown;
    w.input.key("Return");
    EXPECT_TRUE(w.until([&] { return !w.editing(); }));
    object *made = w.newest();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(jbox_get_text(made), "print sum");
    EXPECT_EQ(w.selected(), std::vector<object *>{made}) << "Return leaves the box selected";
}

// "n" pressed straight after a quick move, before the move's events are
// handled, still puts the box under the pointer, not at the click before
// the move. Each click is away from the one before it: two quick clicks at
// one place are a double-click, which makes a box there for typing and
// takes the "n" as its first letter.
TEST(TypingWindow, NPressedRightAfterAQuickMovePutsTheBoxUnderThePointer)
{
    if (!with_display())
        return;
    TypingWindow w;
    ASSERT_TRUE(w.open("typing_flick.kivpat"));
    struct Case {
        double clickX, clickY, x, y;
    };
    for (const Case &c : std::vector<Case>{{300, 230, 150, 100}, {150, 220, 280, 120}}) {
        SCOPED_TRACE(testing::Message()
                     << "click " << c.clickX << " " << c.clickY << ", n at " << c.x << " " << c.y);
        w.clickAt(c.clickX, c.clickY);
        long sx = 0, sy = 0;
        patcherview_canvas_to_screen(w.view, c.x, c.y, &sx, &sy);
        w.input.flick(sx, sy);
        w.input.key("n");
        ASSERT_TRUE(w.until([&] { return w.editing(); })) << "a new box open for typing";
        t_rect r{};
        jbox_get_patching_rect(w.newest(), &r);
        EXPECT_NEAR(r.x, c.x, 1.0);
        EXPECT_NEAR(r.y, c.y, 1.0);
    }
}

// Each way of ending an edit keeps what was typed; Escape closes an open
// list first; Tab with the list open takes the suggestion and goes on.
TEST(TypingWindow, EscapeReturnTabAndAClickOutsideEndTheEditWithTheTypedText)
{
    if (!with_display())
        return;
    struct Case {
        const char *what;
        const char *typed;
        std::vector<const char *> keys;  // then, "click" clicks the empty canvas
        const char *made;
        bool selected;
    };
    const std::vector<Case> cases = {
        {"Return", "+ 5", {"Return"}, "+ 5", true},
        {"Tab", "+ 5", {"Tab"}, "+ 5", false},
        {"a click outside", "+ 5", {"click"}, "+ 5", false},
        {"Escape", "+ 5", {"Escape"}, "+ 5", false},
        {"Escape closes the list, a second ends", "pri", {"Escape", "Escape"}, "print", false},
        {"Tab takes the suggestion, Return ends",
         "pri",
         {"Tab", "space", "a", "Return"},
         "print a",
         true},
    };
    TypingWindow w;
    ASSERT_TRUE(w.open("typing_ends.kivpat"));
    double y = 90;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.newBox(150, y);
        w.input.type(c.typed);
        ASSERT_TRUE(w.until([&] { return field(w.completion(), "text") != ""; })) << w.completion();
        for (size_t i = 0; i < c.keys.size(); i++) {
            if (std::string(c.keys[i]) == "click") {
                w.clickAt(330, 30);
                continue;
            }
            if (i + 1 < c.keys.size()) {
                EXPECT_TRUE(w.editing()) << "still typing before " << c.keys[i];
            }
            w.input.key(c.keys[i]);
            if (i == 0 && c.keys.size() > 1 && std::string(c.keys[0]) == "Escape") {
                EXPECT_TRUE(w.until([&] { return field(w.completion(), "list") == "0"; }))
                    << w.completion();
            }
        }
        EXPECT_TRUE(w.until([&] { return !w.editing(); })) << "the edit ended";
        object *made = w.newest();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(jbox_get_text(made), c.made);
        EXPECT_EQ(w.selected() == std::vector<object *>{made}, c.selected);
        y += 25;
    }
}

// A double-click, Return on the selected box, or (with "Typing Edits
// Selected Box" on) a key typed on it opens its text; what is typed replaces
// it (the whole text is selected when the edit opens).
TEST(TypingWindow, ObjectAndMessageBoxesOpenForTypingOnDoubleClickReturnAndTyping)
{
    if (!with_display())
        return;
    enum Opening { doubleClick, returnKey, typing };
    struct Case {
        const char *id;
        Opening opening;
        const char *typed;
    };
    const std::vector<Case> cases = {
        {"msg", doubleClick, "4"},  {"plus", doubleClick, "+ 2"}, {"msg", returnKey, "6"},
        {"plus", returnKey, "+ 7"}, {"msg", typing, "5"},         {"plus", typing, "+ 8"},
    };
    TypingWindow w;
    ASSERT_TRUE(w.open("typing_open.kivpat"));
    atom on, off;
    atom_setlong(&on, 1);
    atom_setlong(&off, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.typed);
        w.clickAt(330, 250);
        ASSERT_TRUE(w.until([&] { return w.selected().empty(); }));
        std::string rest = c.typed;
        if (c.opening == doubleClick) {
            w.clickBox(c.id, 2);
        } else {
            w.clickBox(c.id);
            ASSERT_TRUE(
                w.until([&] { return w.selected() == std::vector<object *>{w.box(c.id)}; }));
            send_kiv("autoboxedit", {c.opening == typing ? on : off});
            if (c.opening == returnKey) {
                w.input.key("Return");
            } else {
                w.input.type(rest.substr(0, 1));
                rest = rest.substr(1);
            }
            send_kiv("autoboxedit", {off});
        }
        ASSERT_TRUE(w.until([&] { return w.editing(); })) << "the box is open for typing";
        w.input.type(rest);
        w.input.key("Return");
        EXPECT_TRUE(w.until([&] { return !w.editing(); }));
        EXPECT_EQ(w.text(c.id), c.typed);
    }
    // The message typed is the one it sends: locked, a click on it prints
    // 5 + 8 through the cords.
    w.clickAt(330, 250);
    object_method(w.view, gensym("lock"));
    run_for(100);
    ConsoleCapture console;
    w.clickBox("msg");
    EXPECT_TRUE(w.until([&] {
        for (const ConsoleLine &line : console.lines())
            if (line.source == "sum" && line.text == "13")
                return true;
        return false;
    }));
    object_method(w.view, gensym("lock"));
}

}  // namespace
