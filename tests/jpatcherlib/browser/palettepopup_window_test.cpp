// The palette popup over a real patcher window (the tests run themselves
// again under Xvfb): it opens from a definition on the search path, shows
// tabs for several categories, releasing the mouse on an icon makes a box of
// that class in the window's patcher, hovering names the class, and once
// dismissed the popup frees itself. Definitions with more than six
// categories and a remembered tab past a popup's own tabs stay in bounds.

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/palettepopup.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 500.0, 300.0],
  "boxes": [], "lines": []}})";

std::vector<symbol *> box_classes(object *patcher)
{
    std::vector<symbol *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(jbox_get_kivclass(b));
    return out;
}

struct PalettePopupWindow : ::testing::Test {
    void SetUp() override
    {
        if (!kivtest::with_display())
            GTEST_SKIP() << "needs a display";
        window = std::make_unique<kivtest::LockedWindow>(kPatch);
        ASSERT_NE(window->view, nullptr);
        folder = window->dir.dir("palettes");
    }
    void TearDown() override
    {
        if (window)
            window->close();
    }
    // A definition of categories, each given as its class names.
    symbol *write(const std::string &file, const std::vector<std::vector<std::string>> &cats)
    {
        std::string json = R"({"categories": [)";
        for (size_t i = 0; i < cats.size(); i++) {
            json += std::string(i ? "," : "") + R"({"name": "Tab)" + std::to_string(i) +
                    R"(", "color": [0.9, 0.6, 0.2, 1.0], "primary_classes": [)";
            for (size_t j = 0; j < cats[i].size(); j++)
                json += std::string(j ? "," : "") + "\"" + cats[i][j] + "\"";
            json += "]}";
        }
        std::ofstream(folder / file) << json << "]}";
        return gensym((folder / file).c_str());
    }

    std::unique_ptr<kivtest::LockedWindow> window;
    std::filesystem::path folder;
};

TEST_F(PalettePopupWindow, ReleasingOnAnIconMakesThatBoxAndADismissedPopupIsFreed)
{
    symbol *file = write("pickpalette.json", {{"slider", "flonum", "comment"}, {"panel"}});
    ASSERT_EQ(palettepopup_open(window->view, gensym("pick"), file), 1);
    kivtest::run_for(300);
    EXPECT_EQ(palettepopup_probe("live", 0), 1);
    EXPECT_EQ(palettepopup_probe("categories", 0), 2);
    EXPECT_EQ(palettepopup_probe("width", 0), 240);
    EXPECT_EQ(palettepopup_probe("height", 0), 114);
    EXPECT_EQ(palettepopup_probe("icony", 0), 45) << "icons sit under the tabs";

    palettepopup_probe("mouseenter", 0);
    char title[256] = "";
    palettepopup_textprobe("title", title, sizeof title);
    EXPECT_EQ(std::string(title).rfind("slider", 0), 0u) << title;

    if (object *popupview = palettepopup_viewprobe())
        kivtest::save_view_png(popupview, {0, 0, 240, 114}, "palettepopup.png");

    ASSERT_EQ(palettepopup_probe("mouseup", 0), 0);
    ASSERT_EQ(palettepopup_probe("mouseup", 2), 0);
    EXPECT_EQ(box_classes(window->patcher),
              (std::vector<symbol *>{gensym("slider"), gensym("comment")}));

    palettepopup_probe("hide", 0);
    // The click that dismissed it would reach its button too: no reopening. Asked
    // at once, so that a slow machine's message loop below cannot outlast the guard.
    EXPECT_EQ(palettepopup_open(window->view, gensym("pick"), file), 0);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("live", 0), 0) << "the dismissed popup is freed";
}

TEST_F(PalettePopupWindow, TabsSwitchTheIconsAndStayInBoundsOfTheDefinition)
{
    const std::vector<std::vector<std::string>> eight(8, {"slider", "panel"});
    symbol *file = write("manypalette.json", eight);
    ASSERT_EQ(palettepopup_open(window->view, gensym("many"), file), 1);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("categories", 0), 6) << "a seventh tab has no room";
    EXPECT_EQ(palettepopup_probe("select", 5), 5);
    EXPECT_EQ(palettepopup_probe("offscreen", 0), 10) << "the other tabs' icons are parked";
    EXPECT_GE(palettepopup_probe("iconx", 0), 0);
    palettepopup_probe("hide", 0);
    kivtest::run_for(200);

    // Tab 5 is remembered; a popup of two tabs opens on its first.
    symbol *two = write("twopalette.json", {{"slider"}, {"panel", "comment"}});
    ASSERT_EQ(palettepopup_open(window->view, gensym("two"), two), 1);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("current", 0), 0);
    EXPECT_EQ(palettepopup_probe("select", 1), 1);
    palettepopup_probe("hide", 0);
    kivtest::run_for(200);

    // Tab 1 is remembered now, and this popup has it.
    ASSERT_EQ(palettepopup_open(window->view, gensym("many"), file), 1);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("current", 0), 1);
    palettepopup_probe("hide", 0);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("live", 0), 0);
}

// Entries of "categories" that are not dictionaries (a nested list, a
// number, a string) make no tab; the well-formed one still does.
TEST_F(PalettePopupWindow, CategoriesThatAreNotDictionariesAreLeftOut)
{
    std::ofstream(folder / "oddpalette.json")
        << R"({"categories": [[{"name": "Nested", "primary_classes": ["slider"]}], [1, 2], 3,
             "panel", {"name": "Tab0", "primary_classes": ["slider", "panel"]}]})";
    symbol *file = gensym((folder / "oddpalette.json").c_str());
    ASSERT_EQ(palettepopup_open(window->view, gensym("odd"), file), 1);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("categories", 0), 1);
    palettepopup_probe("hide", 0);
    kivtest::run_for(200);
    EXPECT_EQ(palettepopup_probe("live", 0), 0);
}

TEST_F(PalettePopupWindow, AMissingDefinitionOpensNothing)
{
    EXPECT_EQ(palettepopup_open(window->view, gensym("none"), gensym("nosuchpalette.json")), 0);
    EXPECT_EQ(palettepopup_probe("live", 0), 0);
}

}  // namespace
