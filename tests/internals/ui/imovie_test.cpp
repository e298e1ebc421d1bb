// The movie player box: a movie's size and length known as soon as it is
// named, the picture of any position decoded off the main thread and shown,
// play state through pause, resume and seeking, the end stopping play, and
// names that are no movie refused with a console line. The test movies show
// red, green, blue and white for a quarter second each, 32 x 24 pixels.
// The picture is written to imovie_patcher.png beside this file when
// KIV_IMOVIE_PNG is set.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;

const std::string kMovies = std::string(KIV_TEST_DATA) + "/movie/";

std::string one_movie(const std::string &name)
{
    return std::string(R"({"patcher": {"rect": [0.0, 0.0, 200.0, 160.0], "locked": 1, )") +
           R"("boxes": [{"box": {"kivclass": "imovie", "id": "obj-1", )" +
           R"("patching_rect": [10.0, 10.0, 128.0, 96.0], "border": 0, "autofit": 1, )" +
           R"("name": ")" + name + R"("}}], "lines": []}})";
}

struct Movie {
    object *patcher;
    object *box;
    object *x;
    explicit Movie(const std::string &name)
        : patcher(kivtest::load_document(one_movie(name))),
          box(patcher ? jpatcher_getboxfromid(patcher, gensym("obj-1")) : nullptr),
          x(box ? jbox_get_object(box) : nullptr)
    {}
    ~Movie()
    {
        if (patcher)
            object_free(patcher);
    }
    double duration()
    {
        auto fn = reinterpret_cast<double (*)(object *)>(reinterpret_cast<void (*)()>(
            object_method_direct_getmethod(x, gensym("getdurationms"))));
        return fn ? fn(x) : -1.;
    }
    struct State {
        char playing;
        double position, ms;
    };
    State state()
    {
        State s{-1, -1., -1.};
        object_method(x, gensym("getplaystate"), &s.playing, &s.position, &s.ms);
        return s;
    }
    void settle() { object_method(x, gensym("waitidle")); }
};

// The colour of the middle of the movie's picture in the patcher.
char shown(object *patcher)
{
    object *view = kivtest::new_headless_view(patcher);
    t_rect area = {0, 0, 200, 160};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(shot, 74, 58, &c);
    jgraphics_surface_destroy(shot);
    object_free(view);
    auto high = [](double v) { return v > .75; };
    auto low = [](double v) { return v < .3; };
    if (high(c.red) && high(c.green) && high(c.blue))
        return 'W';
    if (high(c.red) && low(c.green) && low(c.blue))
        return 'R';
    if (low(c.red) && high(c.green) && low(c.blue))
        return 'G';
    if (low(c.red) && low(c.green) && high(c.blue))
        return 'B';
    return low(c.red) && low(c.green) && low(c.blue) ? 'K' : '?';
}

class ImovieMovies : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ImovieMovies, KnowsItsSizeAndLengthAndShowsThePictureOfAnyPosition)
{
    patcherwindow_init();
    Movie m(kMovies + GetParam());
    ASSERT_NE(m.x, nullptr);
    long count = 0;
    atom *dim = nullptr;
    ASSERT_EQ(object_attr_getvalueof(m.x, gensym("moviedim"), &count, &dim), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(dim), 32);
    EXPECT_EQ(atom_getlong(dim + 1), 24);
    sysmem_freeptr(dim);
    EXPECT_NEAR(m.duration(), 1000., 60.);
    const struct {
        double pos;
        char colour;
    } seeks[] = {{0.6, 'B'}, {0.1, 'R'}, {0.9, 'W'}, {0.35, 'G'}, {1.0, 'W'}, {0.0, 'R'}};
    for (const auto &s : seeks) {
        SCOPED_TRACE(s.pos);
        send(m.box, ("pos " + std::to_string(s.pos)).c_str());
        m.settle();
        EXPECT_EQ(shown(m.patcher), s.colour);
        const Movie::State st = m.state();
        EXPECT_EQ(st.playing, 0);
        EXPECT_DOUBLE_EQ(st.position, s.pos);
        EXPECT_NEAR(st.ms, s.pos * m.duration(), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImovieMovies, ::testing::Values("colours.mp4", "colours.avi"));

// Play runs on from where it was; pause holds the position; play that
// reaches the end stops there and says "done".
TEST(Imovie, PausesResumesAndStopsAtTheEnd)
{
    Movie m(kMovies + "colours.mp4");
    ASSERT_NE(m.x, nullptr);
    Capture cap;
    cap.watch(m.box);
    send(m.box, "pos 0.5");
    send(m.box, "resume");
    Movie::State st = m.state();
    EXPECT_EQ(st.playing, 1);
    EXPECT_GE(st.position, 0.5);
    send(m.box, "pause");
    st = m.state();
    EXPECT_EQ(st.playing, 0);
    EXPECT_EQ(m.state().position, st.position);  // paused: it stays
    send(m.box, "pos 1");
    send(m.box, "resume");
    m.settle();
    st = m.state();
    EXPECT_EQ(st.playing, 0);
    EXPECT_DOUBLE_EQ(st.position, 1.);
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"done"}));
    send(m.box, "start");
    EXPECT_EQ(m.state().playing, 1);
    send(m.box, "stop");
    st = m.state();
    EXPECT_EQ(st.playing, 0);
    EXPECT_DOUBLE_EQ(st.position, 0.);
}

// A name that is no movie leaves an empty box that answers with zeros,
// never plays, and says why on the console.
TEST(Imovie, RefusesNamesThatAreNoMovie)
{
    const struct {
        std::string name;
        const char *why;
    } cases[] = {
        {kMovies + "missing.mov", "cannot"},
        {kMovies + "sound.wav", ""},
        {std::string(KIV_TEST_DATA), ""},
        {"no-such-movie-anywhere.mov", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kivtest::ConsoleCapture console;
        Movie m(c.name);
        ASSERT_NE(m.x, nullptr);
        EXPECT_EQ(m.duration(), 0.);
        send(m.box, "resume");
        send(m.box, "pos 0.5");
        const Movie::State st = m.state();
        EXPECT_EQ(st.playing, 0);
        EXPECT_EQ(st.ms, 0.);
        const std::vector<std::string> errors = console.texts(CONSOLE_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("imovie: "), std::string::npos) << errors[0];
    }
    // Naming a good movie after a bad one opens it.
    Movie m("nothing-here.mov");
    object_attr_setsym(m.x, gensym("name"), gensym((kMovies + "colours.avi").c_str()));
    EXPECT_NEAR(m.duration(), 1000., 60.);
}

TEST(Imovie, SavesItsNameAndLookAndPaintsTheMovieFitted)
{
    patcherwindow_init();
    Movie m(kMovies + "colours.avi");
    ASSERT_NE(m.x, nullptr);
    const std::string written = kivtest::write_document(m.patcher);
    for (const char *entry :
         {"\"kivclass\" : \"imovie\"", "\"autofit\" : 1", "\"border\" : 0", "colours.avi"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    EXPECT_EQ(written.find("moviedim"), std::string::npos) << written;
    send(m.box, "pos 0.4");
    m.settle();
    object *view = kivtest::new_headless_view(m.patcher);
    t_rect area = {0, 0, 200, 160};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    // 32 x 24 fitted into 128 x 96: the whole box is the picture.
    for (t_pt p : {t_pt{12, 12}, t_pt{136, 104}, t_pt{74, 58}}) {
        t_jrgba c{};
        jgraphics_image_surface_get_pixel(shot, (int)p.x, (int)p.y, &c);
        EXPECT_GT(c.green, .75) << p.x << "," << p.y;
        EXPECT_LT(c.red, .3) << p.x << "," << p.y;
    }
    if (const char *out = std::getenv("KIV_IMOVIE_PNG")) {
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/imovie_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
}

}  // namespace
