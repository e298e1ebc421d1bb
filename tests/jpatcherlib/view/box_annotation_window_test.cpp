// A box's annotation on a display (the test runs itself again under Xvfb):
// with the mouse over a box of a locked patcher window, the clue window
// shows the annotation under the box's class and scripting name, and it is
// empty again once the mouse leaves. With KIV_SCREENSHOTS set, the clue
// window is written there while it shows the annotation
// (box_annotation.png).

#include "kiv/attribute_access.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jclue.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "kiv/preferences.h"

#include "jpatcherlib/clue/clue_support.h"
#include "jpatcherlib/view/keys_support.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kivtest;

std::string shot(const char *name)
{
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const char *tmp = std::getenv("TMPDIR");
    return std::string(keep ? keep : tmp ? tmp : "/tmp") + "/" + name;
}

t_jwind *clue_window()
{
    for (long i = 0; i < jwind_getcount(); i++) {
        object *owner = (object *)object_method(jwind_getat(i), gensym("getowner"));
        symbol *title = owner ? object_attr_getsym(owner, gensym("title")) : nullptr;
        if (title && std::string(title->name) == "Clue")
            return jwind_getat(i);
    }
    return nullptr;
}

TEST(BoxAnnotationWindow, TheCluesShowAHoveredBoxsAnnotation)
{
    if (!with_display())
        return;
    kivapplication_init();
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp ? tmp : "/tmp") / "box_annotation_patcher.kivpat";
    std::ofstream(file)
        << R"({"patcher": {"rect": [80.0, 80.0, 320.0, 160.0], "locked": 1, "boxes": [)"
        << R"({"box": {"kivclass": "message", "id": "play", "text": "start",)"
        << R"( "varname": "player", "annotation": "plays the loop from its first beat",)"
        << R"( "patching_rect": [40.0, 40.0, 120.0, 22.0]}}], "lines": []}})";
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    object *patcher = fileload(name, folder);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    object *box = jpatcher_getboxfromid(patcher, gensym("play"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(box, nullptr);

    double io[1] = {0};
    ASSERT_EQ(patcherview_boxevents_probe(view, box, "mouse", io, 1, nullptr, 0), 1);
    EXPECT_EQ(io[0], 1);
    EXPECT_EQ(last_clue(), (LastClue{"message (player)", "plays the loop from its first beat", 1}));
    jclue_show();
    run_for(600);
    t_jwind *clue = clue_window();
    ASSERT_NE(clue, nullptr);
    EXPECT_STREQ(object_attr_getsym(jclue_getinstance(), gensym("text"))->name,
                 "plays the loop from its first beat");
    EXPECT_EQ(jwind_writeimage(clue, shot("box_annotation.png").c_str()), 0);

    io[0] = 1;
    patcherview_boxevents_probe(view, box, "mouse", io, 1, nullptr, 0);
    EXPECT_EQ(last_clue().text, "");
    EXPECT_STREQ(object_attr_getsym(jclue_getinstance(), gensym("text"))->name, "");
    jwind_close(clue);
    object_method(patcher, gensym("wclose"));
    run_for(200);
    preferences_setchar("cluewindow_startup", 0);
}

}  // namespace
