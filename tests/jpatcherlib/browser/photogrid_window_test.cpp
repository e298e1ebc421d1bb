// The photo grid in a real, locked patcher window (the tests run themselves
// again under Xvfb), fed by a test controller with a folder of fixture
// pictures: two pictures of one name in two folders each show their own,
// presses reach the controller, a drawing shows its picture while a file
// that gives none shows the placeholder, and a long grid scrolled by a page
// paints only the cells it shows. With KIV_SCREENSHOTS set, the windows'
// pictures are written there as photogrid.png and photogrid-drawings.png
// (committed beside this file).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/browser/results_controller.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string document(const char *controller, const char *kind, double height)
{
    return std::string(R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 260.0, 260.0],
  "boxes": [
    {"box": {"kivclass": "photogrid", "patching_rect": [0.0, 0.0, 240.0, )") +
           std::to_string(height) + R"(], "id": "obj-1", "itemsize": 80, "kind": ")" + kind +
           R"(", "bgcolor": [0.15, 0.15, 0.15, 1.0], "imagebgcolor": [0.0, 0.0, 0.0, 1.0],
             "controllername": ")" +
           controller + R"("}}
  ], "lines": []}})";
}

// The window's grid, told to load its controller's results.
object *loading_grid(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("photogrid")) {
            object_method(jbox_get_object(b), gensym("refresh"));
            return jbox_get_object(b);
        }
    return nullptr;
}

// A picture of one colour, with a white band across its top quarter so a
// fitted thumbnail shows which way up it is.
void write_picture(const fs::path &file, t_jrgba colour, int width, int height)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            jgraphics_image_surface_set_pixel(s, x, y,
                                              y < height / 4 ? t_jrgba{1, 1, 1, 1} : colour);
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompotentialpathname(file.c_str(), &folder, name) == 0) {
        EXPECT_EQ(jgraphics_image_surface_writepng(s, name, folder, 72), 0);
    }
    jgraphics_surface_destroy(s);
}

bool near(t_jrgba a, t_jrgba b)
{
    return std::abs(a.red - b.red) < 0.1 && std::abs(a.green - b.green) < 0.1 &&
           std::abs(a.blue - b.blue) < 0.1;
}

// Runs the window until the condition holds, for at most a minute.
template <class Condition> bool run_until(Condition done)
{
    for (int i = 0; i < 600 && !done(); i++)
        kivtest::run_for(100);
    return done();
}

TEST(PhotoGridWindow, SameNamedPicturesInTwoFoldersShowTheirOwn)
{
    if (!kivtest::with_display())
        return;
    kivtest::TempTree files;
    const struct {
        const char *folder, *name;
        t_jrgba colour;
    } pictures[] = {
        {"red", "same.png", {0.9, 0.1, 0.1, 1}},    {"blue", "same.png", {0.1, 0.2, 0.9, 1}},
        {"green", "other.png", {0.1, 0.8, 0.2, 1}}, {"more", "a.png", {0.9, 0.8, 0.1, 1}},
        {"more", "b.png", {0.6, 0.2, 0.7, 1}},      {"more", "c.png", {0.1, 0.7, 0.7, 1}},
    };
    symbol *name = gensym("kivtest_photogrid_pictures");
    kivtest::ResultsController *controller = kivtest::new_results_controller("results", name, 0);
    for (const auto &p : pictures) {
        const fs::path file = files.dir(p.folder) / p.name;
        write_picture(file, p.colour, 120, 90);
        kivtest::add_file_result(controller, file);
    }
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(document(name->name, "imagefile", 170).c_str());
    name->thing = nullptr;
    ASSERT_NE(window.view, nullptr);
    object *grid = loading_grid(window.patcher);
    ASSERT_NE(grid, nullptr);

    // Three columns of 80: item i at column i % 3, row i / 3; a point low
    // in each cell, under the white band.
    const t_rect area = {0, 0, 240, 170};
    auto colour_of_cell = [&](int i) {
        return kivtest::pixel_at(window.view, area, (i % 3) * 80 + 40, (i / 3) * 80 + 60);
    };
    ASSERT_TRUE(run_until([&] {
        for (int i = 0; i < 6; i++)
            if (!near(colour_of_cell(i), pictures[i].colour))
                return false;
        return true;
    })) << "every cell shows its own picture; cell 1 shows red "
        << colour_of_cell(1).red << ", blue " << colour_of_cell(1).blue;
    EXPECT_GT(kivtest::pixel_at(window.view, area, 120, 8).red, 0.9)
        << "the picture's top band stays at the top of its cell";
    EXPECT_GE(photogrid_probe(grid, "thumbnails", 0), 6);

    controller->heard->clear();
    patcherview_mouseevent(window.view, "down", 120, 40, 0, 1);
    patcherview_mouseevent(window.view, "up", 120, 40, 0, 1);
    patcherview_mouseevent(window.view, "down", 120, 40, 0, 2);
    patcherview_mouseevent(window.view, "up", 120, 40, 0, 2);
    kivtest::run_for(150);
    EXPECT_EQ(*controller->heard, (std::vector<std::string>{"itemselected 1", "itemdblclick 1"}));
    kivtest::save_view_png(window.view, area, "photogrid.png");
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    object_free(controller);
}

TEST(PhotoGridWindow, DrawingsShowTheirPictureAndUnreadableFilesThePlaceholder)
{
    if (!kivtest::with_display())
        return;
    kivtest::TempTree files;
    const fs::path folder = files.dir("drawings");
    // A green drawing, smaller than its cell, with a white band across its
    // top quarter; then a drawing cut short and a picture of garbage bytes.
    const struct {
        const char *name, *content;
        bool picture;
    } cases[] = {
        {"leaf.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">)"
         R"(<rect x="0" y="0" width="20" height="20" fill="#1acc33"/>)"
         R"(<rect x="0" y="0" width="20" height="5" fill="#ffffff"/></svg>)",
         true},
        {"cut.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><rect x=)",
         false},
        {"noise.png", "\x89PNG\r\n\x1a\nnot a picture at all", false},
    };
    symbol *name = gensym("kivtest_photogrid_drawings");
    kivtest::ResultsController *controller = kivtest::new_results_controller("results", name, 0);
    for (const auto &c : cases) {
        std::ofstream(folder / c.name, std::ios::binary) << c.content;
        kivtest::add_file_result(controller, folder / c.name);
    }
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(document(name->name, "imagefile", 90).c_str());
    name->thing = nullptr;
    ASSERT_NE(window.view, nullptr);
    object *grid = loading_grid(window.patcher);
    ASSERT_NE(grid, nullptr);

    // A point low at the left of each cell lies off the placeholder's mark
    // and the name under it, where a cell without picture shows its black
    // picture background.
    const t_rect area = {0, 0, 240, 90};
    auto at = [&](int i, int x, int y) {
        return kivtest::pixel_at(window.view, area, i * 80 + x, y);
    };
    const t_jrgba green = {0.1, 0.8, 0.2, 1}, black = {0, 0, 0, 1};
    const long before = photogrid_probe(grid, "thumbnails", 0);
    ASSERT_TRUE(run_until([&] { return photogrid_probe(grid, "thumbnails", 0) >= before + 3; }));
    ASSERT_TRUE(run_until([&] {
        for (int i = 0; i < 3; i++)
            if (!near(at(i, 8, 60), cases[i].picture ? green : black))
                return false;
        return true;
    })) << "leaf shows green "
        << at(0, 8, 60).green << "; cut shows " << at(1, 8, 60).green << "; noise shows "
        << at(2, 8, 60).green;
    EXPECT_GT(at(0, 40, 8).blue, 0.9) << "the drawing's white band is at the top of its cell";
    kivtest::save_view_png(window.view, area, "photogrid-drawings.png");
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    object_free(controller);
}

TEST(PhotoGridWindow, AScrolledPagePaintsOnlyTheCellsShown)
{
    if (!kivtest::with_display())
        return;
    kivtest::TempTree files;
    symbol *name = gensym("kivtest_photogrid_long");
    kivtest::ResultsController *controller = kivtest::new_results_controller("results", name, 0);
    const fs::path folder = files.dir("long");
    constexpr int kItems = 2000;
    for (int i = 0; i < kItems; i++) {
        const fs::path file = folder / ("item" + std::to_string(i) + ".png");
        std::ofstream{file};
        kivtest::add_file_result(controller, file);
    }
    // Cells without pictures show their texts, made for each question here:
    // the grid must free them (the leak check would fail the run otherwise).
    controller->freeable = true;
    kivtest::LockedWindow window(document(name->name, "none", 240).c_str());
    name->thing = nullptr;
    ASSERT_NE(window.view, nullptr);
    object *grid = loading_grid(window.patcher);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(run_until([&] { return photogrid_probe(grid, "items", 0) == kItems; }))
        << photogrid_probe(grid, "items", 0) << " items loaded";
    kivtest::run_for(200);

    // A page is three rows of three cells; the rows either side may be
    // touched too, never the rest of the 2,000.
    const long before = photogrid_probe(grid, "paints", 0);
    photogrid_probe(grid, "scroll", 240);
    kivtest::run_for(300);
    const long painted = photogrid_probe(grid, "paints", 0) - before;
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, 15) << "cells painted for one page";
    window.close();
    object_free(controller);
}

}  // namespace
