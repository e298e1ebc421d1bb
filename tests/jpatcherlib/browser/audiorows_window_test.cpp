// The audio browser's rows in a real patcher window (the tests run
// themselves again under Xvfb): each row carries a play circle made by the
// interface layer; a press on it plays the row's file on the sound device
// and the circle shows the file's progress; the rows and their circles may
// go while the file still plays without the player reaching a freed circle.
// With KIV_SCREENSHOTS set, the panel's picture is written there as
// audiorows.png (committed beside this file).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/wave_file.h"

#include "kiv/categoryowner.h"
#include "kiv/filedb.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherbrowser.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 420.0, 420.0],
  "boxes": [], "lines": []}})";

long circle(const char *what, std::string *id = nullptr)
{
    char text[256] = "";
    long answer = playcircle_probe(what, 0, text, sizeof text);
    if (id)
        *id = text;
    return answer;
}

object *audio_owner()
{
    object *o = nullptr;
    categoryowner_get(gensym("browser_audio"), gensym("box"), &o);
    return o;
}

}  // namespace

TEST(AudioBrowserRows, APressOnARowsCirclePlaysItsFileAndTheRowsMayGoWhileItPlays)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    db_init();
    kivtest::TempTree tree;
    // Eight seconds of silence, inside the duration slider's first range
    // and still playing when the progress is read.
    tree.file("tone.wav", kivtest::silent_wave_file(352800, 1));
    char folder[KIV_PATH_MAX] = "";
    path_topathname(tree.id(), "", folder);
    std::string where = folder;
    if (!where.empty() && where.back() == '/')
        where.pop_back();
    auto *db = (object *)kivdb_getdb();
    ASSERT_NE(db, nullptr);
    const std::string sql = "INSERT INTO _things (_name, _filename, _kind, _path, _status) VALUES "
                            "('tone', 'tone.wav', 'audiofile', '" +
                            where + "', '')";
    ASSERT_EQ(db_query_direct(db, nullptr, sql.c_str()), 0) << sql;

    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browser_audio")), 1);
    object *panel = patcherbrowser_findforview(window.view);
    ASSERT_NE(panel, nullptr);
    kivtest::run_for(600);

    ASSERT_EQ(circle("count"), 1);
    std::string id;
    EXPECT_EQ(circle("playing", &id), 0);
    EXPECT_EQ(id, "tone.wav");

    EXPECT_EQ(circle("press"), 1);
    for (int i = 0; i < 100 && circle("progress") <= 0; ++i)
        kivtest::run_for(100);
    EXPECT_GT(circle("progress"), 0);
    EXPECT_LT(circle("progress"), 1000);
    kivtest::save_view_png(patcherbrowser_popupprobe(panel), {0, 0, 400, 300}, "audiorows.png");

    // The panel goes with its rows while the file plays; the player keeps
    // reporting its position to a circle that is no more.
    EXPECT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browser_audio")), 0);
    kivtest::run_for(800);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr);
    EXPECT_EQ(circle("count"), 0);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    object_method(audio_owner(), gensym("close"));
}
