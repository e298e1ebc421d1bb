// The save-as-template popup over a real, locked patcher window (the tests
// run themselves again under Xvfb): it opens proposing the patcher's name,
// Save keeps the typed name and the check box's default flag, Cancel and a
// click outside close it without saving, and a second toggle closes it.
// With KIV_SCREENSHOTS set, its picture is written there as
// saveastemplatewindow.png (committed beside this file).

#include "jpatcherlib/styles/locked_window_support.h"
#include "support/console_capture.h"

#include "kiv/attribute_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/saveastemplate.h"
#include "kiv/symbol.h"
#include "kiv/templates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 520.0, 360.0],
  "boxes": [], "lines": []}})";

fs::path user_templates()
{
    return fs::path(getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "Packages" / "Kiv" /
           "templates";
}

object *box_of_class(object *patcher, const char *name)
{
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym(name))
            return jbox_get_object(b);
    return nullptr;
}

// The popup view: the patcher's only view.
object *popup_view(object *owner)
{
    object *p = saveastemplatewindow_patcher(owner);
    return p ? jpatcher_get_firstview(p) : nullptr;
}

// Presses the box of the popup whose rectangle holds the point, the way the
// popup view hands a click to a box: its "mousedown", then its "mouseup".
void click(object *owner, double x, double y)
{
    object *patcher = saveastemplatewindow_patcher(owner);
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    ASSERT_NE(view, nullptr);
    object *hit = nullptr;
    t_rect r{}, hit_rect{};
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        jbox_get_rect_for_sym(b, gensym("patching_rect"), &r);
        const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        if (inside && (object_getmethod(jbox_get_object(b), gensym("mousedown")) ||
                       object_getmethod(jbox_get_object(b), gensym("mouseup")))) {
            hit = b;  // the topmost box under the point
            hit_rect = r;
        }
    }
    ASSERT_NE(hit, nullptr);
    using MouseFn = void (*)(object *, object *, t_pt, long);
    object *o = jbox_get_object(hit);
    const t_pt at = {x - hit_rect.x, y - hit_rect.y};
    for (const char *what : {"mousedown", "mouseup"})
        if (method m = object_getmethod(o, gensym(what)))
            reinterpret_cast<MouseFn>(reinterpret_cast<void (*)()>(m))(o, view, at, 0);
}

class SaveAsTemplateWindow : public ::testing::Test
{
protected:
    void SetUp() override { fs::remove_all(user_templates()); }
    void TearDown() override
    {
        fs::remove_all(user_templates());
        templates_setdefault(gensym("<none>"), gensym("box"));
    }
};

}  // namespace

TEST_F(SaveAsTemplateWindow, SavesUnderTheTypedNameWithTheDefaultFlag)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    ASSERT_EQ(saveastemplatewindow_toggle(window.view), 1);
    kivtest::run_for(700);
    object *popup = popup_view(window.view);
    ASSERT_NE(popup, nullptr);
    object *patcher = saveastemplatewindow_patcher(window.view);
    object *field = box_of_class(patcher, "searchentry");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(box_of_class(patcher, "radiogroup"), nullptr);

    const std::string file = kivtest::shot("saveastemplatewindow.png");
    t_rect area = {0, 0, 397, 121};
    if (t_jsurface *shown = patcherview_probe_image(popup, &area)) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0) {
            EXPECT_EQ(jgraphics_image_surface_writepng(shown, name, folder, 72), 0);
        }
        jgraphics_surface_destroy(shown);
    }

    // The field reports what the user typed; the check box is clicked on.
    object_notify(field, gensym("searchtext"), gensym("Pads"));
    click(window.view, 23, 54);
    click(window.view, 350, 93);  // Save
    kivtest::run_for(300);
    EXPECT_EQ(saveastemplatewindow_patcher(window.view), nullptr) << "Save closes it";
    EXPECT_TRUE(fs::exists(user_templates() / "Pads.kivpat"));
    EXPECT_EQ(templates_getdefault(gensym("box")), gensym("Pads"));
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
}

// Untouched, the proposed name is saved, and not as the default.
TEST_F(SaveAsTemplateWindow, SavesTheProposedNameWhenNothingWasTyped)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    char proposed[KIV_PATH_MAX];
    saveastemplate_proposedname(window.patcher, proposed, sizeof proposed);
    ASSERT_EQ(saveastemplatewindow_toggle(window.view), 1);
    kivtest::run_for(300);
    click(window.view, 350, 93);
    kivtest::run_for(300);
    EXPECT_TRUE(fs::exists(user_templates() / (std::string(proposed) + ".kivpat"))) << proposed;
    EXPECT_EQ(templates_getdefault(gensym("box")), gensym(""));
    window.close();
}

TEST_F(SaveAsTemplateWindow, CancelAClickOutsideAndASecondToggleCloseWithoutSaving)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    const struct {
        const char *label;
        void (*close)(object *owner);
    } cases[] = {
        {"Cancel", [](object *owner) { click(owner, 280, 93); }},
        {"a click outside",
         [](object *owner) {
             object *p = saveastemplatewindow_patcher(owner);
             object *v = p ? jpatcher_get_firstview(p) : nullptr;
             object *x = v ? (object *)object_attr_getobj(v, gensym("owner")) : nullptr;
             ASSERT_NE(x, nullptr);
             object_method(x, gensym("clickinscreen"));
         }},
        {"a second toggle",
         [](object *owner) { EXPECT_EQ(saveastemplatewindow_toggle(owner), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(saveastemplatewindow_toggle(window.view), 1);
        kivtest::run_for(200);
        c.close(window.view);
        kivtest::run_for(300);
        EXPECT_EQ(saveastemplatewindow_patcher(window.view), nullptr);
        EXPECT_FALSE(fs::exists(user_templates()) && !fs::is_empty(user_templates()));
    }
    // Open when its owner window closes: it goes with it.
    ASSERT_EQ(saveastemplatewindow_toggle(window.view), 1);
    kivtest::run_for(200);
    window.close();
}

// File > Save As Template...: the window's command opens the popup under
// its view and, given again, closes it.
TEST_F(SaveAsTemplateWindow, TheWindowsCommandTogglesIt)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    t_jwind *front = jwind_gettopwindow();
    ASSERT_NE(front, nullptr);
    object *owner = (object *)object_method(front, gensym("getowner"));
    ASSERT_NE(owner, nullptr);
    long ignored = 0;
    EXPECT_TRUE(object_method(owner, gensym("updatecommand"), gensym("saveastemplate"), &ignored));
    object_method_typed(owner, gensym("saveastemplate"), 0, nullptr, nullptr);
    kivtest::run_for(300);
    EXPECT_NE(saveastemplatewindow_patcher(window.view), nullptr);
    object_method_typed(owner, gensym("saveastemplate"), 0, nullptr, nullptr);
    kivtest::run_for(300);
    EXPECT_EQ(saveastemplatewindow_patcher(window.view), nullptr);
    window.close();
}
