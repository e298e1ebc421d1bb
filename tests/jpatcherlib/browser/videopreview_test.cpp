// The Videos category's pictures, read with the movie decoder: each movie's
// thumbnail is the frame a fifth into it, kept in the cache folder under a
// name of its full path (two movies of one name in two folders show their
// own pictures); a file that is no movie gives none; a preview asks its grid
// to repaint while it plays, forgets a grid freed meanwhile, and once the
// movie has ended the cell shows the thumbnail again. The fixtures are 32 x
// 24: colours.mp4 red for its first quarter second, blue.mp4 blue throughout.

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/kivcache.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kMovies = fs::path(KIV_TEST_DATA) / "movie";

object *video_owner()
{
    object *o = nullptr;
    categoryowner_get(gensym("browser_video"), gensym("box"), &o);
    return o;
}

short folder_of(const fs::path &native)
{
    short path = 0;
    EXPECT_EQ(path_fromnativefolder(native.c_str(), &path), 0);
    return path;
}

t_jsurface *picture(object *owner, long index, const char *file, short path)
{
    t_jsurface *s = nullptr;
    object_method(owner, gensym("supplyimage"), (void *)(intptr_t)index, (void *)file,
                  (void *)(intptr_t)path, &s);
    return s;
}

// 'R', 'B' or '?' for the middle of the picture; the picture is destroyed.
char middle(t_jsurface *s)
{
    if (!s)
        return '-';
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, jgraphics_image_surface_get_width(s) / 2,
                                      jgraphics_image_surface_get_height(s) / 2, &c);
    jgraphics_surface_destroy(s);
    if (c.red > 0.7 && c.green < 0.3 && c.blue < 0.3)
        return 'R';
    if (c.red < 0.3 && c.green < 0.3 && c.blue > 0.7)
        return 'B';
    return '?';
}

fs::path cached(const char *file, short path)
{
    char name[KIV_PATH_MAX], native[KIV_PATH_MAX];
    videopreview_thumbnailprobe(file, path, name, sizeof name);
    path_toabsolutesystempath(kivcache_getpath(), name, native);
    return native;
}

// A grid that counts the repaints a preview asks of it.
struct t_countinggrid {
    object ob;
    long refreshes;
};
kivclass *g_grid = nullptr;

void grid_refresh(t_countinggrid *x) { x->refreshes++; }

object *counting_grid()
{
    if (!g_grid) {
        g_grid = class_new("videopreview_testgrid",
                           kivtest::as_method(+[]() -> void * { return object_alloc(g_grid); }),
                           nullptr, sizeof(t_countinggrid), nullptr, 0);
        class_addmethod(g_grid, kivtest::as_method(grid_refresh), "refreshpreview", ATOM_CANT, 0);
        class_register(gensym("nobox"), g_grid);
    }
    return (object *)object_new(gensym("nobox"), gensym("videopreview_testgrid"));
}

}  // namespace

TEST(VideoPictures, ThumbnailsAreTheirOwnMoviesFramesKeptByFullPath)
{
    kivtest::TempTree tree;
    fs::copy_file(kMovies / "colours.mp4", tree.dir("red") / "clip.mp4");
    fs::copy_file(kMovies / "blue.mp4", tree.dir("blue") / "clip.mp4");
    tree.file("text/clip.mp4", "not a movie");
    const short red = folder_of(tree.dir("red")), blue = folder_of(tree.dir("blue")),
                text = folder_of(tree.dir("text"));
    object *owner = video_owner();
    ASSERT_NE(owner, nullptr);

    t_jsurface *first = picture(owner, 0, "clip.mp4", red);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(first), 32) << "small movies keep their size";
    EXPECT_EQ(middle(first), 'R');
    EXPECT_EQ(middle(picture(owner, 1, "clip.mp4", blue)), 'B');
    ASSERT_NE(cached("clip.mp4", red), cached("clip.mp4", blue));
    EXPECT_TRUE(fs::exists(cached("clip.mp4", red)));
    EXPECT_TRUE(fs::exists(cached("clip.mp4", blue)));
    // Read again, from the cache.
    EXPECT_EQ(middle(picture(owner, 0, "clip.mp4", red)), 'R');

    EXPECT_EQ(picture(owner, 2, "clip.mp4", text), nullptr);
    EXPECT_FALSE(fs::exists(cached("clip.mp4", text)));
    for (short p : {red, blue})
        fs::remove(cached("clip.mp4", p));
}

TEST(VideoPictures, APreviewRepaintsItsGridForgetsAFreedOneAndEnds)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::TempTree tree;
    fs::copy_file(kMovies / "colours.mp4", tree.dir("m") / "clip.mp4");
    const short folder = folder_of(tree.dir("m"));
    object *owner = video_owner();
    ASSERT_NE(owner, nullptr);
    object *grid = counting_grid();
    ASSERT_NE(grid, nullptr);

    auto play = [&](object *to) {
        object_method(owner, gensym("playpreview"), to, (void *)(intptr_t)4, (void *)"clip.mp4",
                      (void *)(intptr_t)folder, (void *)(intptr_t)1);
    };
    play(grid);
    for (int i = 0; i < 100 && ((t_countinggrid *)grid)->refreshes == 0; i++)
        kivtest::run_for(20);
    EXPECT_GT(((t_countinggrid *)grid)->refreshes, 0);
    // Past the movie's end there is no frame, which ends the preview; the
    // cell shows its thumbnail again.
    kivtest::run_for(1100);
    EXPECT_EQ(picture(owner, 4, "clip.mp4", folder), nullptr);
    EXPECT_EQ(middle(picture(owner, 4, "clip.mp4", folder)), 'R');

    // Played again and its grid freed meanwhile: the preview's clock must
    // not reach it, and the preview ends with it.
    play(grid);
    object_free(grid);
    kivtest::run_for(200);
    EXPECT_EQ(middle(picture(owner, 4, "clip.mp4", folder)), 'R');
    fs::remove(cached("clip.mp4", folder));
}
