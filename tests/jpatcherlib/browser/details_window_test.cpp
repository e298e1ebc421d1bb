// The description panel in a real, locked patcher window (the tests run
// themselves again under Xvfb): the defaults without a name and no links,
// a shown name with its links, back to the defaults for an empty "show",
// and a colour change repainting. With KIV_SCREENSHOTS set, the window's
// picture is written there as details.png (committed beside this file).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 260.0, 140.0],
  "boxes": [
    {"box": {"kivclass": "details", "patching_rect": [0.0, 0.0, 240.0, 120.0], "id": "obj-1",
             "deftitle": "inspector", "defdigest": "attributes",
             "defdesc": "Select an attribute to see a description.",
             "button1": ["makeone", "Create Attribute Message Box"],
             "button2": ["other", "More"],
             "bgcolor": [0.3, 0.1, 0.1, 1.0], "defaultbgcolor": [0.2, 0.2, 0.2, 1.0],
             "titlecolor": [1.0, 1.0, 1.0, 1.0], "defaulttitlecolor": [0.8, 0.8, 0.8, 1.0],
             "textcolor": [1.0, 1.0, 1.0, 1.0], "linkcolor": [0.2, 0.5, 1.0, 1.0]}}
  ], "lines": []}})";

symbol *shown_name(object *box)
{
    symbol *name = nullptr;
    object_method(box, gensym("getname"), &name);
    return name;
}

// Whether the link colour shows anywhere along the link row.
bool links_shown(object *view)
{
    const t_rect area = {0, 0, 240, 120};
    t_jsurface *shown = patcherview_probe_image(view, (t_rect *)&area);
    bool found = false;
    for (int y = 95; y < 115 && shown && !found; y++)
        for (int x = 5; x < 235 && !found; x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(shown, x, y, &c);
            found = c.blue > 0.8 && c.red < 0.4;
        }
    jgraphics_surface_destroy(shown);
    return found;
}

TEST(DetailsWindow, DefaultsWithoutANameAndLinksWithOne)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *box = jbox_get_object(jpatcher_get_firstobject(window.patcher));
    ASSERT_EQ(object_classname(box), gensym("details"));
    const t_rect area = {0, 0, 240, 120};
    auto background = [&] { return kivtest::pixel_at(window.view, area, 230, 60); };

    EXPECT_EQ(shown_name(box), gensym(""));
    EXPECT_NEAR(background().red, 0.2, 0.03) << "the defaults' background";
    EXPECT_FALSE(links_shown(window.view)) << "no links with the defaults";

    atom name;
    atom_setsym(&name, gensym("cycle~"));
    object_method_typed(box, gensym("show"), 1, &name, nullptr);
    kivtest::run_for(100);
    EXPECT_EQ(shown_name(box), gensym("cycle~"));
    EXPECT_NEAR(background().red, 0.3, 0.03) << "a name's background";
    EXPECT_TRUE(links_shown(window.view)) << "the links show with a name";
    kivtest::save_view_png(window.view, area, "details.png");

    object_method_typed(box, gensym("show"), 0, nullptr, nullptr);
    kivtest::run_for(100);
    EXPECT_EQ(shown_name(box), gensym(""));
    EXPECT_FALSE(links_shown(window.view)) << "an empty show hides the links again";

    atom green[4];
    const double rgba[4] = {0.1, 0.6, 0.1, 1.0};
    for (int i = 0; i < 4; i++)
        atom_setfloat(green + i, rgba[i]);
    object_attr_setvalueof(box, gensym("defaultbgcolor"), 4, green);
    kivtest::run_for(100);
    EXPECT_NEAR(background().green, 0.6, 0.03) << "a colour change repaints";
    window.close();
}

}  // namespace
