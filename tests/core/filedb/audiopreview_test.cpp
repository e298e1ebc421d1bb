// The audio browser's preview player: the patcher it builds once, and how
// playing, switching files, the end of play and the position reach the
// row's play circle (here a recording stand-in for the interface layer's).

#include "support/temp_tree.h"
#include "support/wave_file.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/categoryowner.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern "C" long z_sysinit(long);

namespace {

// What the owner told its play circles, in order.
struct Circle {
    int id;
};
std::mutex g_lock;
std::vector<std::string> g_told;

void told(const std::string &what)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_told.push_back(what);
}

std::vector<std::string> told_so_far()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_told;
}

int g_made = 0;
Circle g_circles[8];
void *circle_make(object *) { return &g_circles[g_made++ % 8]; }
void circle_progress(void *c, double p)
{
    told("progress " + std::to_string(((Circle *)c)->id) + (p > 0 ? " >0" : " 0"));
}
void circle_reset(void *c) { told("reset " + std::to_string(((Circle *)c)->id)); }

object *audio_owner()
{
    object *o = nullptr;
    categoryowner_get(gensym("browser_audio"), gensym("box"), &o);
    return o;
}

void *make_circle(object *owner)
{
    void *c = nullptr;
    object_method(owner, gensym("createpreviewcomponent"), nullptr, &c);
    return c;
}

// The file's name in the form the path layer reads.
std::string kiv_name(const kivtest::TempTree &tree, const char *file)
{
    short path = tree.id();
    char name[KIV_PATH_MAX] = "";
    path_topathname(path, file, name);
    return name;
}

// Runs the scheduler and the main thread's queue until `done` holds
// (bounded by a count of polls, each of which runs every clock due in the
// next ten seconds).
template <typename F> bool pump_until(F done)
{
    for (int i = 0; i < 3000; ++i) {
        double now = clock_gettime_ms() + 10000;
        sched_takepoll(1, &now);
        sched_dequeue();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool has(const std::string &what)
{
    std::vector<std::string> t = told_so_far();
    return std::find(t.begin(), t.end(), what) != t.end();
}

class AudioPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        z_sysinit(0);
        for (int i = 0; i < 8; ++i)
            g_circles[i].id = i;
        g_made = 0;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_told.clear();
        }
        audioowner_hooksprobe(circle_make, circle_progress, circle_reset);
        owner = audio_owner();
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        object_method(owner, gensym("close"));
        audioowner_hooksprobe(nullptr, nullptr, nullptr);
    }
    object *owner = nullptr;
};

// Boxes: the player, output, sampler, number box and end-of-play object, in
// that order, with their cords; made once for the owner.
TEST_F(AudioPreview, PatcherHoldsThePlayerChain)
{
    void *first = make_circle(owner);
    EXPECT_NE(first, nullptr);
    object *patcher = audioowner_previewprobe(owner);
    ASSERT_NE(patcher, nullptr);
    EXPECT_EQ(object_attr_getsym(patcher, gensym("title")), gensym("preview"));
    std::vector<object *> boxes;
    std::vector<std::string> classes, texts;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        boxes.push_back(b);
        classes.push_back(object_classname(jbox_get_object(b))->name);
        const char *text = jbox_get_text(b);
        texts.push_back(text ? text : "");
    }
    EXPECT_EQ(classes,
              (std::vector<std::string>{"sfplay~", "dac~", "snapshot~", "flonum", "bbbang"}));
    EXPECT_EQ(texts[0], "sfplay~ 2 120000 1");
    EXPECT_EQ(texts[2], "snapshot~ 200");
    using Cord = std::tuple<long, long, long, long>;
    auto index = [&](object *b) {
        return (long)(std::find(boxes.begin(), boxes.end(), b) - boxes.begin());
    };
    std::vector<Cord> cords;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        cords.emplace_back(index(jpatchline_get_box1(l)), jpatchline_get_outletnum(l),
                           index(jpatchline_get_box2(l)), jpatchline_get_inletnum(l));
    std::sort(cords.begin(), cords.end());
    EXPECT_EQ(cords, (std::vector<Cord>{
                         {0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 2, 0}, {0, 3, 4, 0}, {2, 0, 3, 0}}));
    make_circle(owner);
    EXPECT_EQ(audioowner_previewprobe(owner), patcher);
}

// A playing file's position reaches its circle; starting another file
// resets the first circle, and the player's end notice from that switch
// does not clear the new file; the next end notice does.
TEST_F(AudioPreview, SwitchingFilesAndTheEndOfPlay)
{
    kivtest::TempTree tree;
    tree.file("a.wav",
              kivtest::silent_wave_file(1323000, 1));  // thirty seconds: still playing when checked
    tree.file("b.wav", kivtest::silent_wave_file(1323000, 1));
    void *a = make_circle(owner), *b = make_circle(owner);
    ASSERT_TRUE(a && b && a != b);
    object_method(owner, gensym("resume"), gensym(kiv_name(tree, "a.wav").c_str()), a);
    // The device plays it; the sampler's position comes back as progress.
    ASSERT_TRUE(pump_until([] { return has("progress 0 >0"); }));

    object_method(owner, gensym("resume"), gensym(kiv_name(tree, "b.wav").c_str()), b);
    EXPECT_TRUE(has("reset 0"));
    object *patcher = audioowner_previewprobe(owner);
    object *end = nullptr;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (object_classname(jbox_get_object(box)) == gensym("bbbang"))
            end = jbox_get_object(box);
    ASSERT_NE(end, nullptr);
    object_method(end, gensym("bang"));  // the end of the file switched away from
    ASSERT_TRUE(pump_until([] { return has("progress 1 >0") || has("progress 1 0"); }));
    EXPECT_FALSE(has("reset 1"));
    object_method(end, gensym("bang"));  // the new file's own end
    EXPECT_TRUE(pump_until([] { return has("reset 1"); }));
}

}  // namespace
